// One waybill of the last recipients of a list of 1,000,000 (`corvane render --recipient-row`),
// on the file and on a PostgreSQL server of its own: the program is run as a clerk runs it, and
// its time and peak memory are printed. The row is read by its place, not with the whole list.
#include "ServerScript.h"
#include "book/Connection.h"
#include "book/ServerBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

// Row 999999 asked for below is the last of these, counted from 0.
constexpr int recipientCount = 1000000;

QStringList recipient(int i)
{
    // For i = 1234 this gives 上海第234贸易有限公司, 世纪大道34号 (1234 % 300) and mobile 13000001234; the tenth
    // field is left empty.
    return {QStringLiteral("收件人%1").arg(i),
            QStringLiteral("上海"),
            QStringLiteral("上海第%1贸易有限公司").arg(i % 1000),
            QStringLiteral("200120"),
            QStringLiteral("上海市浦东新区世纪大道%1号").arg(i % 300),
            QString::number(13000000000LL + i),
            QStringLiteral("021-50471234"),
            QStringLiteral("服装"),
            QStringLiteral("1"),
            QString()};
}

void fill(Connection& book)
{
    int i = 0;
    // All million rows go in one transaction; the generator returns false once i reaches
    // recipientCount, which ends insertMany.
    book.transaction([&] {
        book.insertMany(QStringLiteral("inr"), Connection::recipientColumns(), [&](QStringList& row) {
            if (i == recipientCount)
                return false;
            row = recipient(i++);
            return true;
        });
    });
}

struct Run {
    double seconds;
    double peakMb;
};

// The program as a child of its own, so its peak memory is its own.
Run render(const QStringList& args)
{
    // The time covers fork, exec and the whole child run up to wait4.
    QElapsedTimer t;
    t.start();
    const pid_t child = ::fork();
    if (child == 0) {
        // argv[0] is the program path, then "render", then the arguments; the byte arrays stay in
        // owned so the char pointers handed to execv remain valid.
        QList<QByteArray> owned{QByteArrayLiteral(CORVANE_PROGRAM), QByteArrayLiteral("render")};
        for (const QString& a : args)
            owned << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& a : owned)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    // Any non-zero exit or death by signal aborts the whole benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("corvane render %s failed", qPrintable(args.join(' ')));
    // ru_maxrss of the waited child is in KiB on Linux, so dividing by 1024 gives MB.
    return {t.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024.0};
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each result appear as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir folder;
    QTemporaryDir serverFolder;
    const QString admin = serverScript(QStringLiteral("start"), serverFolder.path());
    {
        PGconn* conn = PQconnectdb(admin.toUtf8().constData());
        PQclear(PQexec(conn, "CREATE DATABASE bench"));
        PQfinish(conn);
    }
    const QString conninfo = admin + QStringLiteral(" dbname=bench");
    ServerBackend(conninfo).createBook();
    const QString file = folder.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(file);
    {
        Connection fileBook(file);
        Connection serverBook(Connection::Server{conninfo});
        fill(fileBook);
        fill(serverBook);
        // Statistics are refreshed after the million inserts, before the timed reads.
        serverBook.execute(QStringLiteral("VACUUM ANALYZE inr"));
    }
    const QString pdf = folder.filePath(QStringLiteral("one.pdf"));
    for (const QStringList& where : {QStringList{"--book", file}, QStringList{"--server", conninfo}}) {
        for (const int row : {1, 999999}) {
            std::vector<Run> runs;
            for (int i = 0; i < 3; ++i)
                runs.push_back(render(QStringList{"--window", "dd", "--template", "1", "--recipient-row",
                                                  QString::number(row), "--pdf", pdf}
                                      + where));
            // Sorted by time, runs[1] is the median of three, and its peak is reported with it.
            std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
            std::printf("render --recipient-row %d of %d (%s): %.2f s, peak %.0f MB (median of 3; the whole list "
                        "was 18.8 s and 333 MB)\n",
                        row, recipientCount, where.first() == QLatin1String("--book") ? "file" : "server",
                        runs[1].seconds, runs[1].peakMb);
        }
    }
    serverScript(QStringLiteral("stop"), serverFolder.path());
    return 0;
}
