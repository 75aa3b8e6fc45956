// A catalogue template as a report page: only the print boxes and the banner label are laid
// out, in whole-point type, filled before each band from the rows, following moves and type
// changes made in the catalogue.
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PrintingTestDouble.h"

#include "templates/Catalogue.h"

#include <QPicture>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Returns a fixed sender value for each known column. Any other column gets the empty string that
// QHash::value returns by default.
QString senderValue(const QString& column)
{
    static const QHash<QString, QString> values{{"姓名", "王立新"},
                                                {"手机", "13858123467"},
                                                {"寄件单位", "青禾茶叶"},
                                                {"地址", "文三路478号"},
                                                {"年", "2026"},
                                                {"月", "01"},
                                                {"日", "05"}};
    return values.value(column);
}

}

class TestOutputTemplate : public QObject {
    Q_OBJECT
private:
    // The printing system that PageRun lays pages out against. initTestCase gives it a single
    // custom-size printer named "Waybills".
    InstalledPrintingDouble system;

private Q_SLOTS:
    void initTestCase() { system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"))}; }

    void onlyPrintBoxesAndTheBannerAreOnTheBand()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        WaybillTemplate& waybill = catalogue.waybillTemplate(1);
        TemplateReportPage page(waybill, SlotRows{});
        QCOMPARE(page.objectName(), QStringLiteral("QuickRep1"));
        QCOMPARE(page.band.name, QStringLiteral("QRBand1"));
        // Sizes are in tenths of a millimetre: 2300 x 1270 is the 230 x 127 mm sheet. The band
        // height of 480 px × 254 / 96 is also 1270.
        QCOMPARE(page.page.width.value, 2300.0);
        QCOMPARE(page.page.length.value, 1270.0);
        QCOMPARE(page.page.paperSize, PaperKind::UserDefined);
        QCOMPARE(page.band.height.value, 480 * 254.0 / 96);
        // There is one print box per text slot, in slot order, followed by the banner label as the
        // last element.
        QCOMPARE(page.band.elements.size(), waybill.textSlots.size() + 1);
        for (int i = 0; i < waybill.textSlots.size(); ++i) {
            const BandElement& box = page.band.elements.at(i);
            const TextSlot& slot = waybill.textSlots.at(i);
            QCOMPARE(box.kind, BandElement::Kind::PrintBox);
            QCOMPARE(box.name, QStringLiteral("QRRichText%1").arg(slot.number));
            QCOMPARE(box.rect.asQRectF(), slot.rectTenths().asQRectF());
            QCOMPARE(box.font.pointSize(), 11);
        }
        const BandElement& banner = page.band.elements.last();
        QCOMPARE(banner.kind, BandElement::Kind::BannerLabel);
        QCOMPARE(banner.name, QStringLiteral("QRLabel1"));
        QCOMPARE(banner.font.pointSize(), 12);
        QCOMPARE(banner.rect.asQRectF().topLeft(), QPointF(72 * 254.0 / 96, 64 * 254.0 / 96));
        // Slot 1 sits at 120, 100 px. 120 × 254 / 96 = 317.5 tenths across and 100 × 254 / 96 ≈
        // 264.58 tenths down.
        QCOMPARE(page.band.elements.at(0).rect.asQRectF().topLeft(), QPointF(317.5, 100 * 254.0 / 96));
    }

    // The row name gives the slot's type in pixels, and the point size is that value × 0.75
    // rounded to a whole point. For example, 29 px becomes 21.75, which rounds to 22, and 15 px
    // becomes 11.25, which rounds to 11.
    void largeTypeKeepsItsWholePoints_data()
    {
        QTest::addColumn<int>("templateNumber");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("points");
        QTest::newRow("48 px") << 2 << 464 << 36;
        QTest::newRow("56 px") << 15 << 470 << 42;
        QTest::newRow("29 px") << 28 << 509 << 22;
        QTest::newRow("15 px") << 2 << 33 << 11;
    }
    void largeTypeKeepsItsWholePoints()
    {
        QFETCH(int, templateNumber);
        QFETCH(int, slot);
        QFETCH(int, points);
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(templateNumber), SlotRows{});
        const BandElement* box = page.band.element(QStringLiteral("QRRichText%1").arg(slot));
        QVERIFY(box);
        QCOMPARE(box->font.pointSize(), points);
    }

    void eachPageCarriesItsRowAndTheSameSender()
    {
        Catalogue catalogue(PrintWindowKind::Pd);
        // Three rows in a data set attached as the page's dataSet, so layout gives one page per
        // row. The recipient lambda reads rows.current(), so each band is filled from whichever
        // row is current at that moment.
        OutputRowsDataSet rows({"上海", "广州", "成都"});
        TemplateReportPage page(catalogue.waybillTemplate(2),
                                SlotRows{senderValue, [&rows](const QString& column) {
                                             return column == QStringLiteral("城市") ? rows.current() : QString();
                                         }});
        page.dataSet = &rows;
        PageRun run(system);
        page.layout(run);
        QCOMPARE(run.pageCount(), 3);
        for (int k = 1; k <= 3; ++k) {
            // Only whole drawn texts that equal row k's city are counted, so text from another
            // page's row would not count.
            const RecordedSheet sheet = replay(*run.page(k));
            int cityCount = 0;
            for (const DrawnText& text : sheet.texts)
                cityCount += text.text == rows.rows.at(k - 1);
            QCOMPARE(cityCount, 2);   // slot 33 in 15 px type and slot 464 in 48 px type
            QVERIFY(sheet.find(QStringLiteral("王立新")));
            QVERIFY(sheet.allText().contains(QStringLiteral("Corvane")));
        }
    }

    void emptyRecipientLeavesItsBoxesEmpty()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        // The recipient side returns an empty string for every column, while the sender side has
        // values.
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{senderValue, [](const QString&) { return QString(); }});
        PageRun run(system);
        page.layout(run);
        // Slot 9 is filled from the recipient, so it gets no lines. Slot 1 gets the sender's name
        // as its single line.
        QCOMPARE(page.band.element(QStringLiteral("QRRichText9"))->lines, QStringList{});
        QCOMPARE(page.band.element(QStringLiteral("QRRichText1"))->lines, QStringList{"王立新"});
        const RecordedSheet sheet = replay(*run.page(1));
        QVERIFY(sheet.find(QStringLiteral("王立新")));
    }

    void movesAndTypeChangesReachTheNextLayout()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        // The same page object is laid out twice, so the second layout must pick up catalogue
        // changes made after the page was built.
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{senderValue, [](const QString&) { return QString(); }});
        PageRun before(system);
        page.layout(before);
        const DrawnText first = *replay(*before.page(1)).find(QStringLiteral("王立新"));

        catalogue.moveAll(TemplateShift(10, -4));
        QFont type(QStringLiteral("宋体"));
        type.setPixelSize(20);
        catalogue.setOrdinaryType(type, Qt::black);
        PageRun after(system);
        page.layout(after);
        const DrawnText moved = *replay(*after.page(1)).find(QStringLiteral("王立新"));
        // The horizontal shift of 10 appears exactly in the baseline.
        QCOMPARE(moved.baseline.x() - first.baseline.x(), 10.0);
        QCOMPARE(moved.font.pointSize(), 15);   // 20 px = 15 pt
        // The new type size also moves the baseline, so only a loose bound is checked for the
        // upward shift of 4.
        QVERIFY(moved.baseline.y() < first.baseline.y() + 4);
    }

    void theBannerPrintsWholeOnAHighResolutionPrinter()
    {
        PrintingTestDouble printer;
        // A separate double with a single printer at 1200, passed to the page with
        // setPrintingSystem, so the fixture's "Waybills" printer plays no part in this test.
        printer.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Fine"), 1200)};
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{});
        page.setPrintingSystem(&printer);
        QVERIFY(page.printJob());
        QCOMPARE(printer.jobs.size(), 1);
        const RecordedSheet& sheet = printer.jobs.first().sheets.first();
        // The banner must appear whole in the recorded text of the first sheet, with any '|'
        // characters removed from that text first.
        QVERIFY2(sheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(sheet.allText()));
    }
};

QTEST_MAIN(TestOutputTemplate)
#include "tst_output_template.moc"
