// Order reports read as parcels and put into the import list, without a window; the headless command.
#include "book/BookCopy.h"
#include "book/Connection.h"
#include "book/OrderImport.h"
#include "core/Error.h"
#include "orders/OrderReport.h"
#include "testsupport/AddressBookRows.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/ParcelText.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"
#include "workbooks/WorkbookReader.h"
#include "workbooks/XlsWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;
using Rows = QVector<QStringList>;
// Tests order reports below the window. Each report file is read into an OrderReport with an order
// count, parcels and unsplit rows. importOrderReport then writes the parcels over the book's excel
// table. Cell cleaning and merging of parts are checked on their own, then whole imports from CSV
// in two encodings, .xlsx and .xls. Splits, remembered column mappings and refused reports are
// also covered, along with the in-process "orders import" command. Backend-driven tests run once
// on a file book and once on a server. Rows is registered as a metatype so data tables can carry
// expected parcels through QFETCH.
Q_DECLARE_METATYPE(Rows)

namespace {

QString fixture(const QString& name)
{
    // Fixture reports live under CORVANE_SOURCE_DIR in tests/fixtures/orders.
    return qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/tests/fixtures/orders/") + name;
}

using test::textOf;

// The same parcel as the row of excel holds it: the ten columns in table order, then 订单号.
QStringList excelRowOf(const QStringList& parcel)
{
    // textOf gives 订单号, 姓名, 手机, 电话, 城市, 地址, 邮编, 内件品名, 数量, 备注 in that order. The excel row puts 姓名
    // and 城市 first, then an empty column, then 邮编, 地址, 手机, 电话, goods, quantity and remarks. 订单号
    // goes last, at index 10.
    return {parcel[1], parcel[4], QString(), parcel[6], parcel[5], parcel[2],
            parcel[3], parcel[7], parcel[8], parcel[9], parcel[0]};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY or QCOMPARE here returns from this helper only. The failure is still
    // recorded against the running test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

const Rows& marketplaceParcels()
{
    // Expected parcels for marketplace-gbk.csv. 张三's two orders merge: goods joined with "；",
    // quantities 1 and 2 summed to 3. 李四 keeps one order.
    static const Rows rows{
        {"3300000000000000001,3300000000000000002", "张三", "13800138000", "", "杭州", "浙江省杭州市西湖区文三路90号",
         "310000", "连衣裙；遮阳帽", "3", "请发顺丰"},
        {"3300000000000000003", "李四", "13900139000", "010-65000000", "北京", "北京市朝阳区建国路88号华贸中心",
         "100020", "龙井茶, 250g", "3", ""},
    };
    return rows;
}

}

class OrderReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guardsAndBlanksAreNoPartOfACell_data();
    void guardsAndBlanksAreNoPartOfACell();
    void mergedOrdersMakeOneLine_data();
    void mergedOrdersMakeOneLine();
    void eachHeaderSetGivesItsParcels_data();
    void eachHeaderSetGivesItsParcels();
    void anXlsReportGivesTheSameParcels();
    void oneBuyersWholeReportIsOneParcel();
    void aMergedParcelSplitsBackIntoItsOrders_data();
    void aMergedParcelSplitsBackIntoItsOrders();
    void ordersGoWithTheBookToAServerAndBack();
    void unknownHeadersUseTheRememberedMapping();
    void refusedReportsKeepTheList_data();
    void refusedReportsKeepTheList();
    void headlessImportPrintsOneObjectAParcel_data();
    void headlessImportPrintsOneObjectAParcel();
    void headlessImportRefusesAReportWithoutNames();
};

void OrderReportsTest::guardsAndBlanksAreNoPartOfACell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("value");
    // The ="…" guard and a leading apostrophe are stripped. Blanks, including a tab and an
    // ideographic space, are trimmed. A bare =A1 and an unclosed =" are kept as written.
    QTest::newRow("formula guard") << "=\"3300000000000000001\""
                                   << "3300000000000000001";
    QTest::newRow("apostrophe") << "'13800138000"
                                << "13800138000";
    QTest::newRow("blanks around") << " \t收货人姓名　"
                                   << "收货人姓名";
    QTest::newRow("guard inside blanks") << "  =\"0571-8821\" "
                                         << "0571-8821";
    QTest::newRow("an equals sign of its own") << "=A1"
                                               << "=A1";
    QTest::newRow("a quote alone") << "=\""
                                   << "=\"";
}

void OrderReportsTest::guardsAndBlanksAreNoPartOfACell()
{
    QFETCH(QString, cell);
    QFETCH(QString, value);
    QCOMPARE(orderCellText(cell), value);
}

void OrderReportsTest::mergedOrdersMakeOneLine_data()
{
    QTest::addColumn<QStringList>("goods");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QStringList>("remarks");
    QTest::addColumn<QStringList>("merged");   // 内件品名, 数量, 备注
    // Whole quantities add, so 2 and 3 give 5. Repeated goods and remarks appear once. Fractions
    // are joined with '+', so 1.5 and 2 give 1.5+2. A missing quantity drops out, leaving 2. A
    // single order, "1.5kg" included, is kept unchanged.
    QTest::newRow("whole numbers add up") << QStringList{"茶叶", "杯子"} << QStringList{"2", "3"}
                                          << QStringList{"", "易碎"} << QStringList{"茶叶；杯子", "5", "易碎"};
    QTest::newRow("the same goods once") << QStringList{"茶叶", "茶叶", "杯子"} << QStringList{"1", "1", "1"}
                                         << QStringList{"快", "快", ""} << QStringList{"茶叶；杯子", "3", "快"};
    QTest::newRow("fractions are listed") << QStringList{"米", "面"} << QStringList{"1.5", "2"} << QStringList{"", ""}
                                          << QStringList{"米；面", "1.5+2", ""};
    QTest::newRow("a quantity missing") << QStringList{"米", "面"} << QStringList{"", "2"} << QStringList{"", ""}
                                        << QStringList{"米；面", "2", ""};
    QTest::newRow("one order as it is") << QStringList{"米"} << QStringList{"1.5kg"} << QStringList{"放门卫"}
                                        << QStringList{"米", "1.5kg", "放门卫"};
}

void OrderReportsTest::mergedOrdersMakeOneLine()
{
    QFETCH(QStringList, goods);
    QFETCH(QStringList, quantities);
    QFETCH(QStringList, remarks);
    QFETCH(QStringList, merged);
    Parcel parcel;
    for (qsizetype i = 0; i < goods.size(); ++i)
        parcel.parts << OrderPart{QString::number(i), goods[i], quantities[i], remarks[i], int(i) + 2};
    mergeParts(parcel);
    QCOMPARE((QStringList{parcel.goods, parcel.quantity, parcel.remarks}), merged);
}

void OrderReportsTest::eachHeaderSetGivesItsParcels_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("orders");
    QTest::addColumn<Rows>("parcels");
    // Each row pairs a fixture with its order count and the parcels it should give. The sets
    // differ in encoding, header names, address layout and file type.
    QTest::newRow("GBK, guards, one-cell address") << "marketplace-gbk.csv" << 3 << marketplaceParcels();
    QTest::newRow("UTF-8, division columns")
        << "divisions-utf8.csv" << 3
        << Rows{{"A1001,A1003", "王五", "15800001111", "", "广州", "广东省广州市天河区体育西路5号", "510000",
                 "样品；样品夹", "3", "周末送；易碎"},
                {"A1002", "赵六", "18628000000", "", "成都", "四川省成都市武侯区人民南路4段12号", "", "辣椒酱", "10",
                 "加急"}};
    QTest::newRow(".xlsx, orders on a first sheet not named Sheet1")
        << "first-sheet.xlsx" << 1
        << Rows{{"3300000000000000009", "周九", "13700137000", "", "南京", "江苏省南京市鼓楼区中山路1号", "210000",
                 "台灯", "1", ""}};
    QTest::newRow("UTF-8 with BOM, short headers")
        << "short-headers-bom.csv" << 2
        << Rows{{"S-1", "钱七", "18628000001", "", "成都", "四川省成都市锦江区春熙路1号", "610021", "茶杯", "2", ""},
                {"S-2", "孙八", "13512345678", "020-38001234", "深圳", "广东省深圳市南山区科技园路3号", "518057",
                 "手机壳", "1", "放门卫"}};
}

void OrderReportsTest::eachHeaderSetGivesItsParcels()
{
    QFETCH(QString, file);
    QFETCH(int, orders);
    QFETCH(Rows, parcels);
    TemporaryAddressBook book;
    // The old row must be gone afterwards, showing that the parcels replace the list.
    book.insert(QStringLiteral("excel"), {"旧行"});
    Connection connection(book.databasePath());
    connection.open();
    const OrderReport report = importOrderReport(connection, fixture(file));
    QCOMPARE(report.orders, orders);
    Rows read;
    for (const Parcel& p : report.parcels)
        read << textOf(p);
    QCOMPARE(read, parcels);
    // No row may be left unsplit. On failure the leftovers are printed one per line.
    QVERIFY2(report.unsplit.isEmpty(), qPrintable(report.unsplit.join(QLatin1Char('\n'))));

    // The parcels replace the import list, each row keeping its order numbers.
    connection.close();
    Rows expected;
    for (const QStringList& p : parcels)
        expected << excelRowOf(p);
    // Each stored row is the parcel in excel order, with its order numbers last.
    QCOMPARE(book.rows(QStringLiteral("excel")), expected);
}

// The marketplace's report saved as .xls, guards and all, reads as the .csv does.
void OrderReportsTest::anXlsReportGivesTheSameParcels()
{
    Rows sheet;
    const std::unique_ptr<WorkbookReader> csv = openImportSheet(fixture(QStringLiteral("marketplace-gbk.csv")));
    QStringList cells;
    // The header row comes first in sheet, then the data rows.
    while (csv->readRow(cells))
        sheet << cells;
    TemporaryAddressBook book;
    const QString file = book.path() + QStringLiteral("/订单.xls");
    // The row count excludes the header. The callback's data row is zero-based, so row + 1 skips
    // the header, and value() yields an empty cell past either end.
    XlsWriter::save(file, sheet.first(), int(sheet.size()) - 1,
                    [&](int row, int column) { return sheet.value(row + 1).value(column); });
    Connection connection(book.databasePath());
    connection.open();
    Rows read;
    for (const Parcel& p : importOrderReport(connection, file).parcels)
        read << textOf(p);
    QCOMPARE(read, marketplaceParcels());
}

// A wholesale buyer: every order of the largest report one parcel, each order's goods named once.
void OrderReportsTest::oneBuyersWholeReportIsOneParcel()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("批发.csv"));
    QByteArray report = "订单号,收货人,手机,收货地址,商品,数量\n";
    // MaxOrders orders, all with the same buyer, phone and address, and each with distinct goods
    // 货品0, 货品1 and so on.
    for (int i = 0; i < OrderReportLimits::MaxOrders; ++i)
        report += QStringLiteral("%1,张三,13800138000,浙江省 杭州市 西湖区 文三路90号,货品%1,1\n").arg(i).toUtf8();
    writeFile(file, report);
    OrderReportReader reader(file);
    // The columns are recognized from the header alone and read without a book.
    const OrderReport read = reader.read(recognizeOrderColumns(reader.header()));
    QCOMPARE(read.parcels.size(), 1);
    const Parcel& parcel = read.parcels.first();
    QCOMPARE(parcel.orders.size(), OrderReportLimits::MaxOrders);
    QCOMPARE(parcel.orders.last(), QString::number(OrderReportLimits::MaxOrders - 1));
    // Distinct goods give one "；" between each pair, so there are MaxOrders - 1 separators. The
    // quantities of 1 sum to MaxOrders.
    QCOMPARE(parcel.goods.count(QStringLiteral("；")), OrderReportLimits::MaxOrders - 1);
    QCOMPARE(parcel.quantity, QString::number(OrderReportLimits::MaxOrders));
}

void OrderReportsTest::aMergedParcelSplitsBackIntoItsOrders_data()
{
    // Adds one data row for each backend, so this test runs on a file book and on a server.
    TestBook::addBackendRows();
}

// On the file and on a server (whose excel gains 订单号 the same way), the parcels go in and the
// merged one parts into its orders, each with its own goods, quantity and remarks.
void OrderReportsTest::aMergedParcelSplitsBackIntoItsOrders()
{
    QFETCH(QString, backend);
    const TestBook book(backend);
    const std::unique_ptr<Connection> connection = book.connect();
    // The old row has to be replaced by the import.
    appendAddressRows(*connection, QStringLiteral("excel"), {{{QStringLiteral("姓名"), QStringLiteral("旧行")}}});
    importOrderReport(*connection, fixture(QStringLiteral("marketplace-gbk.csv")));
    QStringList quoted;
    // Reads the recipient columns plus the order-numbers column, in id order, to compare with
    // excelRowOf.
    for (const QString& column : Connection::recipientColumns() + QStringList{orderNumbersColumn()})
        quoted << Connection::quotedName(column);
    const auto rows = [&] {
        Rows out;
        for (const QVariantList& row :
             connection->select(QStringLiteral("SELECT %1 FROM excel ORDER BY %2")
                                    .arg(quoted.join(QLatin1Char(',')), connection->idColumn()))) {
            QStringList values;
            for (const QVariant& v : row)
                values << v.toString();
            out << values;
        }
        return out;
    };
    QCOMPARE(rows(), (Rows{excelRowOf(marketplaceParcels()[0]), excelRowOf(marketplaceParcels()[1])}));
    const auto ids = connection->select(QStringLiteral("SELECT %1 FROM excel ORDER BY %1").arg(connection->idColumn()));
    QCOMPARE(ids.size(), 2);

    // 李四's parcel holds one order: nothing to split.
    QVERIFY_THROWS_EXCEPTION(Error, splitMergedRow(*connection, ids[1].value(0).toLongLong()));
    // 张三's parcel parts into 2 rows.
    QCOMPARE(splitMergedRow(*connection, ids[0].value(0).toLongLong()), 2);
    const QStringList zhang = excelRowOf(marketplaceParcels()[0]);
    QStringList first = zhang, second = zhang;
    // The split rows keep the shared recipient fields. Each takes its own order's goods, quantity,
    // remarks and order number. 请发顺丰 belonged to the first order only, so the second has no
    // remarks.
    first[7] = QStringLiteral("连衣裙"), first[8] = QStringLiteral("1"), first[9] = QStringLiteral("请发顺丰");
    first[10] = QStringLiteral("3300000000000000001");
    second[7] = QStringLiteral("遮阳帽"), second[8] = QStringLiteral("2"), second[9] = QString();
    second[10] = QStringLiteral("3300000000000000002");
    // In id order 李四 now comes first, so the split rows have higher ids than the untouched row.
    QCOMPARE(rows(), (Rows{excelRowOf(marketplaceParcels()[1]), first, second}));

    // Split once, the rows are single orders.
    for (const QVariantList& row : connection->select(QStringLiteral("SELECT %1 FROM excel").arg(connection->idColumn())))
        QVERIFY_THROWS_EXCEPTION(Error, splitMergedRow(*connection, row.value(0).toLongLong()));
}

// A shop moving its book onto the server (restore), and backing the server up: the parcels keep
// their order numbers, and a merged one still splits.
void OrderReportsTest::ordersGoWithTheBookToAServerAndBack()
{
    const TestBook file(QStringLiteral("file"));
    const TestBook server(QStringLiteral("server"));
    importOrderReport(*file.connect(), fixture(QStringLiteral("marketplace-gbk.csv")));
    const std::unique_ptr<Connection> shared = server.connect();
    // The file book is restored onto the server, and the server is then backed up to a file. The
    // same checks run on both copies.
    restoreOntoServer(file.file(), *shared);
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("店.bak"));
    backupBook(*shared, backup);

    Connection copy(backup);
    // The backup was taken before this loop, so splitting on the server does not change the copy.
    for (Connection* book : {shared.get(), &copy}) {
        const auto rows = book->select(QStringLiteral("SELECT %1, %2 FROM excel ORDER BY %2")
                                           .arg(Connection::quotedName(orderNumbersColumn()), book->idColumn()));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(0).toString(), marketplaceParcels()[0][0]);
        QCOMPARE(rows[1].value(0).toString(), marketplaceParcels()[1][0]);
        // The merged first parcel still splits into its 2 orders on either copy.
        QCOMPARE(splitMergedRow(*book, rows[0].value(1).toLongLong()), 2);
    }
}

void OrderReportsTest::unknownHeadersUseTheRememberedMapping()
{
    TemporaryAddressBook book;
    Connection connection(book.databasePath());
    connection.open();
    const QString file = fixture(QStringLiteral("unknown-headers.csv"));
    const QStringList header = OrderReportReader(file).header();
    QCOMPARE(header, (QStringList{"单号", "客户", "电话号码", "送货地址", "货品"}));
    // Recognition from these headers alone leaves the name and address fields unmapped.
    QCOMPARE(missingOrderColumns(orderColumnsFor(connection, header)), (QStringList{"收货人姓名", "收货地址"}));
    try {
        // Without a remembered mapping the import must throw, naming the file and the missing name
        // field.
        importOrderReport(connection, file);
        QFAIL("a report without names was read");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(file) && e.message().contains(QStringLiteral("收货人姓名")),
                 qPrintable(e.message()));
    }

    // One field for each header column, in header order.
    const OrderColumns mapping{OrderField::OrderNumber, OrderField::Name, OrderField::Mobile, OrderField::Address,
                               OrderField::Goods};
    rememberOrderColumns(connection, header, mapping);
    QCOMPARE(orderColumnsFor(connection, header), mapping);
    // Another header set is not mapped by it.
    QCOMPARE(rememberedOrderColumns(connection, header.mid(1)), std::nullopt);
    const OrderReport report = importOrderReport(connection, file);
    Rows read;
    for (const Parcel& p : report.parcels)
        read << textOf(p);
    // Quantity and remarks were not mapped, so they stay empty. City and postcode are filled from
    // the address.
    QCOMPARE(read,
             (Rows{{"U1", "周九", "13700137000", "", "南京", "江苏省南京市鼓楼区中山路1号", "210000", "台灯", "", ""},
                   {"U2", "吴十", "13600136000", "", "上海", "上海市黄浦区南京东路100号", "", "书包", "", ""}}));
}

void OrderReportsTest::refusedReportsKeepTheList_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("causes");
    // The good header and row used to build the refused reports below.
    const QByteArray header = "订单编号,收货人姓名,联系手机,收货地址,宝贝标题\n";
    const QByteArray row = "1,张三,13800138000,浙江省 杭州市 西湖区 文三路90号,茶叶\n";
    QTest::newRow("no name column") << QByteArray("订单编号,联系手机,收货地址\n1,13800138000,浙江省杭州市\n")
                                    << QStringList{"收货人姓名"};
    QTest::newRow("no address column") << QByteArray("订单编号,收货人姓名,联系手机\n1,张三,13800138000\n")
                                       << QStringList{"收货地址"};
    // With no header at all, the name column is reported missing.
    QTest::newRow("empty file") << QByteArray() << QStringList{"收货人姓名"};
    QTest::newRow("header only") << header << QStringList{"没有订单"};
    // Counting the header as row 1, order 1 appears on row 2 and again on row 4. The message names
    // both rows.
    QTest::newRow("an order number twice") << header + row + "2,李四,13900139000,北京市 朝阳区 建国路88号,书\n" + row
                                           << QStringList{"第 4 行", "订单号“1”", "第 2 行"};
    QTest::newRow("a cell of 32767 characters")
        << header + row + "2,李四,13900139000,北京市" + QByteArray(32767 - 3, 'x') + ",书\n"
        << QStringList{"第 3 行", "“收货地址”列", "32767 个字符"};
    QByteArray many = header;
    // One order past MaxOrders, numbered from 1.
    for (int i = 1; i <= OrderReportLimits::MaxOrders + 1; ++i)
        many += QByteArray::number(i) + ",张三,13800138000,浙江省 杭州市 西湖区 文三路90号,茶叶\n";
    QTest::newRow("100001 orders") << many << QStringList{"超过 100000 行"};
}

void OrderReportsTest::refusedReportsKeepTheList()
{
    QFETCH(QByteArray, report);
    QFETCH(QStringList, causes);
    TemporaryAddressBook book;
    book.insert(QStringLiteral("excel"), {"旧行"});
    const QString file = book.path() + QStringLiteral("/订单.csv");
    writeFile(file, report);
    Connection connection(book.databasePath());
    connection.open();
    try {
        importOrderReport(connection, file);
        QFAIL("the report was imported");
    } catch (const Error& e) {
        // Every refusal names the file, plus each listed cause.
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        for (const QString& cause : causes)
            QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
    }
    connection.close();
    // After any refusal the old row is still the whole list.
    QCOMPARE(book.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList{"旧行"});
}

void OrderReportsTest::headlessImportPrintsOneObjectAParcel_data()
{
    TestBook::addBackendRows();
}

void OrderReportsTest::headlessImportPrintsOneObjectAParcel()
{
    QFETCH(QString, backend);
    const TestBook book(backend);
    // A server book is passed as --server with its connection info, a file book as --book with its
    // path.
    const QStringList bookOption = book.onServer() ? QStringList{QStringLiteral("--server"), book.conninfo()}
                                                   : QStringList{QStringLiteral("--book"), book.file()};
    const RenderRun run =
        runCommandInProcess(QStringLiteral("orders"),
                            QStringList{QStringLiteral("import"), fixture(QStringLiteral("marketplace-gbk.csv"))}
                                + bookOption);
    // On failure the command's error output is shown.
    QVERIFY2(run.status == 0, qPrintable(run.errors));
    // One JSON object per line, one per parcel, so this report gives 2 lines.
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList keys{"订单号", "姓名", "手机", "电话", "城市", "地址", "邮编", "内件品名", "数量", "备注"};
    Rows parcels;
    for (const QString& line : lines) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Exactly the ten keys, with 订单号 as an array. It is joined by commas to match the stored
        // form.
        QCOMPARE(o.size(), keys.size());
        QVERIFY(o.value(QStringLiteral("订单号")).isArray());
        QStringList parcel;
        for (const QString& key : keys) {
            const QJsonValue v = o.value(key);
            parcel << (v.isArray() ? v.toVariant().toStringList().join(QLatin1Char(',')) : v.toString());
        }
        parcels << parcel;
    }
    QCOMPARE(parcels, marketplaceParcels());
    QStringList orders;
    const std::unique_ptr<Connection> connection = book.connect();
    for (const QVariantList& row :
         connection->select(QStringLiteral("SELECT %1 FROM excel ORDER BY %2")
                                .arg(Connection::quotedName(orderNumbersColumn()), connection->idColumn())))
        orders << row.value(0).toString();
    // Besides printing, the command writes the parcels with their order numbers into the book.
    QCOMPARE(orders, (QStringList{"3300000000000000001,3300000000000000002", "3300000000000000003"}));
}

void OrderReportsTest::headlessImportRefusesAReportWithoutNames()
{
    TemporaryAddressBook book;
    book.insert(QStringLiteral("excel"), {"旧行"});
    const QString file = fixture(QStringLiteral("unknown-headers.csv"));
    const RenderRun run = runCommandInProcess(QStringLiteral("orders"), {QStringLiteral("import"), file,
                                                                         QStringLiteral("--book"), book.databasePath()});
    // A refused report exits with 1, prints nothing on output, and leaves the old row in the book.
    QCOMPARE(run.status, 1);
    QVERIFY(run.output.isEmpty());
    QVERIFY2(run.errors.contains(file) && run.errors.contains(QStringLiteral("收货人姓名")), qPrintable(run.errors));
    QCOMPARE(book.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList{"旧行"});
    // A word missing or misspelled is a usage mistake.
    QCOMPARE(runCommandInProcess(QStringLiteral("orders"), {QStringLiteral("import")}).status, 2);
    QCOMPARE(runCommandInProcess(QStringLiteral("orders"), {QStringLiteral("export"), file}).status, 2);
}

QTEST_MAIN(OrderReportsTest)
#include "tst_order_reports.moc"
