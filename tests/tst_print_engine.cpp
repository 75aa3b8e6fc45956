// Printing against the printing-system double: sheets, page range, copies, progress window,
// Cancel, the setup dialog's choices, no printer, errors.
#include "output/PageRun.h"
#include "output/ReportPage.h"
#include "outputwindows/ProgressWindow.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PrintingTestDouble.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

// Each test drives a report page through the OutputWaybill fixture against the printing double,
// then reads back what the double recorded: the jobs with their settings and drawn sheets, and the
// setup requests it was asked to answer.
class TestPrintEngine : public QObject {
    Q_OBJECT
private:
    // Shared by every test function. init() puts it back into a known state before each one, so
    // printers, recorded jobs, setup answers and injected failures never carry over from one test
    // to the next.
    InstalledPrintingDouble system;

    // Walks the sheets in order and, on each sheet, the candidates in order. A candidate is listed
    // once for every sheet that shows it. The tests compare the result with an ordered list, so it
    // checks both which rows printed and in what order.
    QStringList sheetTexts(const RecordedJob& job, const QStringList& candidates)
    {
        QStringList found;
        for (const RecordedSheet& sheet : job.sheets)
            for (const QString& c : candidates)
                if (sheet.find(c))
                    found << c;
        return found;
    }

private Q_SLOTS:
    void init()
    {
        // One printer at 600 dpi with 42.3 and 50.8 tenths of a millimetre of unprintable margin.
        // These are the figures the placement arithmetic in
        // singleWaybillIsOneSheetAtItsPlaceOnTheSheet subtracts on the left and at the top.
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"), 600, 42.3, 50.8)};
        system.defaultIndex = 0;
        system.jobs.clear();
        system.setupRequests.clear();
        system.answerSetup = nullptr;
        system.failJobWith.clear();
    }

    void singleWaybillIsOneSheetAtItsPlaceOnTheSheet()
    {
        OutputWaybill waybill;
        waybill.page.print();
        QCOMPARE(system.jobs.size(), 1);
        const RecordedJob& job = system.jobs.first();
        QVERIFY(job.ended);
        QCOMPARE(job.sheets.size(), 1);
        QCOMPARE(job.documentName, QString());
        QCOMPARE(job.settings.paperKind, PaperKind::UserDefined);
        // Tenths of a millimetre: 2300 by 1270 is the waybill's 230 by 127 mm, passed as a
        // user-defined paper size.
        QCOMPARE(job.settings.paperWidth, 2300.0);
        QCOMPARE(job.settings.paperLength, 1270.0);
        QCOMPARE(job.settings.copies, 1);
        QCOMPARE(job.settings.paperSource, PrinterSettings::AutomaticBin);
        QCOMPARE(waybill.beforePrintCalls, 1);
        // 317.5 tenths from the sheet's edge, less the printer's 42.3 unprintable tenths, at 600 dpi.
        const DrawnText* box = job.sheets.first().find(QStringLiteral("寄件人"));
        QVERIFY(box);
        // (317.5 − 42.3) × 600 / 254 = 650.08, so the box's baseline must start at dot 650.
        QCOMPARE(box->baseline.x(), qreal(qRound((317.5 - 42.3) * 600 / 254)));
        // (264.583333 − 50.8) × 600 / 254 = 505 dots down to the box's top. An 11 pt em is 91.67
        // dots, and the baseline is expected 220/256 of it (78.8 dots) lower, at dot 584.
        const double topDots = qRound((264.583333 - 50.8) * 600 / 254);
        const double em = 11.0 * 600 / 72;
        QCOMPARE(qRound(box->baseline.y()), qRound(topDots + em * 220.0 / 256.0));
    }

    void pageRangeDecidesTheSheets_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("sheets");   // empty: no job at all
        // A zero bound leaves that end open, as the last three rows show. A range that starts past
        // the last row gives no job at all, not an empty one.
        QTest::newRow("2 to 3 of 5") << 5 << 2 << 3 << QStringList{"行2", "行3"};
        QTest::newRow("7 to 9 of 5: no job") << 5 << 7 << 9 << QStringList{};
        QTest::newRow("all pages") << 3 << 0 << 0 << QStringList{"行1", "行2", "行3"};
        QTest::newRow("from 4 on") << 5 << 4 << 0 << QStringList{"行4", "行5"};
        QTest::newRow("up to 1") << 5 << 0 << 1 << QStringList{"行1"};
    }
    void pageRangeDecidesTheSheets()
    {
        QFETCH(int, rows);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, sheets);
        OutputWaybill waybill;
        waybill.useRows(numberedRows(rows));
        waybill.page.printerSettings.firstPage = first;
        waybill.page.printerSettings.lastPage = last;
        waybill.page.print();
        // The handler runs for every row, including rows outside the range, so the count always
        // equals the number of rows.
        QCOMPARE(waybill.beforePrintCalls, rows);
        if (sheets.isEmpty()) {
            QVERIFY(system.jobs.isEmpty());
            return;
        }
        QCOMPARE(system.jobs.size(), 1);   // one job for the whole batch
        QCOMPARE(system.jobs.first().sheets.size(), sheets.size());
        QCOMPARE(sheetTexts(system.jobs.first(), numberedRows(rows)), sheets);
    }

    // The Cancel click happens inside the 40th row's handler and stops the run after that row. The
    // double's job is then ended, not aborted, with exactly the 40 sheets laid out, and the page
    // is available for the next print.
    void cancelPrintsTheSheetsLaidOutSoFar()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(100));
        ProgressWindow* form = nullptr;
        connect(&waybill.page, &ReportPage::printStarted, this,
                [&](PageRun*, QWidget* window) { form = qobject_cast<ProgressWindow*>(window); });
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            if (waybill.beforePrintCalls == 40)
                QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        };
        waybill.page.print();
        QVERIFY(form);
        QCOMPARE(waybill.beforePrintCalls, 40);
        QCOMPARE(system.jobs.size(), 1);
        QVERIFY(system.jobs.first().ended);
        QVERIFY(!system.jobs.first().aborted);
        QCOMPARE(system.jobs.first().sheets.size(), 40);
        QVERIFY(waybill.page.available());
    }

    // Percentages are truncated. With 7 rows, 1/7 to 6/7 give 14, 28, 42, 57, 71 and 85, so 85 and
    // 100 are the only multiples of five reached. 20 rows reach every multiple from 5 to 100. Zero
    // rows means a single waybill with no data set, which shows no percentage.
    void progressWindowShowsMultiplesOfFive_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("7 rows") << 7 << QList<int>{85, 100};
        QList<int> twenty;
        for (int p = 5; p <= 100; p += 5)
            twenty << p;
        QTest::newRow("20 rows") << 20 << twenty;
        QTest::newRow("single waybill: nothing") << 0 << QList<int>{};
    }
    void progressWindowShowsMultiplesOfFive()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, shown);
        OutputWaybill waybill;
        if (rows > 0)
            waybill.useRows(numberedRows(rows));
        QList<int> gauge;
        QStringList labels;
        bool visible = false;
        connect(&waybill.page, &ReportPage::printStarted, this, [&](PageRun* run, QWidget* window) {
            auto* form = qobject_cast<ProgressWindow*>(window);
            visible = form->isVisible();
            QCOMPARE(form->windowTitle(), QStringLiteral("Printing progress"));
            QCOMPARE(form->info()->text(), QString());
            // Each new label is recorded once, together with the gauge's value at that moment.
            // Repeated progress signals under the same label add nothing.
            connect(run, &PageRun::progressChanged, this, [&, form](int) {
                if (labels.isEmpty() || labels.last() != form->info()->text()) {
                    labels << form->info()->text();
                    gauge << form->gauge()->value();
                }
            });
        });
        waybill.page.print();
        // The window is shown at printStarted even for the single waybill, which never shows a
        // percentage.
        QVERIFY(visible);
        QStringList expectedLabels;
        for (int p : shown)
            expectedLabels << QString::number(p) + QStringLiteral("%  Completed");
        // A first entry with an empty label, from progress before any multiple of five was
        // reached, is dropped from both lists before comparing.
        if (!labels.isEmpty() && labels.first().isEmpty()) {
            labels.removeFirst();
            gauge.removeFirst();
        }
        QCOMPARE(labels, expectedLabels);
        QCOMPARE(gauge, shown);
    }

    // The setup answer sets copies, printer and orientation. These hold for both later prints of
    // that page, while a second page made earlier still prints one copy on the default printer.
    void setupChoicesHoldForEveryLaterPrintOfThatPage()
    {
        system.printers.append(PrintingTestDouble::customSizePrinter(QStringLiteral("Second"), 300));
        system.answerSetup = [](PrinterSetupRequest& request) {
            request.copies = 3;
            request.printerIndex = 1;
            request.orientation = PageOrientation::Portrait;
            return true;
        };
        OutputWaybill waybill;
        OutputWaybill other;
        waybill.page.printerSetup();
        QCOMPARE(system.setupRequests.size(), 1);
        QCOMPARE(system.setupRequests.first().copies, 1);
        QCOMPARE(system.setupRequests.first().printerIndex, 0);
        // The request offers pages 0 to 9999 as its bounds.
        QCOMPARE(system.setupRequests.first().minPage, 0);
        QCOMPARE(system.setupRequests.first().maxPage, 9999);
        waybill.page.print();
        waybill.page.print();
        other.page.print();
        QCOMPARE(system.jobs.size(), 3);
        QCOMPARE(system.jobs.at(0).settings.copies, 3);
        QCOMPARE(system.jobs.at(1).settings.copies, 3);
        QCOMPARE(system.jobs.at(0).printer, QStringLiteral("Second"));
        QCOMPARE(system.jobs.at(2).settings.copies, 1);
        QCOMPARE(system.jobs.at(2).printer, QStringLiteral("Waybills"));
    }

    // A file name chosen in setup takes the printer's place: the double records the file as the
    // job's printer, still with the waybill's user-defined paper. An answer that clears the name
    // sends the next job to the printer again.
    void printToFileChosenInTheSetupDialogGoesToThatPdf()
    {
        system.answerSetup = [](PrinterSetupRequest& request) {
            request.outputFileName = QStringLiteral("/tmp/waybills.pdf");
            return true;
        };
        OutputWaybill waybill;
        waybill.page.printerSetup();
        QCOMPARE(waybill.page.printerSettings.outputFileName, QStringLiteral("/tmp/waybills.pdf"));
        waybill.page.print();
        QCOMPARE(system.jobs.size(), 1);
        QCOMPARE(system.jobs.first().printer, QStringLiteral("/tmp/waybills.pdf"));
        QCOMPARE(system.jobs.first().settings.paperKind, PaperKind::UserDefined);
        // Choosing a printer again leaves the file behind.
        system.answerSetup = [](PrinterSetupRequest& request) {
            request.outputFileName.clear();
            return true;
        };
        waybill.page.printerSetup();
        waybill.page.print();
        QCOMPARE(system.jobs.last().printer, QStringLiteral("Waybills"));
    }

    // An answer that returns false discards whatever it changed in the request.
    void cancelledSetupChangesNothing()
    {
        system.answerSetup = [](PrinterSetupRequest& request) {
            request.copies = 5;
            return false;
        };
        OutputWaybill waybill;
        waybill.page.printerSetup();
        QCOMPARE(waybill.page.printerSettings.copies, 1);
    }

    // A range from the dialog sets firstPage and lastPage. An answer without a range resets both
    // to 0, which means the whole run.
    void setupPageRangeGoesToThePrinterSettings()
    {
        system.answerSetup = [](PrinterSetupRequest& request) {
            request.pageRange = true;
            request.fromPage = 2;
            request.toPage = 3;
            request.orientation = PageOrientation::Landscape;
            return true;
        };
        OutputWaybill waybill;
        waybill.page.printerSetup();
        QCOMPARE(waybill.page.printerSettings.firstPage, 2);
        QCOMPARE(waybill.page.printerSettings.lastPage, 3);
        QCOMPARE(waybill.page.page.orientation, PageOrientation::Landscape);
        system.answerSetup = [](PrinterSetupRequest& request) {
            request.pageRange = false;
            return true;
        };
        waybill.page.printerSetup();
        QCOMPARE(waybill.page.printerSettings.firstPage, 0);
        QCOMPARE(waybill.page.printerSettings.lastPage, 0);
    }

    // With no printer, print() returns without laying out a row or showing a message. Only
    // printerSetup reports it, with a Stop box, and the double gets no request.
    void withoutAPrinterNothingIsPrintedAndSetupFails()
    {
        system.printers.clear();
        AnsweringDialogs dialogs;
        OutputWaybill waybill;
        waybill.page.print();
        QVERIFY(system.jobs.isEmpty());
        QCOMPARE(waybill.beforePrintCalls, 0);
        QVERIFY(dialogs.messages.isEmpty());
        waybill.page.printerSetup();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().text, QStringLiteral("There is no default printer currently selected."));
        QCOMPARE(dialogs.messages.first().icon, MessageIcon::Stop);
        QVERIFY(system.setupRequests.isEmpty());
    }

    // Two waybill-sized forms fit on each A4 sheet, so 5 forms need ⌈5/2⌉ = 3 sheets.
    void printerWithoutUserDefinedSizePrintsOnItsA4()
    {
        system.printers = {PrintingTestDouble::a4OnlyPrinter(QStringLiteral("Office"))};
        OutputWaybill waybill;
        waybill.useRows(numberedRows(5));
        waybill.page.print();
        QCOMPARE(system.jobs.size(), 1);
        QCOMPARE(system.jobs.first().settings.paperKind, PaperKind::A4);
        QCOMPARE(system.jobs.first().sheets.size(), 3);
    }

    // The double's failure text reaches the error box with a full stop added. The failed job is
    // not recorded and the page stays available. Once the failure is cleared, the next print gives
    // the only recorded job.
    void anErrorOpeningTheJobReachesTheErrorBox()
    {
        system.failJobWith = QStringLiteral("打印机脱机");
        AnsweringDialogs dialogs;
        OutputWaybill waybill;
        waybill.page.print();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().text, QStringLiteral("打印机脱机."));
        QVERIFY(waybill.page.available());
        system.failJobWith.clear();
        waybill.page.print();
        QCOMPARE(system.jobs.size(), 1);
    }

    // A print() called from inside the page's own run is ignored. The two rows still make one job,
    // and the handler runs twice, not again for a nested run.
    void printWhileTheSamePageIsBusyIsIgnored()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(2));
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            waybill.page.print();
        };
        waybill.page.print();
        QCOMPARE(system.jobs.size(), 1);
        QCOMPARE(waybill.beforePrintCalls, 2);
    }
};

QTEST_MAIN(TestPrintEngine)
#include "tst_print_engine.moc"
