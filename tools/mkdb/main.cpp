// corvane-mkdb [--demo] FILE: creates an empty address book, or one with demo rows.
// corvane-mkdb --server CONNINFO [--demo | --from FILE]: creates the book's schema on a PostgreSQL
// server, empty, with demo rows, or with everything an existing book file holds (the addresses and
// the tables kept beside them: settings, print log, the shop's templates).
#include "addressbook/BookCopy.h"
#include "addressbook/Connection.h"
#include "addressbook/DemoData.h"
#include "addressbook/ServerBackend.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <optional>

namespace {

const char* const usage = "usage: corvane-mkdb [--demo] FILE\n"
                          "       corvane-mkdb --server CONNINFO [--demo | --from FILE]\n";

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
    QString server, from;
    for (const char* option : {"--server", "--from"}) {
        const qsizetype at = args.indexOf(QLatin1String(option));
        if (at < 0)
            continue;
        if (at + 1 >= args.size()) {
            std::fputs(usage, stderr);
            return 2;
        }
        (QLatin1String(option) == QLatin1String("--server") ? server : from) = args.takeAt(at + 1);
        args.removeAt(at);
    }
    try {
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
            connection.Open();
            corvane::addDemoRows(connection);
        }
    } catch (const corvane::Error& e) {
        std::fprintf(stderr, "corvane-mkdb: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
