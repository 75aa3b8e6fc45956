// 发货单: which order left on which form, from the print log, written for the marketplace as CSV in
// GBK or as .xlsx, from the print log window and from `corvane shipments`.
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/PrintLogEntries.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"

#include "app/PrintLogWindow.h"
#include "app/ShipmentsDialog.h"
#include "core/Error.h"
#include "printlog/PrintLog.h"
#include "printlog/Shipments.h"
#include "printlog/WaybillNumber.h"
#include "templates/Catalogue.h"
#include "workbooks/CsvReader.h"
#include "workbooks/WorkbookReader.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>

using namespace corvane;
using namespace corvane::test;

namespace {

// The n-th form (0-based) of a box of EMS forms numbered from EA000000014CN.
QString emsForm(int n)
{
    return WaybillNumber::parse(QStringLiteral("EA000000014CN"))->advanced(n)->text();
}

// A form of a print job shipping `orders`, with the number pre-printed on it (none: empty).
PrintLogEntry form(const QString& recipient, const QString& job, int sheet, const QDateTime& at,
                   const QStringList& orders, const QString& waybill, int templateNumber = 1,
                   const QString& caption = QStringLiteral("EMS快递单模板"))
{
    PrintLogEntry e = loggedSheet(recipient, QStringLiteral("1380000%1").arg(sheet, 4, 10, QLatin1Char('0')), QString(),
                                  templateNumber, at.toUTC(), job, sheet);
    e.caption = caption;
    e.orders = orders;
    e.waybill = waybill;
    return e;
}

QDateTime localTime(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// A print job logged as the printing path logs it: handed over, then expanded into the log; the
// entries get their ids.
void logJob(PrintLog& log, QList<PrintLogEntry>& entries)
{
    const QVector<qint64> ids = log.handOver({PrintLog::parcel(entries)});
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].id = ids.value(i);
    log.expandParcels();
}

using Lines = QList<QStringList>;

Lines linesOf(const ShipmentList& list)
{
    Lines lines;
    for (const ShipmentLine& line : list.lines)
        lines << QStringList{line.order, line.courier, line.waybill};
    return lines;
}

QString shown(const Lines& lines)
{
    QStringList text;
    for (const QStringList& line : lines)
        text << line.join(QLatin1Char(' '));
    return text.join(QStringLiteral(" | "));
}

// Every row of the file as the import reads workbooks (.csv and .xlsx alike).
Lines readBack(const QString& file)
{
    Lines rows;
    const std::unique_ptr<WorkbookReader> reader = openImportSheet(file);
    QStringList cells;
    while (reader->readRow(cells))
        rows << cells;
    return rows;
}

const QStringList header{QStringLiteral("订单号"), QStringLiteral("物流公司"), QStringLiteral("运单号")};

// Two jobs of a day: EMS forms in the morning, one a merged parcel, and SF forms in the afternoon.
void printTheDay(PrintLog& log)
{
    QList<PrintLogEntry> morning{form("张伟", "job-1", 1, localTime(2, 10), {"3300100001", "3300100002"}, emsForm(0)),
                                 form("李娜", "job-1", 2, localTime(2, 10), {"3300100003"}, emsForm(1))};
    logJob(log, morning);
    QList<PrintLogEntry> later{form("赵敏", "job-2", 1, localTime(2, 15), {"3300200001"},
                                    QStringLiteral("SF1000000001"), 9, QStringLiteral("顺丰快递单模板")),
                               form("孙丽", "job-2", 2, localTime(2, 15), {"3300200002"},
                                    QStringLiteral("SF1000000002"), 9, QStringLiteral("顺丰快递单模板"))};
    logJob(log, later);
}

}

class ShipmentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aMergedParcelGivesALineForEachOrderWithOneNumber_data();
    void aMergedParcelGivesALineForEachOrderWithOneNumber();
    void aReprintedOrderShipsWithItsNewestForm();
    void theDaysChosenTakeTheFormsPrintedOnThem();
    void theCsvIsGbkAsMarketplacesTakeIt();
    void theXlsxReadsBackCellForCell();
    void aFileThatCannotBeWrittenIsRefused_data();
    void aFileThatCannotBeWrittenIsRefused();
    void everyCatalogueCourierHasItsMarketplaceName();
    void theClerkSavesTheSelectedJobsShipmentsFromTheLog();
    void theCommandWritesTheDaysShipments();
};

// The shops are in China: a day there starts at 16:00 UTC the day before.
void ShipmentsTest::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCOMPARE(QDate(2026, 3, 2).startOfDay().toUTC(), QDateTime(QDate(2026, 3, 1), QTime(16, 0), Qt::UTC));
}

// A merged parcel ships two orders on one form: two lines, one number. A form printed from the
// address book ships no order, a form printed without its number cannot be reported: both are left
// out and counted. The same before the parcel is expanded into the log and after, on either backend.
void ShipmentsTest::aMergedParcelGivesALineForEachOrderWithOneNumber_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("expanded");
    for (const QString& backend : {QStringLiteral("file"), QStringLiteral("server")}) {
        QTest::addRow("%s, handed over", qPrintable(backend)) << backend << false;
        QTest::addRow("%s, expanded", qPrintable(backend)) << backend << true;
    }
}

void ShipmentsTest::aMergedParcelGivesALineForEachOrderWithOneNumber()
{
    QFETCH(QString, backend);
    QFETCH(bool, expanded);
    TestBook book(backend);
    const auto station = book.connect();
    PrintLog log(*station);
    log.handOver({PrintLog::parcel({form("张伟", "job-1", 1, localTime(2, 10), {"3300100001", "3300100002"}, emsForm(0)),
                                    form("李娜", "job-1", 2, localTime(2, 10), {"3300100003"}, emsForm(1)),
                                    form("王芳", "job-1", 3, localTime(2, 10), {}, emsForm(2)),
                                    form("刘洋", "job-1", 4, localTime(2, 10), {"3300100004"}, QString())})});
    if (expanded)
        QCOMPARE(log.expandParcels(), 4);

    const Lines expected{{"3300100001", "EMS", "EA000000014CN"},
                         {"3300100002", "EMS", "EA000000014CN"},
                         {"3300100003", "EMS", "EA000000028CN"}};
    // Named twice, as two selected forms of one job name it: its forms count once.
    const ShipmentList ofJob = ShipmentList::ofJobs(log, {QStringLiteral("job-1"), QStringLiteral("job-1")});
    QVERIFY2(linesOf(ofJob) == expected, qPrintable(shown(linesOf(ofJob))));
    QCOMPARE(ofJob.ordersWithoutNumber, 1);
    QCOMPARE(ofJob.formsWithoutOrders, 1);
    QCOMPARE(ofJob.summary(),
             QStringLiteral("共 3 个订单；1 个订单的快递单打印时没有运单号，1 张快递单没有订单号，未列入。"));
    const ShipmentList ofDay =
        ShipmentList::printedBetween(log, QDate(2026, 3, 2).startOfDay(), QDate(2026, 3, 3).startOfDay());
    QVERIFY2(linesOf(ofDay) == expected, qPrintable(shown(linesOf(ofDay))));
}

// A form jammed and its parcel printed again on the next form: the order ships with the newer
// number. An order printed again without a number is left out rather than given the jammed form's.
void ShipmentsTest::aReprintedOrderShipsWithItsNewestForm()
{
    TestBook book(QStringLiteral("file"));
    const auto station = book.connect();
    PrintLog log(*station);
    QList<PrintLogEntry> first{form("张伟", "job-1", 1, localTime(2, 10), {"A1"}, emsForm(0)),
                               form("李娜", "job-1", 2, localTime(2, 10), {"B1", "B2"}, emsForm(1)),
                               form("王芳", "job-1", 3, localTime(2, 10), {"C1"}, emsForm(2)),
                               form("刘洋", "job-1", 4, localTime(2, 10), {"D1"}, emsForm(3))};
    logJob(log, first);
    QList<PrintLogEntry> again{form("李娜", "job-2", 1, localTime(2, 10, 5), {"B1", "B2"}, emsForm(4)),
                               form("刘洋", "job-2", 2, localTime(2, 10, 5), {"D1"}, QString())};
    again[0].reprintOf = first[1].id;
    again[1].reprintOf = first[3].id;
    logJob(log, again);

    const Lines expected{{"A1", "EMS", emsForm(0)},
                         {"C1", "EMS", emsForm(2)},
                         {"B1", "EMS", emsForm(4)},
                         {"B2", "EMS", emsForm(4)}};
    const ShipmentList ofDay = ShipmentList::printedBetween(log, QDateTime(), QDateTime());
    QVERIFY2(linesOf(ofDay) == expected, qPrintable(shown(linesOf(ofDay))));
    QCOMPARE(ofDay.ordersWithoutNumber, 1);
    QCOMPARE(ofDay.formsWithoutOrders, 0);
    // The jobs chosen in either order: the newest form still counts.
    const ShipmentList ofJobs = ShipmentList::ofJobs(log, {QStringLiteral("job-2"), QStringLiteral("job-1")});
    QVERIFY2(linesOf(ofJobs) == expected, qPrintable(shown(linesOf(ofJobs))));
}

// Days are the station's own: from the first one's midnight to the end of the last, whatever UTC says.
void ShipmentsTest::theDaysChosenTakeTheFormsPrintedOnThem()
{
    TestBook book(QStringLiteral("file"));
    const auto station = book.connect();
    PrintLog log(*station);
    QList<PrintLogEntry> entries{
        form("甲", "job-1", 1, localTime(1, 23, 59), {"O1"}, emsForm(0)),
        form("乙", "job-2", 1, localTime(2, 0, 0), {"O2"}, emsForm(1)),
        form("丙", "job-3", 1, localTime(3, 23, 59), {"O3"}, emsForm(2)),
        form("丁", "job-4", 1, localTime(4, 0, 0), {"O4"}, emsForm(3)),
    };
    logJob(log, entries);
    const auto ordersBetween = [&log](int fromDay, int toDay) {
        QStringList orders;
        for (const ShipmentLine& line : ShipmentList::printedBetween(log, QDate(2026, 3, fromDay).startOfDay(),
                                                                     QDate(2026, 3, toDay + 1).startOfDay())
                                            .lines)
            orders << line.order;
        return orders;
    };
    QCOMPARE(ordersBetween(2, 3), (QStringList{"O2", "O3"}));
    QCOMPARE(ordersBetween(1, 1), (QStringList{"O1"}));
    QCOMPARE(ordersBetween(5, 6), QStringList());
    QCOMPARE(ordersBetween(1, 4), (QStringList{"O1", "O2", "O3", "O4"}));
}

// The file marketplaces take for batch shipping: GBK, CRLF lines, a cell with a comma or quote quoted (a shop's own
// template names its courier). Read back by iconv and by the project's own CSV reader.
void ShipmentsTest::theCsvIsGbkAsMarketplacesTakeIt()
{
    TestBook book(QStringLiteral("file"));
    const auto station = book.connect();
    PrintLog log(*station);
    printTheDay(log);
    QList<PrintLogEntry> shop{form("周杰", "job-3", 1, localTime(2, 16), {"3300300001"}, QStringLiteral("TC0000000001"),
                                   34, QStringLiteral("同城\"快送\",跑腿模板"))};
    logJob(log, shop);
    const ShipmentList list =
        ShipmentList::printedBetween(log, QDate(2026, 3, 2).startOfDay(), QDate(2026, 3, 3).startOfDay());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("发货单.csv"));
    list.writeCsv(file);

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(!CsvReader::isUtf8File(written));
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
                {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
    QVERIFY(iconv.waitForFinished());
    QCOMPARE(iconv.exitCode(), 0);
    // Line by line, so that a difference shows whole; every line ends in CRLF.
    const QString text = QString::fromUtf8(iconv.readAllStandardOutput());
    QCOMPARE(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    QCOMPARE(text.split(QStringLiteral("\r\n")),
             (QStringList{"订单号,物流公司,运单号", "3300100001,EMS,EA000000014CN", "3300100002,EMS,EA000000014CN",
                          "3300100003,EMS,EA000000028CN", "3300200001,顺丰速运,SF1000000001",
                          "3300200002,顺丰速运,SF1000000002", "3300300001,\"同城\"\"快送\"\",跑腿\",TC0000000001", ""}));
    const Lines rows = readBack(file);
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.first(), header);
    QCOMPARE(rows.last(), (QStringList{"3300300001", "同城\"快送\",跑腿", "TC0000000001"}));
}

// Every cell text, as the workbook readers read it: long numbers keep their digits, and characters
// XML cannot hold or reads as its own survive.
void ShipmentsTest::theXlsxReadsBackCellForCell()
{
    ShipmentList list;
    list.lines = {{"330012345678901234567", "EMS", "EA000000014CN"},
                  {"A&B<1>\"'", "顺丰速运", "SF1000000001"},
                  {"_x0041_", "韵达快递", QStringLiteral("Y\tZ\nW")},
                  {QStringLiteral("C\rD") + QChar(0x01), "𠮷运", "1"}};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("发货单.xlsx"));
    list.writeXlsx(file);
    Lines expected{header};
    expected << linesOf(list);
    const Lines rows = readBack(file);
    QVERIFY2(rows == expected, qPrintable(shown(rows)));
    // Replaced whole, and nothing left beside it.
    ShipmentList shorter;
    shorter.lines = {{"1", "EMS", "EA000000014CN"}};
    shorter.writeXlsx(file);
    QCOMPARE(readBack(file), (Lines{header, {"1", "EMS", "EA000000014CN"}}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("发货单.xlsx")});
}

// Nothing half written: the file that was there stays as it was, and the message names the file
// (or the order whose character GBK has not) and the cause.
void ShipmentsTest::aFileThatCannotBeWrittenIsRefused_data()
{
    QTest::addColumn<QString>("target");   // "" : 发货单 in the test's folder, written before
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("told");
    const QString order = QStringLiteral("3300100001");
    QTest::newRow("a character outside GBK") << QString() << true << QStringLiteral("33001😀01")
                                             << QStringList{"33001😀01", "GBK", "😀", "发货单.csv", ".xlsx"};
    for (const bool csv : {true, false}) {
        const QString suffix = csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
        QTest::addRow("no such folder, %s", qPrintable(suffix))
            << QStringLiteral("/no-such-folder/发货单.") + suffix << csv << order
            << QStringList{QStringLiteral("/no-such-folder/发货单.") + suffix};
        QTest::addRow("a folder nobody writes in, %s", qPrintable(suffix))
            << QStringLiteral("/proc/发货单.") + suffix << csv << order
            << QStringList{QStringLiteral("/proc/发货单.") + suffix};
        QTest::addRow("a full disk, %s", qPrintable(suffix))
            << QStringLiteral("/dev/full") << csv << order << QStringList{QStringLiteral("/dev/full")};
    }
}

void ShipmentsTest::aFileThatCannotBeWrittenIsRefused()
{
    QFETCH(QString, target);
    QFETCH(bool, csv);
    QFETCH(QString, order);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    if (target.isEmpty()) {
        target = dir.filePath(QStringLiteral("发货单.csv"));
        QFile before(target);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("yesterday");
    }
    ShipmentList list;
    list.lines = {{"3300100000", "EMS", "EA000000014CN"}, {order, "EMS", "EA000000028CN"}};
    QString message;
    try {
        if (csv)
            list.writeCsv(target);
        else
            list.writeXlsx(target);
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(!message.isEmpty(), "written");
    for (const QString& part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
    if (target.startsWith(dir.path())) {
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("yesterday"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("发货单.csv")});
    }
}

// The marketplaces' names for every courier the catalogue prints for; a shop's own template is
// known by the courier its name holds, else by its name.
void ShipmentsTest::everyCatalogueCourierHasItsMarketplaceName()
{
    for (const PrintWindowKind kind :
         {PrintWindowKind::Dd, PrintWindowKind::Edd, PrintWindowKind::Pd, PrintWindowKind::Ped}) {
        const Catalogue catalogue(kind);
        for (const WaybillTemplate& t : catalogue.templates())
            QVERIFY2(!marketplaceCourier(t.caption).isEmpty(),
                     qPrintable(QStringLiteral("%1 %2").arg(t.number).arg(t.caption)));
    }
    const QList<std::pair<QString, QString>> named{{"顺丰快递单模板", "顺丰速运"},
                                                   {"德邦物流模板", "德邦快递"},
                                                   {"汇通快递单模板", "百世快递"},
                                                   {"联昊通快递单模板", "联昊通速递"},
                                                   {"EMS快递单模板", "EMS"},
                                                   {"我的申通（新）", "申通快递"},
                                                   {"同城跑腿", ""}};
    for (const auto& [caption, marketplace] : named)
        QCOMPARE(marketplaceCourier(caption), marketplace);
    ShipmentList own = ShipmentList::of(
        {form("甲", "job-1", 1, localTime(2, 9), {"O1"}, emsForm(0), 34, QStringLiteral("同城跑腿模板"))});
    QCOMPARE(linesOf(own), (Lines{{"O1", "同城跑腿", emsForm(0)}}));
}

// In 打印记录 the clerk clicks a form of the afternoon's job, presses 发货单, picks Excel and saves:
// the job's orders are in the file and the clerk is told how many.
void ShipmentsTest::theClerkSavesTheSelectedJobsShipmentsFromTheLog()
{
    TestBook file(QStringLiteral("file"));
    auto book = file.connect();
    book->open();
    PrintLog log(*book);
    printTheDay(log);
    QTemporaryDir dir;
    AnsweringDialogs dialogs;
    dialogs.fileNames << dir.filePath(QStringLiteral("下午"));

    PrintLogWindow window(*book);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.shown().size(), 4);
    QCOMPARE(window.shown().first().job, QStringLiteral("job-2"));   // the newest first
    QTest::mouseClick(window.table()->viewport(), Qt::LeftButton, {},
                      window.table()->visualItemRect(window.table()->item(0, 7)).center());

    QString offered;
    bool byJobs = false;
    QTimer clerk;
    connect(&clerk, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ShipmentsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!offered.isEmpty()) {
            dialog->reject();   // still open after saving: the checks below tell why
            return;
        }
        auto* jobs = dialog->findChild<QRadioButton*>(QStringLiteral("ShipmentsByJobs"));
        offered = jobs->text();
        byJobs = jobs->isChecked();
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("ShipmentsXlsx")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ShipmentsSave")), Qt::LeftButton);
    });
    clerk.start(20);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Shipments")), Qt::LeftButton);
    clerk.stop();

    QCOMPARE(offered, QStringLiteral("所选的 1 次打印"));
    QVERIFY(byJobs);
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const QString saved = dir.filePath(QStringLiteral("下午.xlsx"));
    QCOMPARE(readBack(saved),
             (Lines{header, {"3300200001", "顺丰速运", "SF1000000001"}, {"3300200002", "顺丰速运", "SF1000000002"}}));
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().text.contains(QStringLiteral("共 2 个订单")),
             qPrintable(dialogs.texts().join('|')));
    QVERIFY2(dialogs.messages.first().text.contains(QDir::toNativeSeparators(saved)),
             qPrintable(dialogs.texts().join('|')));
}

// corvane shipments: the days' orders into the file, a summary on standard output; usage mistakes
// get status 2 and nothing is written.
void ShipmentsTest::theCommandWritesTheDaysShipments()
{
    TestBook file(QStringLiteral("file"));
    {
        const auto station = file.connect();
        PrintLog log(*station);
        printTheDay(log);
        QList<PrintLogEntry> nextDay{form("周杰", "job-3", 1, localTime(3, 9), {"3300300001"}, emsForm(2)),
                                     form("吴磊", "job-3", 2, localTime(3, 9), {}, emsForm(3))};
        logJob(log, nextDay);
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("day3.csv"));
    RenderRun run =
        runCommandInProcess(QStringLiteral("shipments"), {"--since", "2026-03-03", "--csv", csv, "--book", file.file()});
    QVERIFY2(run.status == 0, qPrintable(run.errors));
    QVERIFY2(run.output.contains(QStringLiteral("共 1 个订单；1 张快递单没有订单号，未列入")), qPrintable(run.output));
    QCOMPARE(readBack(csv), (Lines{header, {"3300300001", "EMS", "EA000000031CN"}}));

    const QString xlsx = dir.filePath(QStringLiteral("day2.xlsx"));
    run = runCommandInProcess(QStringLiteral("shipments"),
                              {"--since", "2026-03-01", "--until", "2026-03-02", "--xlsx", xlsx, "--book", file.file()});
    QVERIFY2(run.status == 0, qPrintable(run.errors));
    QCOMPARE(readBack(xlsx), (Lines{header,
                                    {"3300100001", "EMS", "EA000000014CN"},
                                    {"3300100002", "EMS", "EA000000014CN"},
                                    {"3300100003", "EMS", "EA000000028CN"},
                                    {"3300200001", "顺丰速运", "SF1000000001"},
                                    {"3300200002", "顺丰速运", "SF1000000002"}}));

    const QList<QStringList> mistakes{
        {"--since", "2026-03-03", "--csv", csv + "x", "--xlsx", xlsx + "x"},
        {"--since", "2026-03-03"},
        {"--csv", csv + "x"},
        {"--since", "3/3/2026", "--csv", csv + "x"},
        {"--since", "2026-03-03", "--until", "2026-03-02", "--csv", csv + "x"},
    };
    for (const QStringList& args : mistakes) {
        run = runCommandInProcess(QStringLiteral("shipments"), args + QStringList{"--book", file.file()});
        QVERIFY2(run.status == 2, qPrintable(args.join(' ')));
        QVERIFY2(run.errors.contains(QStringLiteral("corvane shipments：")), qPrintable(run.errors));
        QVERIFY(!QFile::exists(csv + "x") && !QFile::exists(xlsx + "x"));
    }
    run = runCommandInProcess(QStringLiteral("shipments"),
                              {"--since", "2026-03-03", "--csv", "/no-such-folder/x.csv", "--book", file.file()});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("/no-such-folder/x.csv")), qPrintable(run.errors));
}

QTEST_MAIN(ShipmentsTest)
#include "tst_shipments.moc"
