// Opening a list over 100,000 recipients, and searching them.
#include "Timing.h"
#include "book/Connection.h"
#include "book/List.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace corvane;

namespace {}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("data.mdb");
    Connection::createDatabase(file);
    Connection connection(file);
    connection.open();

    const int rowCount = 100000;
    const char* surnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
    // Each of these surnames is one UTF-16 unit, so family.size() is 20 and family[i % 20] picks a
    // single character.
    const QString family = QString::fromUtf8(surnames);
    connection.execute("BEGIN");
    for (int i = 0; i < rowCount; ++i) {
        // For every i under 100,000, i * 7919 stays below the modulus (at most 791,892,081), so
        // each row gets its own number; for example, i = 2 gives 13000015838.
        const QString mobile = QString::number(13000000000LL + qint64(i) * 7919 % 999999999);
        connection.execute("INSERT INTO inr VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                           {family[i % family.size()] + QStringLiteral("先生%1").arg(i % 97), "上海",
                            QStringLiteral("上海第%1贸易有限公司").arg(i % 1000), "200120",
                            QStringLiteral("上海市浦东新区世纪大道%1号金茂大厦%2楼").arg(i % 300).arg(i % 88), mobile,
                            "021-50471234", "服装", QString::number(i % 5 + 1), ""});
    }
    connection.execute("COMMIT");

    List list(&connection);
    list.setStatement("select * from inr");
    // The printed row count is read after the last of the five timed opens.
    const double openMs = medianMs(5, [&] { list.open(); });
    std::printf("open list over %d inr rows: %.1f ms (median of 5; goal <= 300 ms), %d rows\n", rowCount, openMs,
                list.rowCount());

    int found = 0;
    const double searchMs = medianMs(5, [&] {
        // The list is closed and given its search inside the timed work, so each of the five runs
        // pays for setting the filter and reopening the list.
        list.close();
        list.setSearch("inr", "手机", "13912");
        list.open();
        found = list.rowCount();
    });
    std::printf("search 手机 like 13912 over %d rows: %.1f ms (median of 5; goal <= 50 ms), %d found\n", rowCount,
                searchMs, found);

    const double nameMs = medianMs(5, [&] {
        list.close();
        // Company names carry i % 1000, so only rows with i % 1000 == 999 have 第999贸易 in their
        // company name: 100 of the 100,000 (999, 1999, …, 99999).
        list.setSearch("inr", "收件单位", "第999贸易");
        list.open();
        found = list.rowCount();
    });
    std::printf("search 收件单位 like 第999贸易 over %d rows: %.1f ms (median of 5), %d found\n", rowCount, nameMs,
                found);
    return 0;
}
