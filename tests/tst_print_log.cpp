// What the book keeps for the clerk between runs: the picked sender, each print window's saved
// positions and type, and the log of every sheet sent to a printer, with reprint and the
// 24-hour check.
#include "testsupport/AppTestSupport.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/PdfPageImages.h"
#include "testsupport/PrintLogEntries.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"

#include "app/DataGrid.h"
#include "app/MainWindow.h"
#include "app/PrintLogWindow.h"
#include "app/SenderPage.h"
#include "app/Startup.h"
#include "book/BookSettings.h"
#include "book/Connection.h"
#include "book/DatabaseBackup.h"
#include "book/List.h"
#include "book/ServerBackend.h"
#include "core/Error.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "printing/QtPrintingSystem.h"
#include "printlog/PrintLog.h"
#include "printlog/PrintLogWriter.h"
#include "printlog/WaybillNumber.h"
#include "printwindows/AlignmentSheet.h"
#include "printwindows/CalibrationControls.h"
#include "printwindows/ListDataSet.h"
#include "printwindows/PrintLogRecorder.h"
#include "printwindows/PrintedBefore.h"
#include "printwindows/Reprint.h"
#include "printwindows/SavedCalibration.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <optional>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

// The values are positional: the fill helpers put the six strings into the table's first six
// columns in order. Most tests use only the first row; thePickedSenderIsCurrentAtTheNextStart
// inserts all three.
const Rows threeSenders{{"王立新", "杭州", "青禾茶叶", "310012", "文三路 1 号", "13858123467"},
                        {"李秀英", "宁波", "海曙商行", "315000", "中山西路 2 号", "13906601234"},
                        {"张伟", "温州", "鹿城鞋业", "325000", "人民路 3 号", "13705771234"}};

// A start of the program over the book in the working folder, as start-up makes it.
struct Run {
    // Members are built in declaration order, so the answering dialogs and the recording desktop
    // exist before createMainWindow runs. They are destroyed in reverse order, after the window.
    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<MainWindow> form = createMainWindow();
    // Dereferences printWindow(kind) without a check. Callers use the result only while the Run is
    // alive.
    PrintWindow& window(PrintWindowKind kind) const { return *form->printWindow(kind); }
};

// Either backend, and a server whose database sorts text in Chinese order.
void addLogBackendRows()
{
    // The added row's value is the name the test functions pass to TestBook.
    TestBook::addBackendRows();
    QTest::newRow("server in Chinese") << QStringLiteral("server in Chinese");
}

// Prints a report page to the CUPS test queue and gives the PDF the queue wrote.
QString printToTestQueue(ReportPage& page, const QString& title)
{
    // Returns an empty string when there is no test queue, when printJob fails, or when
    // waitForNewCupsPdf finds nothing. Callers treat empty as "nothing arrived".
    QtPrintingSystem system;
    const int queue = findCupsPdfQueue(system);
    if (queue < 0)
        return QString();
    page.setPrintingSystem(&system);
    page.printerSettings.printerIndex = queue;
    page.reportTitle = title;
    page.showProgress = false;
    // Earlier PDFs with the same title are deleted first, so the file waitForNewCupsPdf returns
    // can only be this job's.
    for (const QString& old : cupsPdfFiles(title))
        QFile::remove(QDir(cupsPdfDirectory()).filePath(old));
    if (!page.printJob())
        return QString();
    return waitForNewCupsPdf(title);
}

// Where the sheet (at 254 dpi: a pixel is a tenth of a millimetre, the unit of the boxes' places)
// lacks the frame of one of the template's print boxes: a line along its top and left edges,
// within 0.3 mm of where the box is; empty when every box is framed.
QString missingFrame(const QImage& sheet, const WaybillTemplate& t)
{
    // Checks the boxes in order and returns at the first unframed one, so later boxes are not
    // checked. The message gives the box's number and its corner in tenths.
    for (const TextSlot& slot : t.textSlots) {
        const QRect frame = slot.rectTenths().asQRectF().toRect();
        // Two strips per box, each 7 px across and centred on an edge (3 px either side, the 0.3
        // mm). The top strip starts 10 px in from each end of the top edge, and the left strip 10
        // px in from each end of the left edge.
        const QRect top = inkIn(sheet, QRect(frame.left() + 10, frame.top() - 3, frame.width() - 20, 7));
        const QRect left = inkIn(sheet, QRect(frame.left() - 3, frame.top() + 10, 7, frame.height() - 20));
        // The ink in each strip must span all but 4 px of it. For a box 1000 px wide the strip is
        // 980 px long, so its ink must be at least 976 px. Short gaps from antialiasing pass, a
        // missing edge does not.
        if (top.width() < frame.width() - 24 || left.height() < frame.height() - 24)
            return QStringLiteral("slot %1: no frame at %2,%3").arg(slot.number).arg(frame.x()).arg(frame.y());
    }
    return QString();
}

// Keeps the entries' order, so each comparison below also checks order.
QStringList names(const QList<PrintLogEntry>& entries)
{
    QStringList out;
    for (const PrintLogEntry& e : entries)
        out << e.recipientName();
    return out;
}

}

// Three recipients' sheets of template 1 printed through a report page to a test printer.
struct ThreeSheetJob {
    // Both constructors open only after every member exists. They differ only in how the
    // connection is made.
    explicit ThreeSheetJob(const QString& bookFile) : c(bookFile) { open(); }
    explicit ThreeSheetJob(const Connection::Server& server) : c(server) { open(); }
    // Reads the whole outr and inr tables and puts the page on the recipients' data set, so each
    // recipient row is one form. The printing double gets one custom-size printer named Office.
    void open()
    {
        senders.setStatement("select * from outr");
        senders.open();
        recipients.setStatement("select * from inr");
        recipients.open();
        page.dataSet = &data;
        page.showProgress = false;
        printing.printers = {PrintingTestDouble::customSizePrinter("Office")};
        page.setPrintingSystem(&printing);
    }
    // One sender, the first of threeSenders, and recipients 收件人1 to 收件人3 whose mobiles end in 1 to
    // 3.
    static void fill(TemporaryAddressBook& book)
    {
        book.insert("outr", threeSenders.first());
        for (int k = 1; k <= 3; ++k)
            book.insert("inr", {QStringLiteral("收件人%1").arg(k), "上海", "商行", "200001", "南京东路",
                                QStringLiteral("1390000000%1").arg(k)});
    }
    // The same rows in a book on either backend.
    static void fill(Connection& book)
    {
        // Takes as many of the table's columns, in table order, as there are values, and binds
        // value i to placeholder ?(i+1). If the table has fewer columns, the extra values are left
        // out.
        const auto insert = [&book](const QString& table, const QStringList& values) {
            const QStringList columns = book.tableColumns(table).mid(0, values.size());
            QStringList names, marks;
            QVariantList params;
            for (int i = 0; i < columns.size(); ++i) {
                names << Connection::quotedName(columns.at(i));
                marks << QStringLiteral("?%1").arg(i + 1);
                params << values.at(i);
            }
            book.execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), marks.join(',')),
                         params);
        };
        insert("outr", threeSenders.first());
        for (int k = 1; k <= 3; ++k)
            insert("inr", {QStringLiteral("收件人%1").arg(k), "上海", "商行", "200001", "南京东路",
                           QStringLiteral("1390000000%1").arg(k)});
    }
    // The lambda reads the list's current row at call time, so each form gets whatever row the
    // data set has moved the list to. It holds the list by reference, so the list must outlive it.
    static std::function<QString(const QString&)> reader(List& list)
    {
        return [&list](const QString& column) { return list.value(list.currentRow(), list.columnIndex(column)); };
    }

    // Declaration order is construction order. The connection comes before the lists made on it,
    // the catalogue before the page that takes its template, and the lists before the readers and
    // data set that refer to them.
    Connection c;
    List senders{&c};
    List recipients{&c};
    Catalogue catalogue{PrintWindowKind::Pd};
    TemplateReportPage page{catalogue.waybillTemplate(1), SlotRows{reader(senders), reader(recipients)}};
    ListDataSet data{&recipients};
    PrintingTestDouble printing;
};

// Each test works on a fresh temporary book or TestBook. The tests that print to the CUPS test
// queue fail outright when the queue is absent.
class TestPrintLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once, before any test lays out or renders a form.
    void initTestCase() { installFontSubstitutions(); }

    void savedPositionsAndTypeSurviveARestartAndRestoreUndoes_data()
    {
        QTest::addColumn<PrintWindowKind>("kind");
        for (PrintWindowKind kind : allPrintWindowKinds)
            QTest::newRow(qPrintable(printWindowKindName(kind))) << kind;
    }
    // Three starts over one book. The first moves, retypes and saves one window, and only moves
    // the other. The second finds the saved state and restores the built one. The third checks
    // that the restore was written to the book.
    void savedPositionsAndTypeSurviveARestartAndRestoreUndoes()
    {
        QFETCH(PrintWindowKind, kind);
        TemporaryAddressBook book;
        book.insert("outr", threeSenders.first());
        const Catalogue builtIn(kind);
        QFont type(QStringLiteral("宋体"));
        type.setPixelSize(20);
        // The other window is Pd when the tested one is Dd, and Dd otherwise.
        const PrintWindowKind other = kind == PrintWindowKind::Dd ? PrintWindowKind::Pd : PrintWindowKind::Dd;
        {
            Run run;
            PrintWindowModel& model = run.window(kind).model();
            model.moveVertically(QStringLiteral("3"));
            model.moveHorizontally(QStringLiteral("-2"));
            model.setType(type, Qt::darkBlue);
            model.setShrinkToFit(false);
            run.window(other).model().moveVertically(QStringLiteral("9"));   // never saved
            CalibrationControls* controls = run.window(kind).calibration();
            // The label counts pixels at 96 per inch: 3 px × 25.4 / 96 = 0.79 mm and 2 px = 0.53
            // mm. A positive vertical move is down and a negative horizontal move is left.
            QCOMPARE(controls->moveLabel()->text(),
                     QStringLiteral("下移 3 像素（0.79 毫米） · 左移 2 像素（0.53 毫米）"));
            controls->saveButton()->click();
            QVERIFY(run.dialogs.texts().isEmpty());
        }
        {
            Run run;
            const PrintWindowModel& model = run.window(kind).model();
            QCOMPARE(model.catalogue().moved().y, 3);
            QCOMPARE(model.catalogue().moved().x, -2);
            // Slot 7 sits at its built place shifted 2 left and 3 down, the two saved moves.
            QCOMPARE(model.catalogue().slot(7).rect.topLeft().asQPoint(),
                     builtIn.slot(7).rect.topLeft().asQPoint() + QPoint(-2, 3));
            QCOMPARE(model.catalogue().slot(7).font.pixelSize(), 20);
            QCOMPARE(model.catalogue().slot(7).colour, QColor(Qt::darkBlue));
            QVERIFY(!model.shrinkToFit());
            QVERIFY(run.window(kind).calibration()->moveLabel()->text().endsWith(QStringLiteral("（已保存）")));
            // The window that was only moved starts as built.
            QCOMPARE(run.window(other).model().catalogue().moved().y, 0);
            QCOMPARE(run.window(other).model().catalogue().slot(7).rect.asQRect(),
                     Catalogue(other).slot(7).rect.asQRect());

            run.window(kind).calibration()->restoreButton()->click();
            QCOMPARE(model.catalogue().moved().y, 0);
            QCOMPARE(model.catalogue().slot(7).rect.asQRect(), builtIn.slot(7).rect.asQRect());
            QCOMPARE(model.catalogue().slot(7).font, builtIn.slot(7).font);
            // Restore puts the banner back as well as the slots.
            QCOMPARE(model.catalogue().waybillTemplate(1).banner.asQPoint(),
                     builtIn.waybillTemplate(1).banner.asQPoint());
            QVERIFY(model.shrinkToFit());
            QCOMPARE(run.window(kind).calibration()->moveLabel()->text(), QStringLiteral("未移动"));
        }
        // A start after the restore shows the built positions and type again, so restoring also
        // changed the book.
        Run run;
        QCOMPARE(run.window(kind).model().catalogue().moved().y, 0);
        QCOMPARE(run.window(kind).model().catalogue().slot(7).font, builtIn.slot(7).font);
    }

    void thePickedSenderIsCurrentAtTheNextStart()
    {
        TemporaryAddressBook book;
        for (const QStringList& row : threeSenders)
            book.insert("outr", row);
        {
            Run run;
            // With nothing picked before, the first sender is current at the first start.
            QCOMPARE(run.form->findChild<QLabel*>("CurrentSender")->text(), QStringLiteral("当前寄件人：王立新"));
            DataGrid* grid = run.form->senderPage()->grid();
            // Clicks the centre of row 1's first cell, which picks the second sender.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 0)).center());
            QCOMPARE(run.form->senders()->currentRow(), 1);
        }
        // Changed since: found again by name and mobile.
        book.exec("UPDATE outr SET 地址 = '中山西路 20 号' WHERE 姓名 = '李秀英'");
        Run run;
        // The row is found again even though its address changed since.
        QCOMPARE(run.form->senders()->currentRow(), 1);
        QCOMPARE(run.form->findChild<QLabel*>("CurrentSender")->text(), QStringLiteral("当前寄件人：李秀英"));
        QCOMPARE(run.window(PrintWindowKind::Dd).calibration()->senderLabel()->text(),
                 QStringLiteral("当前寄件人：李秀英"));
        // Reading the sender list again keeps it too.
        QTest::mouseClick(run.form->navigationButton(1), Qt::LeftButton);   // 寄件信息
        QCOMPARE(run.form->senders()->currentRow(), 1);
    }

    void theLogIsSearchedNewestFirst()
    {
        TemporaryAddressBook book;
        Connection c(book.databasePath());
        // A fixed UTC time keeps the day offsets exact.
        const QDateTime day(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        QList<PrintLogEntry> entries{loggedSheet("王小明", "13800001111", "东方商行", 1, day),
                                     loggedSheet("王小红", "13800002222", "西湖茶庄", 2, day.addDays(1)),
                                     loggedSheet("李明", "13900001111", "东方商行", 1, day.addDays(2), "job-2", 1),
                                     loggedSheet("赵四", "02188886666", "", 1, day.addDays(3), "job-2", 2)};
        PrintLog log(c);
        logEntries(c, entries);
        // Ids grow in logging order. The newest-first expectations below match both that order and
        // the printed times.
        QVERIFY(entries.last().id > entries.first().id);

        struct Case {
            const char* text;
            int templateNumber;
            int fromDay, toDay;   // days after `day`; -1: no bound
            QStringList expected;
        };
        // Text matches at the start of the recipient's name, at the sender's name, at the start or
        // end of a phone, or at the start of the unit. "明" occurs only inside names, and "%" is
        // matched as text, not as a wildcard. The dates include the start and exclude the end:
        // day+1 to day+3 keeps 王小红 (day+1) and 李明 (day+2) but not 赵四 (day+3). Template 1 leaves
        // out 王小红, the only template-2 entry.
        const Case cases[] = {
            {"", 0, -1, -1, {"赵四", "李明", "王小红", "王小明"}},
            {"王小", 0, -1, -1, {"王小红", "王小明"}},
            {"王立新", 0, -1, -1, {"赵四", "李明", "王小红", "王小明"}},   // the sender
            {"1111", 0, -1, -1, {"李明", "王小明"}},                       // a phone's last digits
            {"139", 0, -1, -1, {"李明"}},                                  // its first digits
            {"东方", 0, -1, -1, {"李明", "王小明"}},                       // the unit
            {"", 1, -1, -1, {"赵四", "李明", "王小明"}},
            {"", 0, 1, 3, {"李明", "王小红"}},
            {"明", 0, -1, -1, {}},   // not a beginning
            {"%", 0, -1, -1, {}},
        };
        for (const Case& row : cases) {
            PrintLogQuery q;
            q.text = QString::fromUtf8(row.text);
            q.templateNumber = row.templateNumber;
            if (row.fromDay >= 0)
                q.from = day.addDays(row.fromDay);
            if (row.toDay >= 0)
                q.to = day.addDays(row.toDay);
            QCOMPARE(names(log.search(q)), row.expected);
        }
        // jobFrom gives the job's sheets from the given number on. Of job-2's sheets 1 and 2, only
        // 赵四's sheet 2 remains.
        QCOMPARE(names(log.jobFrom("job-2", 2)), QStringList{"赵四"});
        const QList<PrintLogEntry> back = log.entries({entries.at(1).id});
        QCOMPARE(back.size(), 1);
        // value(false, …) reads the recipient's side of the stored values; value(true, …) reads
        // the sender's, as aBatchOfTwentyToTheTestQueueLeavesTwentyEntries checks.
        QCOMPARE(back.first().value(false, "收件单位"), QStringLiteral("西湖茶庄"));
        // printedAt comes back equal to the UTC time it was logged with.
        QCOMPARE(back.first().printedAt, day.addDays(1));
    }

    // A job reaches the printer as parcels and is expanded into the log right after; a crash in
    // between leaves the parcels. Every reader finds their entries all the same, with the ids the
    // hand-over gave, and the next writer on any station expands them.
    void aJobHandedOverIsReadBeforeAndAfterItIsExpanded_data() { addLogBackendRows(); }
    void aJobHandedOverIsReadBeforeAndAfterItIsExpanded()
    {
        QFETCH(QString, backend);
        TestBook book(backend);
        // station is the writing connection; each pass below reads through a connection of its
        // own.
        const auto station = book.connect();
        const QDateTime day(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        PrintLog log(*station);
        QList<PrintLogEntry> earlier{loggedSheet("王小明", "13800001111", "东方商行", 1, day, "job-1", 1)};
        logEntries(*station, earlier);
        // Two parcels of one job, as a long job is packed while it is laid out.
        const QVector<qint64> ids = log.handOver(
            {PrintLog::parcel({loggedSheet("王小红", "13800002222", "西湖茶庄", 2, day.addDays(1), "job-2", 1),
                               loggedSheet("李明", "13900001111", "东方商行", 1, day.addDays(2), "job-2", 2)}),
             PrintLog::parcel({loggedSheet("赵四", "02188886666", "", 1, day.addDays(2), "job-2", 3)})});
        // handOver returns one id per entry across all parcels. The ids increase in parcel and
        // sheet order, and all are above the entry logged before.
        QCOMPARE(ids.size(), 3);
        QVERIFY(ids.first() > earlier.first().id && ids[0] < ids[1] && ids[1] < ids[2]);
        // Printed meanwhile, and expanded with the parcels then in the book, hers before the others.
        QList<PrintLogEntry> later{loggedSheet("钱五", "13700007777", "", 3, day.addDays(3), "job-3", 1)};
        // A later job, handed over while job-2's parcels are still unexpanded. Its id is copied
        // back so later checks can refer to it.
        const QVector<qint64> laterIds = log.handOver({PrintLog::parcel(later)});
        later.first().id = laterIds.first();
        QVERIFY(later.first().id > ids.last());

        struct Case {
            const char* text;
            int templateNumber;
            QStringList expected;
        };
        // The same matching rules as theLogIsSearchedNewestFirst, now with template filters. 东方 in
        // template 1 finds both 东方商行 entries. 西湖 in template 1 finds none, since 西湖茶庄 is template
        // 2. The sender's name in template 2 finds only 王小红.
        const Case cases[] = {
            {"王小", 0, {"王小红", "王小明"}},
            {"1111", 0, {"李明", "王小明"}},
            {"139", 0, {"李明"}},
            {"东方", 1, {"李明", "王小明"}},
            {"西湖", 1, {}},
            {"王立新", 2, {"王小红"}},
            {"明", 0, {}},
            {"", 0, {"钱五", "赵四", "李明", "王小红", "王小明"}},
        };
        // Counts the parcels still waiting in the book.
        const auto parcelCount = [&] {
            return station->select("SELECT count(*) FROM print_log_parcels").value(0).value(0).toLongLong();
        };
        // Two passes with the same checks. The first runs while job-2 and job-3 exist only as
        // parcels; the second runs after the first pass's reader expanded them. Results must not
        // depend on expansion, and a reading station can expand what another wrote.
        for (const char* state : {"handed over", "expanded"}) {
            const auto reader = book.connect();   // another station, or the program's next start
            PrintLog other(*reader);
            const auto where = [&](const QString& what) { return QStringLiteral("%1: %2").arg(state, what); };
            for (const Case& row : cases) {
                PrintLogQuery q;
                q.text = QString::fromUtf8(row.text);
                q.templateNumber = row.templateNumber;
                const QStringList found = names(other.search(q));
                QVERIFY2(
                    found == row.expected,
                    qPrintable(where(
                        QStringLiteral("%1 in template %2: %3").arg(q.text).arg(q.templateNumber).arg(found.join(',')))));
            }
            // day+2 to day+3 alone would give 赵四 and 李明, both at day+2; 钱五 at day+3 falls outside
            // the end. beforeId ids[2] then drops 赵四, whose id it is, which leaves 李明.
            PrintLogQuery dated;
            dated.from = day.addDays(2);
            dated.to = day.addDays(3);
            dated.beforeId = ids[2];
            QVERIFY2(names(other.search(dated)) == QStringList{"李明"}, qPrintable(where("dated")));
            PrintLogQuery page;
            // Keyset paging: the first page holds the two newest entries, and passing the last
            // shown id as beforeId gives the next two older ones.
            page.limit = 2;
            QVERIFY2(names(other.search(page)) == (QStringList{"钱五", "赵四"}), qPrintable(where("first page")));
            page.beforeId = ids[2];
            QVERIFY2(names(other.search(page)) == (QStringList{"李明", "王小红"}), qPrintable(where("second page")));
            const QList<PrintLogEntry> picked = other.entries({ids[1], earlier.first().id});
            QVERIFY2(names(picked) == (QStringList{"李明", "王小明"}), qPrintable(where("by id")));
            // The picked entry keeps the id, time, sheet number and caption it was handed over
            // with.
            QCOMPARE(picked.first().id, ids[1]);
            QCOMPARE(picked.first().printedAt, day.addDays(2));
            QCOMPARE(picked.first().sheet, 2);
            QCOMPARE(picked.first().caption, loggedSheet("", "", "", 1, day, "", 1).caption);
            QVERIFY2(names(other.jobFrom("job-2", 2)) == (QStringList{"李明", "赵四"}), qPrintable(where("job from 2")));
            // Template-1 entries printed at or after day+1, newest first. 王小明 is too early, and
            // 王小红 and 钱五 are on other templates.
            QVERIFY2(names(other.printedSince(1, day.addDays(1))) == (QStringList{"赵四", "李明"}),
                     qPrintable(where("24 hours")));
            if (QLatin1String(state) == QLatin1String("handed over")) {
                // Three parcels wait, job-2's two and job-3's one, and expanding them writes four
                // entries.
                QCOMPARE(parcelCount(), 3);
                QCOMPARE(other.expandParcels(), 4);
            }
        }
        // After the second pass nothing is left to expand. The key table covers all five entries,
        // including the one logged directly.
        QCOMPARE(parcelCount(), 0);
        QCOMPARE(log.expandParcels(), 0);
        QCOMPARE(station->select("SELECT count(DISTINCT entry) FROM print_log_keys").value(0).value(0).toLongLong(), 5);
    }

    // A parcel the book damaged is read by nobody and stays where it is, beside the jobs that are whole.
    void aDamagedParcelIsLeftAlone()
    {
        TemporaryAddressBook book;
        Connection c(book.databasePath());
        PrintLog log(c);
        const QDateTime day(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        // Two whole jobs, one parcel each.
        log.handOver({PrintLog::parcel({loggedSheet("甲", "13800000001", "", 1, day, "job-1", 1)})});
        log.handOver({PrintLog::parcel({loggedSheet("乙", "13800000002", "", 1, day, "job-2", 1)})});
        // whole is a valid parcel holding one entry of job-bad; several damaged rows reuse it.
        const QByteArray whole = PrintLog::parcel({loggedSheet("丙", "13800000003", "", 1, day, "job-bad", 1)}).data;
        const QByteArray huge = QByteArray::fromHex("7fffffff") + whole.mid(4);
        // Five kinds of damage: compressed data of the wrong shape, the whole parcel with its
        // first four bytes replaced, two zero bytes, a whole one-entry parcel listed under two
        // ids, and ids that are not digits.
        const QList<QPair<QString, QByteArray>> damaged{{"900", qCompress(QByteArray("[[1,2,\"x\"]]"))},
                                                        {"901", huge},
                                                        {"902", QByteArray("\0\0", 2)},
                                                        {"903,904", whole},
                                                        {"九〇五", whole}};
        for (const auto& [ids, data] : damaged)
            c.insert(PrintLog::parcelsTable().name, {"job", "ids", "entries"}, QVariantList{"job-bad", ids, data});
        // Only the whole jobs are found, before and after expansion.
        QCOMPARE(names(log.search({})), (QStringList{"乙", "甲"}));
        // Expansion takes the two whole parcels and counts their two entries, leaving all five
        // damaged rows in the table.
        QCOMPARE(log.expandParcels(), 2);
        QCOMPARE(names(log.search({})), (QStringList{"乙", "甲"}));
        QCOMPARE(c.select("SELECT count(*) FROM print_log_parcels WHERE job = 'job-bad'").value(0).value(0).toLongLong(),
                 5);
    }

    void theValuesComeBackAsPrinted_data()
    {
        // Values JSON must escape (quotes, backslashes, control characters), a character outside
        // the basic plane (a surrogate pair in a QString), and JSON's own punctuation as plain
        // text.
        QTest::addColumn<QString>("value");
        QTest::newRow("Han text") << QStringLiteral("上海市浦东新区世纪大道 100 号");
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"甲\" \\ 乙\\");
        QTest::newRow("lines and tabs") << QStringLiteral("一楼\n二楼\r\n\t三楼");
        // The literal is split after each hex escape so the next character is not read as part of
        // it. In one literal, "\x01b" would be a single escape.
        QTest::newRow("other control characters") << QString::fromUtf8("a\x01"
                                                                       "b\x1f"
                                                                       " c\x7f");
        QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"\U00020BB7野家");
        QTest::newRow("JSON's own signs") << QStringLiteral("[],{}:\"1\"");
    }

    void theValuesComeBackAsPrinted()
    {
        QFETCH(QString, value);
        // Column names and field captions carry a quote and a backslash as well. The third value
        // is empty and must be dropped, so only two come back.
        const QList<PrintedValue> values{{7, false, "姓名", "收件人姓名", value},
                                         {1, true, "备注\"", "寄件人\\备注", value},
                                         {9, false, "收件单位", "收件单位", ""}};   // nothing printed: not kept
        const QString json = printedValuesJson(values);
        // Any JSON reader must see an array, not only printedValuesFromJson.
        QVERIFY(QJsonDocument::fromJson(json.toUtf8()).isArray());
        const QList<PrintedValue> back = printedValuesFromJson(json);
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back.at(i).slot, values.at(i).slot);
            QCOMPARE(back.at(i).sender, values.at(i).sender);
            QCOMPARE(back.at(i).column, values.at(i).column);
            QCOMPARE(back.at(i).field, values.at(i).field);
            QCOMPARE(back.at(i).value, value);
        }
        // And through a parcel, as a job is handed to the printer.
        PrintLogEntry sheet = loggedSheet(value, "13800001111", value, 3, QDateTime::currentDateTimeUtc(), value, 2);
        sheet.host = sheet.caption = sheet.printer = value;
        // entriesOf takes a parcel's ids text and its data; the single id "42" becomes the entry's
        // id.
        const auto parcelled = PrintLog::entriesOf(QStringLiteral("42"), PrintLog::parcel({sheet}).data);
        QVERIFY(parcelled && parcelled->size() == 1);
        const PrintLogEntry& e = parcelled->first();
        QCOMPARE(e.id, 42);
        // Every text field of the entry survives the parcel, not only the values.
        QCOMPARE(QStringList({e.host, e.caption, e.printer, e.job}), QStringList(4, value));
        QCOMPARE(e.printedAt, sheet.printedAt);
        QCOMPARE(e.sheet, 2);
        QCOMPARE(e.values.size(), sheet.values.size());
        QCOMPARE(e.recipientName(), value);
        QCOMPARE(e.value(false, QStringLiteral("收件单位")), value);
    }

    void aJobIsLoggedWholeOrNotAtAll()
    {
        TemporaryAddressBook book;
        Connection c(book.databasePath());
        PrintLog log(c);
        // ensure creates the log's tables now, so the trigger below has a table to attach to.
        log.ensure();
        // The job's second parcel cannot be written (as a full disk or a lost server would refuse it).
        c.execute("CREATE TRIGGER refuse BEFORE INSERT ON print_log_parcels WHEN NEW.ids LIKE '%,%' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The first parcel holds one entry and so one id. The second holds two, and its ids text
        // has a comma, so the trigger refuses only the second parcel.
        const QList<PrintLogParcel> job{PrintLog::parcel({loggedSheet("甲", "13800000001", "", 1, now, "job-x", 1)}),
                                        PrintLog::parcel({loggedSheet("乙", "13800000002", "", 1, now, "job-x", 2),
                                                          loggedSheet("丙", "13800000003", "", 1, now, "job-x", 3)})};
        // handOver throws, and the first parcel, which the trigger let through, is not kept
        // either: nothing is found and nothing waits to be expanded.
        QVERIFY_THROWS_EXCEPTION(Error, log.handOver(job));
        QVERIFY(log.search({}).isEmpty());
        QCOMPARE(log.expandParcels(), 0);
        c.execute("DROP TRIGGER refuse");
        // With the trigger gone, the same job is handed over whole.
        log.handOver(job);
        QCOMPARE(names(log.search({})), (QStringList{"丙", "乙", "甲"}));
    }

    void aJobIsInTheLogWhenItIsHandedToThePrinterAndNotBefore()
    {
        TemporaryAddressBook book;
        ThreeSheetJob::fill(book);
        ThreeSheetJob job(book.databasePath());
        Connection& c = job.c;
        TemplateReportPage& page = job.page;
        PrintingTestDouble& printing = job.printing;
        // The recorder attaches to the page and logs the page's jobs into the book through c.
        PrintLogRecorder recorder(page, c, PrintWindowKind::Pd);

        // What another station sees at the moment the job reaches the printing system.
        Connection other(book.databasePath());
        // Filled at handingOver through a second connection. The entries must already be visible
        // there while the double's job is not yet ended.
        QStringList seenAtHandOver;
        bool endedAtHandOver = true;
        // There is no context object: the lambdas refer to this function's locals, and the run
        // emits handingOver only inside printJob below.
        QObject::connect(&page, &ReportPage::printStarted, [&](PageRun* run, QWidget*) {
            QObject::connect(run, &PageRun::handingOver, [&] {
                seenAtHandOver = names(PrintLog(other).search({}));
                endedAtHandOver = printing.jobs.last().ended;
            });
        });
        QVERIFY(page.printJob());
        QCOMPARE(seenAtHandOver, (QStringList{"收件人3", "收件人2", "收件人1"}));
        QVERIFY(!endedAtHandOver);
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().sheets.size(), 3);
        const QList<PrintLogEntry> logged = PrintLog(other).search({});
        // lastJobIds is in sheet order while search is newest first. So the recorder's last id is
        // the log's first entry, and its first id the log's last.
        QCOMPARE(recorder.lastJobIds().size(), 3);
        QCOMPARE(recorder.lastJobIds().last(), logged.first().id);
        QCOMPARE(recorder.lastJobIds().first(), logged.last().id);
        // Then, in the background, the job's entries go into the log with their search keys.
        QTRY_COMPARE(other.select("SELECT count(DISTINCT entry) FROM print_log_keys").value(0).value(0).toLongLong(), 3);
        // No parcel is left once the search keys are in.
        QCOMPARE(other.select("SELECT count(*) FROM print_log_parcels").value(0).value(0).toLongLong(), 0);

        // A job the printer never took: its sheets were laid out, none is logged.
        printing.failJobWith = QStringLiteral("打印机脱机");
        // The double refuses to open the job and printJob throws. The log still holds only the
        // first job's three entries.
        QVERIFY_THROWS_EXCEPTION(Error, page.printJob());
        QCOMPARE(names(PrintLog(other).search({})), (QStringList{"收件人3", "收件人2", "收件人1"}));
    }

    // When the log cannot take a job (a book that can only be read, one another program holds
    // locked, a server refusing the write), nothing reaches the printer unless the clerk, asked
    // with the book and the cause named, chooses to print without the log.
    void aJobTheLogCannotTakeIsSentOnlyWhenTheClerkSaysSo_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<bool>("printAnyway");
        // Six rows: each of the three books, once declined and once printed anyway.
        for (const char* book : {"read-only file", "locked file", "refusing server"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, not printed").arg(QLatin1String(book))))
                << QString(book) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, printed anyway").arg(QLatin1String(book))))
                << QString(book) << true;
        }
    }
    void aJobTheLogCannotTakeIsSentOnlyWhenTheClerkSaysSo()
    {
        QFETCH(QString, book);
        QFETCH(bool, printAnyway);
        const bool server = book == QLatin1String("refusing server");
        TestBook writable(server ? QStringLiteral("server") : QStringLiteral("file"));
        {
            const auto c = writable.connect();
            ThreeSheetJob::fill(*c);
            PrintLog(*c).ensure();
            if (server) {
                c->execute("CREATE FUNCTION corvane.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'could not extend file: No space left on device'; END $$");
                c->execute("CREATE TRIGGER refuse BEFORE INSERT ON corvane.print_log_parcels "
                           "FOR EACH ROW EXECUTE FUNCTION corvane.refuse()");
            }
        }
        // Only the read-only case makes a copy, and the job then opens the copy instead of the
        // writable file.
        std::optional<ReadOnlyBookCopy> copy;
        if (book == QLatin1String("read-only file"))
            copy.emplace(writable.file());
        // Another program holding the book's write lock for the whole batch.
        std::unique_ptr<Connection> holder;
        if (book == QLatin1String("locked file")) {
            // BEGIN IMMEDIATE takes the write lock at once and holds it until the ROLLBACK after
            // the print.
            holder = writable.connect();
            holder->execute("BEGIN IMMEDIATE");
        }
        AnsweringDialogs dialogs;
        // The single question is answered with choice 0 to print anyway and 1 otherwise. A
        // declined job ends in JobCancelled.
        dialogs.choices = {printAnyway ? 0 : 1};
        std::unique_ptr<ThreeSheetJob> job =
            server ? std::make_unique<ThreeSheetJob>(Connection::Server{writable.conninfo()})
                   : std::make_unique<ThreeSheetJob>(copy ? copy->file() : writable.file());
        PrintingTestDouble& printing = job->printing;
        PrintLogRecorder recorder(job->page, job->c, PrintWindowKind::Pd);
        if (printAnyway) {
            QVERIFY(job->page.printJob());
        } else {
            QVERIFY_THROWS_EXCEPTION(JobCancelled, job->page.printJob());
        }
        if (holder)
            holder->execute("ROLLBACK");
        // Asked once, before anything was sent, naming the book and the cause.
        QCOMPARE(dialogs.messages.size(), 1);
        const QString question = dialogs.messages.first().text;
        QVERIFY2(question.contains(QStringLiteral("地址簿“%1”").arg(job->c.bookName())), qPrintable(question));
        QVERIFY2(!question.contains(QStringLiteral("地址簿“”")), qPrintable(question));
        // 3 份 is the count of the job's three forms.
        QVERIFY2(question.contains(QStringLiteral("3 份")), qPrintable(question));
        // The cause the question must name: the read-only wording for the copy, the server's own
        // error text, or the lock wording for the held file.
        const QString cause = copy     ? QStringLiteral("只读")
                              : server ? QStringLiteral("No space left")
                                       : QStringLiteral("锁");
        QVERIFY2(question.contains(cause), qPrintable(question));
        // The double has a job either way, and it is ended only when the clerk chose to print.
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().ended, printAnyway);
        // Nothing was logged in any row, and the recorder keeps the reason.
        QVERIFY(recorder.lastJobIds().isEmpty());
        QVERIFY(!recorder.lastFailure().isEmpty());
        const auto reader = writable.connect();
        QVERIFY(PrintLog(*reader).search({}).isEmpty());
    }

    // Two 127 mm forms on each A4 sheet of a printer without custom sizes: the log numbers the
    // paper sheets and each form's place on its sheet, and 从第 N 张 starts at sheet N's first form.
    void formsStackedOnASheetAreLoggedBySheetAndPlace()
    {
        TemporaryAddressBook book;
        ThreeSheetJob::fill(book);
        // Two more recipients make five forms, two to an A4 sheet.
        book.insert("inr", {"收件人4", "上海", "商行", "200001", "南京东路", "13900000004"});
        book.insert("inr", {"收件人5", "上海", "商行", "200001", "南京东路", "13900000005"});
        ThreeSheetJob job(book.databasePath());
        job.printing.printers = {PrintingTestDouble::a4OnlyPrinter("A4 only")};
        PrintLogRecorder recorder(job.page, job.c, PrintWindowKind::Pd);
        QVERIFY(job.page.printJob());
        QCOMPARE(job.printing.jobs.first().sheets.size(), 3);
        QList<PrintLogEntry> logged = PrintLog(job.c).search({});
        // search is newest first; reversed, the list is in printing order.
        std::reverse(logged.begin(), logged.end());
        QList<QPair<int, int>> places;
        for (const PrintLogEntry& e : logged)
            places << qMakePair(e.sheet, e.place);
        // Five forms at two per sheet: sheets 1 and 2 each carry places 1 and 2, and sheet 3 only
        // place 1.
        QCOMPARE(places, (QList<QPair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}}));
        QCOMPARE(logged.first().printer, QStringLiteral("A4 only"));
        // From sheet 2 starts at sheet 2's first form, 收件人3; from sheet 3 gives 收件人5 alone.
        QCOMPARE(names(PrintLog(job.c).jobFrom(logged.first().job, 2)), (QStringList{"收件人3", "收件人4", "收件人5"}));
        QCOMPARE(names(PrintLog(job.c).jobFrom(logged.first().job, 3)), QStringList{"收件人5"});

        // A page range counts the sheets sent: sheet 2 alone is the job's first sheet.
        job.page.printerSettings.firstPage = 2;
        job.page.printerSettings.lastPage = 2;
        QVERIFY(job.page.printJob());
        QCOMPARE(job.printing.jobs.last().sheets.size(), 1);
        const QList<PrintLogEntry> ranged = PrintLog(job.c).search({});
        // The range's one sheet carried forms 3 and 4, logged as sheet 1, places 1 and 2. Newest
        // first puts place 2 (收件人4) before place 1.
        QCOMPARE(names(ranged.mid(0, 2)), (QStringList{"收件人4", "收件人3"}));
        QCOMPARE(ranged.at(0).sheet, 1);
        QCOMPARE(ranged.at(0).place, 2);
        QCOMPARE(ranged.at(1).place, 1);
    }

    // A job the printing system never answered for (the program ended before it did) stays
    // unconfirmed wherever the log is read; an accepted one carries its id.
    void aJobThePrintingSystemNeverAcceptedStaysUnconfirmed()
    {
        TemporaryAddressBook book;
        ThreeSheetJob::fill(book);
        ThreeSheetJob job(book.databasePath());
        {
            // The recorder lives only for this block, so the later jobs in this test are written
            // without it.
            PrintLogRecorder recorder(job.page, job.c, PrintWindowKind::Pd);
            QVERIFY(job.page.printJob());
            // double-1 is the id the double answered with, kept on the entries as their printer
            // job.
            QCOMPARE(recorder.lastPrinterJob(), QStringLiteral("double-1"));
        }
        // One line per entry, newest first, with the printer job when the entry is confirmed and
        // 未确认 when it is not.
        const auto confirmedOnes = [&] {
            QStringList out;
            for (const PrintLogEntry& e : PrintLog(job.c).search({}))
                out << QStringLiteral("%1 %2").arg(e.recipientName(),
                                                   e.confirmed ? e.printerJob : QStringLiteral("未确认"));
            return out;
        };
        QCOMPARE(confirmedOnes(), (QStringList{"收件人3 double-1", "收件人2 double-1", "收件人1 double-1"}));

        // Committed at the hand-over; the program ends before the printing system answers.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The forms of the three rows ThreeSheetJob::fill writes.
        const auto formOf = [&](int sheet) {
            PrintLogEntry e =
                loggedSheet(QStringLiteral("收件人%1").arg(sheet), QStringLiteral("1390000000%1").arg(sheet), "商行", 1,
                            now, "job-unanswered", sheet);
            // Sets the entry's last value to the address the fill helpers write.
            e.values.last().value = QStringLiteral("南京东路");
            return e;
        };
        {
            // The writer commits three entries and is destroyed without being told the printing
            // system accepted them, as when the program ends after the hand-over.
            PrintLogJobWriter writer(job.c);
            for (int sheet = 1; sheet <= 3; ++sheet)
                writer.add(formOf(sheet));
            QCOMPARE(writer.commit().size(), 3);
        }
        // The three newest entries are this job's, and all show as unconfirmed.
        QCOMPARE(confirmedOnes().mid(0, 3), (QStringList{"收件人3 未确认", "收件人2 未确认", "收件人1 未确认"}));
        const QList<PrintLogEntry> entries = PrintLog(job.c).search({});
        QCOMPARE(printLogNote(entries.first()), QStringLiteral("未确认"));
        QVERIFY(printLogJsonLine(entries.first()).contains("\"status\":\"未确认\""));
        // The JSON line carries the status: the newest entry is unconfirmed, the oldest (from the
        // first job) confirmed.
        QVERIFY(printLogJsonLine(entries.last()).contains("\"status\":\"已确认\""));
        QCOMPARE(PrintLog(job.c).jobFrom(entries.first().job, 1).first().confirmed, false);

        // The 24-hour check says what it knows: sent, not confirmed. Here the last confirmed print
        // is the one it names.
        List recipients(&job.c);
        recipients.setStatement("select * from inr");
        recipients.open();
        // Each of the three rows was printed within the day, and in this book also confirmed by
        // the first job. The line ends in 打印）, not in the unconfirmed wording checked below.
        QStringList lines = printedWithinDay(job.c, 1, recipients, QDateTime::currentDateTimeUtc());
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.first().endsWith(QStringLiteral(" 打印）")), qPrintable(lines.first()));
        // A second book whose only prints of the rows are unconfirmed.
        TemporaryAddressBook other;
        ThreeSheetJob::fill(other);
        Connection unconfirmed(other.databasePath());
        {
            PrintLogJobWriter writer(unconfirmed);
            for (int sheet = 1; sheet <= 3; ++sheet)
                writer.add(formOf(sheet));
            writer.commit();
            // notAccepted after commit leaves the three entries in the log, still unconfirmed.
            writer.notAccepted();
        }
        List otherRows(&unconfirmed);
        otherRows.setStatement("select * from inr");
        otherRows.open();
        QCOMPARE(PrintLog(unconfirmed).search({}).size(), 3);
        lines = printedWithinDay(unconfirmed, 1, otherRows, QDateTime::currentDateTimeUtc());
        QCOMPARE(lines.size(), 3);
        // Here each line says the sheet went to the printer unconfirmed, and the notice counts the
        // three such sheets.
        QVERIFY2(lines.first().endsWith(QStringLiteral("送打印机，未确认）")), qPrintable(lines.first()));
        const QString notice = printedWithinDayNotice(lines);
        QVERIFY2(notice.contains(QStringLiteral("3 张打印系统未确认收到")), qPrintable(notice));
    }

    // A job that fails after its entries were committed at the hand-over (the print service
    // refused it, the spool could not be written) never reached the printer: the log keeps none of
    // it, on either backend, and the next job is logged as ever.
    void aJobThatFailsAfterItsHandOverLeavesNothing_data() { TestBook::addBackendRows(); }
    void aJobThatFailsAfterItsHandOverLeavesNothing()
    {
        QFETCH(QString, backend);
        TestBook book(backend);
        // The temporary connection closes at the end of this statement; the job opens its own.
        ThreeSheetJob::fill(*book.connect());
        const auto made = book.onServer() ? std::make_unique<ThreeSheetJob>(Connection::Server{book.conninfo()})
                                          : std::make_unique<ThreeSheetJob>(book.file());
        ThreeSheetJob& job = *made;
        PrintLogRecorder recorder(job.page, job.c, PrintWindowKind::Pd);
        bool committed = false;
        QObject::connect(&job.page, &ReportPage::printStarted, [&](PageRun* run, QWidget*) {
            // True when the recorder already holds the job's ids at the hand-over, that is, when
            // the entries were committed before the failure.
            QObject::connect(run, &PageRun::handingOver, [&] { committed = !recorder.lastJobIds().isEmpty(); });
        });
        // The double fails the job after its hand-over, with this message.
        job.printing.failAfterHandOverWith = QStringLiteral("打印服务停止了");
        QVERIFY_THROWS_EXCEPTION(Error, job.page.printJob());
        QVERIFY(committed);
        const auto reader = book.connect();   // another station
        // Another station finds no entry, no parcel and no key: what was committed was taken back.
        QCOMPARE(PrintLog(*reader).search({}).size(), 0);
        QCOMPARE(reader->select("SELECT count(*) FROM print_log_parcels").value(0).value(0).toLongLong(), 0);
        QCOMPARE(reader->select("SELECT count(*) FROM print_log_keys").value(0).value(0).toLongLong(), 0);

        job.printing.failAfterHandOverWith.clear();
        QVERIFY(job.page.printJob());
        // The next job is logged as usual.
        QCOMPARE(names(PrintLog(*reader).search({})), (QStringList{"收件人3", "收件人2", "收件人1"}));
    }

    // Five forms numbered from the S10 number of the first form in the printer: each entry carries
    // its form's number, in the order printed, and its recipient row's orders. The log is searched
    // by either, on either backend, in the 打印记录 window too; `corvane log` lines carry both. A
    // form that jammed at the third is corrected there and the forms after it follow.
    void aJobNumberedFromAnS10NumberIsLoggedSearchedAndRenumbered_data() { addLogBackendRows(); }
    void aJobNumberedFromAnS10NumberIsLoggedSearchedAndRenumbered()
    {
        QFETCH(QString, backend);
        TestBook book(backend);
        {
            const auto c = book.connect();
            ThreeSheetJob::fill(*c);
            for (int k = 4; k <= 5; ++k)
                c->execute("INSERT INTO inr (姓名, 城市, 手机) VALUES (?1, '上海', ?2)",
                           {QStringLiteral("收件人%1").arg(k), QStringLiteral("1390000000%1").arg(k)});
        }
        const auto made = book.onServer() ? std::make_unique<ThreeSheetJob>(Connection::Server{book.conninfo()})
                                          : std::make_unique<ThreeSheetJob>(book.file());
        ThreeSheetJob& job = *made;
        // The import list's 订单号 (a merged parcel's orders joined with commas).
        const QHash<QString, QString> orders{{"收件人1", "TB1001"}, {"收件人2", "TB1002, TB1003"}, {"收件人4", "TB1004"}};
        // Order numbers come from the hash by recipient name. Names not in it (收件人3 and 收件人5) get
        // an empty string, so those forms carry no orders.
        const auto recipient = ThreeSheetJob::reader(job.recipients);
        job.page.setRows(SlotRows{ThreeSheetJob::reader(job.senders), [&](const QString& column) {
                                      return column == QStringLiteral("订单号") ? orders.value(recipient("姓名"))
                                                                                : recipient(column);
                                  }});
        PrintLogRecorder recorder(job.page, job.c, PrintWindowKind::Pd);
        // Surrounding spaces and small letters are accepted; the number is stored as
        // EA000000014CN.
        recorder.setFirstWaybill(WaybillNumber::parse(QStringLiteral(" ea000000014cn ")));
        QVERIFY(job.page.printJob());
        const auto reader = book.connect();   // another station
        PrintLog log(*reader);
        const QString firstJob = log.search({}).first().job;
        QStringList numbered;
        for (const PrintLogEntry& e : log.jobFrom(firstJob, 1))
            numbered << QStringLiteral("%1 %2 %3").arg(e.recipientName(), e.waybill, e.orders.join('+'));
        // Each form takes the next eight-digit serial with a new S10 check digit. For serial
        // 00000002 the weighted sum is 2 × 7 = 14, 14 mod 11 = 3, and 11 − 3 = 8, giving
        // EA000000028CN. An order text with a comma becomes two orders.
        QCOMPARE(numbered,
                 (QStringList{"收件人1 EA000000014CN TB1001", "收件人2 EA000000028CN TB1002+TB1003",
                              "收件人3 EA000000031CN ", "收件人4 EA000000045CN TB1004", "收件人5 EA000000059CN "}));
        // Newest first, index 3 is 收件人2. Its JSON line carries the waybill, and the orders as an
        // array.
        const QJsonObject line = QJsonDocument::fromJson(printLogJsonLine(log.search({}).at(3))).object();
        QCOMPARE(line.value("waybill").toString(), QStringLiteral("EA000000028CN"));
        QCOMPARE(line.value("orders").toVariant().toStringList(), (QStringList{"TB1002", "TB1003"}));

        struct Case {
            const char* text;
            QStringList expected;
        };
        // One line per search result, newest first, with name and waybill.
        const auto found = [&](const QString& text) {
            PrintLogQuery q;
            q.text = text;
            QStringList out;
            for (const PrintLogEntry& e : log.search(q))
                out << e.recipientName() + QLatin1Char(' ') + e.waybill;
            return out;
        };
        // Numbers match from their start in either letter case. Orders match whole or from their
        // start, including the second of a merged parcel's. "CN" only ends numbers, so it finds
        // nothing.
        const Case beforeJam[] = {
            {"EA000000045CN", {"收件人4 EA000000045CN"}},
            {"ea00000004", {"收件人4 EA000000045CN"}},   // typed in small letters, its beginning
            {"TB1003", {"收件人2 EA000000028CN"}},       // the second order of a merged parcel
            {"TB100", {"收件人4 EA000000045CN", "收件人2 EA000000028CN", "收件人1 EA000000014CN"}},
            {"CN", {}},
        };
        for (const Case& row : beforeJam)
            QCOMPARE(found(QString::fromUtf8(row.text)), row.expected);

        // The third form jammed: its sheet went out on the fourth form, and so on.
        const QList<PrintLogEntry> printed = log.jobFrom(firstJob, 1);
        // Giving the third form 045 moves every later form of the job on from there. The fourth
        // gets 059 and the fifth 062: serial 6 has the sum 42, 42 mod 11 = 9, and 11 − 9 = 2.
        log.renumber(printed.at(2).id, *WaybillNumber::parse(QStringLiteral("EA000000045CN")));
        QStringList after;
        for (const PrintLogEntry& e : log.jobFrom(firstJob, 1))
            after << e.recipientName() + QLatin1Char(' ') + e.waybill;
        QCOMPARE(after, (QStringList{"收件人1 EA000000014CN", "收件人2 EA000000028CN", "收件人3 EA000000045CN",
                                     "收件人4 EA000000059CN", "收件人5 EA000000062CN"}));
        // The numbers move with the forms: 031 now belongs to no one, 045 to 收件人3, and 收件人4 is
        // still found by its order under its new number.
        const Case afterJam[] = {
            {"EA000000045CN", {"收件人3 EA000000045CN"}},
            {"EA000000031CN", {}},
            {"EA000000062", {"收件人5 EA000000062CN"}},
            {"TB1004", {"收件人4 EA000000059CN"}},
        };
        for (const Case& row : afterJam)
            QCOMPARE(found(QString::fromUtf8(row.text)), row.expected);
        // corvane log --search, by the form's number and by an order.
        const QStringList bookOptions =
            book.onServer() ? QStringList{"--server", book.conninfo()} : QStringList{"--book", book.file()};
        // Each command-line search prints exactly one JSON line, whose waybill is the expected
        // form's.
        for (const auto& [text, waybill] :
             {std::pair{"EA000000062CN", "EA000000062CN"}, std::pair{"TB1003", "EA000000028CN"}}) {
            const RenderRun run = runLogInProcess(bookOptions + QStringList{"--search", text});
            QCOMPARE(run.status, 0);
            const QStringList lines = run.output.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1);
            QCOMPARE(QJsonDocument::fromJson(lines.first().toUtf8()).object().value("waybill").toString(),
                     QString::fromLatin1(waybill));
        }
        // Past the last number of the box: nothing changes.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 log.renumber(printed.at(3).id, *WaybillNumber::parse(QStringLiteral("EA999999995CN"))));
        // EA999999995CN is the last serial. The form after it would need the nine-digit serial
        // 100000000, so renumber throws and the fourth form keeps 059.
        QCOMPARE(log.entries({printed.at(3).id}).first().waybill, QStringLiteral("EA000000059CN"));

        // The clerk's search box.
        PrintLogWindow window(*reader);
        // Typing and Return run the search; column 7 of the table holds the recipient's name.
        QTest::keyClicks(window.searchBox(), QStringLiteral("TB1002"));
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QCOMPARE(window.table()->rowCount(), 1);
        QCOMPARE(window.table()->item(0, 7)->text(), QStringLiteral("收件人2"));
        window.searchBox()->clear();
        QTest::keyClicks(window.searchBox(), QStringLiteral("EA000000062CN"));
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QCOMPARE(window.table()->rowCount(), 1);
        QCOMPARE(window.table()->item(0, 7)->text(), QStringLiteral("收件人5"));

        // The next job has no first number unless one is given again.
        QVERIFY(job.page.printJob());
        // The newest entry, from this next job, has no waybill: setFirstWaybill applied to one job
        // only.
        QCOMPARE(log.search({}).first().waybill, QString());
    }

    // A statement the writer waits on at a server (here for a lock another station holds) ends
    // within the writer's bound: the job's commit fails, naming the server, and nothing is kept.
    void theWritersStatementsOnAServerAreBounded()
    {
        // A server book only; the log tables are made through the holder's connection.
        TestBook book(QStringLiteral("server"));
        const auto holder = book.connect();
        PrintLog(*holder).ensure();
        // A 300 ms bound. Restore puts back 30 s when the function is left, however the test ends.
        PrintLogJobWriter::setStatementTimeout(std::chrono::milliseconds(300));
        struct Restore {
            ~Restore() { PrintLogJobWriter::setStatementTimeout(std::chrono::seconds(30)); }
        } restore;
        QString failure;
        // Inside the holder's transaction the parcels table stays exclusively locked until the
        // transaction ends. The commit's error is caught here, so the transaction's lambda itself
        // completes.
        holder->transaction([&] {
            holder->execute("LOCK TABLE print_log_parcels IN ACCESS EXCLUSIVE MODE");
            PrintLogJobWriter writer(*holder);
            writer.add(loggedSheet("甲", "13800000001", "", 1, QDateTime::currentDateTimeUtc(), "job-locked", 1));
            try {
                writer.commit();
            } catch (const Error& e) {
                failure = e.message();
            }
        });
        // The message names the server as ServerBackend::describe gives it and says the time bound
        // was reached (限定的时间).
        QVERIFY2(failure.contains(ServerBackend::describe(book.conninfo())) && failure.contains("限定的时间"),
                 qPrintable(failure));
        QVERIFY(PrintLog(*holder).search({}).isEmpty());
    }

    void aBatchPreviewCountsWhatWasPrintedInTheLast24Hours()
    {
        TemporaryAddressBook book;
        // A fixed now keeps the 24-hour arithmetic exact.
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
        Rows rows;
        for (int k = 1; k <= 4; ++k)
            rows << QStringList{
                QStringLiteral("收件人%1").arg(k),    "上海", "", "200001", "南京东路 收件人" + QString::number(k),
                QStringLiteral("1390000000%1").arg(k)};
        for (const QStringList& row : rows)
            book.insert("inr", row);
        Connection c(book.databasePath());
        // Of the four prints, those 1 h and 23 h ago count for template 3. The one 25 h ago is
        // outside the day, and the one a minute ago is on template 4.
        QList<PrintLogEntry> printed{loggedSheet("收件人1", "13900000001", "", 3, now.addSecs(-3600)),
                                     loggedSheet("收件人2", "13900000002", "", 3,
                                                 now.addSecs(-25 * 3600)),                             // too long ago
                                     loggedSheet("收件人3", "13900000003", "", 4, now.addSecs(-60)),   // other template
                                     loggedSheet("收件人4", "13900000004", "", 3, now.addSecs(-23 * 3600))};
        logEntries(c, printed);
        List recipients(&c);
        recipients.setStatement("select * from inr");
        recipients.open();
        const QStringList lines = printedWithinDay(c, 3, recipients, now);
        QCOMPARE(lines.size(), 2);
        // Lines are numbered by the row's place in the list: 收件人1 is sheet 1 and 收件人4 sheet 4.
        QVERIFY(lines.at(0).startsWith(QStringLiteral("第 1 张 收件人1")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("第 4 张 收件人4")));
        QVERIFY(printedWithinDayNotice(lines).startsWith(QStringLiteral("其中 2 张 24 小时内已打印过")));
        // No print of template 5 within the day gives no lines.
        QVERIFY(printedWithinDay(c, 5, recipients, now).isEmpty());
    }

    void anOldBookWithoutTheTablesOpensAndGainsThem()
    {
        TemporaryAddressBook book;
        book.insert("outr", threeSenders.first());
        {
            Connection c(book.databasePath());
            // A bare book has neither the log table nor the settings table.
            QVERIFY(!c.hasTable("print_log"));
            QVERIFY(!c.hasTable("settings"));
        }
        {
            Run run;
            QVERIFY(run.form);
            QVERIFY(run.dialogs.texts().isEmpty());
            // A start over that book opens without a message and reads no saved move.
            QCOMPARE(run.window(PrintWindowKind::Dd).model().catalogue().moved().x, 0);
        }
        // Opening and reading made nothing (a full disk still opens); the first write makes them.
        Connection c(book.databasePath());
        // Starting and searching created no table; the first settings write creates one.
        QVERIFY(!c.hasTable("settings"));
        QVERIFY(PrintLog(c).search({}).isEmpty());
        BookSettings(c).setValue("calibration.dd", "{\"moveX\":4,\"moveY\":0}");
        QVERIFY(c.hasTable("settings"));
    }

    void backupAndRestoreCarryTheLog()
    {
        TemporaryAddressBook book;
        {
            Connection c(book.databasePath());
            QList<PrintLogEntry> entries{loggedSheet("王小明", "13800001111", "", 1, QDateTime::currentDateTimeUtc())};
            logEntries(c, entries);
            BookSettings(c).setValue("calibration.dd", "{\"moveX\":4,\"moveY\":0}");
        }
        const QString backup = book.path() + "/backup.mdb";
        // The backup passes the address-book check, and so does a new empty book made without the
        // log and settings tables.
        backupDatabase(book.databasePath(), backup);
        checkAddressBookFile(backup);
        // A backup from before the tables is accepted as well.
        const QString oldBackup = book.path() + "/old.mdb";
        Connection::createDatabase(oldBackup);
        checkAddressBookFile(oldBackup);
        // Restoring the old backup leaves an empty log. Restoring the first backup then brings
        // back the entry and the saved calibration.
        restoreDatabase(oldBackup, book.databasePath());
        {
            Connection c(book.databasePath());
            QVERIFY(PrintLog(c).search({}).isEmpty());
        }
        restoreDatabase(backup, book.databasePath());
        Connection c(book.databasePath());
        QCOMPARE(names(PrintLog(c).search({})), QStringList{"王小明"});
        QCOMPARE(BookSettings(c).value("calibration.dd"), QStringLiteral("{\"moveX\":4,\"moveY\":0}"));
    }

    void aReprintPrintsTheLoggedValuesAfterTheRowChanged()
    {
        InstalledPrintingDouble printing;
        printing.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Office"))};
        TemporaryAddressBook book;
        Connection c(book.databasePath());
        QList<PrintLogEntry> logged{loggedSheet("陈静", "13800009999", "", 1, QDateTime::currentDateTimeUtc())};
        logEntries(c, logged);
        // A changed row: a reprint that read the current row would print the new name.
        book.exec("INSERT INTO inr (姓名) VALUES ('陈静（已改名）')");
        // The preview opens; its 打 印 is pressed until a job has gone (a press while the preview
        // is still laying out prints nothing); then it closes, after a minute at the latest.
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("QRStandardPreview") || !w->isVisible())
                    continue;
                // Done once the double has a job, or after a minute. Until then the poll presses 打
                // 印, then 关 闭, each only when enabled, with at most one press per tick.
                const bool done = !printing.jobs.isEmpty() || waited.elapsed() > 60000;
                for (QToolButton* b : w->findChildren<QToolButton*>()) {
                    if (b->text() == (done ? QStringLiteral("关 闭") : QStringLiteral("打 印")) && b->isEnabled()) {
                        b->click();
                        return;
                    }
                }
            }
        });
        // The poll fires while reprintEntries waits with its preview open.
        poll.start(50);
        reprintEntries(c, logged);
        poll.stop();
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().sheets.size(), 1);
        QVERIFY(printing.jobs.first().sheets.first().allText().contains(QStringLiteral("陈静")));
        QVERIFY(!printing.jobs.first().sheets.first().allText().contains(QStringLiteral("已改名")));
        const QList<PrintLogEntry> all = PrintLog(c).search({});
        QCOMPARE(all.size(), 2);
        // The reprint is logged as a new entry pointing at the logged entry's id, with the logged
        // name and the printer used.
        QCOMPARE(all.first().reprintOf, logged.first().id);
        QCOMPARE(all.first().recipientName(), QStringLiteral("陈静"));
        QCOMPARE(all.first().printer, QStringLiteral("Office"));
    }

    void theAlignmentSheetFramesEveryPrintBoxWhereTheWaybillPrintsIt()
    {
        if (findCupsPdfQueue(QtPrintingSystem()) < 0)
            QFAIL("No CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
        Catalogue catalogue(PrintWindowKind::Dd);
        // The sheet and the waybill are both made from this moved template, so the frames are
        // checked at the moved places.
        catalogue.moveAll(TemplateShift(12, 20));   // the sheet carries the window's moves
        WaybillTemplate& t = catalogue.waybillTemplate(1);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        AlignmentSheetPage sheet(t);
        const QString sheetPdf = printToTestQueue(sheet, "corvane-test-alignment-" + pid);
        QVERIFY2(!sheetPdf.isEmpty(), "no alignment sheet arrived from the queue within 30 s");
        const QString name = QString(4, QChar(0x2588));   // four full blocks: ink of a known width
        TemplateReportPage waybill(t, SlotRows{[&](const QString& c) { return c == "姓名" ? name : QString(); },
                                               [&](const QString& c) { return c == "姓名" ? name : QString(); }});
        const QString waybillPdf = printToTestQueue(waybill, "corvane-test-alignment-waybill-" + pid);
        QVERIFY2(!waybillPdf.isEmpty(), "no waybill arrived from the queue within 30 s");
        const QImage sheetImage = pdfPageAt254Dpi(sheetPdf, 1);
        const QImage waybillImage = pdfPageAt254Dpi(waybillPdf, 1);
        QFile::remove(sheetPdf);
        QFile::remove(waybillPdf);
        QVERIFY(!sheetImage.isNull() && !waybillImage.isNull());
        // Every box is framed on the sheet.
        const QString missing = missingFrame(sheetImage, t);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // Only the name boxes are filled on the waybill, so only they are compared with their
        // frames.
        for (const TextSlot& slot : t.textSlots) {
            const QRect frame = slot.rectTenths().asQRectF().toRect();
            if (slot.column != "姓名")
                continue;
            // The waybill's own text of the box lies inside the frame the sheet drew for it.
            const QRect text = inkIn(waybillImage, frame.adjusted(-6, -6, 6, 6));
            // Within the frame, give or take the antialiased edge of a glyph that fills its em.
            QVERIFY2(!text.isEmpty() && frame.adjusted(-4, -4, 4, 4).contains(text),
                     qPrintable(QStringLiteral("slot %1: frame %2,%3 %4x%5, text %6,%7 %8x%9")
                                    .arg(slot.number)
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())
                                    .arg(text.x())
                                    .arg(text.y())
                                    .arg(text.width())
                                    .arg(text.height())));
        }
        // The top scale: a long tick at every centimetre from the paper's left edge.
        for (int cm = 1; cm <= 10; ++cm)
            QVERIFY(!inkIn(sheetImage, QRect(cm * 100 - 3, 0, 7, int(AlignmentSheetPage::longTick) - 5)).isEmpty());
        // At 254 dpi, 7 mm is x = 70, inside the 8 px strip from 67. A short tick means no ink
        // from tick + 5 to tick + 15 below the top.
        QVERIFY(!inkIn(sheetImage, QRect(67, 0, 8, 15)).isEmpty());                                  // the tick at 7 mm
        QVERIFY(inkIn(sheetImage, QRect(67, int(AlignmentSheetPage::tick) + 5, 8, 10)).isEmpty());   // is short
    }

    void theAlignmentSheetIsPrintedFromTheWaybillsPreview()
    {
        // The system and queue are given to the sheet's page only once its preview is up, inside
        // fromSheet.
        QtPrintingSystem system;
        const int queue = findCupsPdfQueue(system);
        if (queue < 0)
            QFAIL("No CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
        MainWindowFixture f(Rows{threeSenders.first()},
                            Rows{{"周强", "武汉", "江城机电", "430070", "珞喻路 9 号", "13707151234"}});
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Dd);
        const QString title = QStringLiteral("corvane-test-alignment-preview-%1").arg(QCoreApplication::applicationPid());
        for (const QString& old : cupsPdfFiles(title))
            QFile::remove(QDir(cupsPdfDirectory()).filePath(old));
        // The template the window showed, read while it was open, for checking the frames against.
        int shownTemplate = 0;
        QStringList steps;
        // As the clerk does: the waybill's preview, its 打印校准页, the sheet's own preview and its
        // 打 印, then both previews closed with their 关 闭.
        const auto previewOf = [](bool alignmentSheet) -> PreviewWindow* {
            // Finds a visible, finished preview of the waybill or of the sheet, as the argument
            // asks.
            for (QWidget* widget : QApplication::allWidgets()) {
                auto* preview = qobject_cast<PreviewWindow*>(widget);
                // Laid out, and its layout call returned (a print before then is refused).
                if (preview && preview->isVisible() && preview->run()
                    && preview->run()->status() == PageRun::Status::Finished && preview->reportPage()->available()
                    && bool(qobject_cast<AlignmentSheetPage*>(preview->reportPage())) == alignmentSheet)
                    return preview;
            }
            return nullptr;
        };
        // Two timers: a timer is not fired again while its own handler waits in a nested loop.
        QTimer fromPreview, fromSheet;
        // On the waybill's preview: ask for the sheet, a click that returns only once the sheet's
        // preview has closed, then close the waybill's preview with button 10.
        QObject::connect(&fromPreview, &QTimer::timeout, [&] {
            PreviewWindow* waybill = previewOf(false);
            if (!waybill)
                return;
            fromPreview.stop();
            QToolButton* button = waybill->findChild<QToolButton*>("AlignmentSheet");
            if (button && button->isVisible()) {
                steps << "sheet asked for";
                QTest::mouseClick(button, Qt::LeftButton);   // returns when the sheet's preview has gone
                steps << "sheet preview gone";
            }
            QTest::mouseClick(waybill->button(10), Qt::LeftButton);
        });
        // On the sheet's preview: point its page at the test queue under this title, then press
        // button 9 and button 10, print and close.
        QObject::connect(&fromSheet, &QTimer::timeout, [&] {
            PreviewWindow* sheet = previewOf(true);
            if (!sheet)
                return;
            fromSheet.stop();
            steps << "sheet previewed";
            ReportPage* page = sheet->reportPage();
            page->setPrintingSystem(&system);
            page->printerSettings.printerIndex = queue;
            page->reportTitle = title;
            page->showProgress = false;
            QTest::mouseClick(sheet->button(9), Qt::LeftButton);
            QTest::mouseClick(sheet->button(10), Qt::LeftButton);
        });
        fromPreview.start(20);
        fromSheet.start(20);
        QAction* entryAction = f.form().templateMenu(PrintWindowKind::Dd)->findChild<QAction*>(QStringLiteral("EMS1"));
        // whileOpen triggers the template's action and, with the window open, records its template
        // and presses SpeedButton3. The steps checked below show that this led to the waybill's
        // preview.
        QVERIFY(whileOpen(
            w, [entryAction] { entryAction->trigger(); },
            [&](PrintWindow& win) {
                shownTemplate = win.shownTemplate();
                win.findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
            }));
        fromPreview.stop();
        fromSheet.stop();
        // The order shows that the sheet's preview was handled inside the click that asked for it.
        QCOMPARE(steps, (QStringList{"sheet asked for", "sheet previewed", "sheet preview gone"}));
        const QString pdf = waitForNewCupsPdf(title);
        QVERIFY2(!pdf.isEmpty(), "no alignment sheet arrived from the queue within 30 s");
        const QImage image = pdfPageAt254Dpi(pdf, 1);
        QFile::remove(pdf);
        QVERIFY(!image.isNull());
        const Catalogue catalogue(PrintWindowKind::Dd);
        // The printed sheet is checked against the built template with the number the window
        // showed.
        const QString missing = missingFrame(image, catalogue.waybillTemplate(shownTemplate));
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void renderToAPrinterIsLoggedAndLaysOutWithTheSavedDefaults()
    {
        TemporaryAddressBook book;
        book.insert("outr", threeSenders.first());
        book.insert("inr", {"周强", "武汉", "江城机电", "430070", "珞喻路 9 号", "13707151234"});
        {
            Connection c(book.databasePath());
            Calibration saved;
            saved.move.y = 40;
            // Saved for the Dd window: 40 px down.
            saveCalibration(c, PrintWindowKind::Dd, saved);
        }
        const QString pdf = book.path() + "/out.pdf";
        const RenderRun toFile =
            runRenderInProcess({"--window", "dd", "--template", "1", "--pdf", pdf, "--book", book.databasePath()});
        QCOMPARE(toFile.status, 0);
        if (findCupsPdfQueue(QtPrintingSystem()) < 0)
            QFAIL("No CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
        const RenderRun toPrinter = runRenderInProcess(
            {"--window", "dd", "--template", "1", "--printer", cupsPdfQueueName(), "--book", book.databasePath()});
        QVERIFY2(toPrinter.status == 0, qPrintable(toPrinter.errors));
        {
            Connection c(book.databasePath());
            const QList<PrintLogEntry> entries = PrintLog(c).search({});
            QCOMPARE(entries.size(), 1);   // the PDF file is not a print
            QCOMPARE(entries.first().window, QStringLiteral("dd"));
            QCOMPARE(entries.first().recipientName(), QStringLiteral("周强"));
            QCOMPARE(entries.first().printer, cupsPdfQueueName());
        }
        // Laid out 40 px (105.8 tenths) lower than built: the recipient's name moved with it.
        const QImage page = pdfPageAt254Dpi(pdf, 1);
        QVERIFY(!page.isNull());
        const Catalogue builtIn(PrintWindowKind::Dd);
        // The built box, inset by 2, must be empty, and the same box 106 tenths lower must have
        // ink: the name moved with the saved calibration.
        const QRect name = builtIn.slot(7).rectTenths().asQRectF().toRect();
        QVERIFY(inkIn(page, name.adjusted(2, 2, -2, -2)).isEmpty());
        QVERIFY(!inkIn(page, name.translated(0, 106)).isEmpty());

        // corvane log: JSON lines, newest first, filtered.
        const RenderRun all = runLogInProcess({"--book", book.databasePath()});
        QCOMPARE(all.status, 0);
        const QStringList lines = all.output.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        const QJsonObject first = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QCOMPARE(first.value("window").toString(), QStringLiteral("dd"));
        QCOMPARE(first.value("template").toInt(), 1);
        QVERIFY(lines.first().contains(QStringLiteral("周强")));
        // A matching search gives the same output, a non-matching one and a future --since give
        // none, and an unreadable date exits with status 2 naming the value.
        QCOMPARE(runLogInProcess({"--book", book.databasePath(), "--search", "周"}).output, all.output);
        QVERIFY(runLogInProcess({"--book", book.databasePath(), "--search", "李"}).output.isEmpty());
        QVERIFY(runLogInProcess({"--book", book.databasePath(), "--since", "2999-01-01"}).output.isEmpty());
        const RenderRun bad = runLogInProcess({"--book", book.databasePath(), "--since", "yesterday"});
        QCOMPARE(bad.status, 2);
        QVERIFY(bad.errors.contains("yesterday"));
    }

    void aBatchOfTwentyToTheTestQueueLeavesTwentyEntries()
    {
        QtPrintingSystem system;
        const int queue = findCupsPdfQueue(system);
        if (queue < 0)
            QFAIL("No CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
        Rows recipients;
        // Names 收件人01 to 收件人20 and phones ending 01 to 20, zero-padded by arg's field width of 2.
        for (int k = 1; k <= 20; ++k)
            recipients << QStringList{
                QStringLiteral("收件人%1").arg(k, 2, 10, QLatin1Char('0')),   "上海", "商行", "200001", "南京东路",
                QStringLiteral("139000012%1").arg(k, 2, 10, QLatin1Char('0'))};
        MainWindowFixture f(Rows{threeSenders.first()}, recipients);
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Pd);
        const QString title = QStringLiteral("corvane-test-printlog-%1").arg(QCoreApplication::applicationPid());
        QAction* entryAction = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
        // Prints the Pd window's shown template to the test queue under this title.
        QVERIFY(printShownTemplate(w, entryAction, system, queue, title));
        const QString pdf = waitForNewCupsPdf(title);
        QVERIFY2(!pdf.isEmpty(), "no PDF arrived from the queue within 30 s");
        QFile::remove(pdf);
        PrintLogQuery all;
        QList<PrintLogEntry> entries = PrintLog(f.form().connection()).search(all);
        QCOMPARE(entries.size(), 20);
        // Reversed into printing order, entry k−1 is sheet k, and all are of one job.
        std::reverse(entries.begin(), entries.end());
        for (int k = 1; k <= 20; ++k) {
            const PrintLogEntry& e = entries.at(k - 1);
            QCOMPARE(e.sheet, k);
            QCOMPARE(e.job, entries.first().job);
            QCOMPARE(e.recipientName(), recipients.at(k - 1).at(0));
            QCOMPARE(e.recipientPhone(), recipients.at(k - 1).at(5));
            // value(true, …) reads the sender's side, the one sender of the fixture.
            QCOMPARE(e.value(true, "姓名"), QStringLiteral("王立新"));
            QCOMPARE(e.window, QStringLiteral("pd"));
            QCOMPARE(e.templateNumber, w.shownTemplate());
            QCOMPARE(e.printer, cupsPdfQueueName());
            // reprintOf 0 marks a first print, not a reprint.
            QCOMPARE(e.reprintOf, 0);
        }
    }
};

QTEST_MAIN(TestPrintLog)
#include "tst_print_log.moc"
