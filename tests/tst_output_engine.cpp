// The page engine without windows: layout run, rows, page breaks, paper selection, device
// coordinates, text fitting, page store and queued notifications.
#include "output/BoxTextFormatter.h"
#include "output/DeviceScale.h"
#include "output/FaceLineMetrics.h"
#include "output/PageCanvas.h"
#include "output/PageRun.h"
#include "output/PageStore.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PrintingTestDouble.h"
#include "typesetting/ParagraphWrap.h"
#include "typesetting/PlainCharacters.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <QTextLayout>
#include <cmath>
#include <optional>

#include <QSignalSpy>
#include <QtTest>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

using namespace corvane;
using namespace corvane::test;

namespace {

// What a box printed: each line's text, place and type (the banner left out).
QStringList boxLines(const RecordedSheet& sheet)
{
    // Each drawn text except the banner becomes "text @x,y key", in the order it appears in
    // sheet.texts, so two pages' box output can be compared as plain string lists. A different
    // line order therefore also counts as a difference.
    QStringList lines;
    for (const DrawnText& text : sheet.texts)
        if (text.text != QStringLiteral("横幅"))
            lines << QStringLiteral("%1 @%2,%3 %4")
                         .arg(text.text)
                         .arg(text.baseline.x())
                         .arg(text.baseline.y())
                         .arg(text.font.key());
    return lines;
}

// The content streams of a PDF's pages, uncompressed.
QList<QByteArray> pageContents(const QString& fileName)
{
    // Opens the PDF with qpdf and returns one content stream per page, in page order. Comparing
    // these byte for byte shows whether two ways of drawing wrote the same operators.
    QList<QByteArray> contents;
    QPDF pdf;
    pdf.processFile(QFile::encodeName(fileName).constData());
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // qpdf_dl_generalized has qpdf undo generalized filters such as Flate compression, so the
        // bytes are the plain operator text that callers search for " Tj" and split on newlines.
        const std::shared_ptr<Buffer> data =
            page.getObjectHandle().getKey("/Contents").getStreamData(qpdf_dl_generalized);
        // The size is passed explicitly, so any zero bytes inside the stream are kept in the
        // QByteArray.
        contents << QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    }
    return contents;
}

// Turns a spy's emissions into the list of their first arguments as ints. Three progressChanged
// emissions of 33, 66 and 100 give {33, 66, 100}, and a spy that saw nothing gives an empty list.
QList<int> spyValues(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& call : spy)
        values << call.at(0).toInt();
    return values;
}

// Reproducible random numbers (a linear congruential generator) and texts drawn from a pool.
class SeededRandom {
public:
    explicit SeededRandom(quint32 seed) : m_seed(seed) {}
    quint32 step()
    {
        // One linear congruential step on 32-bit unsigned state. The multiply and add wrap modulo
        // 2^32, so a given seed always yields the same sequence, which keeps the randomized tests
        // repeatable.
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed;
    }
    // Drops the low eight bits, whose period is short in a power-of-two-modulus generator, before
    // reducing modulo bound. bound must not be zero.
    quint32 next(quint32 bound) { return (step() >> 8) % bound; }
    // `least` characters and up to `spread` - 1 more, each from `pool`.
    QString text(const QString& pool, quint32 least, quint32 spread)
    {
        QString text;
        // The length is least plus next(spread), so it runs from least to least + spread - 1;
        // text(pool, 1, 30) gives 1 to 30 characters. Each character is an independent draw from
        // pool, which must not be empty.
        for (quint32 n = least + next(spread); n > 0; --n)
            text += pool.at(next(quint32(pool.size())));
        return text;
    }

private:
    quint32 m_seed;
};

// A GSUB or GPOS table of one feature with one lookup of one subtable (`subtable`, its offsets
// counted from its own start), laid out as the OpenType layout tables are.
QByteArray layoutTable(const char (&feature)[5], quint16 lookupType, const QList<quint16>& subtable)
{
    // Words are gathered as 16-bit values and written high byte first at the end, the byte order
    // of OpenType tables.
    QList<quint16> words;
    // Offsets count bytes from the table start. The 10-byte header is followed by the script list
    // at 10 (one count word) and the feature list at 12. The lookup list sits at 26, that is 12
    // plus the 14 bytes of the feature list and its feature table.
    words << 1 << 0 << 10 << 12 << 26;   // version 1.0; script, feature and lookup lists
    words << 0;                          // no scripts
    // Packs the four tag characters two per word, first character in the high byte, so "liga" is
    // stored as the bytes l, i, g, a. The feature table lies 8 bytes after the feature list's
    // start, at byte 20.
    words << 1 << quint16((uchar(feature[0]) << 8) | uchar(feature[1]))
          << quint16((uchar(feature[2]) << 8) | uchar(feature[3])) << 8;   // one feature, at 8
    words << 0 << 1 << 0;                                                  // its one lookup, number 0
    words << 1 << 4;                                                       // one lookup, at 4 from the list
    words << lookupType << 0 << 1 << 8;                                    // one subtable, at 8 from the lookup
    // Appended after the lookup's 8 header bytes, the subtable begins at byte 38 (26 + 4 + 8),
    // where the lookup's offset 8 points.
    words += subtable;
    QByteArray bytes;
    for (const quint16 w : words)
        bytes.append(char(w >> 8)).append(char(w & 0xFF));
    return bytes;
}

// A ligature of glyph `first` and glyph `second`.
QList<quint16> ligature(quint16 first, quint16 second)
{
    // These words follow ligature substitution format 1. The set's single ligature holds the
    // resulting glyph 99, a component count of 2, then the one component after the first. The
    // ligature therefore replaces `first` followed by `second`.
    return {1,  8, 1,     14,   // format 1: coverage at 8, one ligature set at 14
            1,  1, first,       // the coverage
            1,  4,              // the set: one ligature, at 4
            99, 2, second};
}

}

// Exercises the page engine against a printing double: layout runs, page counts, paper choice,
// notification order, device rounding, wrapping, face-table reading, page recordings and the page
// store.
class TestOutputEngine : public QObject {
    Q_OBJECT
private:
    // This is the printer setup each PageRun is built from. Tests change its printers before
    // constructing a run, and init restores it.
    InstalledPrintingDouble system;

private Q_SLOTS:
    // Qt Test calls init before every test function. Each test therefore starts with one
    // custom-size printer as the default, whatever the previous test did to the list.
    void init()
    {
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"))};
        system.defaultIndex = 0;
    }

    // Without rows, one layout prints the band once. It makes one handler call and announces one
    // finished page as page 1, with no progress signal at all.
    void singlePrintGivesOnePageAndOneHandlerCall()
    {
        OutputWaybill waybill;
        PageRun run(system);
        QSignalSpy available(&run, &PageRun::pageAvailable);
        QSignalSpy progress(&run, &PageRun::progressChanged);
        // layout returns true here because the page was free when the run began.
        QVERIFY(waybill.page.layout(run));
        QCOMPARE(waybill.beforePrintCalls, 1);
        QCOMPARE(run.pageCount(), 1);
        QCOMPARE(run.pagesFinished(), 1);
        QCOMPARE(run.status(), PageRun::Status::Finished);
        QCOMPARE(spyValues(available), QList<int>{1});
        QVERIFY(progress.isEmpty());
        QVERIFY(waybill.page.available());
        // replay turns the stored recording back into drawn texts, so the page can be searched for
        // the sender field and the banner.
        const RecordedSheet page = replay(*run.page(1));
        QVERIFY(page.find(QStringLiteral("寄件人")));
        QVERIFY(page.find(QStringLiteral("横幅")));
    }

    // Three rows give three pages, with each row printed once and in row order.
    void batchGivesOnePagePerRowInOrder()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(3));
        PageRun run(system);
        QSignalSpy available(&run, &PageRun::pageAvailable);
        QSignalSpy progress(&run, &PageRun::progressChanged);
        QVERIFY(waybill.page.layout(run));
        QCOMPARE(waybill.printedTexts, numberedRows(3));
        QCOMPARE(run.pageCount(), 3);
        // Progress is the integer percentage of rows done, truncated: 1·100/3 = 33, 2·100/3 = 66,
        // 3·100/3 = 100.
        QCOMPARE(spyValues(progress), (QList<int>{33, 66, 100}));
        QCOMPARE(spyValues(available), (QList<int>{1, 2, 3}));
        // The row source is asked for its count once for the whole run, not once per row.
        QCOMPARE(waybill.rows->countAsked, 1);
        QVERIFY(waybill.rows->eof());   // left after its last row
        for (int k = 1; k <= 3; ++k) {
            const RecordedSheet page = replay(*run.page(k));
            // Page k shows row k's text, so pages are stored in row order. On failure the page's
            // whole text is printed.
            QVERIFY2(page.find(QStringLiteral("行%1").arg(k)), qPrintable(page.allText()));
        }
    }

    // Pins down the interleaving of handler calls, progress and page announcements. A page is
    // announced only after the next row's handler has run, and the last page only after progress
    // reaches 100.
    void notificationsArriveOnlyWhileTheRunPumps()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(3));
        QStringList log;
        auto handler = waybill.page.band.beforePrint;
        // Wraps the fixture's handler so its call counting still happens, then logs the call
        // number after it.
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            log << QStringLiteral("H%1").arg(waybill.beforePrintCalls);
        };
        PageRun run(system);
        connect(&run, &PageRun::pageAvailable, this, [&](int n) { log << QStringLiteral("A%1").arg(n); });
        connect(&run, &PageRun::progressChanged, this, [&](int p) { log << QStringLiteral("P%1").arg(p); });
        waybill.page.layout(run);
        // Row 1 gives H1 then P33. Row 2's handler H2 starts page 2, which closes page 1, so A1
        // follows. The same pattern repeats for row 3, and A3 comes only when the run ends after
        // P100.
        QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("H1 P33 H2 A1 P66 H3 A2 P100 A3"));
    }

    void sevenRowsProgressInIntegerPercent()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(7));
        PageRun run(system);
        QSignalSpy progress(&run, &PageRun::progressChanged);
        waybill.page.layout(run);
        // Truncation rather than rounding: 100/7 = 14.28 gives 14, 400/7 = 57.14 gives 57, 600/7 =
        // 85.71 gives 85.
        QCOMPARE(spyValues(progress), (QList<int>{14, 28, 42, 57, 71, 85, 100}));
    }

    void emptyOrClosedDataSetGivesOnePage_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open, no rows") << true;
        QTest::newRow("closed") << false;
    }
    // An open but empty data set and a closed one both fall back to a single print of the band
    // with no progress, like a run without rows.
    void emptyOrClosedDataSetGivesOnePage()
    {
        QFETCH(bool, open);
        OutputWaybill waybill;
        // The row list is empty in both cases; only the open flag from the test column differs.
        waybill.useRows({});
        waybill.rows->open = open;
        PageRun run(system);
        QSignalSpy progress(&run, &PageRun::progressChanged);
        waybill.page.layout(run);
        QCOMPARE(run.pageCount(), 1);
        QCOMPARE(waybill.beforePrintCalls, 1);
        QVERIFY(progress.isEmpty());
    }

    // Sizes are in tenths of a millimetre. A printer that takes custom sizes gets the page size
    // rounded to tenths. An A4-only printer, or no printer, gets A4 (2100 × 2970), with as many
    // bands stacked per sheet as fit.
    void paperSelectionAndPageBreaks_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("pageLength");
        QTest::addColumn<double>("bandHeight");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("paperWidth");
        QTest::addColumn<double>("paperLength");
        QTest::newRow("custom size accepted") << "custom" << 2300.0 << 1270.0 << 1270.0 << 3 << 3 << 2300.0 << 1270.0;
        // 2299.229 rounds to 2299 and 1502.833 to 1503, so the printer is given whole tenths.
        QTest::newRow("custom rounded to tenths")
            << "custom" << 2299.229 << 1502.833 << 1502.833 << 2 << 2 << 2299.0 << 1503.0;
        // Two bands of 1269.229 take 2538.458 of A4's 2970, so two fit per sheet and five rows
        // need three pages.
        QTest::newRow("A4 only: two 127 mm on a page")
            << "a4" << 2300.0 << 1270.0 << 1269.229 << 5 << 3 << 2100.0 << 2970.0;
        // Two bands of 1410.229 take 2820.458, still under 2970, so four rows need two pages.
        QTest::newRow("A4 only: two 141 mm on a page")
            << "a4" << 2299.229 << 1410.0 << 1410.229 << 4 << 2 << 2100.0 << 2970.0;
        // Two bands of 1502.833 take 3005.666, more than 2970, so each row gets a sheet of its
        // own.
        QTest::newRow("A4 only: 150.3 mm alone")
            << "a4" << 2299.229 << 1502.833 << 1502.833 << 3 << 3 << 2100.0 << 2970.0;
        // Without any printer the run still lays out on A4: two 1270 bands per sheet, so four rows
        // fill two pages.
        QTest::newRow("no printer: A4") << "none" << 2300.0 << 1270.0 << 1270.0 << 4 << 2 << 2100.0 << 2970.0;
        // The band is 0.229 higher than the 1410 page. The custom printer still gets a 2299 × 1410
        // sheet, and each row gets its own page.
        QTest::newRow("band a little higher than the page")
            << "custom" << 2299.229 << 1410.0 << 1410.229 << 3 << 3 << 2299.0 << 1410.0;
    }
    void paperSelectionAndPageBreaks()
    {
        QFETCH(QString, printer);
        QFETCH(double, pageWidth);
        QFETCH(double, pageLength);
        QFETCH(double, bandHeight);
        QFETCH(int, rows);
        QFETCH(int, pages);
        QFETCH(double, paperWidth);
        QFETCH(double, paperLength);
        // Only the printer list changes here; init has already restored the custom printer before
        // this test.
        if (printer == QLatin1String("a4"))
            system.printers = {PrintingTestDouble::a4OnlyPrinter(QStringLiteral("Office"))};
        else if (printer == QLatin1String("none"))
            system.printers.clear();
        OutputWaybill waybill(pageWidth, pageLength, bandHeight);
        waybill.useRows(numberedRows(rows));
        PageRun run(system);
        waybill.page.layout(run);
        QCOMPARE(run.pageCount(), pages);
        QCOMPARE(run.settings().paperWidth, paperWidth);
        QCOMPARE(run.settings().paperLength, paperLength);
        // Every row's handler runs exactly once, however many rows share a sheet.
        QCOMPARE(waybill.beforePrintCalls, rows);
        // The recordings have the paper's proportions at screen resolution.
        const std::unique_ptr<QPicture> first = run.page(1);
        // Recordings are in screen pixels at 96 per inch. 2300 tenths × 96 / 254 = 869.29 gives
        // 869, and 1270 gives exactly 480.
        QCOMPARE(first->boundingRect().size(),
                 QSize(roundHalfEven(paperWidth * 96 / 254), roundHalfEven(paperLength * 96 / 254)));
    }

    // On an A4-only printer two 1270 bands share one sheet. The second band is drawn one band
    // height lower, at the same x.
    void secondWaybillOnAnA4PageStartsBelowTheFirst()
    {
        system.printers = {PrintingTestDouble::a4OnlyPrinter(QStringLiteral("Office"))};
        OutputWaybill waybill(2300, 1270, 1270);
        waybill.useRows(numberedRows(2));
        PageRun run(system);
        waybill.page.layout(run);
        const RecordedSheet page = replay(*run.page(1));
        // Both rows' texts are found on page 1, which holds only because they share the sheet.
        const DrawnText* first = page.find(QStringLiteral("行1"));
        const DrawnText* second = page.find(QStringLiteral("行2"));
        QVERIFY(first && second);
        QCOMPARE(second->baseline.x(), first->baseline.x());
        QCOMPARE(qRound(second->baseline.y() - first->baseline.y()), 480);   // 1270 tenths at 96 dpi
    }

    // After the swap the width is 1270 and the height 2300, yet pages still break every 1270, not
    // every 2300.
    void landscapeExchangesThePageSides()
    {
        OutputWaybill waybill;
        waybill.page.page.orientation = PageOrientation::Landscape;
        PageRun run(system);
        waybill.page.layout(run);
        QCOMPARE(run.pageWidth(), 1270.0);
        QCOMPARE(run.pageHeight(), 2300.0);
        QCOMPARE(run.breakLength(), 1270.0);
    }

    // In each row, tenths convert to device units as (tenths − margin) × dpi / 254, rounded half
    // to even. 317.5 at 96 dpi gives 120. With a 50 margin at 300 dpi, 267.5 × 300 / 254 = 315.94
    // gives 316.
    void deviceCoordinatesRoundHalfToEven_data()
    {
        QTest::addColumn<double>("tenths");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("margin");
        QTest::addColumn<int>("device");
        QTest::newRow("120 px box at screen") << 317.5 << 96.0 << 0.0 << 120;
        QTest::newRow("tie rounds down to even") << 13.229166666666666 << 96.0 << 0.0 << 5;   // 5.0
        // 6.6145833… × 96 / 254 is exactly 2.5, which goes to 2, and the next row's 3.5 goes to 4:
        // ties go to the even neighbour.
        QTest::newRow("2.5 goes to 2") << 6.6145833333333333 << 96.0 << 0.0 << 2;             // 2.5
        QTest::newRow("3.5 goes to 4") << 9.2604166666666667 << 96.0 << 0.0 << 4;             // 3.5
        QTest::newRow("printer with margin") << 317.5 << 300.0 << 50.0 << 316;
        QTest::newRow("1200 dpi") << 317.5 << 1200.0 << 0.0 << 1500;
        // (25.4 − 50.8) × 600 / 254 = −60, so a point left of the printable margin gets a negative
        // coordinate.
        QTest::newRow("left of the printable area") << 25.4 << 600.0 << 50.8 << -60;
    }
    void deviceCoordinatesRoundHalfToEven()
    {
        QFETCH(double, tenths);
        QFETCH(double, dpi);
        QFETCH(double, margin);
        QFETCH(int, device);
        // The dpi and margin are the same on both axes, so x and y must agree in every row.
        const DeviceScale scale{dpi, dpi, margin, margin};
        QCOMPARE(scale.x(Tenths(tenths)), device);
        QCOMPARE(scale.y(Tenths(tenths)), device);
    }

    // Box heights are in screen pixels. At 1200 dpi the same box is 12.5 times taller in device
    // units and must still hold the same number of whole lines.
    void wholeLinesOnly_data()
    {
        QTest::addColumn<int>("boxHeightPx");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("linesDrawn");
        const QString wraps = QStringLiteral("北京市海淀区中关村南大街甲十二号院");
        QTest::newRow("22 px, wrapping value, screen") << 22 << QStringList{wraps} << 96 << 1;
        QTest::newRow("22 px, wrapping value, printer") << 22 << QStringList{wraps} << 1200 << 1;
        QTest::newRow("42 px, three lines, screen") << 42 << QStringList{"一", "二", "三"} << 96 << 2;
        QTest::newRow("42 px, three lines, printer") << 42 << QStringList{"一", "二", "三"} << 1200 << 2;
        QTest::newRow("42 px, two lines") << 42 << QStringList{"一", "二"} << 96 << 2;
        QTest::newRow("empty value") << 22 << QStringList{} << 96 << 0;
        // A box lower than one line draws nothing rather than a clipped line.
        QTest::newRow("box lower than a line") << 10 << QStringList{"一"} << 96 << 0;
    }
    void wholeLinesOnly()
    {
        QFETCH(int, boxHeightPx);
        QFETCH(QStringList, paragraphs);
        QFETCH(int, dpi);
        QFETCH(int, linesDrawn);
        OutputWaybill waybill;
        const DeviceScale scale{double(dpi), double(dpi), 0, 0};
        RecordingDevice device(QSize(20000, 20000), dpi, dpi);
        QPainter painter(&device);
        // The box is given in tenths so that at 96 dpi it is 97 px wide and boxHeightPx high;
        // scale.rect converts it for the tested resolution.
        const QRect box = scale.rect(TenthsRect(QRectF(275.16, 722.3, 97 * 254.0 / 96, boxHeightPx * 254.0 / 96)));
        // drawParagraphs returns its line count, which must equal the number of texts the
        // recording device received.
        const int drawn = BoxTextFormatter::drawParagraphs(painter, box, paragraphs, waybill.boxFont(), Qt::AlignLeft);
        painter.end();
        QCOMPARE(drawn, linesDrawn);
        QCOMPARE(int(device.sheet.texts.size()), linesDrawn);
        // Every baseline lies above the box's bottom edge, so no partly visible line was drawn.
        for (const DrawnText& text : device.sheet.texts)
            QVERIFY(text.baseline.y() < box.bottom());
        // With one paragraph and one line drawn, that line must be shorter than the paragraph.
        // This shows the text was wrapped rather than left to overflow.
        if (!paragraphs.isEmpty() && linesDrawn == 1 && paragraphs.size() == 1)
            QVERIFY(device.sheet.texts.first().text.size() < paragraphs.first().size());   // wrapped
    }

    // A PDF is given the glyphs the line breaking found instead of each line's text: what
    // reaches the file must be what drawing the text gives, line by line, wrapped or not,
    // with or without a wrap cache, in the faces a line falls back to.
    void pdfGetsTheGlyphsOfTheTextDrawn()
    {
        // The paragraphs mix Han, Latin, an empty paragraph, digits, characters outside the Basic
        // Multilingual Plane, accented letters and kana. Lines thus fall back to several faces,
        // and the address wraps.
        const QStringList paragraphs{
            QStringLiteral("王立新"),
            QStringLiteral("浙江省杭州市西湖区文三路478号华星科技大厦A座1203室 Room 1203, Tower A"),
            QStringLiteral(""),
            QStringLiteral("0571-88217634  13858123467"),
            QStringLiteral("𠀋𡈽 Ünïcode ひらがな"),
        };
        QTemporaryDir dir;
        OutputWaybill waybill;
        QFont bold = waybill.boxFont();
        bold.setBold(true);
        // Four combinations: the regular and the bold box font, each without and with a wrap cache
        // in scope.
        for (const QFont& font : {waybill.boxFont(), bold}) {
            for (const bool cached : {false, true}) {
                const QString glyphs = dir.filePath(QStringLiteral("glyphs.pdf"));
                const QString text = dir.filePath(QStringLiteral("text.pdf"));
                const QRect box(300, 400, 2600, 5000);
                int lines = 0;
                {
                    // The cache is constructed only in the cached pass and lives until the
                    // writer's block ends. It is passed to no call here; only its presence
                    // differs.
                    std::optional<ParagraphWrapCache> cache;
                    if (cached)
                        cache.emplace();
                    QPdfWriter writer(glyphs);
                    writer.setResolution(600);
                    QPainter painter(&writer);
                    // Each file gets two pages, so the second page's wrapping can find what the
                    // first stored when a cache exists. lines keeps the second page's count.
                    for (int page = 0; page < 2; ++page) {   // the second page from the cache, if any
                        if (page)
                            writer.newPage();
                        lines = BoxTextFormatter::drawParagraphs(painter, box, paragraphs, font, Qt::AlignLeft);
                    }
                }
                {
                    QPdfWriter writer(text);
                    writer.setResolution(600);
                    QPainter painter(&writer);
                    // The reference file draws each line with QPainter::drawText, using a font
                    // bound to the writer and lines split by wrapParagraph at the box width.
                    const QFont deviceFont(font, &writer);
                    // Ascent and line height are measured for the writer, so the reference
                    // baselines use the writer's resolution.
                    const LineMetrics metrics = lineMetrics(font, &writer);
                    for (int page = 0; page < 2; ++page) {
                        if (page)
                            writer.newPage();
                        painter.setFont(deviceFont);
                        double lineTop = box.top();
                        for (const QString& paragraph : paragraphs) {
                            for (const auto& [start, length] :
                                 wrapParagraph(paragraph, deviceFont, &writer, box.width())) {
                                // An empty line, as the empty paragraph gives, draws nothing but
                                // still moves the baseline down one line height.
                                if (length > 0)
                                    painter.drawText(QPointF(box.left(), lineTop + metrics.ascent),
                                                     paragraph.mid(start, length));
                                lineTop += metrics.height();
                            }
                        }
                    }
                }
                // More lines than paragraphs proves that at least one paragraph wrapped, so
                // wrapped output is covered.
                QVERIFY(lines > int(paragraphs.size()));   // the address wraps
                const QList<QByteArray> expected = pageContents(text);
                QCOMPARE(expected.size(), 2);
                // The reference must contain text-showing operators; otherwise two empty streams
                // would compare equal.
                QVERIFY(expected.first().contains(" Tj"));
                const QList<QByteArray> actual = pageContents(glyphs);
                QCOMPARE(actual.size(), expected.size());
                for (qsizetype page = 0; page < expected.size(); ++page) {
                    const QList<QByteArray> want = expected.at(page).split('\n');
                    const QList<QByteArray> got = actual.at(page).split('\n');
                    // Compares line by line, with empty arrays past either end, so a missing or
                    // extra operator line is reported with its page and line number.
                    for (qsizetype line = 0; line < qMax(want.size(), got.size()); ++line)
                        QVERIFY2(want.value(line) == got.value(line),
                                 qPrintable(QStringLiteral("page %1 line %2: drawn \"%3\", text gives \"%4\"")
                                                .arg(page + 1)
                                                .arg(line + 1)
                                                .arg(QString::fromLatin1(got.value(line)),
                                                     QString::fromLatin1(want.value(line)))));
                }
            }
        }
    }

    // A paragraph whose whole advance fits its box is taken as one line without breaking it:
    // the breaks must be those of the full line breaking, at every width and on both kinds of
    // device, for text that fits, text that just fits and text that does not.
    void wrappingGivesTheBreaksOfTheFullLayout()
    {
        // The pool mixes Han, digits, Latin, a space and full-width punctuation, so random texts
        // break at spaces, between Han characters and inside runs of letters.
        const QString pool = QStringLiteral("王立新浙江省杭州市西湖区文三路号室一大0123456789-ABCxyz ，。（）");
        SeededRandom random(20261211);
        QPicture screen;
        QPdfWriter printer(QDir::temp().filePath(QStringLiteral("corvane-wrap-check.pdf")));
        printer.setResolution(1200);
        OutputWaybill waybill;
        QFont bold = waybill.boxFont();
        bold.setBold(true);
        QFont yahei(QStringLiteral("微软雅黑"));
        yahei.setPixelSize(15);
        int oneLine = 0;
        int wrapped = 0;
        // Without a wrap cache, and with one (which adds up the characters' remembered advances).
        std::optional<ParagraphWrapCache> cache;
        // Pass 0 runs with no cache. The loop's increment then emplaces one, so pass 1 runs with
        // it; the emplace after pass 1 comes as the loop ends.
        for (int pass = 0; pass < 2; ++pass, cache.emplace())
            for (QPaintDevice* device : {static_cast<QPaintDevice*>(&screen), static_cast<QPaintDevice*>(&printer)}) {
                for (const QFont& font : {waybill.boxFont(), bold, yahei}) {
                    const QFont deviceFont(font, device);
                    // 2 passes × 2 devices × 3 fonts × 150 samples × 6 widths give 10800
                    // comparisons.
                    for (int sample = 0; sample < 150; ++sample) {
                        const QString text = random.text(pool, 1, 30);
                        const QFontMetricsF metrics(deviceFont, device);
                        const double natural = metrics.horizontalAdvance(text);
                        // Around the natural width (just fitting, a 64th short), where a line's height
                        // is to spare, and anywhere.
                        for (const double width :
                             {natural, natural - 1.0 / 64, std::floor(natural), natural + metrics.height(),
                              natural + metrics.height() - 1.0 / 64, natural * (0.2 + random.next(160) / 100.0)}) {
                            // The reference breaks come from QTextLayout, with every line set to
                            // the same width.
                            QList<std::pair<int, int>> expected;
                            QTextLayout layout(text, deviceFont, device);
                            QTextOption option;
                            // WrapAtWordBoundaryOrAnywhere breaks at word boundaries, and inside a
                            // word only when the word alone is wider than the line.
                            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                            layout.setTextOption(option);
                            layout.beginLayout();
                            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                                line.setLineWidth(width);
                                expected.append({line.textStart(), line.textLength()});
                            }
                            layout.endLayout();
                            // wrapParagraph gives (start, length) pairs in the same form as the
                            // layout lines collected above.
                            const QList<std::pair<int, int>> got = wrapParagraph(text, deviceFont, device, width);
                            QVERIFY2(got == expected,
                                     qPrintable(QStringLiteral("\"%1\" at %2 px: %3 lines, the layout gives %4")
                                                    .arg(text)
                                                    .arg(width)
                                                    .arg(got.size())
                                                    .arg(expected.size())));
                            (expected.size() == 1 ? oneLine : wrapped) += 1;
                        }
                    }
                }
            }
        // More than 1000 of each kind among the 10800 cases.
        QVERIFY(oneLine > 1000);
        QVERIFY(wrapped > 1000);
    }

    // A face's layout tables tell which characters it sets on their own advances. 宋体's Ming face
    // forms ligatures only of letters followed by marks, so its Han, digits, letters and signs are
    // plain, and bold alike; marks, characters it lacks and controls never are. 微软雅黑's face has
    // contextual rules, which this reading does not follow: none of its characters is plain.
    void plainCharactersFollowTheFaceTables_data()
    {
        // plain holds characters the face must set as plain; notPlain holds characters it must
        // not.
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("notPlain");
        // Combining acute and diaeresis: marks, which are never plain.
        const QString marks = QStringLiteral("\u0301\u0308");
        const QString lacking = QStringLiteral("\u0E01\u05D0");   // Thai, Hebrew
        const QString controls = QStringLiteral("\t\u200B\u00AD");
        QTest::newRow("宋体") << QStringLiteral("宋体") << false
                              << QStringLiteral("王立新浙江省杭州市1203室0571-8821ABCDxyz:，。（）")
                              << marks + lacking + controls;
        QTest::newRow("宋体, bold") << QStringLiteral("宋体") << true << QStringLiteral("王立新1203室A座-，")
                                    << marks + lacking + controls;
        QTest::newRow("微软雅黑") << QStringLiteral("微软雅黑") << false << QString()
                                  << QStringLiteral("王立新1203室AV-，") + marks;
    }
    void plainCharactersFollowTheFaceTables()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(QString, plain);
        QFETCH(QString, notPlain);
        QFont font(family);
        font.setPixelSize(15);
        font.setBold(bold);
        // The set is built from the whole font, then each character is queried on its own.
        const PlainCharacters characters(font);
        for (const QChar c : plain)
            QVERIFY2(characters.contains(c), qPrintable(QString(c)));
        for (const QChar c : notPlain)
            QVERIFY2(!characters.contains(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16)));
        // Absolute letter spacing adds to every advance, so with it not even 王 counts as plain.
        QFont spaced(font);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        QVERIFY(!PlainCharacters(spaced).contains(QChar(u'王')));
    }

    // The tables' reading: a default feature's ligature or kerning touches the glyphs it starts
    // at, also through an extension; a ligature that needs a mark, or a feature applied only
    // when asked for, does not;
    // contextual rules and damaged tables are refused, never read past their end.
    void faceTablesAreReadWithinTheirBounds()
    {
        // One flag for each possible 16-bit glyph id, filled from GDEF.
        std::vector<bool> marks(65536);
        QByteArray gdef;
        // GDEF version 1.0 with its glyph class definition at byte 12 and three null offsets. At
        // byte 12 comes a class definition, format 2, with one range from 7 to 7 in class 3, the
        // OpenType mark class.
        for (const quint16 w : {1, 0, 12, 0, 0, 0, 2, 1, 7, 7, 3})   // glyph 7 is a mark
            gdef.append(char(w >> 8)).append(char(w & 0xFF));
        QVERIFY(PlainCharacters::markGlyphs(gdef, marks));
        // Exactly one flag is set.
        QCOMPARE(std::count(marks.begin(), marks.end(), true), 1);
        QVERIFY(marks[7]);
        // Gives nullopt when the reader refuses the table, otherwise the ids of the glyphs it
        // marked, in ascending order.
        const auto touched = [&marks](const QByteArray& table, bool positioning) -> std::optional<QList<int>> {
            std::vector<bool> glyphs;
            // glyphs starts empty here, and whatever the call leaves in it is listed.
            if (!PlainCharacters::touchedGlyphs(table, positioning, marks, glyphs))
                return std::nullopt;
            QList<int> list;
            for (size_t g = 0; g < glyphs.size(); ++g)
                if (glyphs[g])
                    list << int(g);
            return list;
        };
        // Only the ligature's first glyph, 5, is reported; the component 6 is not.
        const QByteArray ligatures = layoutTable("liga", 4, ligature(5, 6));
        // Pair positioning whose coverage is a format 2 range of glyphs 10 to 12; all three are
        // touched when the table is read as GPOS.
        const QByteArray kerning = layoutTable("kern", 2, {1, 4, 2, 1, 10, 12, 0});   // coverage 10-12
        QCOMPARE(touched(ligatures, false), QList<int>{5});
        // The component 7 is a mark, so this ligature needs a mark and touches nothing.
        QCOMPARE(touched(layoutTable("liga", 4, ligature(5, 7)), false), QList<int>());
        // dlig applies only when asked for, so its ligature touches nothing.
        QCOMPARE(touched(layoutTable("dlig", 4, ligature(5, 6)), false), QList<int>());
        // Lookup type 7 wraps the same subtable: format 1, wrapped type 4, and a 32-bit offset of
        // 8 from the extension's start.
        QCOMPARE(touched(layoutTable("liga", 7, QList<quint16>{1, 4, 0, 8} + ligature(5, 6)), false),
                 QList<int>{5});   // through an extension
        QCOMPARE(touched(kerning, true), QList<int>({10, 11, 12}));
        // Type 6 in GSUB and type 8 in GPOS are the chained contextual kinds. The reader refuses
        // them, giving nullopt, instead of passing over them.
        QCOMPARE(touched(layoutTable("calt", 6, {3, 0}), false), std::nullopt);
        QCOMPARE(touched(layoutTable("kern", 8, {3, 0}), true), std::nullopt);
        // An empty table counts as read, with nothing touched.
        QCOMPARE(touched(QByteArray(), false), QList<int>());
        // Every proper prefix of each table must be refused, since a cut anywhere leaves some
        // count or offset reaching past the end.
        for (const QByteArray& table : {ligatures, kerning, gdef})
            for (qsizetype size = 1; size < table.size(); ++size) {
                const QByteArray cut = table.left(size);
                std::vector<bool> glyphs(65536);
                // Only the kerning table is read as positioning.
                const bool read = table == gdef ? PlainCharacters::markGlyphs(cut, glyphs)
                                                : PlainCharacters::touchedGlyphs(cut, table == kerning, marks, glyphs);
                QVERIFY2(!read, qPrintable(QStringLiteral("cut to %1 of %2 bytes").arg(size).arg(table.size())));
            }
        // A real face's tables with bytes changed at random: refused or read, never past their ends.
        QFont song(QStringLiteral("宋体"));
        const QRawFont face = QRawFont::fromFont(song);
        SeededRandom random(20261213);
        for (const char* tag : {"GSUB", "GPOS", "GDEF"}) {
            const QByteArray table = face.fontTable(tag);
            // The face must have each of the three tables, or the trials would exercise nothing.
            QVERIFY(!table.isEmpty());
            for (int trial = 0; trial < 300; ++trial) {
                QByteArray changed = table;
                // Four bytes are overwritten per trial: the position is r modulo the size, and the
                // value is r's top byte. The results are ignored; each call only has to return
                // without reading outside the buffer.
                for (int n = 0; n < 4; ++n) {
                    const quint32 r = random.step();
                    changed[qsizetype(r % quint32(changed.size()))] = char(r >> 24);
                }
                std::vector<bool> glyphs(65536);
                if (qstrcmp(tag, "GDEF") == 0)
                    PlainCharacters::markGlyphs(changed, glyphs);
                else
                    PlainCharacters::touchedGlyphs(changed, qstrcmp(tag, "GPOS") == 0, marks, glyphs);
            }
        }
    }

    // The least line count is a bound: no layout gives fewer lines, in a face whose characters
    // are plain (bounded by their advances in full) or not, on the screen and a printer.
    void leastLineCountNeverExceedsTheLayout()
    {
        // Texts of 5 to 64 characters from this pool, so many samples need several lines.
        const QString pool = QStringLiteral("王立新浙江省杭州市西湖区文三路号室一大0123456789-:ABCxyz ，。（）");
        SeededRandom random(20261213);
        QPicture screen;
        QPdfWriter printer(QDir::temp().filePath(QStringLiteral("corvane-bound-check.pdf")));
        printer.setResolution(1200);
        OutputWaybill waybill;
        QFont regular = waybill.boxFont();
        regular.setBold(false);
        QFont yahei(QStringLiteral("微软雅黑"));
        yahei.setPixelSize(15);
        ParagraphWrapCache cache;
        int exact = 0;
        int samples = 0;
        for (QPaintDevice* device : {static_cast<QPaintDevice*>(&screen), static_cast<QPaintDevice*>(&printer)})
            for (const QFont& font : {waybill.boxFont(), regular, yahei}) {
                const QFont deviceFont(font, device);
                const double em = QFontMetricsF(deviceFont, device).height();
                for (int sample = 0; sample < 200; ++sample) {
                    const QString text = random.text(pool, 5, 60);
                    // next(200) / 10 runs from 0 to 19.9, so the width spans 2 to 21.9 line
                    // heights.
                    const double width = em * (2 + random.next(200) / 10.0);
                    // leastLineCount must never exceed the line count of the real wrapping at the
                    // same width.
                    const int least = leastLineCount(text, deviceFont, device, width);
                    const int laidOut = int(wrapParagraph(text, deviceFont, device, width).size());
                    QVERIFY2(least <= laidOut, qPrintable(QStringLiteral("\"%1\" at %2: at least %3, laid out in %4")
                                                              .arg(text)
                                                              .arg(width)
                                                              .arg(least)
                                                              .arg(laidOut)));
                    exact += least == laidOut ? 1 : 0;
                    ++samples;
                }
            }
        // 2 devices × 3 fonts × 200 give 1200 samples. The bound must be exact in more than 600 of
        // them, so a bound that is merely low does not pass.
        QVERIFY(exact > samples / 2);
    }

    // A preview page is written down and drawn only when looked at: played back, it draws what
    // drawing it at once onto a recording draws.
    void aPreviewPagePlaysBackWhatWasDrawn()
    {
        const QStringList paragraphs{QStringLiteral("王立新"),
                                     QStringLiteral("浙江省杭州市西湖区文三路478号华星科技大厦A座1203室"), QString(),
                                     QStringLiteral("13858123467")};
        OutputWaybill waybill;
        QFont bold = waybill.boxFont();
        bold.setBold(true);
        // 869 × 480 px is 2300 × 1270 tenths at 96 dpi.
        const QRect bounds(0, 0, 869, 480);
        const QRect fill(10, 10, 500, 300);
        const QRect box(40, 60, 120, 400);

        // The reference draws straight into a QPicture through a painter.
        QPicture direct;
        direct.setBoundingRect(bounds);
        {
            QPainter painter(&direct);
            painter.fillRect(fill, Qt::white);
            painter.setPen(Qt::black);
            BoxTextFormatter::drawParagraphs(painter, box, paragraphs, waybill.boxFont(), Qt::AlignLeft);
            painter.setPen(Qt::red);
            BoxTextFormatter::drawParagraphs(painter, box.translated(300, 0), paragraphs, bold, Qt::AlignLeft);
        }
        // The recording collects the fonts it uses into this list. Playback is given the same
        // list; with an empty one it fails, as the last check shows.
        QList<QFont> fonts;
        PageRecording recording(&fonts);
        recording.begin(bounds);
        recording.fillRect(fill, Qt::white);
        recording.setPen(Qt::black);
        BoxTextFormatter::drawParagraphs(recording, box, paragraphs, waybill.boxFont(), Qt::AlignLeft);
        recording.setPen(Qt::red);
        BoxTextFormatter::drawParagraphs(recording, box.translated(300, 0), paragraphs, bold, Qt::AlignLeft);
        // Plays the bytes back into a new QPicture. It is compared with the direct one by bounds,
        // fills, and each text's content, baseline and font.
        const std::unique_ptr<QPicture> played = PageRecording::play(recording.bytes(), fonts);
        QVERIFY(played);
        QCOMPARE(played->boundingRect(), direct.boundingRect());

        const RecordedSheet want = replay(direct);
        const RecordedSheet got = replay(*played);
        // More texts than paragraphs means wrapped lines are part of the comparison.
        QVERIFY(want.texts.size() > paragraphs.size());
        QCOMPARE(got.fills, want.fills);
        QCOMPARE(got.texts.size(), want.texts.size());
        for (qsizetype i = 0; i < want.texts.size(); ++i) {
            QCOMPARE(got.texts.at(i).text, want.texts.at(i).text);
            QCOMPARE(got.texts.at(i).baseline, want.texts.at(i).baseline);
            QCOMPARE(got.texts.at(i).font, want.texts.at(i).font);
        }
        // Bytes that are not such a page give no recording.
        QVERIFY(!PageRecording::play(recording.bytes().left(recording.bytes().size() - 3), fonts));
        QVERIFY(!PageRecording::play(recording.bytes(), {}));
    }

    // Paragraphs are wrapped once per run and remembered: a box whose text, type or width
    // changes on the next page must be laid out anew, as a run of that page alone lays it out.
    void aBoxChangedOnTheNextPageIsLaidOutAnew_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"text", "point size", "face", "bold", "width"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void aBoxChangedOnTheNextPageIsLaidOutAnew()
    {
        QFETCH(QString, change);
        const QString address = QStringLiteral("北京市海淀区中关村南大街甲十二号院三号楼");
        auto changeBox = [&change](BandElement& box) {
            if (change == QStringLiteral("text"))
                box.lines = QStringList{QStringLiteral("上海市浦东新区世纪大道一百号环球金融中心")};
            else if (change == QStringLiteral("point size"))
                box.font.setPointSize(14);
            else if (change == QStringLiteral("face"))
                box.font.setFamily(QStringLiteral("微软雅黑"));
            else if (change == QStringLiteral("bold"))
                box.font.setBold(false);
            else
                box.rect.width = Tenths(box.rect.width.value * 1.6);
        };
        // The box under test is the band element named QRRichText1.
        auto printBox = [](OutputWaybill& waybill) { return waybill.page.band.element(QStringLiteral("QRRichText1")); };

        OutputWaybill batch(2300, 1270, 1270);
        batch.useRows({QStringLiteral("1"), QStringLiteral("2")});
        // A copy of the element taken before any handler has run.
        const BandElement original = *printBox(batch);
        batch.page.band.beforePrint = [&](DetailBand&, bool&) {
            BandElement& box = *printBox(batch);
            // Restoring the copy first keeps edits from compounding. Without it, row 2 would
            // quadruple the height again (16 times in all), and the tested change would not be the
            // only difference.
            box = original;
            box.lines = QStringList{address};
            box.rect.height = Tenths(box.rect.height.value * 4);
            // Only row 2's box differs from row 1's, and only by the property named in the test
            // row.
            if (batch.rows->current() == QStringLiteral("2"))
                changeBox(box);
        };
        PageRun batchRun(system);
        QVERIFY(batch.page.layout(batchRun));
        QCOMPARE(batchRun.pageCount(), 2);

        // A one-page run with the change applied from the start gives the layout that the second
        // page must match.
        OutputWaybill alone(2300, 1270, 1270);
        alone.page.band.beforePrint = [&](DetailBand&, bool&) {
            BandElement& box = *printBox(alone);
            box.lines = QStringList{address};
            box.rect.height = Tenths(box.rect.height.value * 4);
            changeBox(box);
        };
        PageRun aloneRun(system);
        QVERIFY(alone.page.layout(aloneRun));

        const QStringList first = boxLines(replay(*batchRun.page(1)));
        const QStringList second = boxLines(replay(*batchRun.page(2)));
        // The four-fold height leaves room, and the address must wrap to at least two lines.
        QVERIFY2(second.size() >= 2, qPrintable(second.join(QLatin1Char('\n'))));
        QVERIFY2(second != first, qPrintable(second.join(QLatin1Char('\n'))));
        // Page 2 must equal the lone run's page line for line, including positions and fonts, so
        // nothing laid out for page 1 was reused.
        QCOMPARE(second, boxLines(replay(*aloneRun.page(1))));
    }

    void pageStoreSpillsToATemporaryFileAndFetchesByNumber()
    {
        QString fileName;
        {
            PageStore store;
            // The recording registers its fonts in the store's font list, which every appended
            // page shares.
            PageRecording recording(&store.fonts());
            const QFont font(QStringLiteral("宋体"), 10);
            int n = 0;
            // Appends 40-line pages until the store moves to its temporary file; the check fails
            // the test if ten thousand pages never make it spill.
            while (!store.inFile()) {
                ++n;
                recording.begin(QRect(0, 0, 800, 600));
                for (int i = 0; i < 40; ++i)
                    recording.drawLine(QPointF(10, 10 + i), QStringLiteral("page %1 line %2").arg(n).arg(i), font, {});
                store.append(recording.bytes());
                QVERIFY(n < 10000);
            }
            // The spill happened once the stored bytes exceeded the memory limit.
            QVERIFY(store.byteSize() > PageStore::memoryLimit);
            fileName = store.fileName();
            QVERIFY(QFile::exists(fileName));
            // Five more pages after the spill, which must be fetched from the file as well.
            for (int i = 0; i < 5; ++i) {
                recording.begin(QRect(0, 0, 800, 600));
                recording.drawLine(QPointF(10, 10), QStringLiteral("page %1 line 0").arg(++n), font, {});
                store.append(recording.bytes());
            }
            QCOMPARE(store.pageCount(), n);
            // Fetches in mixed order, and page 1 twice, so reading must not depend on sequential
            // access.
            for (int k : {n, 1, 3, n - 2, 2, n - 1, 1}) {
                const std::unique_ptr<QPicture> page = store.page(k);
                QVERIFY(page);
                const RecordedSheet sheet = replay(*page);
                QVERIFY2(sheet.find(QStringLiteral("page %1 line 0").arg(k)),
                         qPrintable(QString::number(k) + sheet.allText()));
            }
            // Page numbers start at 1, so 0 and n + 1 give no page.
            QVERIFY(!store.page(0));
            QVERIFY(!store.page(n + 1));
        }
        // Destroying the store removed its temporary file.
        QVERIFY(!QFile::exists(fileName));
    }

    void getPageGivesNothingOutsideTheFinishedPages()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(2));
        PageRun run(system);
        // Before layout no page exists.
        QVERIFY(!run.page(1));   // not begun
        std::unique_ptr<QPicture> duringFirstRow = std::make_unique<QPicture>();
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            // Taken during row 2's handler: page 1 is still open at that point, so page() must
            // give nothing.
            if (waybill.beforePrintCalls == 2)
                duringFirstRow = run.page(1);   // page 1 not closed before page 2 begins
        };
        waybill.page.layout(run);
        QVERIFY(!duringFirstRow);
        // After the run page 2 exists, while 0 and 3 lie outside the two finished pages.
        QVERIFY(run.page(2));
        QVERIFY(!run.page(0));
        QVERIFY(!run.page(3));
    }

    void skippedBandUsesNoSpace()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(4));
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            // Only even calls print. Rows 2 and 4 are drawn while rows 1 and 3 take no space, so
            // two pages result and page 1 holds 行2.
            print = waybill.beforePrintCalls % 2 == 0;
        };
        PageRun run(system);
        waybill.page.layout(run);
        QCOMPARE(run.pageCount(), 2);
        QVERIFY(replay(*run.page(1)).find(QStringLiteral("行2")));
    }

    void aBusyPageRefusesASecondRun()
    {
        OutputWaybill waybill;
        bool second = true;
        auto handler = waybill.page.band.beforePrint;
        // Inside the first run's handler the page reports itself busy. A second layout on it
        // returns false without calling the handler again.
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            PageRun other(system);
            QVERIFY(!waybill.page.available());
            second = waybill.page.layout(other);
        };
        PageRun run(system);
        QVERIFY(waybill.page.layout(run));
        QVERIFY(!second);
        // Only the outer run's single handler call happened, and the page is free once it ends.
        QCOMPARE(waybill.beforePrintCalls, 1);
        QVERIFY(waybill.page.available());
    }

    void anErrorInTheHandlerEndsTheRun()
    {
        OutputWaybill waybill;
        // Five rows, but the handler throws on its third call.
        waybill.useRows(numberedRows(5));
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            // The third call throws after pages 1 and 2 are done, and the error propagates out of
            // layout.
            if (waybill.beforePrintCalls == 3)
                throw Error(QStringLiteral("列不存在"));
        };
        PageRun run(system);
        QVERIFY_THROWS_EXCEPTION(Error, waybill.page.layout(run));
        // Even after the exception, the run is finished and keeps the two completed pages.
        QCOMPARE(run.status(), PageRun::Status::Finished);
        QCOMPARE(run.pagesFinished(), 2);
        QVERIFY(waybill.page.available());
        // No element is left flagged as printing, although the run ended with an exception.
        for (const BandElement& e : waybill.page.band.elements)
            QVERIFY(!e.printing);
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test. The included
// moc file supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestOutputEngine)
#include "tst_output_engine.moc"
