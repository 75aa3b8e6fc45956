// Type that shrinks to fit: a value too long for its box at the box's type is printed whole in the
// largest smaller type that holds it (half-pixel steps, down to 9 px, or 60 % of a large-type city
// box's size), inside the box, the same on screen, in the preview and on paper; only what does not
// fit even then is cut, and 打 印 asks before sending such a run. Off, the boxes cut as before.
#include "app/MainWindow.h"
#include "book/Connection.h"
#include "output/CutTextReport.h"
#include "output/PageRun.h"
#include "output/SlotTextFit.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "printing/PdfFilePrintingSystem.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/PrintWindowModel.h"
#include "printwindows/SavedCalibration.h"
#include "printwindows/TemplateMenus.h"
#include "printwindows/ViewBox.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PdfPageImages.h"
#include "testsupport/PreviewLayout.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"
#include "testsupport/RenderCommandRun.h"

#include "templates/Catalogue.h"
#include "templates/TemplateFilling.h"
#include "typesetting/Fonts.h"

#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace {

using Row = QHash<QString, QString>;

// The longest values a clerk types: registered company names (one a branch's), addresses down to
// the room (one with delivery hours), landlines with extensions, four-character names and cities,
// the date's two-digit parts.
const Row longSender{{"姓名", "欧阳建国"},
                     {"城市", "乌鲁木齐"},
                     {"寄件单位", "新疆乌鲁木齐天山区国际商贸物流发展集团股份有限公司"},
                     {"邮编", "830000"},
                     {"地址", "新疆维吾尔自治区乌鲁木齐市天山区新华北路165号中天广场B座32层1203室"},
                     {"手机", "13999123456"},
                     {"电话", "0991-88886666转8021"},
                     {"签名", "欧阳建国"},
                     {"年", "2026"},
                     {"月", "12"},
                     {"日", "11"}};
const Row longRecipient{{"姓名", "司马文博"},
                        {"城市", "呼和浩特"},
                        {"收件单位", "内蒙古自治区呼和浩特市赛罕区农业科技开发集团股份有限公司第二十六分公司"},
                        {"邮编", "010020"},
                        {"地址",
                         "内蒙古自治区呼和浩特市赛罕区大学西街110号科技园创业大厦A座17层1706室（工作日9:00-18:00送达）"},
                        {"手机", "15847123456"},
                        {"电话", "0471-66661234转806"},
                        {"内件品名", "电子元器件样品及合同文件"},
                        {"数量", "20"},
                        {"备注", "易碎品，轻拿轻放，到达前请先电话联系收件人"}};

// The first demo rows (a new address book's), whose sender address takes two lines of template
// 32's 305 px box.
const Row demoSender{{"姓名", "王立新"},
                     {"城市", "杭州"},
                     {"寄件单位", "杭州青禾茶叶有限公司"},
                     {"邮编", "310012"},
                     {"地址", "浙江省杭州市西湖区文三路478号华星时代广场B座1203室"},
                     {"手机", "13858012345"},
                     {"签名", "王立新"},
                     {"年", "2026"},
                     {"月", "01"},
                     {"日", "05"}};
const Row demoRecipient{{"姓名", "张伟"},
                        {"城市", "北京"},
                        {"收件单位", "北京中关村科技发展有限公司"},
                        {"邮编", "100080"},
                        {"地址", "北京市海淀区中关村大街27号中关村大厦1106室"},
                        {"手机", "13911112222"},
                        {"内件品名", "茶叶礼盒"},
                        {"数量", "2"},
                        {"备注", "请工作日送达"}};

const Row& rowOf(SlotRole role)
{
    return role == SlotRole::Sender ? longSender : longRecipient;
}

double pixelsAt96(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// One page per column the template prints: that column's value alone, in every box that prints it,
// so that each page's ink belongs to those boxes only. The banner is left out for the same reason.
struct OneColumnPerPage {
    struct Column {
        SlotRole role;
        QString name;
        QList<const TextSlot*> slots;
    };
    QList<Column> columns;
    OutputRowsDataSet pages{{}};
    const Row* sender = &longSender;
    const Row* recipient = &longRecipient;

    const Row& rowOf(SlotRole role) const { return role == SlotRole::Sender ? *sender : *recipient; }

    explicit OneColumnPerPage(const WaybillTemplate& t, const Row& senderRow = longSender,
                              const Row& recipientRow = longRecipient)
        : sender(&senderRow), recipient(&recipientRow)
    {
        for (const TextSlot& slot : t.textSlots) {
            if (rowOf(slot.role).value(slot.column).isEmpty())
                continue;
            auto same = std::find_if(columns.begin(), columns.end(),
                                     [&](const Column& c) { return c.role == slot.role && c.name == slot.column; });
            if (same == columns.end())
                columns.append({slot.role, slot.column, {&slot}});
            else
                same->slots.append(&slot);
        }
        for (const Column& c : columns)
            pages.rows << c.name;
    }
    const Column& current() const { return columns.at(pages.position); }
    SlotRows rows()
    {
        const auto reader = [this](SlotRole role) {
            return [this, role](const QString& column) {
                if (pages.eof() || current().role != role || current().name != column)
                    return QString();
                return rowOf(role).value(column);
            };
        };
        return SlotRows{reader(SlotRole::Sender), reader(SlotRole::Recipient)};
    }
};

std::unique_ptr<TemplateReportPage> pageOverColumns(WaybillTemplate& t, OneColumnPerPage& columns)
{
    auto page = std::make_unique<TemplateReportPage>(t, columns.rows());
    page->dataSet = &columns.pages;
    page->showProgress = false;
    page->band.elements.last().enabled = false;   // the banner
    return page;
}

std::function<QString(const QString&)> reader(const Row& row)
{
    return [row](const QString& column) { return row.value(column); };
}

}

class TestShrinkToFit : public QObject {
    Q_OBJECT
private:
    InstalledPrintingDouble system;

    // The templates the long values are tried on.
    static void addTemplateRows()
    {
        QTest::addColumn<int>("templateNumber");
        for (int number : {1, 9, 12, 18, 30})
            QTest::addRow("template %d", number) << number;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installFontSubstitutions();
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"), 300)};
    }

    void longValuesPrintWholeInsideTheirBoxes_data() { addTemplateRows(); }
    void longValuesPrintWholeInsideTheirBoxes()
    {
        QFETCH(int, templateNumber);
        Catalogue catalogue(PrintWindowKind::Dd);
        WaybillTemplate& t = catalogue.waybillTemplate(templateNumber);
        OneColumnPerPage columns(t);

        // Off, as before: the boxes keep their type and the long values are cut.
        QVERIFY(!pageOverColumns(t, columns)->checkLayout().isEmpty());

        catalogue.setShrinkToFit(true);
        const std::unique_ptr<TemplateReportPage> page = pageOverColumns(t, columns);
        const QList<PageRun::CutText> cuts = page->checkLayout();
        QVERIFY2(cuts.isEmpty(), qPrintable(cutTextLines(cuts).join(QLatin1Char('\n'))));

        // On paper (a PDF): every value whole, in the text the file carries.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("waybill.pdf"));
        PdfFilePrintingSystem pdfPrinter(pdf);
        page->setPrintingSystem(&pdfPrinter);
        QVERIFY(page->printJob());
        const QStringList pageTexts =
            toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        QVERIFY(pageTexts.size() >= columns.columns.size());
        for (qsizetype p = 0; p < columns.columns.size(); ++p) {
            const QString value = rowOf(columns.columns[p].role).value(columns.columns[p].name);
            QVERIFY2(withoutSpaces(pageTexts.at(p)).contains(withoutSpaces(value)),
                     qPrintable(QStringLiteral("page %1 lacks %2: %3").arg(p + 1).arg(value, pageTexts.at(p))));
        }

        // No ink outside the boxes: with the boxes' rectangles (tenths of a millimetre, one pixel
        // at 254 dpi) painted white, nothing is left on the page.
        for (qsizetype p = 0; p < columns.columns.size(); ++p) {
            QImage image = pdfPageAt254Dpi(pdf, int(p + 1));
            QVERIFY(!image.isNull());
            QVERIFY2(!inkIn(image, image.rect()).isEmpty(), "the page is blank");
            QPainter painter(&image);
            for (const TextSlot* slot : columns.columns[p].slots)
                painter.fillRect(slot->rectTenths().asQRectF().toAlignedRect().adjusted(-1, -1, 1, 1), Qt::white);
            painter.end();
            const QRect outside = inkIn(image, image.rect());
            QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("%1: ink outside its box at %2,%3 %4x%5")
                                                       .arg(columns.columns[p].name)
                                                       .arg(outside.x())
                                                       .arg(outside.y())
                                                       .arg(outside.width())
                                                       .arg(outside.height())));
        }

        // The type printed: smaller where the value needed it, never under the box's floor.
        system.jobs.clear();
        page->setPrintingSystem(&system);
        QVERIFY(page->printJob());
        QCOMPARE(system.jobs.size(), 1);
        const QList<RecordedSheet>& sheets = system.jobs.first().sheets;
        QCOMPARE(sheets.size(), columns.columns.size());
        bool someShrunk = false;
        for (qsizetype p = 0; p < sheets.size(); ++p) {
            double floor = 1000;
            for (const TextSlot* slot : columns.columns[p].slots)
                floor = qMin(floor, shrinkFloorPixels(*slot));
            QVERIFY(floor >= 9);
            for (const DrawnText& text : sheets[p].texts) {
                QVERIFY2(pixelsAt96(text.font) >= floor - 1e-6,
                         qPrintable(QStringLiteral("%1 in %2 px").arg(text.text).arg(pixelsAt96(text.font))));
                someShrunk =
                    someShrunk
                    || pixelsAt96(text.font) < pixelsAt96(outputFont(columns.columns[p].slots.first()->font)) - 0.25;
            }
        }
        QVERIFY(someShrunk);
    }

    // What the check lists as cut is exactly what the paper lacks, box by box: the check (laid out
    // on the screen's 96 dpi, as render --check alone lays it out) and a PDF (1200 dpi) print the
    // same lines, on the same pages. Template 32's sender address fits its 305 px box in two lines of 11 pt (14.67 px)
    // type; the screen sets 11 pt as 15 px, in which its first line ran 2.5 px too wide.
    void checkAndPaperAgree_data()
    {
        QTest::addColumn<int>("templateNumber");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<bool>("demoRows");
        QTest::addColumn<bool>("cut");
        for (int number : {1, 9, 12, 18, 30, 32})
            for (bool shrink : {false, true})
                QTest::addRow("template %d, long values, %s", number, shrink ? "shrunk" : "own type")
                    << number << shrink << false << !shrink;
        QTest::newRow("template 32, demo rows") << 32 << false << true << false;
        // The demo sender's address needs two lines; template 1's 22 px box holds one.
        QTest::newRow("template 1, demo rows") << 1 << false << true << true;
    }
    void checkAndPaperAgree()
    {
        QFETCH(int, templateNumber);
        QFETCH(bool, shrink);
        QFETCH(bool, demoRows);
        QFETCH(bool, cut);
        Catalogue catalogue(PrintWindowKind::Dd);
        catalogue.setShrinkToFit(shrink);
        WaybillTemplate& t = catalogue.waybillTemplate(templateNumber);
        OneColumnPerPage columns(t, demoRows ? demoSender : longSender, demoRows ? demoRecipient : longRecipient);
        const std::unique_ptr<TemplateReportPage> page = pageOverColumns(t, columns);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("waybill.pdf"));
        PdfFilePrintingSystem pdfPrinter(pdf);
        page->setPrintingSystem(&pdfPrinter);
        const QList<PageRun::CutText> checked = page->checkLayout();
        QVERIFY(!QFile::exists(pdf));

        QList<PageRun::CutText> printed;
        connect(page.get(), &ReportPage::printStarted, this, [&printed](PageRun* run, QWidget*) {
            connect(run, &PageRun::pageAvailable, run, [&printed, run] { printed = run->cutTexts(); });
        });
        QVERIFY(page->printJob());
        const auto described = [](const QList<PageRun::CutText>& cuts) {
            QStringList lines = cutTextLines(cuts);
            for (qsizetype i = 0; i < cuts.size(); ++i)
                lines[i] += cutTextLossLine(cuts.at(i));
            return lines;
        };
        QCOMPARE(described(printed), described(checked));

        const QStringList pageTexts =
            toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        QVERIFY(pageTexts.size() >= columns.columns.size());
        int cutBoxes = 0;
        for (qsizetype p = 0; p < columns.columns.size(); ++p) {
            const OneColumnPerPage::Column& column = columns.columns.at(p);
            const QString value = withoutSpaces(columns.rowOf(column.role).value(column.name));
            const QString text = withoutSpaces(pageTexts.at(p));
            qsizetype inBoxes = 0;
            for (const TextSlot* slot : column.slots) {
                const auto found = std::find_if(checked.begin(), checked.end(), [&](const PageRun::CutText& c) {
                    return c.page == p + 1 && c.field == printBoxFieldName(*slot);
                });
                const QString lost = found == checked.end() ? QString() : withoutSpaces(found->lost);
                cutBoxes += found != checked.end();
                QVERIFY2(value.endsWith(lost), qPrintable(value + QStringLiteral(" / ") + lost));
                // What the check did not list is on the page; what it listed is not.
                const QString onPaper = value.chopped(lost.size());
                QVERIFY2(text.contains(onPaper),
                         qPrintable(QStringLiteral("%1 lacks %2: %3").arg(printBoxFieldName(*slot), onPaper, text)));
                inBoxes += onPaper.size();
            }
            QVERIFY2(text.size() == inBoxes,
                     qPrintable(
                         QStringLiteral("page %1 carries more than its boxes: %2 for %3").arg(p + 1).arg(text, value)));
        }
        QCOMPARE(cutBoxes, checked.size());
        QCOMPARE(!checked.isEmpty(), cut);
    }

    // The largest size that fits, in half-pixel steps: half a pixel more and the value no longer fits.
    void theLargestFittingSizeIsChosen_data()
    {
        QTest::addColumn<int>("slotNumber");
        QTest::addColumn<QString>("value");
        QTest::newRow("one line of a sender company, EMS") << 4 << longSender.value("寄件单位");
        QTest::newRow("two lines of an address, EMS") << 11 << longRecipient.value("地址");
        QTest::newRow("large-type city, 全峰") << 528 << QStringLiteral("呼和浩特");
        QTest::newRow("date box after a 20 px type") << 18 << QStringLiteral("12");
    }
    void theLargestFittingSizeIsChosen()
    {
        QFETCH(int, slotNumber);
        QFETCH(QString, value);
        Catalogue catalogue(PrintWindowKind::Dd);
        if (slotNumber == 18) {
            QFont twenty(QStringLiteral("宋体"));
            twenty.setPixelSize(20);
            catalogue.setOrdinaryType(twenty, Qt::black);
        }
        const TextSlot& slot = catalogue.slot(slotNumber);
        const FittedText asBefore = fitSlotText(slot, value, false);
        QCOMPARE(asBefore.font, outputFont(slot.font));
        const FittedText fitted = fitSlotText(slot, value, true);
        QVERIFY(fitted.shrunk);
        QVERIFY(fitted.whole);
        QCOMPARE(fitted.viewFont, fitted.font);
        QCOMPARE(fitted.lines.join(QString()), value);
        const double pixels = pixelsAt96(fitted.font);
        QVERIFY(pixels >= shrinkFloorPixels(slot));
        QVERIFY(pixels < pixelsAt96(outputFont(slot.font)));
        QCOMPARE(std::fmod(pixels, 0.5), 0.0);
        // Half a pixel larger would not hold it: its lines, spaced an em apart (宋体), overrun the box.
        QFont larger(slot.font);
        larger.setPointSizeF((pixels + 0.5) * 72.0 / 96.0);
        const QStringList largerLines = viewBoxLines(value, larger, slot.viewRect.width);
        QVERIFY(largerLines.size() * (pixels + 0.5) > slot.rect.height.value - 1);
    }

    // A value that fits keeps the box's type and lines exactly; one too long even at the floor is
    // cut at the floor and recorded with what it loses.
    void fittingValuesKeepTheirTypeAndTooLongOnesAreCutAtTheFloor()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        const TextSlot& name = catalogue.slot(1);
        const FittedText fits = fitSlotText(name, QStringLiteral("王立新"), true);
        QVERIFY(!fits.shrunk);
        QVERIFY(fits.whole);
        QCOMPARE(fits.font, outputFont(name.font));
        QCOMPARE(fits.viewFont, name.font);
        QCOMPARE(fits.lines, viewBoxLines(QStringLiteral("王立新"), name.font, name.viewRect.width));

        catalogue.setShrinkToFit(true);
        const QString tooLong = QString(60, QChar(u'长'));   // 12 a line at 9 px, two lines: 24 fit
        TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{reader({{"姓名", tooLong}}), reader({})});
        PageRun run(system);
        page.layout(run);
        QCOMPARE(run.cutTexts().size(), 1);
        const PageRun::CutText& cut = run.cutTexts().first();
        QCOMPARE(cut.field, QStringLiteral("寄件人姓名"));
        QCOMPARE(cut.value, tooLong);
        const FittedText atFloor = fitSlotText(name, tooLong, true);
        QVERIFY(!atFloor.whole);
        QCOMPARE(pixelsAt96(atFloor.font), 9.0);
        QCOMPARE(cut.lost.size() + atFloor.lines.first().size() * 2, tooLong.size());
        QCOMPARE(cutTextLossLine(cut), QStringLiteral("    印不下：") + cut.lost);
    }

    // Before 打 印 sends a run that cuts text, one question lists it; 返回修改 prints nothing. Only
    // the pages to be printed count.
    void printAsksBeforeCuttingText_data()
    {
        QTest::addColumn<bool>("printAnyway");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("printed");
        QTest::newRow("返回修改") << false << 0 << 0 << true << false;
        QTest::newRow("继续打印") << true << 0 << 0 << true << true;
        QTest::newRow("pages 2 to 3") << false << 2 << 3 << true << false;
        QTest::newRow("page 3 alone, nothing cut there") << false << 3 << 3 << false << true;
    }
    void printAsksBeforeCuttingText()
    {
        QFETCH(bool, printAnyway);
        QFETCH(int, firstPage);
        QFETCH(int, lastPage);
        QFETCH(bool, asked);
        QFETCH(bool, printed);
        AnsweringDialogs dialogs;
        dialogs.answers = {printAnyway ? MessageResult::Ok : MessageResult::Cancel};
        Catalogue catalogue(PrintWindowKind::Pd);
        catalogue.setShrinkToFit(true);
        // Too long for the large-type city box even at its floor: cut on page 2 only.
        const QString city = QStringLiteral("克孜勒苏柯尔克孜自治州阿图什市");
        OutputRowsDataSet cities({"北京", city, "上海"});
        const Row recipient = longRecipient;
        TemplateReportPage page(catalogue.waybillTemplate(2), SlotRows{reader(longSender), [&](const QString& column) {
                                                                           return column == QStringLiteral("城市")
                                                                                      ? cities.current()
                                                                                      : recipient.value(column);
                                                                       }});
        page.dataSet = &cities;
        page.showProgress = false;
        page.printerSettings.firstPage = firstPage;
        page.printerSettings.lastPage = lastPage;
        system.jobs.clear();
        connect(&page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(page, window, [window] {
                for (QToolButton* button : window->findChildren<QToolButton*>())
                    if (button->text() == QStringLiteral("打 印"))
                        button->click();
            });
        });
        page.preview();

        QCOMPARE(system.jobs.size(), printed ? 1 : 0);
        QCOMPARE(dialogs.messages.size(), asked ? 1 : 0);
        if (!asked)
            return;
        const RecordedMessage& question = dialogs.messages.first();
        QCOMPARE(question.buttons, MessageButtons::PrintOrReturn);
        QCOMPARE(question.title, QStringLiteral("提示"));
        // The large-type city on page 2: page, field, whole value and what it loses.
        QVERIFY2(question.text.startsWith(QStringLiteral("1 页共 1 处文字未能完整打印")), qPrintable(question.text));
        QVERIFY2(question.text.contains(QStringLiteral("第 2 页  收件人城市（大字）：") + city
                                        + QStringLiteral("\n    印不下：")),
                 qPrintable(question.text));
        const QString lost = question.text.section(QStringLiteral("印不下："), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!lost.isEmpty());
        QVERIFY(city.endsWith(lost));
        if (printed)
            QCOMPARE(system.jobs.first().sheets.size(), 3);
    }

    // With shrinking off the preview's 打 印 asks about today's cuts.
    void previewPrintButtonAsks()
    {
        AnsweringDialogs dialogs;
        dialogs.answers = {MessageResult::Cancel};
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(18), SlotRows{reader(longSender), reader(longRecipient)});
        system.jobs.clear();
        connect(&page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(page, window, [window] {
                for (QToolButton* button : window->findChildren<QToolButton*>())
                    if (button->text() == QStringLiteral("打 印"))
                        button->click();
            });
        });
        page.preview();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages.first().text.contains(QStringLiteral("第 1 页  收件单位：")
                                                       + longRecipient.value("收件单位")));
        QVERIFY(system.jobs.isEmpty());
    }

    // render --check alone lays the pages out and prints nothing: the same list, with what each cut
    // loses. As in a print window the long values shrink and fit unless --no-shrink is given;
    // --shrink still says the same, and the two together are refused.
    void renderCheckWithoutPrinting()
    {
        RenderRun cut, shrunk, asked, both, neither, savedOff, savedOffAsked;
        QStringList written;
        {
            TemporaryAddressBook book;
            // outr: 姓名 城市 寄件单位 邮编 地址; inr: 姓名 城市
            book.insert(QStringLiteral("outr"), {"王立新", "", "", "", longSender.value("地址")});
            book.insert(QStringLiteral("inr"), {"张伟", "北京"});
            const QStringList ems{"--check", "--window", "dd", "--template", "1"};
            cut = runRenderInProcess(ems + QStringList{"--no-shrink"});
            shrunk = runRenderInProcess(ems);
            asked = runRenderInProcess(ems + QStringList{"--shrink"});
            both = runRenderInProcess(ems + QStringList{"--shrink", "--no-shrink"});
            neither = runRenderInProcess({"--window", "dd", "--template", "1"});
            // The window's 自动缩小字号 saved off with 保存位置: render keeps the type too, unless told.
            {
                Connection connection(book.databasePath());
                connection.open();
                Calibration saved;
                saved.shrinkToFit = false;
                saveCalibration(connection, PrintWindowKind::Dd, saved);
            }
            savedOff = runRenderInProcess(ems);
            savedOffAsked = runRenderInProcess(ems + QStringList{"--shrink"});
            written = QDir().entryList(QDir::Files | QDir::NoDotAndDotDot);
        }

        QCOMPARE(cut.status, 3);
        QVERIFY2(cut.output.contains(
                     QStringLiteral("checked, nothing printed\n1 页共 1 处文字未能完整打印\n第 1 页  寄件人地址：")
                     + longSender.value("地址") + QStringLiteral("\n    印不下：")),
                 qPrintable(cut.output));
        const QString lost = cut.output.section(QStringLiteral("印不下："), 1).trimmed();
        QVERIFY(!lost.isEmpty());
        QVERIFY(longSender.value("地址").endsWith(lost));
        QCOMPARE(shrunk.status, 0);
        QVERIFY2(!shrunk.output.contains(QStringLiteral("未能完整打印")), qPrintable(shrunk.output));
        QCOMPARE(asked.status, 0);
        QCOMPARE(asked.output, shrunk.output);
        QCOMPARE(both.status, 2);
        QVERIFY2(both.errors.contains(QStringLiteral("--shrink 和 --no-shrink 只能给一个")), qPrintable(both.errors));
        QCOMPARE(neither.status, 2);
        QCOMPARE(savedOff.status, 3);
        QCOMPARE(savedOff.output, cut.output);
        QCOMPARE(savedOffAsked.status, 0);
        QCOMPARE(written, QStringList{"data.mdb"});
    }

    // After 设置字体 with a 20 px face the date's month and day no longer fit their 25 px boxes in
    // one line; shrunk, "12" and "11" are printed whole (cut, they printed "1" and "1").
    // 自动缩小字号 sits in the tool bar's free space, on in a new window; the view box shows the type
    // and lines the print box prints; unticked, both keep the box's type, and the window keeps the
    // choice for as long as the program runs.
    void windowCheckBoxChoosesAndIsKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");
        QTest::newRow("TDdForm") << int(PrintWindowKind::Dd) << "EMS1";
        QTest::newRow("TPdForm") << int(PrintWindowKind::Pd) << "EMS3";
    }
    void windowCheckBoxChoosesAndIsKept()
    {
        QFETCH(int, kind);
        QFETCH(QString, entry);
        // outr: 姓名 城市 寄件单位 邮编 地址 手机 电话 签名 备注 年 月 日
        const QStringList sender{longSender["姓名"],
                                 longSender["城市"],
                                 longSender["寄件单位"],
                                 longSender["邮编"],
                                 longSender["地址"],
                                 longSender["手机"],
                                 longSender["电话"],
                                 longSender["签名"],
                                 "",
                                 "2026",
                                 "12",
                                 "11"};
        MainWindowFixture f(QVector<QStringList>{sender}, QVector<QStringList>{{"李娜", "上海"}});
        PrintWindow& w = *f.form().printWindow(PrintWindowKind(kind));
        auto* shrink = w.findChild<QCheckBox*>(QStringLiteral("ShrinkToFit"));
        QVERIFY(shrink);
        QCOMPARE(shrink->text(), QStringLiteral("自动缩小字号"));
        QVERIFY(shrink->isChecked());
        // In free space: it overlaps nothing else of the tool bar.
        for (QWidget* other : shrink->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != shrink && other->isVisibleTo(&w))
                QVERIFY2(!other->geometry().intersects(shrink->geometry()), qPrintable(other->objectName()));
        QVERIFY(QRect(QPoint(0, 0), shrink->parentWidget()->size()).contains(shrink->geometry()));

        const auto open = [&](const std::function<void(PrintWindow&)>& inside) {
            QAction* action = f.form().templateMenu(PrintWindowKind(kind))->findChild<QAction*>(entry);
            return action
                   && whileOpen(
                       w, [action] { action->trigger(); }, inside);
        };
        const int address = 5;   // the sender's address on the EMS form: one 343 px line
        QVERIFY(open([&](PrintWindow& win) {
            const FittedText shown = win.viewBox(address)->fitted();
            QVERIFY(shown.shrunk);
            QCOMPARE(shown.lines.join(QString()), longSender["地址"]);
            TemplateReportPage& page = win.reportPage(1);
            page.fillBand();
            QCOMPARE(page.band.element(QStringLiteral("QRRichText5"))->font, shown.font);
            QCOMPARE(page.band.element(QStringLiteral("QRRichText5"))->lines, shown.lines);
            if (const QString shots = qEnvironmentVariable("CORVANE_SHOT_DIR"); !shots.isEmpty())
                win.grab().save(shots + QStringLiteral("/shrink_window_%1.png").arg(kind));

            shrink->click();
            QVERIFY(!win.model().shrinkToFit());
            const TextSlot& slot = win.model().catalogue().slot(address);
            QVERIFY(!win.viewBox(address)->fitted().shrunk);
            QCOMPARE(win.viewBox(address)->lines(), viewBoxLines(longSender["地址"], slot.font, slot.viewRect.width));
            page.fillBand();
            QCOMPARE(page.band.element(QStringLiteral("QRRichText5"))->font, outputFont(slot.font));
        }));
        QVERIFY(open([&](PrintWindow& win) {
            QVERIFY(!shrink->isChecked());
            QVERIFY(!win.viewBox(address)->fitted().shrunk);
        }));
    }

    // A report page's memory answers a value it met before, rows ago, as fitting it afresh would:
    // with shrinking on and off, and after the type changed.
    void theFitMemoryAnswersAsFittingAfresh()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        catalogue.setShrinkToFit(true);
        const WaybillTemplate& t = catalogue.waybillTemplate(1);
        // Each column takes its few values in turn, the long ones among them.
        const auto rowsOf = [](int r) {
            const auto value = [r](const Row& row, const QString& column) {
                const QString whole = row.value(column);
                switch ((r + int(column.size())) % 3) {
                case 0: return whole;
                case 1: return whole.left(qMax(1, int(whole.size()) / 2));
                default: return QString();
                }
            };
            return SlotRows{[value](const QString& c) { return value(longSender, c); },
                            [value](const QString& c) { return value(longRecipient, c); }};
        };
        FitMemory memory;
        int shrunk = 0;
        for (int r = 0; r < 24; ++r) {
            if (r == 8)
                catalogue.setShrinkToFit(false);
            if (r == 12)
                catalogue.setShrinkToFit(true);
            if (r == 16) {
                QFont twenty(QStringLiteral("宋体"));
                twenty.setPixelSize(20);
                catalogue.setOrdinaryType(twenty, Qt::black);
            }
            const QList<FittedText> remembered = fillTemplate(t, rowsOf(r), &memory);
            const QList<FittedText> afresh = fillTemplate(t, rowsOf(r));
            QCOMPARE(remembered.size(), afresh.size());
            for (qsizetype i = 0; i < afresh.size(); ++i) {
                const QString where = QStringLiteral("row %1, slot %2").arg(r).arg(t.textSlots.at(i).number);
                QVERIFY2(remembered.at(i).value == afresh.at(i).value, qPrintable(where));
                QVERIFY2(remembered.at(i).lines == afresh.at(i).lines, qPrintable(where));
                QVERIFY2(remembered.at(i).font == afresh.at(i).font, qPrintable(where));
                QVERIFY2(remembered.at(i).viewFont == afresh.at(i).viewFont, qPrintable(where));
                QVERIFY2(remembered.at(i).shrunk == afresh.at(i).shrunk, qPrintable(where));
                QVERIFY2(remembered.at(i).whole == afresh.at(i).whole, qPrintable(where));
                shrunk += afresh.at(i).shrunk ? 1 : 0;
            }
        }
        QVERIFY(shrunk > 10);
    }

    void dateAfterA20PixelTypePrintsWhole_data() { addTemplateRows(); }
    void dateAfterA20PixelTypePrintsWhole()
    {
        QFETCH(int, templateNumber);
        PrintWindowModel model(PrintWindowKind::Dd);
        QVERIFY(model.shrinkToFit());   // on in a print window
        QFont twenty(QStringLiteral("宋体"));
        twenty.setPixelSize(20);
        model.setType(twenty, Qt::black);
        const Row date{{"年", "2026"}, {"月", "12"}, {"日", "11"}};
        TemplateReportPage page(model.catalogue().waybillTemplate(templateNumber), SlotRows{reader(date), reader({})});
        page.showProgress = false;

        model.setShrinkToFit(false);
        QCOMPARE(page.checkLayout().size(), 2);   // 月 and 日, as before
        model.setShrinkToFit(true);
        QVERIFY(page.checkLayout().isEmpty());

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("date.pdf"));
        PdfFilePrintingSystem pdfPrinter(pdf);
        page.setPrintingSystem(&pdfPrinter);
        QVERIFY(page.printJob());
        const QStringList words =
            toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")})
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QVERIFY2(words.contains(QStringLiteral("12")) && words.contains(QStringLiteral("11")),
                 qPrintable(words.join(' ')));
        QVERIFY(!words.contains(QStringLiteral("1")));
    }
};

QTEST_MAIN(TestShrinkToFit)
#include "tst_shrink_to_fit.moc"
