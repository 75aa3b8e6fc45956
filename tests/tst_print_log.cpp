// What the book keeps for the clerk between runs: the picked sender, each print window's saved
// positions and type, and the log of every sheet sent to a printer, with reprint and the
// 24-hour check.
#include "testsupport/AppTestSupport.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"

#include "addressbook/BookSettings.h"
#include "addressbook/Connection.h"
#include "addressbook/DatabaseBackup.h"
#include "addressbook/List.h"
#include "addressbook/PrintLog.h"
#include "app/SenderPage.h"
#include "app/Startup.h"
#include "core/Fonts.h"
#include "output/QtPrintingSystem.h"
#include "output/TemplateReportPage.h"
#include "printwindows/CalibrationControls.h"
#include "printwindows/PrintedBefore.h"
#include "printwindows/Reprint.h"
#include "templates/Catalogue.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

const Rows threeSenders{{"王立新", "杭州", "青禾茶叶", "310012", "文三路 1 号", "13858123467"},
                        {"李秀英", "宁波", "海曙商行", "315000", "中山西路 2 号", "13906601234"},
                        {"张伟", "温州", "鹿城鞋业", "325000", "人民路 3 号", "13705771234"}};

// A start of the program over the book in the working folder, as start-up makes it.
struct Run {
    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<TMainForm> form = createMainWindow();
    PrintWindow& window(PrintWindowKind kind) const { return *form->printWindow(kind); }
};

PrintLogEntry entry(const QString& name, const QString& mobile, const QString& unit, int templateNumber,
                    const QDateTime& at, const QString& job = QStringLiteral("job-1"), int sheet = 1)
{
    PrintLogEntry e;
    e.printedAt = at;
    e.host = QStringLiteral("station-a");
    e.window = QStringLiteral("pd");
    e.templateNumber = templateNumber;
    e.caption = QStringLiteral("EMS快递单模板");
    e.printer = QStringLiteral("CorvanePDF");
    e.job = job;
    e.sheet = sheet;
    e.values = {{1, true, "姓名", "寄件人姓名", "王立新"},
                {7, false, "姓名", "收件人姓名", name},
                {8, false, "手机", "收件人手机", mobile},
                {9, false, "收件单位", "收件单位", unit},
                {10, false, "地址", "收件人地址", "南京东路 " + name}};
    return e;
}

QStringList names(const QList<PrintLogEntry>& entries)
{
    QStringList out;
    for (const PrintLogEntry& e : entries)
        out << e.recipientName();
    return out;
}

}

class TestPrintLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installFontSubstitutions(); }

    void savedPositionsAndTypeSurviveARestartAndRestoreUndoes_data()
    {
        QTest::addColumn<PrintWindowKind>("kind");
        for (PrintWindowKind kind : allPrintWindowKinds)
            QTest::newRow(qPrintable(printWindowKindName(kind))) << kind;
    }
    void savedPositionsAndTypeSurviveARestartAndRestoreUndoes()
    {
        QFETCH(PrintWindowKind, kind);
        TemporaryAddressBook book;
        book.insert("outr", threeSenders.first());
        const Catalogue builtIn(kind);
        QFont type(QStringLiteral("宋体"));
        type.setPixelSize(20);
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
            QCOMPARE(controls->moveLabel()->text(), QStringLiteral("下移 3 像素（0.79 毫米） · 左移 2 像素（0.53 毫米）"));
            controls->saveButton()->click();
            QVERIFY(run.dialogs.texts().isEmpty());
        }
        {
            Run run;
            const PrintWindowModel& model = run.window(kind).model();
            QCOMPARE(model.catalogue().movedY(), 3);
            QCOMPARE(model.catalogue().movedX(), -2);
            QCOMPARE(model.catalogue().slot(7).rect.topLeft(), builtIn.slot(7).rect.topLeft() + QPoint(-2, 3));
            QCOMPARE(model.catalogue().slot(7).font.pixelSize(), 20);
            QCOMPARE(model.catalogue().slot(7).colour, QColor(Qt::darkBlue));
            QVERIFY(!model.shrinkToFit());
            QVERIFY(run.window(kind).calibration()->moveLabel()->text().endsWith(QStringLiteral("（已保存）")));
            // The window that was only moved starts as built.
            QCOMPARE(run.window(other).model().catalogue().movedY(), 0);
            QCOMPARE(run.window(other).model().catalogue().slot(7).rect, Catalogue(other).slot(7).rect);

            run.window(kind).calibration()->restoreButton()->click();
            QCOMPARE(model.catalogue().movedY(), 0);
            QCOMPARE(model.catalogue().slot(7).rect, builtIn.slot(7).rect);
            QCOMPARE(model.catalogue().slot(7).font, builtIn.slot(7).font);
            QCOMPARE(model.catalogue().waybillTemplate(1).banner, builtIn.waybillTemplate(1).banner);
            QVERIFY(model.shrinkToFit());
            QCOMPARE(run.window(kind).calibration()->moveLabel()->text(), QStringLiteral("未移动"));
        }
        Run run;
        QCOMPARE(run.window(kind).model().catalogue().movedY(), 0);
        QCOMPARE(run.window(kind).model().catalogue().slot(7).font, builtIn.slot(7).font);
    }

    void thePickedSenderIsCurrentAtTheNextStart()
    {
        TemporaryAddressBook book;
        for (const QStringList& row : threeSenders)
            book.insert("outr", row);
        {
            Run run;
            QCOMPARE(run.form->findChild<QLabel*>("CurrentSender")->text(), QStringLiteral("当前寄件人：王立新"));
            run.form->ADOQuery1()->setRecNo(1);
            run.form->senderPage()->DBGridEh1CellClick(1);
        }
        // Changed since: found again by name and mobile.
        book.exec("UPDATE outr SET 地址 = '中山西路 20 号' WHERE 姓名 = '李秀英'");
        Run run;
        QCOMPARE(run.form->ADOQuery1()->RecNo(), 1);
        QCOMPARE(run.form->findChild<QLabel*>("CurrentSender")->text(), QStringLiteral("当前寄件人：李秀英"));
        QCOMPARE(run.window(PrintWindowKind::Dd).calibration()->senderLabel()->text(), QStringLiteral("当前寄件人：李秀英"));
        // Reading the sender list again keeps it too.
        run.form->SpeedButton1Click();
        QCOMPARE(run.form->ADOQuery1()->RecNo(), 1);
    }

    void theLogIsSearchedNewestFirst()
    {
        TemporaryAddressBook book;
        Connection c(book.databasePath());
        const QDateTime day(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        QList<PrintLogEntry> entries{entry("王小明", "13800001111", "东方商行", 1, day),
                                     entry("王小红", "13800002222", "西湖茶庄", 2, day.addDays(1)),
                                     entry("李明", "13900001111", "东方商行", 1, day.addDays(2), "job-2", 1),
                                     entry("赵四", "02188886666", "", 1, day.addDays(3), "job-2", 2)};
        PrintLog log(c);
        log.record(entries);
        QVERIFY(entries.last().id > entries.first().id);

        struct Case {
            const char* text;
            int templateNumber;
            int fromDay, toDay;   // days after `day`; -1: no bound
            QStringList expected;
        };
        const Case cases[] = {
            {"", 0, -1, -1, {"赵四", "李明", "王小红", "王小明"}},
            {"王小", 0, -1, -1, {"王小红", "王小明"}},
            {"王立新", 0, -1, -1, {"赵四", "李明", "王小红", "王小明"}},   // the sender
            {"1111", 0, -1, -1, {"李明", "王小明"}},                      // a phone's last digits
            {"139", 0, -1, -1, {"李明"}},                                  // its first digits
            {"东方", 0, -1, -1, {"李明", "王小明"}},                       // the unit
            {"", 1, -1, -1, {"赵四", "李明", "王小明"}},
            {"", 0, 1, 3, {"李明", "王小红"}},
            {"明", 0, -1, -1, {}},                                         // not a beginning
            {"%", 0, -1, -1, {}},
        };
        for (const Case& c : cases) {
            PrintLogQuery q;
            q.text = QString::fromUtf8(c.text);
            q.templateNumber = c.templateNumber;
            if (c.fromDay >= 0)
                q.from = day.addDays(c.fromDay);
            if (c.toDay >= 0)
                q.to = day.addDays(c.toDay);
            QCOMPARE(names(log.search(q)), c.expected);
        }
        QCOMPARE(names(log.jobFrom("job-2", 2)), QStringList{"赵四"});
        const QList<PrintLogEntry> back = log.entries({entries.at(1).id});
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().value(false, "收件单位"), QStringLiteral("西湖茶庄"));
        QCOMPARE(back.first().printedAt, day.addDays(1));
    }

    void aBatchPreviewCountsWhatWasPrintedInTheLast24Hours()
    {
        TemporaryAddressBook book;
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
        Rows rows;
        for (int k = 1; k <= 4; ++k)
            rows << QStringList{QStringLiteral("收件人%1").arg(k), "上海", "", "200001", "南京东路 收件人" + QString::number(k),
                                QStringLiteral("1390000000%1").arg(k)};
        for (const QStringList& row : rows)
            book.insert("inr", row);
        Connection c(book.databasePath());
        QList<PrintLogEntry> printed{entry("收件人1", "13900000001", "", 3, now.addSecs(-3600)),
                                     entry("收件人2", "13900000002", "", 3, now.addSecs(-25 * 3600)),   // too long ago
                                     entry("收件人3", "13900000003", "", 4, now.addSecs(-60)),          // other template
                                     entry("收件人4", "13900000004", "", 3, now.addSecs(-23 * 3600))};
        PrintLog(c).record(printed);
        List recipients(&c);
        recipients.setSQL("select * from inr");
        recipients.Open();
        const QStringList lines = printedWithinDay(c, 3, recipients, now);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("第 1 张 收件人1")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("第 4 张 收件人4")));
        QVERIFY(printedWithinDayNotice(lines).startsWith(QStringLiteral("其中 2 张 24 小时内已打印过")));
        QVERIFY(printedWithinDay(c, 5, recipients, now).isEmpty());
    }

    void anOldBookWithoutTheTablesOpensAndGainsThem()
    {
        TemporaryAddressBook book;
        book.insert("outr", threeSenders.first());
        {
            Connection c(book.databasePath());
            QVERIFY(!c.hasTable("print_log"));
            QVERIFY(!c.hasTable("settings"));
        }
        {
            Run run;
            QVERIFY(run.form);
            QVERIFY(run.dialogs.texts().isEmpty());
            QCOMPARE(run.window(PrintWindowKind::Dd).model().catalogue().movedX(), 0);
        }
        Connection c(book.databasePath());
        QVERIFY(c.hasTable("settings"));
        QVERIFY(PrintLog(c).search({}).isEmpty());
    }

    void backupAndRestoreCarryTheLog()
    {
        TemporaryAddressBook book;
        {
            Connection c(book.databasePath());
            QList<PrintLogEntry> entries{entry("王小明", "13800001111", "", 1, QDateTime::currentDateTimeUtc())};
            PrintLog(c).record(entries);
            BookSettings(c).setValue("calibration.dd", "{\"moveX\":4,\"moveY\":0}");
        }
        const QString backup = book.path() + "/backup.mdb";
        backupDatabase(book.databasePath(), backup);
        checkAddressBookFile(backup);
        // A backup from before the tables is accepted as well.
        const QString oldBackup = book.path() + "/old.mdb";
        Connection::createDatabase(oldBackup);
        checkAddressBookFile(oldBackup);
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
        QList<PrintLogEntry> logged{entry("陈静", "13800009999", "", 1, QDateTime::currentDateTimeUtc())};
        PrintLog(c).record(logged);
        book.exec("INSERT INTO inr (姓名) VALUES ('陈静（已改名）')");
        // The preview opens; its 打 印 prints; then it closes.
        bool pressed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("QRStandardPreview") || !w->isVisible())
                    continue;
                for (QToolButton* b : w->findChildren<QToolButton*>()) {
                    if (!pressed && b->text() == QStringLiteral("打 印") && b->isEnabled()) {
                        pressed = true;
                        b->click();
                        return;
                    }
                    if (pressed && b->text() == QStringLiteral("关 闭") && !printing.jobs.isEmpty()) {
                        b->click();
                        return;
                    }
                }
            }
        });
        poll.start(50);
        reprintEntries(c, logged);
        poll.stop();
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().sheets.size(), 1);
        QVERIFY(printing.jobs.first().sheets.first().allText().contains(QStringLiteral("陈静")));
        QVERIFY(!printing.jobs.first().sheets.first().allText().contains(QStringLiteral("已改名")));
        const QList<PrintLogEntry> all = PrintLog(c).search({});
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.first().reprintOf, logged.first().id);
        QCOMPARE(all.first().recipientName(), QStringLiteral("陈静"));
        QCOMPARE(all.first().printer, QStringLiteral("Office"));
    }

    void aBatchOfTwentyToTheTestQueueLeavesTwentyEntries()
    {
        QtPrintingSystem system;
        const int queue = findCupsPdfQueue(system);
        if (queue < 0)
            QFAIL("No CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
        Rows recipients;
        for (int k = 1; k <= 20; ++k)
            recipients << QStringList{QStringLiteral("收件人%1").arg(k, 2, 10, QLatin1Char('0')), "上海", "商行", "200001",
                                      "南京东路", QStringLiteral("139000012%1").arg(k, 2, 10, QLatin1Char('0'))};
        MainWindowFixture f(Rows{threeSenders.first()}, recipients);
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Pd);
        const QString title = QStringLiteral("corvane-test-printlog-%1").arg(QCoreApplication::applicationPid());
        bool printed = false;
        QAction* entryAction = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
        QVERIFY(whileOpen(w, [entryAction] { entryAction->trigger(); }, [&](PrintWindow& win) {
            TemplateReportPage& page = win.reportPage(win.shownTemplate());
            page.setPrintingSystem(&system);
            page.PrinterSettings.PrinterIndex = queue;
            page.ReportTitle = title;
            printed = page.printJob();
        }));
        QVERIFY(printed);
        const QString pdf = waitForNewCupsPdf(title);
        QVERIFY2(!pdf.isEmpty(), "no PDF arrived from the queue within 30 s");
        QFile::remove(pdf);
        PrintLogQuery all;
        QList<PrintLogEntry> entries = PrintLog(f.form().ADOConnection1()).search(all);
        QCOMPARE(entries.size(), 20);
        std::reverse(entries.begin(), entries.end());
        for (int k = 1; k <= 20; ++k) {
            const PrintLogEntry& e = entries.at(k - 1);
            QCOMPARE(e.sheet, k);
            QCOMPARE(e.job, entries.first().job);
            QCOMPARE(e.recipientName(), recipients.at(k - 1).at(0));
            QCOMPARE(e.recipientPhone(), recipients.at(k - 1).at(5));
            QCOMPARE(e.value(true, "姓名"), QStringLiteral("王立新"));
            QCOMPARE(e.window, QStringLiteral("pd"));
            QCOMPARE(e.templateNumber, w.shownTemplate());
            QCOMPARE(e.printer, cupsPdfQueueName());
            QCOMPARE(e.reprintOf, 0);
        }
    }
};

QTEST_MAIN(TestPrintLog)
#include "tst_print_log.moc"
