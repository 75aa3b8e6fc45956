// What checking a backup costs on a book of 100,000 recipients: the engine's whole-file
// integrity check against its quicker form, and a backup and a restore end to end.
#include "book/Connection.h"
#include "book/DatabaseBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlcipher/sqlite3.h>

using namespace corvane;

namespace {

// Times a single call of work in milliseconds. There are no repeats and no median, so each figure
// printed below comes from one run.
double ms(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Runs a check pragma on a fresh connection, as a restore does, and gives its first row.
QString pragmaCheck(const QString& file, const char* pragma)
{
    Connection connection(file);
    sqlite3* db = connection.handle();
    sqlite3_stmt* stmt = nullptr;
    checkSqlite(db, sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr));
    QString first;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return first;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("data.mdb");
    Connection::createDatabase(file);
    {
        // The book is filled in its own scope, so this connection is destroyed before the file is
        // measured, checked, copied and replaced.
        Connection connection(file);
        const QString family = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
        // All 100,000 inserts share one transaction, so the fill is not slowed by a commit per
        // row.
        connection.execute("BEGIN");
        // Each mobile number is 13000000000 plus (i times 7919 modulo 999999999); for example, i =
        // 3 gives 13000023757.
        for (int i = 0; i < 100000; ++i)
            connection.execute("INSERT INTO inr VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                               {family[i % family.size()] + QStringLiteral("先生%1").arg(i % 97), "上海",
                                QStringLiteral("上海第%1贸易有限公司").arg(i % 1000), "200120",
                                QStringLiteral("上海市浦东新区世纪大道%1号金茂大厦%2楼").arg(i % 300).arg(i % 88),
                                QString::number(13000000000LL + qint64(i) * 7919 % 999999999), "021-50471234", "服装",
                                QString::number(i % 5 + 1), ""});
        connection.execute("COMMIT");
    }
    // The size is read once the fill is committed, before any check touches the file.
    const double mb = QFileInfo(file).size() / 1048576.0;
    QString result;
    const double integrity = ms([&] { result = pragmaCheck(file, "PRAGMA integrity_check(5)"); });
    std::printf("integrity_check of a 100,000-row book (%.1f MB): %.0f ms (%s)\n", mb, integrity, qPrintable(result));
    const double quick = ms([&] { result = pragmaCheck(file, "PRAGMA quick_check(5)"); });
    std::printf("quick_check of the same book: %.0f ms (%s)\n", quick, qPrintable(result));
    const QString backup = dir.filePath("copy.bak");
    std::printf("backup: %.0f ms\n", ms([&] { backupDatabase(file, backup); }));
    std::printf("check before the restore question: %.0f ms\n", ms([&] { checkAddressBookFile(backup); }));
    // The restore runs last because it replaces data.mdb with the backup copy.
    std::printf("restore (copy, check, keep the old book, replace): %.0f ms\n",
                ms([&] { restoreDatabase(backup, file); }));
    return 0;
}
