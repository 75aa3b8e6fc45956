// The import's combined "收件信息" column, split by address recognition.
#include "book/Connection.h"
#include "book/ImportColumns.h"
#include "book/SpreadsheetImport.h"
#include "core/Error.h"
#include "testsupport/TemporaryAddressBook.h"

#include <QFile>
#include <QtTest>

using namespace corvane;
using Rows = QVector<QStringList>;

namespace {

// QVERIFY and QCOMPARE return only from this helper when they fail, so the calling test goes on
// after a failed write with the failure already recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

}

class RecognitionImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importSplitsCombinedColumn();
    void importStillNamesMissingColumns();
};

void RecognitionImportTest::importSplitsCombinedColumn()
{
    test::TemporaryAddressBook book;
    const QString path = book.path() + QStringLiteral("/shop.csv");
    // The header has the combined column 收货信息 and no separate name, city, address, mobile or phone
    // columns; sheet rows count the header as row 1 and the blank line as row 4, so 李四 is row 3
    // and 王五 row 5.
    writeFile(path, "收件单位,收货信息,内件品名,数量,备注\n"
                    "青禾茶叶,\"张三 138-0013-8000 浙江杭州西湖区文三路138号 310012\",茶叶,2,\n"
                    ",\"李四，鼓楼区中山路1号，025-83001234\",图书,1,轻放\n"
                    "\n"
                    ",王五,衣服,3,\n"
                    ",\"北京市朝阳区建国路88号 赵六 13912345678\",样品,1,\n");
    Connection connection;
    QStringList unsplit;
    // Four rows arrive: the blank line is skipped, while rows the recognizer could not fully split
    // are still imported and only reported through unsplit.
    QCOMPARE(importWorkbookIntoExcel(connection, path, &unsplit), 4);
    // Columns run name, city, company, postcode, address, mobile, phone, item, count, remark;
    // recognition fills the split fields, e.g. 浙江杭州 becomes 浙江省杭州市 in the address with city 杭州,
    // and 138-0013-8000 becomes 13800138000.
    QCOMPARE(book.rows(QStringLiteral("excel")),
             (Rows{{"张三", "杭州", "青禾茶叶", "310012", "浙江省杭州市西湖区文三路138号", "13800138000", "", "茶叶",
                    "2", ""},
                   {"李四", "", "", "", "鼓楼区中山路1号", "", "025-83001234", "图书", "1", "轻放"},
                   {"王五", "", "", "", "", "", "", "衣服", "3", ""},
                   {"赵六", "北京", "", "", "北京市朝阳区建国路88号", "13912345678", "", "样品", "1", ""}}));
    // Sheet rows, the blank one counted.
    QCOMPARE(unsplit, (QStringList{"第 3 行：缺少城市（区县“鼓楼区”有多个城市，请补全城市）",
                                   "第 5 行：缺少城市、地址、手机或电话"}));
    // unsplitRowsText states how many rows were left unsplit and repeats their messages; an empty
    // list gives an empty string, so there is nothing to show.
    const QString told = unsplitRowsText(unsplit);
    QVERIFY(told.contains(QStringLiteral("以下 2 行")));
    QVERIFY(told.contains(unsplit.last()));
    QCOMPARE(unsplitRowsText({}), QString());
}

void RecognitionImportTest::importStillNamesMissingColumns()
{
    test::TemporaryAddressBook book;
    const QString path = book.path() + QStringLiteral("/shop.csv");
    // The combined column stands in for the address particulars only, not for 内件品名.
    writeFile(path, "收件信息,收件单位,数量,备注\n\"张三 13800138000 浙江杭州西湖区文三路138号\",,1,\n");
    Connection connection;
    try {
        // The sheet has a combined column but no 内件品名, so the import throws an Error whose message
        // ends by naming that missing column.
        importWorkbookIntoExcel(connection, path);
        QFAIL("a sheet without 内件品名 was taken");
    } catch (const Error& e) {
        QVERIFY2(e.message().endsWith(QStringLiteral("缺少列：内件品名")), qPrintable(e.message()));
    }
    // Its own 姓名 column is kept; a row lacking only a name is then split whole.
    writeFile(path, "姓名,收件信息,收件单位,内件品名,数量,备注\n陈七,\"13800138000 浙江杭州西湖区文三路138号\",,茶,1,\n");
    QStringList unsplit;
    QCOMPARE(importWorkbookIntoExcel(connection, path, &unsplit), 1);
    QCOMPARE(book.rows(QStringLiteral("excel")).last().first(), QStringLiteral("陈七"));
    QCOMPARE(unsplit, QStringList());
}

QTEST_GUILESS_MAIN(RecognitionImportTest)
#include "tst_recognition_import.moc"
