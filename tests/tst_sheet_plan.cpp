// How many forms go on one paper sheet of a printer, and where: what the plan says is what the
// page engine lays out, for printers that take the form's own size and printers that do not.
#include "output/ReportPage.h"
#include "output/SheetPlan.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PrintingTestDouble.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Starts from the A4-only test double and swaps its current paper to Letter at 2159 × 2794 tenths
// of a millimetre, so the plan must read the paper from the capabilities rather than assume A4.
PrintingTestDouble::Printer letterOnlyPrinter()
{
    PrintingTestDouble::Printer printer = PrintingTestDouble::a4OnlyPrinter(QStringLiteral("Letter"), 300);
    printer.capabilities.currentPaperKind = PaperKind::Letter;
    printer.capabilities.physicalWidth = 2159;
    printer.capabilities.physicalLength = 2794;
    return printer;
}

}

class TestSheetPlan : public QObject {
    Q_OBJECT
private:
    // Shared by every test: printers, defaultIndex and recorded jobs; init rebuilds it before each
    // one, so a test that clears printers or moves the default leaves nothing for the next.
    InstalledPrintingDouble system;

private Q_SLOTS:
    void init()
    {
        // Index order matters: the data rows name printers by index, 0 takes any size, 1 is A4
        // only, 2 is Letter only.
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Custom"), 300),
                           PrintingTestDouble::a4OnlyPrinter(QStringLiteral("A4"), 300), letterOnlyPrinter()};
        system.defaultIndex = 0;
        // Cleared so that the single job a test prints is the first and only one recorded.
        system.jobs.clear();
    }

    // Seven rows printed; the plan's count of forms per sheet gives the sheets of the job, and
    // row r lies on sheet (r - 1) / forms + 1, the band's height lower for each place.
    void planMatchesTheSheetsThePrinterReceives_data()
    {
        QTest::addColumn<int>("printer");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("bandHeight");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("forms");
        QTest::addColumn<QString>("notice");
        const QString two = QStringLiteral("打印机不支持自定义纸张：每页 2 张 A4");
        const QString one = QStringLiteral("打印机不支持自定义纸张：每页 1 张 A4");
        // The expected counts match the paper length divided by the band height, rounded down; A4
        // is 2970 long: 2970 / 1270 gives 2, 2970 / 1502.833 gives 1, 2970 / 990 gives 3, and
        // landscape leaves 2100, so 2100 / 1270 gives 1; Letter's 2794 / 1270 gives 2.
        QTest::newRow("own size") << 0 << 1270.0 << 1270.0 << false << 1 << QString();
        QTest::newRow("own size, band a little longer") << 0 << 1410.0 << 1410.229 << false << 1 << QString();
        QTest::newRow("127 mm on A4") << 1 << 1270.0 << 1270.0 << false << 2 << two;
        QTest::newRow("141 mm on A4") << 1 << 1410.0 << 1410.229 << false << 2 << two;
        QTest::newRow("150.3 mm on A4") << 1 << 1505.479 << 1502.833 << false << 1 << one;
        QTest::newRow("99 mm on A4") << 1 << 990.0 << 990.0 << false << 3
                                     << QStringLiteral("打印机不支持自定义纸张：每页 3 张 A4");
        QTest::newRow("127 mm on A4 across") << 1 << 1270.0 << 1270.0 << true << 1 << one;
        QTest::newRow("127 mm on Letter")
            << 2 << 1270.0 << 1270.0 << false << 2 << QStringLiteral("打印机不支持自定义纸张：每页 2 张 Letter");
    }
    void planMatchesTheSheetsThePrinterReceives()
    {
        QFETCH(int, printer);
        QFETCH(double, length);
        QFETCH(double, bandHeight);
        QFETCH(bool, landscape);
        QFETCH(int, forms);
        QFETCH(QString, notice);
        OutputWaybill waybill(2300, length, bandHeight);
        const QStringList rows = numberedRows(7);
        waybill.useRows(rows);
        waybill.page.printerSettings.printerIndex = printer;
        waybill.page.page.orientation = landscape ? PageOrientation::Landscape : PageOrientation::Portrait;

        const SheetPlan plan = printSheetPlan(waybill.page);
        QCOMPARE(plan.formsPerSheet, forms);
        // A notice is produced exactly when the printer cannot take the form's own size, so the
        // two must agree.
        QCOMPARE(plan.ownSize, notice.isEmpty());
        QCOMPARE(printSheetNotice(waybill.page), notice);
        // Only portrait rows are checked here, because this free function takes capabilities,
        // width and band height and has no orientation to turn the paper.
        if (!landscape)
            QCOMPARE(formsPerSheet(system.printers.at(printer).capabilities, Tenths(2300), Tenths(bandHeight)), forms);

        // The plan of the run the print is laid out by says the same, once it has its printer.
        int runForms = 0;
        // The original fill is kept and called last so rows still get their text; the run's plan
        // is read from inside printing, where activeRun is set, and runForms stays 0 if it never
        // is.
        const auto fill = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            if (const PageRun* run = waybill.page.activeRun())
                runForms = printSheetPlan(*run, waybill.page).formsPerSheet;
            fill(band, print);
        };
        QVERIFY(waybill.page.printJob());
        QCOMPARE(runForms, forms);
        QCOMPARE(system.jobs.size(), 1);
        const RecordedJob& job = system.jobs.first();
        // Rounded-up division: seven rows at 2 forms give (7 + 1) / 2 = 4 sheets, at 3 give 3, at
        // 1 give 7.
        QCOMPARE(job.sheets.size(), (int(rows.size()) + forms - 1) / forms);
        // 300 dpi over 254 tenths of a millimetre per inch converts layout units to printer dots.
        const double dotsPerTenth = 300 / 254.0;
        const DrawnText* first = job.sheets.first().find(rows.first());
        QVERIFY(first);
        for (int r = 1; r <= rows.size(); ++r) {
            const RecordedSheet& sheet = job.sheets.at(plan.sheetOf(r) - 1);
            const DrawnText* text = sheet.find(rows.at(r - 1));
            QVERIFY2(text, qPrintable(rows.at(r - 1)));
            // placeOf is 1-based, so the first place has no offset; the band height is rounded
            // before scaling, e.g. 1410.229 becomes 1410, about 1665.4 dots per place, with 2 dots
            // of slack.
            const double place = plan.placeOf(r) - 1;
            QVERIFY2(qAbs(text->baseline.y() - first->baseline.y() - place * qRound(bandHeight) * dotsPerTenth) < 2,
                     qPrintable(QStringLiteral("%1 at %2").arg(rows.at(r - 1)).arg(text->baseline.y())));
        }
        // When forms are stacked, the job must be sent on the plan's paper, not the form's size.
        if (!plan.ownSize) {
            QCOMPARE(job.settings.paperWidth, plan.paperWidth);
            QCOMPARE(job.settings.paperLength, plan.paperLength);
        }
    }

    void printingToAFileOrWithoutPrinterSaysNothing()
    {
        OutputWaybill waybill;
        // Printer 1 takes only A4, so a notice is expected until output goes to a file.
        waybill.page.printerSettings.printerIndex = 1;
        QVERIFY(!printSheetNotice(waybill.page).isEmpty());
        waybill.page.printerSettings.outputFileName = QStringLiteral("/tmp/corvane-plan.pdf");
        QCOMPARE(printSheetNotice(waybill.page), QString());

        // With default settings and no printers at all, the plan falls back to the form's own size
        // and nothing is reported.
        waybill.page.printerSettings = PrinterSettings{};
        system.printers.clear();
        const SheetPlan none = printSheetPlan(waybill.page);
        QVERIFY(none.ownSize);
        QCOMPARE(printSheetNotice(waybill.page), QString());
    }

    // The default printer answers while the page names none; a printer that is gone is told.
    void defaultPrinterAndAGonePrinter()
    {
        OutputWaybill waybill;
        system.defaultIndex = 1;
        QCOMPARE(printSheetNotice(waybill.page), QStringLiteral("打印机不支持自定义纸张：每页 2 张 A4"));
        system.defaultIndex = 0;
        QCOMPARE(printSheetNotice(waybill.page), QString());
        // Seven is past the three printers init installs.
        waybill.page.printerSettings.printerIndex = 7;
        QCOMPARE(printSheetNotice(waybill.page), PrintingSystem::unlistedPrinterMessage());
    }

    // A 230 mm form on A4 (210 mm) loses its right 20 mm; one as narrow as the paper loses nothing.
    void formWiderThanThePaperIsTold()
    {
        // Overhang is 2300 − 2100 = 200 tenths, the 20 mm the message names.
        const PrinterCapabilities a4 = system.printers.at(1).capabilities;
        const SheetPlan wide = sheetPlan(a4, Tenths(2300), Tenths(1270));
        QCOMPARE(wide.overhang, 200.0);
        QVERIFY2(sheetPlanDetail(wide).contains(QStringLiteral("右边 20 毫米印不到纸上")),
                 qPrintable(sheetPlanDetail(wide)));
        const SheetPlan narrow = sheetPlan(a4, Tenths(2100), Tenths(1270));
        QCOMPARE(narrow.overhang, 0.0);
        QVERIFY(!sheetPlanDetail(narrow).contains(QStringLiteral("印不到")));
        QVERIFY(!sheetPlanDetail(narrow).isEmpty());
        // A printer that takes the form's size yields no detail at all, even for the wide form.
        QCOMPARE(sheetPlanDetail(sheetPlan(system.printers.at(0).capabilities, Tenths(2300), Tenths(1270))), QString());
    }

    void paperNames()
    {
        // With no paper kind set, the name comes from the size: 2100 × 2970 is recognised as A4,
        // any other size is shown as width × length in millimetres, here 2410 × 2794 as 241 × 279.
        SheetPlan plan;
        plan.ownSize = false;
        plan.paperKind = PaperKind::None;
        plan.paperWidth = 2100;
        plan.paperLength = 2970;
        QCOMPARE(plan.paperName(), QStringLiteral("A4"));
        plan.paperWidth = 2410;
        plan.paperLength = 2794;
        QCOMPARE(plan.paperName(), QStringLiteral("241×279 毫米"));
    }
};

QTEST_MAIN(TestSheetPlan)
#include "tst_sheet_plan.moc"
