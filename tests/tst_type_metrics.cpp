// Numbers print whole wherever they fit in 宋体: its stand-in gives Latin letters and digits
// half an em, as 宋体 does, on screen (view box lines), in the preview and on paper.
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "testsupport/LatinOnlyFonts.h"
#include "testsupport/PrintingTestDouble.h"

#include "app/Application.h"
#include "book/Connection.h"
#include "output/FaceLineMetrics.h"
#include "templates/BannerLabel.h"
#include "templates/Catalogue.h"
#include "templates/TemplateFilling.h"
#include "typesetting/Fonts.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Registers PrintWindowKind so it can serve as a QTest data column and be fetched by value.
Q_DECLARE_METATYPE(corvane::PrintWindowKind)

using namespace corvane;
using namespace corvane::test;

namespace {

// Sample values for the three number columns, built once: 11 characters for the mobile number, 13
// for the phone number and 6 for the post code.
const QHash<QString, QString>& numbers()
{
    static const QHash<QString, QString> values{
        {QStringLiteral("手机"), QStringLiteral("13910345678")},
        {QStringLiteral("电话"), QStringLiteral("0571-88217634")},
        {QStringLiteral("邮编"), QStringLiteral("310012")},
    };
    return values;
}

// Any other column yields an empty string, and an empty value marks a slot as not a number slot;
// the same function answers for both rows.
QString numberOf(const QString& column)
{
    return numbers().value(column);
}

// What was drawn inside the slot's print box on a sheet of the given resolution, line by line.
QString drawnInBox(const RecordedSheet& sheet, const QRectF& tenths, double dpi)
{
    // Boxes are in tenths of a millimetre, 254 to the inch, so at 96 dpi a 100-tenth width becomes
    // about 37.8 pixels.
    const double scale = dpi / 254.0;
    const QRectF box(tenths.left() * scale, tenths.top() * scale, tenths.width() * scale, tenths.height() * scale);
    QList<DrawnText> inside;
    for (const DrawnText& text : sheet.texts) {
        // Allows one pixel of slack to the left of the box and below it, so baselines sitting on
        // those edges still count as inside.
        if (text.baseline.x() >= box.left() - 1 && text.baseline.x() <= box.right() && text.baseline.y() >= box.top()
            && text.baseline.y() <= box.bottom() + 1)
            inside.append(text);
    }
    // Sorting by baseline, top to bottom and then left to right, makes the joined text read in
    // line order whatever order it was drawn in.
    std::sort(inside.begin(), inside.end(), [](const DrawnText& a, const DrawnText& b) {
        return a.baseline.y() < b.baseline.y() || (a.baseline.y() == b.baseline.y() && a.baseline.x() < b.baseline.x());
    });
    QString joined;
    for (const DrawnText& text : inside)
        joined += text.text;
    return joined;
}

// Per-window tally: how many number slots were seen and how many of them the number fits at half
// an em per character.
struct SlotCounts {
    int numberSlots = 0;
    int fitting = 0;
};

}

class TypeMetricsTest : public QObject {
    Q_OBJECT
private:
    // Keyed by window class name, filled across all data rows and printed by cleanupTestCase.
    QMap<QString, SlotCounts> counts;   // per window

private Q_SLOTS:
    void initTestCase();
    void standInsGiveHalfWidthLatin_data();
    void standInsGiveHalfWidthLatin();
    void lineHeightsStayThoseOfTheWindowsFaces();
    void numbersPrintWholeWhereTheyFit_data();
    void numbersPrintWholeWhereTheyFit();
    void missingFacesAreNamedWithTheirPackages_data();
    void missingFacesAreNamedWithTheirPackages();
    void renderRefusesWithoutTheFaces();
    void cleanupTestCase();
};

void TypeMetricsTest::initTestCase()
{
    // Substitutions are installed before any font lookup; the whole case stops if required faces
    // are missing, since every later test depends on them.
    installFontSubstitutions();
    QVERIFY2(missingFontsMessage().isEmpty(), qPrintable(missingFontsMessage()));
}

void TypeMetricsTest::standInsGiveHalfWidthLatin_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    // Sizes from 15 to 100 pixels, each plain and bold.
    for (const int size : {15, 29, 48, 56, 100}) {
        QTest::addRow("%d px", size) << size << false;
        QTest::addRow("%d px bold", size) << size << true;
    }
}

void TypeMetricsTest::standInsGiveHalfWidthLatin()
{
    // Every printable ASCII character half an em and Han a whole one, as in 宋体.
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The requested 宋体 family must resolve to the installed substitute face.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("AR PL UMing CN"));
    const QFontMetricsF metrics(font);
    // 0x21 to 0x7E are the printable ASCII characters after the space; each must advance half the
    // pixel size, within 0.01.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        QVERIFY2(qAbs(metrics.horizontalAdvance(QChar(c)) - pixelSize / 2.0) < 0.01, qPrintable(QString(QChar(c))));
    for (const QString& han : {QStringLiteral("王"), QStringLiteral("锤"), QStringLiteral("镇")})
        QCOMPARE(metrics.horizontalAdvance(han), double(pixelSize));
    // Eleven digits at half an em each: at 29 px the mobile number is 159.5 px wide.
    QCOMPARE(metrics.horizontalAdvance(numberOf("手机")), 11 * pixelSize / 2.0);
    // The phone number's twelve digits and its hyphen make 13 half-em characters.
    QCOMPARE(metrics.horizontalAdvance(numberOf("电话")), 13 * pixelSize / 2.0);
}

void TypeMetricsTest::lineHeightsStayThoseOfTheWindowsFaces()
{
    // The boxes were sized for 宋体's lines; the stand-in does not change them.
    QImage device(10, 10, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dots per inch (3780 × 0.0254 ≈ 96.01).
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(11);
    const LineMetrics lines = lineMetrics(font, &device);
    // An 11-point font at 96 dpi has an em of 11 × 96 / 72 ≈ 14.67 px.
    const double em = 11 * 96 / 72.0;
    // That gives about 12.60 px of ascent and 2.06 px of descent.
    QCOMPARE(lines.ascent, 220.0 / 256.0 * em);
    QCOMPARE(lines.descent, 36.0 / 256.0 * em);
}

void TypeMetricsTest::numbersPrintWholeWhereTheyFit_data()
{
    QTest::addColumn<PrintWindowKind>("window");
    QTest::addColumn<int>("templateNumber");
    // One row for each window kind and each catalogue template number from 1 to
    // Catalogue::templateCount.
    for (const PrintWindowKind window : allPrintWindowKinds) {
        for (int n = 1; n <= Catalogue::templateCount; ++n)
            QTest::addRow("%s template %d", qPrintable(printWindowClassName(window)), n) << window << n;
    }
}

void TypeMetricsTest::numbersPrintWholeWhereTheyFit()
{
    QFETCH(PrintWindowKind, window);
    QFETCH(int, templateNumber);

    Catalogue catalogue(window);
    WaybillTemplate& waybill = catalogue.waybillTemplate(templateNumber);
    // Both rows answer every column with numberOf, so only the number columns get any text.
    const SlotRows rows{numberOf, numberOf};
    TemplateReportPage page(waybill, rows);

    // Preview: recorded at the screen's 96 dpi. Paper: a 1200 dpi printer.
    InstalledPrintingDouble preview;
    preview.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Preview"))};
    PageRun run(preview);
    page.layout(run);
    // The run must have produced a page 1, which is replayed into a recorded sheet for the checks
    // below.
    QVERIFY(run.page(1));
    const RecordedSheet previewSheet = replay(*run.page(1));

    PrintingTestDouble paper;
    paper.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Fine"), 1200)};
    // The same page then goes to the 1200 dpi double; exactly one job is expected, and its first
    // sheet is used.
    page.setPrintingSystem(&paper);
    QVERIFY(page.printJob());
    QCOMPARE(paper.jobs.size(), 1);
    const RecordedSheet paperSheet = paper.jobs.first().sheets.first();

    // The banner's 微软雅黑 stands in with proportional Latin; its label takes the caption's width
    // on the device, so it prints whole as well.
    QVERIFY2(previewSheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(previewSheet.allText()));
    QVERIFY2(paperSheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(paperSheet.allText()));

    SlotCounts& windowCounts = counts[printWindowClassName(window)];
    for (const TextSlot& slot : waybill.textSlots) {
        const QString value = numberOf(slot.column);
        // Slots for any other column are skipped without being counted.
        if (value.isEmpty())
            continue;
        ++windowCounts.numberSlots;
        const int innerWidth = viewBoxTextWidth(slot.viewRect.width);
        // The width the number would need in 宋体: half the slot's pixel size per character, e.g. 11
        // × 29 / 2 = 159.5 px for a mobile number at 29 px.
        const double simSunWidth = value.size() * slot.fontPixelSize() / 2.0;
        // When even that width exceeds the inner width, the slot is counted but not checked, since
        // the number could not print whole there.
        if (simSunWidth > innerWidth)
            continue;
        ++windowCounts.fitting;
        const QString where = QStringLiteral("slot %1 (%2, %3 px, inner width %4 px)")
                                  .arg(slot.number)
                                  .arg(slot.column)
                                  .arg(slot.fontPixelSize())
                                  .arg(innerWidth);
        // The view box must show the number as exactly one line, neither wrapped nor cut.
        QVERIFY2(viewBoxLines(slot, rows) == QStringList{value},
                 qPrintable(where + ": the view box shows " + viewBoxLines(slot, rows).join('|')));
        // Preview and paper are each checked at their own resolution: the same box in tenths
        // scales by 96/254 and by 1200/254.
        const QString previewed = drawnInBox(previewSheet, slot.rectTenths().asQRectF(), 96);
        QVERIFY2(previewed == value, qPrintable(where + ": the preview shows \"" + previewed + '"'));
        const QString printed = drawnInBox(paperSheet, slot.rectTenths().asQRectF(), 1200);
        QVERIFY2(printed == value, qPrintable(where + ": the paper shows \"" + printed + '"'));
    }
}

void TypeMetricsTest::missingFacesAreNamedWithTheirPackages_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("chineseShowable");
    QTest::addColumn<QStringList>("named");   // empty: no message
    QTest::addColumn<QStringList>("notNamed");
    QTest::newRow("all there") << QStringList{"AR PL UMing CN", "Noto Serif CJK SC", "Noto Sans CJK SC"} << true
                               << QStringList{} << QStringList{};
    // Installed family names are matched without regard to case.
    QTest::newRow("names as the font database spells them")
        << QStringList{"ar pl uming cn", "NOTO SANS CJK SC"} << true << QStringList{} << QStringList{};
    // Each row lists text the message must contain, including the package for each missing face,
    // and text it must not contain.
    QTest::newRow("only Noto, as before") << QStringList{"Noto Serif CJK SC", "Noto Sans CJK SC", "DejaVu Sans"} << true
                                          << QStringList{"AR PL UMing CN（代替宋体）", "fonts-arphic-uming"}
                                          << QStringList{"fonts-noto-cjk", "No Chinese font"};
    QTest::newRow("only the Ming face") << QStringList{"AR PL UMing CN"} << true
                                        << QStringList{"Noto Sans CJK SC（代替微软雅黑）", "fonts-noto-cjk"}
                                        << QStringList{"fonts-arphic-uming", "No Chinese font"};
    // With no face able to show Chinese, the message must give the install command for both
    // packages and an English notice.
    QTest::newRow("Latin faces only") << QStringList{"DejaVu Sans", "DejaVu Serif"} << false
                                      << QStringList{"sudo apt-get install fonts-arphic-uming fonts-noto-cjk",
                                                     "No Chinese font is installed"}
                                      << QStringList{};
}

void TypeMetricsTest::missingFacesAreNamedWithTheirPackages()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, chineseShowable);
    QFETCH(QStringList, named);
    QFETCH(QStringList, notNamed);
    const QString message = missingFontsMessage(installed, chineseShowable);
    // A message appears exactly when the row expects some text to be named.
    QCOMPARE(message.isEmpty(), named.isEmpty());
    if (message.isEmpty())
        return;
    QVERIFY2(message.startsWith(QStringLiteral("缺少打印快递单所需的字体：")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("后再启动本软件！")), qPrintable(message));
    for (const QString& text : named)
        QVERIFY2(message.contains(text), qPrintable(message));
    for (const QString& text : notNamed)
        QVERIFY2(!message.contains(text), qPrintable(message));
}

void TypeMetricsTest::renderRefusesWithoutTheFaces()
{
    // The real command in a process whose font configuration knows Latin faces only.
    QTemporaryDir dir;
    const QString config = writeLatinOnlyFontConfig(dir.path());
    // An empty path means the Latin-only configuration could not be written.
    QVERIFY(!config.isEmpty());
    const QString previous = QDir::currentPath();
    // Switches to the temporary directory only while the book is created, then restores it, so the
    // child finds data.mdb in its own working directory.
    QDir::setCurrent(dir.path());
    Connection::createDatabase(QStringLiteral("data.mdb"));
    QDir::setCurrent(previous);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FONTCONFIG_FILE gives the child the Latin-only configuration, while the test process keeps
    // its own fonts.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    // The child is this same test binary; main hands a first argument of "render" to the
    // application's entry.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("render"), QStringLiteral("--window"), QStringLiteral("dd"),
                 QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--pdf"), QStringLiteral("out.pdf")});
    // Waits up to 60 seconds; a timeout fails the test.
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    // The refusal must show as exit code 1, the install command on stderr and no PDF written.
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(errors.contains(QStringLiteral("sudo apt-get install fonts-arphic-uming fonts-noto-cjk")),
             qPrintable(errors));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
}

void TypeMetricsTest::cleanupTestCase()
{
    // Reports each window's tally after all rows have run, as information only, not as a pass or
    // fail.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        qInfo("%s: %d number slots, %d where the number fits in 宋体", qPrintable(it.key()), it->numberSlots,
              it->fitting);
}

int main(int argc, char* argv[])
{
    // Child mode: the program's own entry, as `corvane render …` runs it.
    if (argc > 1 && qstrcmp(argv[1], "render") == 0)
        return runApplication(argc, argv);
    // A QApplication is created before the tests run, because font metrics and widgets need a GUI
    // application.
    QApplication app(argc, argv);
    TypeMetricsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_type_metrics.moc"
