// The book on a PostgreSQL server beside the file: a search over 1,000,000 recipients (trigram
// index), an import of 10,000 rows, and what the file's connections pay for the key.
#include "ServerScript.h"
#include "Timing.h"
#include "book/Connection.h"
#include "book/List.h"
#include "book/ServerBackend.h"
#include "book/SpreadsheetImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

using namespace corvane;

namespace {

void adminRun(const QString& conninfo, const char* sql)
{
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    PQclear(PQexec(conn, sql));
    PQfinish(conn);
}

// Recipient row i, its values in the order the CSV header takes from
// Connection::recipientColumns(). The surname cycles through the twenty characters, and the name's
// number is i % 97, so "先生96" matches about one row in 97. The mobile is 13000000000 plus i*7919
// modulo 999999999: for example, i = 1 gives 13000007919. No value holds a comma, so the CSV below
// needs no quoting.
QStringList recipient(int i)
{
    static const QString family = QString::fromUtf8("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    return {family[i % family.size()] + QStringLiteral("先生%1").arg(i % 97),
            QStringLiteral("上海"),
            QStringLiteral("上海第%1贸易有限公司").arg(i % 1000),
            QStringLiteral("200120"),
            QStringLiteral("上海市浦东新区世纪大道%1号金茂大厦%2楼").arg(i % 300).arg(i % 88),
            QString::number(13000000000LL + qint64(i) * 7919 % 999999999),
            QStringLiteral("021-50471234"),
            QStringLiteral("服装"),
            QString::number(i % 5 + 1),
            QString()};
}

// Inserts recipient(0) through recipient(rows - 1) into inr within one transaction. insertMany
// keeps asking the callback for rows until it returns false, and it does so once i reaches rows.
void fill(Connection& book, int rows)
{
    int i = 0;
    book.transaction([&] {
        book.insertMany(QStringLiteral("inr"), Connection::recipientColumns(), [&](QStringList& row) {
            if (i == rows)
                return false;
            row = recipient(i++);
            return true;
        });
    });
}

}

int main(int argc, char* argv[])
{
    // Only a core application is made, because nothing here builds a widget.
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as it comes: the large loads take minutes
    QTemporaryDir folder;
    QTemporaryDir serverFolder;   // handed to the server's own user
    // Starts the server in serverFolder and returns the administrator's connection string; "
    // dbname=bench" is appended to it below to reach the database made next.
    const QString admin = serverScript(QStringLiteral("start"), serverFolder.path());
    adminRun(admin, "CREATE DATABASE bench");
    const QString conninfo = admin + QStringLiteral(" dbname=bench");
    // Creates the book's tables in the bench database before either Connection to the server is
    // made.
    ServerBackend(conninfo).createBook();
    const QString file = folder.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(file);

    // Import of 10,000 rows from a CSV file, on each backend.
    const QString csv = folder.filePath(QStringLiteral("import.csv"));
    {
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write(Connection::recipientColumns().join(QLatin1Char(',')).toUtf8() + '\n');
        for (int i = 0; i < 10000; ++i)
            out.write(recipient(i).join(QLatin1Char(',')).toUtf8() + '\n');
    }
    Connection fileBook(file);
    Connection serverBook(Connection::Server{conninfo});
    // The same CSV goes into each backend in three timed rounds with EarlierRows::Replaced, and
    // only the median of the rounds is printed.
    for (Connection* book : {&fileBook, &serverBook}) {
        const double ms = medianMs(3, [&] { importWorkbookIntoExcel(*book, csv, nullptr, EarlierRows::Replaced); });
        std::printf("import 10,000 rows (%s): %.0f ms (median of 3; goal <= 1500 ms on the server)\n",
                    book->onServer() ? "server" : "file", ms);
    }

    // One key derivation a run: the first connection to the file pays it, later ones use the key.
    {
        // A fresh file that no connection in this run has opened yet. The first open is timed once
        // by hand, and the later ones by medianMs.
        Connection::createDatabase(folder.filePath(QStringLiteral("fresh.mdb")));
        QElapsedTimer t;
        t.start();
        Connection first(folder.filePath(QStringLiteral("fresh.mdb")));
        first.open();
        const double firstMs = t.nsecsElapsed() / 1e6;
        const double laterMs = medianMs(5, [&] {
            Connection later(folder.filePath(QStringLiteral("fresh.mdb")));
            later.open();
        });
        std::printf("open the file: first connection %.1f ms, later ones %.1f ms (median of 5)\n", firstMs, laterMs);
    }

    // Search at 100,000 and 1,000,000 recipients: file and server at the first, server alone at the second.
    for (const int rows : {100000, 1000000}) {
        // The file book is filled only once, at 100,000 rows. At 1,000,000 rows the file is
        // skipped below, so only the server is searched at that size.
        if (rows == 100000)
            fill(fileBook, rows);
        QElapsedTimer load;
        load.start();
        // The server is emptied before each fill, so at 1,000,000 it holds exactly those rows and
        // not 1,100,000. ANALYZE then refreshes the planner's statistics before the timed
        // searches.
        serverBook.execute(QStringLiteral("DELETE FROM inr"));
        fill(serverBook, rows);
        serverBook.execute(QStringLiteral("ANALYZE inr"));
        std::printf("load %d recipients onto the server: %.1f s\n", rows, load.nsecsElapsed() / 1e9);
        for (Connection* book : {&fileBook, &serverBook}) {
            if (rows > 100000 && !book->onServer())
                continue;
            // One List serves every search and the full read on this book. The row count printed
            // is the one from its last open inside medianMs.
            List list(book);
            for (const auto& [column, text] :
                 {std::pair{"手机", "13912"}, std::pair{"收件单位", "第999贸易"}, std::pair{"姓名", "先生96"}}) {
                const double ms = medianMs(5, [&] {
                    list.setTable(Table::Recipients, Search{QString::fromUtf8(column), QString::fromUtf8(text)});
                    list.open();
                });
                std::printf("search %s \"%s\" at %d recipients (%s): %.1f ms, %d rows (median of 5; goal on the "
                            "server <= 200 ms at 1,000,000)\n",
                            column, text, rows, book->onServer() ? "server" : "file", ms, list.rowCount());
            }
            const double allMs = medianMs(3, [&] {
                // With no Search given, setTable lists every recipient, as 刷新 does.
                list.setTable(Table::Recipients);
                list.open();
            });
            std::printf("刷新 (every row) at %d recipients (%s): %.0f ms (median of 3)\n", rows,
                        book->onServer() ? "server" : "file", allMs);
        }
    }
    // The server connection is closed before the server is stopped.
    serverBook.close();
    serverScript(QStringLiteral("stop"), serverFolder.path());
    return 0;
}
