// Text that does not fit its print box: the box prints the lines that fit and the page run
// records the rest (page, field, whole value) for the preview's status bar and render --check.
// The values are Han text, whose width does not depend on the Latin type that stands in for 宋体.
#include "output/CutTextReport.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "testsupport/AddressBookRows.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PreviewLayout.h"
#include "testsupport/PrintingTestDouble.h"
#include "testsupport/RenderCommandRun.h"

#include "book/Connection.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Row = QHash<QString, QString>;

// The first demo sender and recipient (the rows a new address book starts with).
const Row demoSender{{"姓名", "王立新"},
                     {"城市", "杭州"},
                     {"寄件单位", "杭州青禾茶叶有限公司"},
                     {"邮编", "310012"},
                     {"地址", "浙江省杭州市西湖区文三路478号华星时代广场B座1203室"},
                     {"签名", "王立新"},
                     {"年", "2026"},
                     {"月", "01"},
                     {"日", "05"}};
// With the sender above, these are the rows demoRowsThatFitRecordNothing expects to fit; the other
// tests change one column through with() to force a cut.
const Row demoRecipient{{"姓名", "张伟"},
                        {"城市", "北京"},
                        {"收件单位", "北京中关村科技发展有限公司"},
                        {"邮编", "100080"},
                        {"地址", "北京市海淀区中关村大街27号中关村大厦1106室"},
                        {"内件品名", "茶叶礼盒"},
                        {"数量", "2"},
                        {"备注", "请工作日送达"}};

// Turns a row into the column lookup a template slot reads; the lambda holds its own copy of the
// row, and a column the row lacks reads as an empty string.
std::function<QString(const QString&)> reader(const Row& row)
{
    return [row](const QString& column) { return row.value(column); };
}

// Takes the row by value, so the shared demo rows stay as they are; an existing column is
// replaced.
Row with(Row row, const QString& column, const QString& value)
{
    row.insert(column, value);
    return row;
}

// Long enough to be cut in template 18's company box; the batch test reuses it for one page.
const QString longCompany = QStringLiteral("新疆乌鲁木齐天山区国际商贸物流发展集团股份有限公司");

}

// Lets PrintWindowKind be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(corvane::PrintWindowKind)

class TestCutText : public QObject {
    Q_OBJECT
private:
    // Given one custom-size printer in initTestCase; every PageRun in these tests is built over
    // it.
    InstalledPrintingDouble system;

    // Lays out one waybill of the given template without any preview or print dialog and returns
    // what a fresh run recorded as cut, so cuts from earlier calls do not mix in.
    QList<PageRun::CutText> cutsOf(PrintWindowKind window, int number, const Row& sender, const Row& recipient)
    {
        Catalogue catalogue(window);
        TemplateReportPage page(catalogue.waybillTemplate(number), SlotRows{reader(sender), reader(recipient)});
        PageRun run(system);
        page.layout(run);
        return run.cutTexts();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once, before any page is laid out, so every measurement below uses the same
        // substitutions.
        installFontSubstitutions();
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"))};
    }

    void textThatDoesNotFitIsRecorded_data()
    {
        // column is the recipient column replaced, value its new text, and field the name the cut
        // is reported under, which need not be the column's name.
        QTest::addColumn<int>("templateNumber");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        // 乌鲁木齐 in 48 px type is 192 px: the 169 and 177 px destination boxes hold 乌鲁木.
        QTest::newRow("city, large type, template 2") << 2 << "城市"
                                                      << "乌鲁木齐"
                                                      << "收件人城市（大字）";
        QTest::newRow("city, large type, template 3") << 3 << "城市"
                                                      << "乌鲁木齐"
                                                      << "收件人城市（大字）";
        // 24 characters in two lines of a 153 px box.
        QTest::newRow("long company name, template 18") << 18 << "收件单位" << longCompany << "收件单位";
    }
    void textThatDoesNotFitIsRecorded()
    {
        QFETCH(int, templateNumber);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, field);
        // Only the recipient changes; the demo sender and the rest of the recipient fit, so the
        // single cut must be the replaced value.
        const QList<PageRun::CutText> cuts =
            cutsOf(PrintWindowKind::Dd, templateNumber, demoSender, with(demoRecipient, column, value));
        QCOMPARE(cuts.size(), 1);
        // Pages count from 1, and the recorded value is the whole text, not only the part that was
        // left out.
        QCOMPARE(cuts.first().page, 1);
        QCOMPARE(cuts.first().field, field);
        QCOMPARE(cuts.first().value, value);
        // The summary gives the number of pages first and of places second; with one cut both are
        // 1.
        QCOMPARE(cutTextSummary(cuts), QStringLiteral("1 页共 1 处文字未能完整打印"));
        // Each line is "第 page 页", two spaces, the field, a full-width colon and the value.
        QCOMPARE(cutTextLines(cuts), QStringList{QStringLiteral("第 1 页  %1：%2").arg(field, value)});
    }

    // The box still prints what fits: the cut is recorded, not a reason to print nothing.
    void theLinesThatFitAreStillPrinted()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(2),
                                SlotRows{reader(demoSender), reader(with(demoRecipient, "城市", "乌鲁木齐"))});
        PageRun run(system);
        page.layout(run);
        // replay turns the page the run recorded into a sheet that can be searched for printed
        // text.
        const RecordedSheet sheet = replay(*run.page(1));
        QVERIFY(sheet.find(QStringLiteral("乌鲁木齐")));   // slot 33, ordinary type
        QVERIFY(sheet.find(QStringLiteral("乌鲁木")));     // slot 464, first line only
        QVERIFY(!sheet.find(QStringLiteral("齐")));
    }

    void demoRowsThatFitRecordNothing_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        QTest::addColumn<int>("templateNumber");
        // (The demo sender's address needs two lines, which template 1's 22 px box does not hold.)
        for (int number : {2, 3, 15, 18, 27})
            for (PrintWindowKind window : allPrintWindowKinds)
                QTest::addRow("%s template %d", qPrintable(printWindowKindName(window)), number) << window << number;
    }
    void demoRowsThatFitRecordNothing()
    {
        QFETCH(PrintWindowKind, window);
        QFETCH(int, templateNumber);
        const QList<PageRun::CutText> cuts = cutsOf(window, templateNumber, demoSender, demoRecipient);
        QVERIFY2(cuts.isEmpty(), qPrintable(cutTextLines(cuts).join(QLatin1Char('\n'))));
        // With no cuts the summary is an empty string rather than a count of zero.
        QVERIFY(cutTextSummary(cuts).isEmpty());
    }

    // In a batch each cut is recorded on the page of its row; pages and places are counted apart.
    void batchRecordsThePageOfEachRow()
    {
        Catalogue catalogue(PrintWindowKind::Pd);
        // Four rows, one page each; rows 2 and 4 hold 乌鲁木齐, which does not fit the large city box.
        OutputRowsDataSet rows({"北京", "乌鲁木齐", "上海", "乌鲁木齐"});
        // The company is cleared so that on every page but the last only the city can be cut.
        Row recipient = with(demoRecipient, "收件单位", QString());
        TemplateReportPage page(catalogue.waybillTemplate(2),
                                SlotRows{reader(demoSender), [&](const QString& column) {
                                             if (column == QStringLiteral("城市"))
                                                 return rows.current();
                                             // position counts from 0: position 3 is the fourth
                                             // row, which is why both of page 4's cuts appear
                                             // below.
                                             if (column == QStringLiteral("收件单位") && rows.position == 3)
                                                 return longCompany;
                                             return recipient.value(column);
                                         }});
        // With a data set attached the layout makes one page per row, four here.
        page.dataSet = &rows;
        PageRun run(system);
        page.layout(run);
        QCOMPARE(run.pageCount(), 4);
        const QStringList lines = cutTextLines(run.cutTexts());
        QCOMPARE(lines, (QStringList{QStringLiteral("第 2 页  收件人城市（大字）：乌鲁木齐"),
                                     QStringLiteral("第 4 页  收件单位：") + longCompany,
                                     QStringLiteral("第 4 页  收件人城市（大字）：乌鲁木齐")}));
        // Page 2 has one cut and page 4 two, so the summary counts 2 pages and 3 places.
        QCOMPARE(cutTextSummary(run.cutTexts()), QStringLiteral("2 页共 3 处文字未能完整打印"));

        // A new run starts with an empty list.
        rows.rows = {"北京"};
        PageRun again(system);
        page.layout(again);
        QVERIFY(again.cutTexts().isEmpty());
    }

    // The preview's status bar says it; a click lists page, field and whole value.
    void previewStatusBarTellsAndLists()
    {
        // Records message boxes instead of waiting on them, so the list the click opens can be
        // read back after preview() returns.
        AnsweringDialogs dialogs;
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(18),
                                SlotRows{reader(demoSender), reader(with(demoRecipient, "收件单位", longCompany))});
        QString statusText;
        bool statusShown = false;
        connect(&page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            // The status button is read only after the window is laid out; the checks below rely
            // on this callback having run before preview() returns.
            whenLaidOut(page, window, [&, window] {
                QToolButton* status = window->cutTextStatus();
                // Setting CORVANE_SHOT_DIR keeps a picture of the window in that folder.
                if (const QString shots = qEnvironmentVariable("CORVANE_SHOT_DIR"); !shots.isEmpty())
                    window->grab().save(shots + QStringLiteral("/preview_cut_text.png"));
                statusShown = status->isVisible();
                statusText = status->text();
                // The click must open exactly one message, titled 提示, that lists the cut.
                status->click();
            });
        });
        page.preview();
        QVERIFY(statusShown);
        QCOMPARE(statusText, QStringLiteral("1 页共 1 处文字未能完整打印"));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().title, QStringLiteral("提示"));
        QVERIFY(dialogs.messages.first().text.contains(QStringLiteral("第 1 页  收件单位：") + longCompany));
    }

    // render --check: the same list, status 3 when anything was cut, and the pages printed anyway.
    void renderCheckListsWhatWasCut()
    {
        QTemporaryDir dir;
        // The render runs below name no --book or --server and read the data.mdb created here, so
        // the working directory is moved into a temporary one.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Connection::createDatabase(QStringLiteral("data.mdb"));
        {
            // The connection is closed at the end of this block, before any render opens the file.
            Connection connection;
            connection.open();
            // One sender and two recipients; with the pd window the batch prints two pages, and
            // only the second row's city, 乌鲁木齐, is cut.
            appendAddressRows(connection, QStringLiteral("outr"),
                              {{{"姓名", "王立新"}, {"寄件单位", "杭州青禾茶叶有限公司"}}});
            appendAddressRows(connection, QStringLiteral("inr"),
                              {{{"姓名", "张伟"}, {"城市", "北京"}}, {{"姓名", "阿依古丽"}, {"城市", "乌鲁木齐"}}});
        }
        // Kept in its type: shrunk, 乌鲁木齐 would fit.
        const QStringList batch{"--window", "pd", "--template", "2", "--pdf", "batch.pdf", "--no-shrink"};
        // The same batch runs with and without --check; only the checked run reports the cut and
        // ends with status 3.
        const RenderRun checked = runRenderInProcess(batch + QStringList{"--check"});
        const RenderRun plain = runRenderInProcess(batch);
        // A single dd waybill in which nothing is cut, so --check alone gives status 0 and no
        // report.
        const RenderRun fitting =
            runRenderInProcess({"--check", "--window", "dd", "--template", "2", "--pdf", "one.pdf"});
        // The relative paths are checked while the working directory is still the temporary one.
        const bool printed =
            QFileInfo(QStringLiteral("batch.pdf")).size() > 0 && QFile::exists(QStringLiteral("one.pdf"));
        // Restored before any comparison, since a failing QCOMPARE leaves the function at once and
        // would leave the process inside the temporary folder.
        QDir::setCurrent(previous);

        QCOMPARE(checked.status, 3);
        QVERIFY2(checked.output.contains(QStringLiteral("2 pages to batch.pdf")), qPrintable(checked.output));
        QVERIFY2(checked.output.contains(
                     QStringLiteral("1 页共 1 处文字未能完整打印\n第 2 页  收件人城市（大字）：乌鲁木齐\n")),
                 qPrintable(checked.output));
        QCOMPARE(plain.status, 0);
        QVERIFY(!plain.output.contains(QStringLiteral("未能完整打印")));
        QCOMPARE(fitting.status, 0);
        QVERIFY(!fitting.output.contains(QStringLiteral("未能完整打印")));
        QVERIFY(printed);
    }

    void previewOfFittingRowsShowsNoCutStatus()
    {
        AnsweringDialogs dialogs;
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(2), SlotRows{reader(demoSender), reader(demoRecipient)});
        // Starts true so that the test fails if the callback never runs.
        bool statusShown = true;
        connect(&page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(page, window, [&, window] { statusShown = !window->cutTextStatus()->isHidden(); });
        });
        page.preview();
        QVERIFY(!statusShown);
    }
};

QTEST_MAIN(TestCutText)
#include "tst_cut_text.moc"
