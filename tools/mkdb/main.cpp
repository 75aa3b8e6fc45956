// corvane-mkdb [--demo] FILE: creates an empty address book, or one with demo rows.
// corvane-mkdb --server CONNINFO [--demo | --from FILE]: creates the book's schema on a PostgreSQL
// server, empty, with demo rows, or with everything an existing book file holds (the addresses and
// the tables kept beside them: settings, print log, the shop's templates).
// corvane-mkdb --rekey FILE (--new-key-file KEYFILE | --program-key): gives a book file a password
// of its own (or the program's again), opened with the password it has now.
#include "book/BookCopy.h"
#include "book/BookKey.h"
#include "book/Connection.h"
#include "book/DemoData.h"
#include "book/ServerBackend.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cstdio>
#include <optional>

namespace {

const char* const usage = "usage: corvane-mkdb [--demo] FILE\n"
                          "       corvane-mkdb --server CONNINFO [--demo | --from FILE]\n"
                          "       corvane-mkdb --rekey FILE (--new-key-file KEYFILE | --program-key)\n";

// The new password from the first line of a file ("-": standard input), or the program's own.
int rekeyBook(const QString& file, const QString& keyFile, bool programKey)
{
    if (keyFile.isEmpty() == !programKey) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The running program holds this lock beside the book; its connections would not open it again.
    const QString lockName = QFileInfo(file).canonicalFilePath() + QStringLiteral(".lock");
    QLockFile lock(lockName);
    lock.setStaleLockTime(0);
    if (QFileInfo(file).isFile() && QFileInfo::exists(lockName) && !lock.tryLock(0)) {
        std::fprintf(stderr, "corvane-mkdb: %s\n",
                     qPrintable(QStringLiteral("地址簿“%1”正在被本程序使用：请先在每台电脑上关闭程序，再改密码。")
                                    .arg(QDir::toNativeSeparators(file))));
        return 1;
    }
    QByteArray key;
    if (programKey) {
        key = corvane::BookKey::programKey();
    } else if (keyFile == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw corvane::Error(QStringLiteral("无法读取标准输入。"));
        key = in.readLine(4096).trimmed();
        if (key.isEmpty())
            throw corvane::Error(QStringLiteral("标准输入的第一行是空的：新密码要写在第一行。"));
    } else {
        key = corvane::BookKey::readKeyFile(keyFile);
    }
    corvane::BookKey::rekey(file, key);
    std::printf("%s\n",
                qPrintable(programKey
                               ? QStringLiteral("地址簿“%1”已改回程序的默认密码。").arg(QDir::toNativeSeparators(file))
                               : QStringLiteral(
                                     "地址簿“%1”的密码已改好。以后打开它要给出新密码：写在密码文件“%2”的第一行，"
                                     "或用环境变量 CORVANE_BOOK_KEY_FILE 指定密码文件。此前做的备份仍用原来的密码。")
                                     .arg(QDir::toNativeSeparators(file),
                                          QDir::toNativeSeparators(corvane::BookKey::userKeyFile()))));
    return 0;
}

int makeOnServer(const QString& conninfo, bool demo, const QString& from)
{
    if (const QString problem = corvane::ServerBackend::conninfoProblem(conninfo); !problem.isEmpty()) {
        std::fprintf(stderr, "corvane-mkdb: %s\n", qPrintable(problem));
        return 2;
    }
    if (!from.isEmpty())
        corvane::checkAddressBookFile(from);   // a bad file is refused before the server is touched
    corvane::Connection server(corvane::Connection::Server{conninfo});
    std::optional<corvane::Connection> file;
    if (!from.isEmpty())
        file.emplace(from);
    corvane::BookRowCounts counts;
    // The schema and the rows go in together: a copy cut short leaves the server as it was.
    corvane::makeServerBook(server, [&] {
        if (demo)
            corvane::addDemoRows(server);
        if (file)
            counts = corvane::copyBook(*file, server, false);
    });
    if (file) {
        std::printf("copied %lld senders, %lld recipients, %lld imported rows\n", counts.senders, counts.recipients,
                    counts.imported);
        for (const auto& [table, rows] : counts.records)
            std::printf("copied %lld rows of %s\n", rows, qPrintable(table));
    }
    return 0;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool programKey = args.removeAll(QStringLiteral("--program-key")) > 0;
    QString server, from, rekey, newKeyFile;
    for (const char* option : {"--server", "--from", "--rekey", "--new-key-file"}) {
        const qsizetype at = args.indexOf(QLatin1String(option));
        if (at < 0)
            continue;
        if (at + 1 >= args.size()) {
            std::fputs(usage, stderr);
            return 2;
        }
        const QLatin1String name(option);
        (name == QLatin1String("--server")  ? server
         : name == QLatin1String("--from")  ? from
         : name == QLatin1String("--rekey") ? rekey
                                            : newKeyFile) = args.takeAt(at + 1);
        args.removeAt(at);
    }
    try {
        if (!rekey.isEmpty() || !newKeyFile.isEmpty() || programKey) {
            if (rekey.isEmpty() || !args.isEmpty() || demo || !server.isEmpty() || !from.isEmpty()) {
                std::fputs(usage, stderr);
                return 2;
            }
            return rekeyBook(rekey, newKeyFile, programKey);
        }
        if (!server.isEmpty()) {
            if (!args.isEmpty() || (demo && !from.isEmpty())) {
                std::fputs(usage, stderr);
                return 2;
            }
            return makeOnServer(server, demo, from);
        }
        if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')) || !from.isEmpty()) {
            std::fputs(usage, stderr);
            return 2;
        }
        const QString file = args.first();
        if (QFile::exists(file)) {
            std::fprintf(stderr, "corvane-mkdb: %s already exists; nothing written\n", qPrintable(file));
            return 1;
        }
        corvane::Connection::createDatabase(file);
        if (demo) {
            corvane::Connection connection(file);
            connection.open();
            corvane::addDemoRows(connection);
        }
    } catch (const corvane::Error& e) {
        std::fprintf(stderr, "corvane-mkdb: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
