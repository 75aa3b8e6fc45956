// The shop's own templates past the file: beside the built-in ones in the catalogue, in the four
// template menus and print windows, printed through the same engine, made in the designer window
// with the mouse and the keys, and kept through the command line.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "book/Connection.h"
#include "core/Error.h"
#include "designer/DesignCanvas.h"
#include "designer/FormPhotoDialogs.h"
#include "designer/TemplateDesigner.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFilePrintingSystem.h"
#include "printwindows/CalibrationControls.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/TemplateMenus.h"
#include "shoptemplates/FormPhoto.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"
#include "templates/Catalogue.h"
#include "testsupport/AddressBookRows.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/PdfWords.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"
#include "testsupport/RenderCommandRun.h"
#include "typesetting/Fonts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// PDF points per millimetre (72 points to the inch over 25.4 mm), about 2.835, so a 5 mm shift
// reads as about 14.17 points in the positions pdftotext reports and is divided back to
// millimetres.
constexpr double pointsPerMm = 72.0 / 25.4;

// Each test keeps its address book inside its own temporary directory, so templates saved by one
// test are gone when its directory is removed.
QString book(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("data.mdb"));
}

// The printed-word checks below look for names this book supplies to the templates.
void makeBook(const QString& path)
{
    makeSenderAndRecipientBook(path, QStringLiteral("上海市人民路2号"), QStringLiteral("上海"));
}

// Returns the command's exit status: the tests read 0 as done, 1 as refused input and 2 as an
// unknown action or a missing argument.
int templateCommand(const QStringList& args)
{
    return runTemplateCommand(args);
}

// Renders page one of print window "dd" with the named template, a built-in number or a shop
// template's name, from the book in dir.
QString renderPdf(const QTemporaryDir& dir, const QString& templateName, const QString& pdfName)
{
    const QString pdf = dir.filePath(pdfName);
    const RenderRun run =
        runRenderInProcess({"--window", "dd", "--template", templateName, "--book", book(dir), "--pdf", pdf});
    // The error text is logged so that the caller's later failure on an empty path has a visible
    // cause.
    if (run.status != 0)
        qWarning("render failed: %s", qPrintable(run.errors));
    // Only a successful run yields the path; an empty result makes the callers' word lookups find
    // nothing.
    return run.status == 0 ? pdf : QString();
}

// Finds the first box with the given row and column, or -1. Callers also use the index in the
// template's JSON "boxes" array and in the converted template's text slots, so they rely on the
// three keeping one order.
int boxOf(const ShopTemplate& shop, BoxRow row, const QString& column)
{
    for (qsizetype i = 0; i < shop.boxes.size(); ++i)
        if (shop.boxes.at(i).row == row && shop.boxes.at(i).column == column)
            return int(i);
    return -1;
}

// A photo of a form taken at an angle: the form's corners are dots of four colours.
struct AnglePhoto {
    // The photographed form before any straightening, 600 by 400 pixels.
    QImage image;
    // The form's corners in image pixels, in the order top left, top right, bottom right, bottom
    // left.
    QPolygonF corners;
    // One colour per corner, in the same order as corners, so a straightened picture can be
    // checked corner by corner.
    QList<QColor> colours{Qt::red, Qt::green, Qt::blue, QColor(255, 200, 0)};
};

// Draws a white quadrilateral on grey whose edges are off the axes (the top edge rises from y 60
// to 30), then a 14-pixel-radius dot of each colour on its corner.
AnglePhoto anglePhoto()
{
    AnglePhoto photo;
    photo.image = QImage(600, 400, QImage::Format_RGB32);
    photo.image.fill(QColor(90, 90, 90));
    photo.corners = QPolygonF({QPointF(80, 60), QPointF(520, 30), QPointF(560, 350), QPointF(50, 370)});
    QPainter painter(&photo.image);
    // No pen, so the polygon and dots are filled shapes without an outline in another colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The white page is drawn first so the dots end up on top of its corners.
    painter.drawPolygon(photo.corners);
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(photo.colours.at(i));
        painter.drawEllipse(photo.corners.at(i), 14, 14);
    }
    return photo;
}

// The words of a template printed to a PDF file through the page engine, as pdftotext places them.
QStringList printedWords(WaybillTemplate& t, const SlotRows& rows, const QString& pdf)
{
    // The page is built directly from the template and rows, bypassing the print window, so both
    // the original and the copy go through the same engine path.
    TemplateReportPage page(t, rows);
    // No progress display while printing inside a test.
    page.showProgress = false;
    PdfFilePrintingSystem system(pdf);
    page.setPrintingSystem(&system);
    // A failed job gives an empty list; the callers also check for the sender's name, so two
    // failures do not pass as equal output.
    return page.printJob() ? placedWords(pdf) : QStringList();
}

// What a template prints on a 600-dpi printer that takes the form's size: each text with its
// baseline and type.
QStringList printedTextMap(WaybillTemplate& t, const SlotRows& rows)
{
    // One printer at 600 dpi that takes custom sizes, so the page is printed at the form's own
    // size rather than fitted to a stock sheet.
    PrintingTestDouble printing;
    printing.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"), 600)};
    TemplateReportPage page(t, rows);
    page.showProgress = false;
    page.setPrintingSystem(&printing);
    QStringList map;
    // Anything but exactly one recorded job yields an empty map, which the caller's name check
    // then rejects.
    if (!page.printJob() || printing.jobs.size() != 1)
        return map;
    // Baselines are given to two decimals and point sizes to three, so differences smaller than
    // that are not counted, while a different line break or a shrunk size is.
    for (const RecordedSheet& sheet : printing.jobs.first().sheets)
        for (const DrawnText& d : sheet.texts)
            map << QStringLiteral("%1 @ %2,%3 %4 %5")
                       .arg(d.text)
                       .arg(d.baseline.x(), 0, 'f', 2)
                       .arg(d.baseline.y(), 0, 'f', 2)
                       .arg(d.font.family())
                       .arg(d.font.pointSizeF(), 0, 'f', 3);
    return map;
}

// Long values, so that most boxes wrap or shrink: where a copy breaks a line otherwise, it shows.
const QHash<QString, QString> longSender{{"姓名", "欧阳晓峰"},
                                         {"城市", "深圳"},
                                         {"邮编", "518057"},
                                         {"寄件单位", "深圳市前海青禾茶叶进出口贸易有限公司"},
                                         {"地址", "广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B座1203室"},
                                         {"手机", "13858123467"},
                                         {"电话", "0755-86001234 转 8023"},
                                         {"签名", "欧阳晓峰"},
                                         {"年", "2026"},
                                         {"月", "12"},
                                         {"日", "13"}};
// The 22-digit phone and the long unit and address values are meant not to fit their boxes.
const QHash<QString, QString> longRecipient{{"姓名", "司马相如"},
                                            {"城市", "乌鲁木齐"},
                                            {"邮编", "830000"},
                                            {"收件单位", "新疆维吾尔自治区乌鲁木齐市天山区江城机电设备有限公司"},
                                            {"地址", "乌鲁木齐市天山区解放南路街道人民路红旗大厦二十三层2301-2305室"},
                                            {"手机", "1390000111113707151234"},
                                            {"电话", "0991-2801234"},
                                            {"内件品名", "茶叶礼盒（易碎，轻放）六盒装"},
                                            {"数量", "6"},
                                            {"备注", "工作日送达，先电话联系"}};

// The first function answers sender columns and the second recipient columns; QHash::value gives
// an empty string for any other column, so such boxes print nothing.
SlotRows longRows()
{
    return SlotRows{[](const QString& c) { return longSender.value(c); },
                    [](const QString& c) { return longRecipient.value(c); }};
}

// The window's catalogue with a copy of each of its built-in templates after them (34 is 1's).
Catalogue catalogueWithCopies(PrintWindowKind window)
{
    // The built-in catalogue, read before any copies are installed.
    const Catalogue built(window);
    QList<ShopTemplate> copies;
    for (int n = 1; n <= Catalogue::templateCount; ++n)
        copies << shopFromWaybill(built.waybillTemplate(n), QStringLiteral("副本%1").arg(n));
    installShopTemplates(copies);
    // The catalogue is built again after installing; only this second one contains the copies, at
    // numbers templateCount + n.
    return Catalogue(window);
}

// sender: 姓名 城市 寄件单位 邮编 地址 手机 电话 签名 备注 年 月 日
const QStringList clerkSender{"王立新", "杭州",   "青禾茶叶", "310012", "文三路478号", "13858123467",
                              "",       "王立新", "",         "2026",   "12",          "13"};
// recipient: 姓名 城市 收件单位 邮编 地址 手机 电话 内件品名 数量 备注
const QStringList clerkRecipient{"周强", "武汉", "江城机电", "430070", "珞喻路9号", "13707151234", "", "茶叶", "2", ""};

// Each channel may be off by less than 60, which absorbs the blending from resampling; for
// example, (230, 180, 30) still counts as the (255, 200, 0) corner.
bool near(QColor seen, QColor wanted)
{
    return qAbs(seen.red() - wanted.red()) < 60 && qAbs(seen.green() - wanted.green()) < 60
           && qAbs(seen.blue() - wanted.blue()) < 60;
}

}

class ShopTemplatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and installs an empty list, so templates installed by one test do not
    // appear in the next test's catalogues.
    void cleanup() { installShopTemplates({}); }

    // One row per print window kind, named after it.
    void builtInTemplatesSurviveACopy_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        for (PrintWindowKind kind : allPrintWindowKinds)
            QTest::newRow(qPrintable(printWindowKindName(kind))) << kind;
    }

    // Millimetres to a thousandth bring every pixel back: a copy nobody edited is the template.
    void builtInTemplatesSurviveACopy()
    {
        QFETCH(PrintWindowKind, window);
        const Catalogue catalogue(window);
        for (int n = 1; n <= Catalogue::templateCount; ++n) {
            const WaybillTemplate& built = catalogue.waybillTemplate(n);
            const ShopTemplate shop = shopFromWaybill(built, QStringLiteral("副本"));
            // 34 is the number the copy takes, the first one after the built-ins.
            const WaybillTemplate copy = waybillFromShop(shop, 34, 598);
            // The band follows the page (a few built-in bands stop a few pixels short of it, which
            // moves nothing that prints).
            QVERIFY(qAbs(copy.band.height.value - built.band.height.value) <= 4 && copy.band.width == built.band.width);
            // Page size and banner must come back exactly, not just the boxes.
            QCOMPARE(copy.pageWidth.value, built.pageWidth.value);
            QCOMPARE(copy.pageLength.value, built.pageLength.value);
            QCOMPARE(copy.banner, built.banner);
            QCOMPARE(copy.textSlots.size(), built.textSlots.size());
            for (qsizetype i = 0; i < built.textSlots.size(); ++i) {
                const TextSlot& a = built.textSlots.at(i);
                const TextSlot& b = copy.textSlots.at(i);
                // Every slot must match in position, role, column, large-type flag, pixel size and
                // boldness; the message names the template and slot that differ.
                QVERIFY2(a.rect == b.rect && a.role == b.role && a.column == b.column && a.largeType == b.largeType
                             && a.fontPixelSize() == b.fontPixelSize() && a.font.bold() == b.font.bold(),
                         qPrintable(QStringLiteral("template %1 slot %2").arg(n).arg(a.number)));
            }
            // Even a copy of a built-in template carries a picture.
            QVERIFY(!shop.picture.isEmpty());
        }
    }

    void copyOfTemplateOnePrintsLikeTemplateOne()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        // Makes a shop template from built-in 1 through the command line, the same path a shop
        // would use.
        QCOMPARE(templateCommand({"copy", "1", "副本", "--book", book(dir)}), 0);
        const QString original = renderPdf(dir, "1", "original.pdf");
        const QString copy = renderPdf(dir, "副本", "copy.pdf");
        QVERIFY(!original.isEmpty() && !copy.isEmpty());
        // placedWords lists each word with its position, so equal lists mean the same text at the
        // same places.
        const QStringList words = placedWords(original);
        // Guards against two renders that are equal only because both print nothing.
        QVERIFY(words.join('\n').contains("王立新"));
        QVERIFY(words.join('\n').contains("李收件"));
        QCOMPARE(placedWords(copy), words);
    }

    void aBoxMovedInTheFilePrintsThatMuchFurther()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        // The unmoved copy is the reference, so the comparison measures only the edited offset.
        QCOMPARE(templateCommand({"copy", "1", "原样", "--book", book(dir)}), 0);
        const QString file = dir.filePath("原样.zip");
        QCOMPARE(templateCommand({"export", "原样", file, "--book", book(dir)}), 0);

        // template.json as a shop's script would edit it: the sender's name box 5.0 mm right.
        const ShopTemplate exported = readTemplateFile(file);
        // The picture is referred to by file name in the JSON, as it is inside the exported file.
        QJsonObject root = QJsonDocument::fromJson(templateJson(exported, "picture.jpg")).object();
        QJsonArray boxes = root.value("boxes").toArray();
        const int name = boxOf(exported, BoxRow::Sender, "姓名");
        QVERIFY(name >= 0);
        QJsonObject box = boxes.at(name).toObject();
        // Adds 5.0 to the box's x_mm, leaving every other field as exported.
        box.insert("x_mm", box.value("x_mm").toDouble() + 5.0);
        boxes.replace(name, box);
        root.insert("boxes", boxes);
        // A new name, because importing under a name that already exists is refused without
        // --replace.
        root.insert("name", "右移");
        QString pictureName;
        ShopTemplate moved = parseTemplateJson(QJsonDocument(root).toJson(), &pictureName);
        // The picture bytes are copied over from the exported template before writing, so the new
        // file carries the same image.
        moved.picture = exported.picture;
        const QString movedFile = dir.filePath("右移.zip");
        writeTemplateFile(moved, movedFile);
        QCOMPARE(templateCommand({"import", movedFile, "--book", book(dir)}), 0);

        // wordLeft gives the name's left edge in points on page 1; moving it 5 mm should add about
        // 14.17 points.
        const double before = wordLeft(renderPdf(dir, "原样", "before.pdf"), 1, "王立新");
        const double after = wordLeft(renderPdf(dir, "右移", "after.pdf"), 1, "王立新");
        QVERIFY(before > 0);
        // Converted back, 14.17 points over 2.835 is 5.0 mm, and a difference of up to 0.1 mm is
        // allowed.
        QVERIFY2(qAbs((after - before) / pointsPerMm - 5.0) <= 0.1,
                 qPrintable(QStringLiteral("moved %1 mm").arg((after - before) / pointsPerMm)));
    }

    void exportThenImportKeepsTheTemplate()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        // Built-in 18 is copied, so the round trip is tested on a template other than 1.
        QCOMPARE(templateCommand({"copy", "18", "顺丰三", "--book", book(dir)}), 0);
        const QString file = dir.filePath("t.zip");
        QCOMPARE(templateCommand({"export", "顺丰三", file, "--book", book(dir)}), 0);
        // A name that exists is refused without --replace, and taken with it or under --name.
        QCOMPARE(templateCommand({"import", file, "--book", book(dir)}), 1);
        // The same file imported under a second name, to compare against the replaced one later.
        QCOMPARE(templateCommand({"import", file, "--name", "另一个", "--book", book(dir)}), 0);
        QCOMPARE(templateCommand({"import", file, "--replace", "--book", book(dir)}), 0);
        Connection connection(book(dir));
        ShopTemplateStore store(connection);
        // The copy imported under the second name is renamed here so that the comparison checks
        // every other field against the replaced template.
        ShopTemplate other = store.find("另一个").value();
        other.name = "顺丰三";
        QCOMPARE(other, store.find("顺丰三").value());
        // Two templates: the replaced one and the one imported under --name; the refused import
        // added nothing.
        QCOMPARE(store.templates().size(), 2);
    }

    void badInputChangesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // The fixture directory is taken from the CORVANE_SOURCE_DIR environment variable.
        const QString fixtures = QDir(qEnvironmentVariable("CORVANE_SOURCE_DIR")).filePath("tests/fixtures/templates/");
        QTest::newRow("hostile file") << QStringList{"import", fixtures + "huge_picture.zip"} << 1;
        // 34 is already past the built-in numbers, so it cannot be copied.
        QTest::newRow("not a built-in number") << QStringList{"copy", "34", "x"} << 1;
        QTest::newRow("existing name") << QStringList{"copy", "2", "已有"} << 1;
        QTest::newRow("unknown template") << QStringList{"delete", "没有"} << 1;
        QTest::newRow("export of unknown") << QStringList{"export", "没有", "/tmp/none.zip"} << 1;
        // Status 2, not 1: an unknown action and a missing argument are usage errors, not refused
        // input.
        QTest::newRow("unknown action") << QStringList{"rename", "a", "b"} << 2;
        QTest::newRow("missing argument") << QStringList{"copy", "1"} << 2;
    }

    void badInputChangesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QTemporaryDir dir;
        makeBook(book(dir));
        // Every row starts from one template called 已有, which is also what the "existing name" row
        // clashes with.
        QCOMPARE(templateCommand({"copy", "1", "已有", "--book", book(dir)}), 0);
        // The --book option is appended to each row's arguments, so each command runs against this
        // test's book.
        QCOMPARE(templateCommand(args + QStringList{"--book", book(dir)}), status);
        Connection connection(book(dir));
        const QList<ShopTemplate> kept = ShopTemplateStore(connection).templates();
        // After any of the bad commands the book still holds exactly that template, unchanged: its
        // name and its company, EMS, from built-in 1.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().name, QString("已有"));
        QCOMPARE(kept.first().company, QString("EMS"));
    }

    // Saved or removed by another station or program: the menus show it the next time they open,
    // and a menu opened with nothing changed reads nothing again.
    void anotherProgramsTemplatesShowWhenTheMenuOpens()
    {
        MainWindowFixture fixture;
        MainWindow& form = fixture.form();
        // Waits until the window has read the shop templates once, so later generation counts
        // start from a settled value.
        QTRY_VERIFY(shopTemplatesGeneration() > 0);   // the window's own reading, once it shows
        // A second connection to the same book file plays the other station or program.
        Connection other(form.connection().fileName());
        ShopTemplateStore theirs(other);
        const Catalogue builtIn(PrintWindowKind::Dd);
        QMenu* menu = form.templateMenu(PrintWindowKind::Pd);
        QMenu* submenu = menu->findChild<QMenu*>("ShopTemplates");
        // Opening is simulated by emitting aboutToShow on the menu and then the submenu, in that
        // order, as Qt does when the user opens them.
        const auto shown = [&] {
            Q_EMIT menu->aboutToShow();
            Q_EMIT submenu->aboutToShow();
            QStringList names;
            // Only actions named with the "Shop:" prefix are shop templates; the designer entry
            // and any others are left out.
            for (const QAction* action : submenu->actions())
                if (action->objectName().startsWith("Shop:"))
                    names << action->text();
            return names;
        };
        QCOMPARE(shown(), QStringList());
        theirs.save(shopFromWaybill(builtIn.waybillTemplate(9), "他们的顺丰"), false);
        QCOMPARE(shown(), QStringList{"他们的顺丰"});
        // The generation taken after a read; opening again with nothing changed must not move it.
        const quint64 generation = shopTemplatesGeneration();
        QCOMPARE(shown(), QStringList{"他们的顺丰"});
        QCOMPARE(shopTemplatesGeneration(), generation);
        // A save and a removal before one opening: both must show together at the next opening.
        theirs.save(shopFromWaybill(builtIn.waybillTemplate(1), "他们的EMS"), false);
        theirs.remove("他们的顺丰");
        QCOMPARE(shown(), QStringList{"他们的EMS"});
    }

    void renderRefusesAnUnknownTemplateName()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        const RenderRun run = runRenderInProcess(
            {"--window", "dd", "--template", "一", "--book", book(dir), "--pdf", dir.filePath("a.pdf")});
        // Status 1 with a message naming the template, and no PDF file left behind.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains("没有名为“一”的自定义模板"), qPrintable(run.errors));
        QVERIFY(!QFile::exists(dir.filePath("a.pdf")));
    }

    void theFourMenusAndWindowsOpenShopTemplates()
    {
        MainWindowFixture fixture;
        MainWindow& form = fixture.form();
        ShopTemplateStore store(form.connection());
        const Catalogue builtIn(PrintWindowKind::Dd);
        store.save(shopFromWaybill(builtIn.waybillTemplate(9), "店里的顺丰"), false);
        // Reinstalls the book's templates, so the one just saved is in the catalogues before the
        // print windows are created.
        installBookTemplates(form.connection());
        form.createPrintWindows();
        for (PrintWindowKind kind : allPrintWindowKinds) {
            QMenu* submenu = form.templateMenu(kind)->findChild<QMenu*>("ShopTemplates");
            QVERIFY(submenu);
            QCOMPARE(submenu->title(), QString("自定义模板"));
            // The entries are filled when the submenu is about to show, so the lookup below comes
            // after this signal.
            Q_EMIT submenu->aboutToShow();
            auto* entry = submenu->findChild<QAction*>("Shop:店里的顺丰");
            QVERIFY2(entry, qPrintable(printWindowKindName(kind)));
            QCOMPARE(entry->text(), QString("店里的顺丰"));
            QVERIFY(submenu->findChild<QAction*>("TemplateDesigner"));

            const TemplateChoice choice = shopTemplateChoices(kind).first();
            // The saved template is the first choice and takes number 34, the first after the
            // built-ins.
            QCOMPARE(choice.templateNumber, 34);
            // As tall as the built-in window of a 568 px page (682), give or take the tab row's spare.
            QVERIFY(qAbs(choice.height - 682) <= 2);
            PrintWindow* window = form.printWindow(kind);
            // Keeps the built-in template's report page so it can later be checked that showing
            // shop templates did not replace it.
            TemplateReportPage* builtInPage = &window->reportPage(1);
            window->prepare(choice.windowCaption, choice.templateNumber, choice.height);
            QCOMPARE(window->shownTemplate(), 34);
            QVERIFY(window->viewBox(Catalogue::slotCount + 1));
            QCOMPARE(window->windowTitle(), QString("店里的顺丰"));

            // One saved while the window exists shows the next time it opens; the built-in
            // template's report page is the one it was.
            store.save(shopFromWaybill(builtIn.waybillTemplate(1), QString("后加的%1").arg(int(kind))), false);
            installBookTemplates(form.connection());
            // After reinstalling, the newly saved template is the last choice.
            const TemplateChoice later = shopTemplateChoices(kind).last();
            window->prepare(later.windowCaption, later.templateNumber, later.height);
            QCOMPARE(window->shownTemplate(), later.templateNumber);
            QCOMPARE(window->model().catalogue().waybillTemplate(later.templateNumber).variant, later.itemName);
            QCOMPARE(&window->reportPage(1), builtInPage);
            // Hidden before the next kind's window is prepared.
            window->hide();
        }
    }

    // Each window is run with shrinking on ("shrink") and off ("cut").
    void everyCopyPrintsAsItsOriginal_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        QTest::addColumn<bool>("shrink");
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (bool shrink : {true, false})
                QTest::newRow(qPrintable(printWindowKindName(kind) + (shrink ? " shrink" : " cut"))) << kind << shrink;
    }

    // A copy made in a window prints every text where, and in the type, the window's own template
    // prints it, from the same rows, long values that wrap or shrink included.
    void everyCopyPrintsAsItsOriginal()
    {
        QFETCH(PrintWindowKind, window);
        QFETCH(bool, shrink);
        // Built-ins are numbers 1 to templateCount; their copies follow at templateCount + n.
        Catalogue catalogue = catalogueWithCopies(window);
        catalogue.setShrinkToFit(shrink);
        QStringList differing;
        for (int n = 1; n <= Catalogue::templateCount; ++n) {
            const QStringList original = printedTextMap(catalogue.waybillTemplate(n), longRows());
            const QStringList copy = printedTextMap(catalogue.waybillTemplate(Catalogue::templateCount + n), longRows());
            QVERIFY2(original.join(' ').contains(QStringLiteral("欧阳晓峰")), qPrintable(QString::number(n)));
            // Differences are collected rather than failing at the first, so the message lists
            // every template whose copy prints otherwise.
            if (copy != original)
                differing << QString::number(n);
        }
        QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("copies print otherwise: ") + differing.join(", ")));
    }

    // The same seen in the PDF files the window's template and its copy print to.
    void everyCopyPrintsAsItsOriginalInThePdf()
    {
        // Only window Dd, with shrinking on; each PDF file is named after its template number so
        // the files do not overwrite one another.
        Catalogue catalogue = catalogueWithCopies(PrintWindowKind::Dd);
        catalogue.setShrinkToFit(true);
        QTemporaryDir dir;
        QStringList differing;
        for (int n = 1; n <= Catalogue::templateCount; ++n) {
            const QStringList original =
                printedWords(catalogue.waybillTemplate(n), longRows(), dir.filePath(QStringLiteral("%1.pdf").arg(n)));
            const QStringList copy = printedWords(catalogue.waybillTemplate(Catalogue::templateCount + n), longRows(),
                                                  dir.filePath(QStringLiteral("副本%1.pdf").arg(n)));
            QVERIFY2(original.join(' ').contains(QStringLiteral("欧阳晓峰")), qPrintable(QString::number(n)));
            if (copy != original)
                differing << QString::number(n);
        }
        QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("copies print otherwise: ") + differing.join(", ")));
    }

    // The box's face, italic and line width travel with the shop template and its file; a file
    // written before they were kept reads as 宋体, upright, breaking at the box's width.
    void aBoxKeepsItsFaceInTheFile()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        QFont face(QStringLiteral("Noto Sans CJK SC"));
        face.setPixelSize(18);
        face.setItalic(true);
        // The face and italic come from the catalogue's ordinary type, so the copy has to carry a
        // face other than the default.
        catalogue.setOrdinaryType(face, Qt::black);
        const WaybillTemplate& t = catalogue.waybillTemplate(32);
        const ShopTemplate shop = shopFromWaybill(t, QStringLiteral("顺丰五"));
        const ShopBox& address = shop.boxes.at(4);   // slot 567: the view box is 316 px, the print box 305
        QCOMPARE(address.face, QStringLiteral("Noto Sans CJK SC"));
        QVERIFY(address.italic);
        // The extra width is the view box's 316 px minus the print box's 305 px, i.e. 11 px,
        // stored in millimetres and converted back here.
        QCOMPARE(pixelsFromMm(address.wrapExtraMm).value, 11);
        // Back to a template, the face and italic survive, and the two widths are rebuilt from the
        // print width and the extra.
        const WaybillTemplate back = waybillFromShop(shop, 34, 598);
        QCOMPARE(back.textSlots.at(4).font.family(), QStringLiteral("Noto Sans CJK SC"));
        QVERIFY(back.textSlots.at(4).font.italic());
        QCOMPARE(back.textSlots.at(4).viewRect.width.value, 316);
        QCOMPARE(back.textSlots.at(4).rect.width.value, 305);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.zip"));
        writeTemplateFile(shop, file);
        // Writing and reading the file gives an equal template, face and line width included.
        QCOMPARE(readTemplateFile(file), shop);

        QJsonObject root = QJsonDocument::fromJson(templateJson(shop, QString())).object();
        QJsonArray boxes = root.value("boxes").toArray();
        QJsonObject old = boxes.at(4).toObject();
        // Removing the three keys makes the box look like one from a file written before they
        // existed.
        old.remove("face");
        old.remove("italic");
        old.remove("wrap_extra_mm");
        boxes.replace(4, old);
        root.insert("boxes", boxes);
        QString pictureName;
        const ShopTemplate before = parseTemplateJson(QJsonDocument(root).toJson(), &pictureName);
        QCOMPARE(before.boxes.at(4).face, QStringLiteral("宋体"));
        QVERIFY(!before.boxes.at(4).italic);
        QCOMPARE(before.boxes.at(4).wrapExtraMm, 0.0);

        // A face with a control character in it must be rejected while parsing.
        old.insert("face", QString("宋\x01体"));
        boxes.replace(4, old);
        root.insert("boxes", boxes);
        try {
            parseTemplateJson(QJsonDocument(root).toJson(), &pictureName);
            QFAIL("a face with a control character was taken");
        } catch (const Error& e) {
            // The error names the box by its 1-based position: index 4 is the fifth box.
            QVERIFY2(e.message().contains(QStringLiteral("第 5 个框的 face")), qPrintable(e.message()));
        }
    }

    // The clerk's flow: move 20/15 in the window, 保存位置, then 另存为自定义模板 on the tool bar,
    // save the copy in the designer and print both: the 单位名称 line lands at the same place, in
    // this run and the next.
    void aCopyMadeAfterSavingThePlacePrintsWhereTheWindowPrinted()
    {
        // The book holds the clerk's sender and recipient rows, so the recipient's unit name is
        // printed and can be found in the PDF.
        MainWindowFixture fixture({clerkSender}, {clerkRecipient});
        MainWindow& form = fixture.form();
        form.createPrintWindows();
        PrintWindow& window = *form.printWindow(PrintWindowKind::Dd);
        // The built-in EMS template's menu entry; triggering it opens the window with that
        // template.
        QAction* ems = form.templateMenu(PrintWindowKind::Dd)->findChild<QAction*>("EMS1");
        QVERIFY(ems);
        QFont face(QStringLiteral("Noto Sans CJK SC"));
        face.setPixelSize(16);
        ScriptedFontChooser fonts;
        fonts.answer = face;
        // The window's font chooser answers with this face without showing a dialog, which is why
        // the stored copy later carries it.
        window.setFontChooser(&fonts);
        bool offered = false;
        // whileOpen triggers the entry, runs the steps while the window is open and reports
        // whether it opened.
        const bool opened = whileOpen(
            window, [ems] { ems->trigger(); },
            [&](PrintWindow& w) {
                QTest::mouseClick(w.findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
                auto* down = w.findChild<QLineEdit*>("Edit1");
                auto* right = w.findChild<QLineEdit*>("Edit2");
                QTest::keyClicks(down, "20");
                QTest::mouseClick(w.findChild<QToolButton*>("SpeedButton5"), Qt::LeftButton);
                QTest::keyClicks(right, "15");
                QTest::mouseClick(w.findChild<QToolButton*>("SpeedButton6"), Qt::LeftButton);
                // The place is saved before "save as", so the copy is made from the moved
                // positions.
                QTest::mouseClick(w.calibration()->saveButton(), Qt::LeftButton);
                QToolButton* saveAs = w.findChild<QToolButton*>("SaveAsShopTemplate");
                // Clicked only if the button is shown with this text; offered records it for the
                // check after the window closes.
                offered = saveAs && saveAs->isVisible() && saveAs->text() == QStringLiteral("另存为自定义模板");
                if (offered)
                    QTest::mouseClick(saveAs, Qt::LeftButton);
            });
        QVERIFY(opened);
        QVERIFY(offered);
        // Saving as a shop template closes the print window, and the designer opens in its place.
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(form.templateDesigner() && form.templateDesigner()->isVisible());
        TemplateDesigner* designer = form.templateDesigner();
        QCOMPARE(designer->document().shopTemplate().name, QStringLiteral("EMS（自定义）"));
        auto* tools = designer->findChild<QToolBar*>("DesignerTools");
        QAction* save = designer->findChild<QAction*>("Save");
        QVERIFY(tools && save);
        QTest::mouseClick(tools->widgetForAction(save), Qt::LeftButton);
        // A clean undo stack after the click shows the save went through.
        QVERIFY(designer->document().undoStack().isClean());
        designer->close();

        QMenu* submenu = form.templateMenu(PrintWindowKind::Dd)->findChild<QMenu*>("ShopTemplates");
        // Both aboutToShow signals are emitted so the submenu lists the template just saved.
        Q_EMIT form.templateMenu(PrintWindowKind::Dd)->aboutToShow();
        Q_EMIT submenu->aboutToShow();
        QAction* copyEntry = submenu->findChild<QAction*>(QStringLiteral("Shop:EMS（自定义）"));
        QVERIFY(copyEntry);

        QTemporaryDir dir;
        // Prints the entry's template to a PDF and returns the recipient unit line's position in
        // mm; -1 means the print failed and -2 that the line was not found, so each failure shows
        // up differently in the messages.
        const auto printedAt = [&](QAction* entry, const QString& name) {
            const QString pdf = dir.filePath(name);
            PdfFilePrintingSystem system(pdf);
            if (!printShownTemplate(window, entry, system, 0, name))
                return QPointF(-1, -1);
            const QStringList words = placedWords(pdf);
            for (const QString& w : words)
                if (w.startsWith(QStringLiteral("江城机电 @"))) {
                    // A word reads "text @ x,y" in points; the part after " @ " is split at the
                    // comma.
                    const QStringList box = w.section(QStringLiteral(" @ "), 1).split(',');
                    return QPointF(box.at(0).toDouble(), box.at(1).toDouble()) / pointsPerMm;
                }
            return QPointF(-2, -2);
        };
        const QPointF original = printedAt(ems, QStringLiteral("original.pdf"));
        const QPointF copy = printedAt(copyEntry, QStringLiteral("copy.pdf"));
        const Catalogue built(PrintWindowKind::Dd);
        // Slot 10's place in the unmoved built-in template, in 96-dpi template pixels converted to
        // mm: 96 px is 25.4 mm.
        const QPointF unmoved = QPointF(built.slot(10).rect.x.value, built.slot(10).rect.y.value) * 25.4 / 96.0;
        QVERIFY2(original.x() > 0, qPrintable(QStringLiteral("%1").arg(original.x())));
        // The window's horizontal move of 15 px is 15 × 25.4 / 96, about 3.97 mm, allowed to be
        // off by up to 1 mm.
        QVERIFY2(qAbs(original.x() - unmoved.x() - 15 * 25.4 / 96.0) < 1.0, "the original is not moved 15 px right");
        // The copy must land within 0.1 mm of the original on both axes.
        QVERIFY2(qAbs(copy.x() - original.x()) <= 0.1 && qAbs(copy.y() - original.y()) <= 0.1,
                 qPrintable(QStringLiteral("the copy prints %1 mm lower and %2 mm further right")
                                .arg(copy.y() - original.y())
                                .arg(copy.x() - original.x())));
        // The copy carries the window's face.
        const ShopTemplate stored = ShopTemplateStore(form.connection()).find(QStringLiteral("EMS（自定义）")).value();
        // Box index 9 of the copy has the face the scripted chooser answered.
        QCOMPARE(stored.boxes.at(9).face, QStringLiteral("Noto Sans CJK SC"));

        // The next start prints them alike too: the headless command lays out as the window does.
        const auto rendered = [&](const QString& templateName, const QString& name) {
            const QString pdf = dir.filePath(name);
            const RenderRun run = runRenderInProcess(
                {"--window", "dd", "--template", templateName, "--book", form.connection().fileName(), "--pdf", pdf});
            // -1 when the command fails; otherwise the unit name's left edge in points.
            return run.status == 0 ? wordLeft(pdf, 1, QStringLiteral("江城机电")) : -1.0;
        };
        const double originalNext = rendered(QStringLiteral("1"), QStringLiteral("original-next.pdf"));
        QVERIFY(originalNext > 0);
        // The command line's built-in print must agree with what the window printed, within 0.1
        // mm.
        QVERIFY(qAbs(originalNext / pointsPerMm - original.x()) <= 0.1);
        QVERIFY(qAbs(rendered(QStringLiteral("EMS（自定义）"), QStringLiteral("copy-next.pdf")) - originalNext) / pointsPerMm
                <= 0.1);
    }

    void aPrintWindowSavesItsTemplateWithItsMovesAndType()
    {
        MainWindowFixture fixture;
        MainWindow& form = fixture.form();
        form.createPrintWindows();
        PrintWindow* window = form.printWindow(PrintWindowKind::Edd);
        // 10 px down and 4 px left, given as the text the window's fields would hold.
        QVERIFY(window->model().moveVertically("10"));
        QVERIFY(window->model().moveHorizontally("-4"));
        // Type of 20 px, not bold, applied to the ordinary boxes.
        window->model().setType(songTi(20, false), Qt::black);
        window->prepare("EMS快递单模板", 1, 592);
        QTest::mouseClick(window->saveAsButton(), Qt::LeftButton);   // 另存为自定义模板
        QTRY_VERIFY(form.templateDesigner() && form.templateDesigner()->isVisible());
        const ShopTemplate& copy = form.templateDesigner()->document().shopTemplate();
        const WaybillTemplate& built = Catalogue(PrintWindowKind::Edd).waybillTemplate(1);
        QCOMPARE(copy.name, QString("EMS（自定义）"));
        QCOMPARE(copy.boxes.size(), built.textSlots.size());
        for (qsizetype i = 0; i < copy.boxes.size(); ++i) {
            const TextSlot& slot = built.textSlots.at(i);
            // Each box's x and y, converted back to pixels, are the built-in slot's position plus
            // the window's move: x − 4 and y + 10.
            QCOMPARE(pixelsFromMm(copy.boxes.at(i).xMm).value, slot.rect.x.value - 4);
            QCOMPARE(pixelsFromMm(copy.boxes.at(i).yMm).value, slot.rect.y.value + 10);
            // Large-type slots keep their own size and stay bold; every other box takes the 20 px
            // chosen above and is not bold.
            QCOMPARE(copy.boxes.at(i).sizePx, slot.largeType ? slot.fontPixelSize() : 20);
            QCOMPARE(copy.boxes.at(i).bold, slot.largeType);
        }
        QVERIFY(!copy.picture.isEmpty());
        // Marked clean so that closing the designer at fixture teardown asks nothing.
        form.templateDesigner()->document().undoStack().setClean();
    }

    // The properties panel offers the box's face: chosen for the selected box, undone with Ctrl+Z.
    void thePropertiesPanelSetsABoxFace()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        connection.open();
        // Empty rows, since only the box properties matter here.
        TemplateDesigner designer(connection, SlotRows{});
        designer.newFromBuiltIn(1);
        designer.show();
        designer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&designer));
        DesignCanvas* canvas = designer.canvas();
        // Zoom 1.0, so the canvas positions from boxRect can be clicked directly.
        canvas->setZoom(1.0);
        const int name = boxOf(designer.document().shopTemplate(), BoxRow::Sender, "姓名");
        // A click at the box's centre selects just that box.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->boxRect(name).center().toPoint());
        QCOMPARE(designer.document().selection(), QList<int>{name});
        auto* face = designer.findChild<QComboBox*>("BoxFace");
        QVERIFY(face && face->isEnabled());
        // A box that never chose a face shows the default, 宋体.
        QCOMPARE(face->currentText(), QStringLiteral("宋体"));
        face->setFocus();
        face->lineEdit()->selectAll();
        QTest::keyClicks(face->lineEdit(), QStringLiteral("Noto Sans CJK SC"));
        // Return commits the typed face as one change to the selected box.
        QTest::keyClick(face->lineEdit(), Qt::Key_Return);
        QCOMPARE(designer.document().shopTemplate().boxes.at(name).face, QStringLiteral("Noto Sans CJK SC"));
        // The printed template takes the new face too, not only the designer's box.
        const WaybillTemplate printed = waybillFromShop(designer.document().shopTemplate(), 34, 598);
        QCOMPARE(printed.textSlots.at(name).font.family(), QStringLiteral("Noto Sans CJK SC"));
        canvas->setFocus();
        // Ctrl+Z on the canvas undoes the face change, and the panel follows the undone value.
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(designer.document().shopTemplate().boxes.at(name).face, QStringLiteral("宋体"));
        QCOMPARE(face->currentText(), QStringLiteral("宋体"));
        // Marked clean so that closing the designer does not ask to save.
        designer.document().undoStack().setClean();
    }

    void dragArrowKeysAndUndoInTheDesigner()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        connection.open();
        TemplateDesigner designer(connection, SlotRows{});
        designer.newFromBuiltIn(1);
        designer.show();
        designer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&designer));
        DesignCanvas* canvas = designer.canvas();
        // Zoom 1.0, so the drag's canvas pixels map to millimetres through pixelsPerMm alone.
        canvas->setZoom(1.0);
        const int name = boxOf(designer.document().shopTemplate(), BoxRow::Sender, "姓名");
        const ShopBox start = designer.document().shopTemplate().boxes.at(name);

        // A 50 px drag at 96 dpi: 50 template pixels, 13.229 mm.
        const QPoint from = canvas->boxRect(name).center().toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // The move goes in two steps, ending 50 px right of the press, with no vertical movement.
        QTest::mouseMove(canvas, from + QPoint(20, 0));
        QTest::mouseMove(canvas, from + QPoint(50, 0));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(50, 0));
        const double dragMm = 50 / canvas->pixelsPerMm();
        // The new x is rounded to a thousandth of a millimetre; for example, 50 px at 96 dpi is
        // 13.229 mm.
        QCOMPARE(designer.document().shopTemplate().boxes.at(name).xMm, std::round((start.xMm + dragMm) * 1000) / 1000);
        QCOMPARE(designer.document().shopTemplate().boxes.at(name).yMm, start.yMm);
        QCOMPARE(designer.document().selection(), QList<int>{name});

        // Saved, it prints the drag's millimetres further right.
        designer.document().change("名称", [](ShopTemplate& t) { t.name = "拖过的"; });
        QVERIFY(designer.save());
        // An undragged copy of built-in 1, rendered from the same book, is the reference.
        QCOMPARE(templateCommand({"copy", "1", "没拖的", "--book", book(dir)}), 0);
        const double still = wordLeft(renderPdf(dir, "没拖的", "still.pdf"), 1, "王立新");
        const double dragged = wordLeft(renderPdf(dir, "拖过的", "dragged.pdf"), 1, "王立新");
        QVERIFY(still > 0);
        // The printed shift converted back to mm must be within 0.1 mm of the drag's millimetres.
        QVERIFY2(qAbs((dragged - still) / pointsPerMm - dragMm) <= 0.1,
                 qPrintable(
                     QStringLiteral("moved %1 mm, dragged %2 mm").arg((dragged - still) / pointsPerMm).arg(dragMm)));

        // Arrow keys: 0.1 mm, with Shift 1 mm.
        const ShopBox afterDrag = designer.document().shopTemplate().boxes.at(name);
        canvas->setFocus();
        // Two Right presses add 0.2 mm and Shift+Down adds 1 mm, checked to 1e-9.
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        const ShopBox keyed = designer.document().shopTemplate().boxes.at(name);
        QVERIFY(qAbs(keyed.xMm - (afterDrag.xMm + 0.2)) < 1e-9);
        QVERIFY(qAbs(keyed.yMm - (afterDrag.yMm + 1.0)) < 1e-9);

        // Ctrl+Z takes each step back (three keys, the name, the drag), to where the box stood
        // before the drag; Ctrl+Y redoes the drag.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        // Four undos remove the three key moves and the rename, leaving the box where the drag put
        // it.
        QCOMPARE(designer.document().shopTemplate().boxes.at(name), afterDrag);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(designer.document().shopTemplate().boxes.at(name), start);
        // Nothing is left to undo: opening from the built-in template is not an undo step.
        QVERIFY(!designer.document().undoStack().canUndo());
        QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
        // Redo brings back only the drag.
        QCOMPARE(designer.document().shopTemplate().boxes.at(name).xMm, afterDrag.xMm);
    }

    void resizeAlignAndSpacing()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        TemplateDesigner designer(connection, SlotRows{});
        designer.newFromBuiltIn(1);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignCanvas* canvas = designer.canvas();
        // At zoom 2.0 the drag distances are converted with canvas->pixelsPerMm(), so the expected
        // sizes follow the zoom.
        canvas->setZoom(2.0);
        DesignDocument& document = designer.document();

        // The handle at the lower right of a selected box resizes it.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->boxRect(0).center().toPoint());
        const ShopBox before = document.shopTemplate().boxes.at(0);
        const QPoint corner = canvas->boxRect(0).bottomRight().toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
        QTest::mouseMove(canvas, corner + QPoint(30, 15));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(30, 15));
        const ShopBox resized = document.shopTemplate().boxes.at(0);
        // 30 and 15 canvas pixels become width and height in mm through the canvas's pixels per
        // mm, within 0.01 mm.
        QVERIFY(qAbs(resized.widthMm - (before.widthMm + 30 / canvas->pixelsPerMm())) < 0.01);
        QVERIFY(qAbs(resized.heightMm - (before.heightMm + 15 / canvas->pixelsPerMm())) < 0.01);
        // The resize leaves the box's x where it was.
        QCOMPARE(resized.xMm, before.xMm);

        // Ctrl adds to the selection; align and spacing act on all of it.
        const QList<int> chosen{1, 2, 5};
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->boxRect(chosen[0]).center().toPoint());
        // Ctrl-clicks add boxes 2 and 5 to the selection that the plain click on box 1 started.
        for (int b : chosen.mid(1))
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, canvas->boxRect(b).center().toPoint());
        QCOMPARE(document.selection(), chosen);
        designer.findChild<QAction*>("AlignLeft")->trigger();
        for (int b : chosen)
            QCOMPARE(document.shopTemplate().boxes.at(b).xMm, document.shopTemplate().boxes.at(chosen[0]).xMm);
        designer.findChild<QAction*>("SpaceDown")->trigger();
        QList<ShopBox> boxes;
        for (int b : chosen)
            boxes << document.shopTemplate().boxes.at(b);
        std::sort(boxes.begin(), boxes.end(), [](const ShopBox& a, const ShopBox& b) { return a.yMm < b.yMm; });
        // A gap is the next box's top minus the previous box's bottom, after sorting by y.
        const double firstGap = boxes[1].yMm - boxes[0].yMm - boxes[0].heightMm;
        const double secondGap = boxes[2].yMm - boxes[1].yMm - boxes[1].heightMm;
        // Spacing down leaves equal gaps, allowing 0.002 mm for rounding.
        QVERIFY2(qAbs(firstGap - secondGap) < 0.002, qPrintable(QStringLiteral("%1 %2").arg(firstGap).arg(secondGap)));

        // The properties panel edits every selected box as one step.
        auto* x = designer.findChild<QDoubleSpinBox*>("BoxX");
        // One spin box value is applied to all three selected boxes.
        x->setValue(33.3);
        for (int b : chosen)
            QCOMPARE(document.shopTemplate().boxes.at(b).xMm, 33.3);
        // A single undo restores all three boxes: they are back at the aligned x, not at 33.3.
        document.undoStack().undo();
        QCOMPARE(document.shopTemplate().boxes.at(chosen[1]).xMm, document.shopTemplate().boxes.at(chosen[0]).xMm);
        QVERIFY(document.shopTemplate().boxes.at(chosen[0]).xMm != 33.3);
    }

    void closingWithChangesAsksOnce()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        TemplateDesigner designer(connection, SlotRows{});
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // With no changes the designer closes without asking anything.
        QVERIFY(designer.close());   // nothing changed: no question
        QVERIFY(dialogs.messages.isEmpty());

        designer.show();
        designer.document().select({0});
        // A 1 mm move makes the document dirty.
        designer.document().moveSelection(Millimetres(1), Millimetres(0));
        // The answering dialog picks choice 2 (取消), so closing is cancelled and the window stays.
        dialogs.choices = {2};   // 取消
        QVERIFY(!designer.close());
        QVERIFY(designer.isVisible());
        // Choice 1 (不保存) closes without saving.
        dialogs.choices = {1};   // 不保存
        QVERIFY(designer.close());
        // One question per close attempt: two attempts, two messages, each with the three choices.
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages.at(0).text, QString("模板已修改，是否保存？"));
        QCOMPARE(dialogs.messages.at(0).choices, (QStringList{"保存", "不保存", "取消"}));
        Connection check(book(dir));
        // The refused save leaves the book with no shop templates.
        QVERIFY(ShopTemplateStore(check).templates().isEmpty());
    }

    void fourCornersStraightenAPhoto()
    {
        const AnglePhoto photo = anglePhoto();
        CornerDialog dialog(photo.image);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* picture = dialog.pictureWidget();
        // The widget may show the image scaled, so clicks are made at image points times this
        // ratio.
        const double scale = double(picture->width()) / photo.image.width();
        for (const QPointF& corner : photo.corners)
            QTest::mouseClick(picture, Qt::LeftButton, {}, (corner * scale).toPoint());
        const QPolygonF clicked = dialog.corners();
        QCOMPARE(clicked.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(QLineF(clicked.at(i), photo.corners.at(i)).length() < 2.0 / scale);

        const QSize target =
            storedPictureSize(Millimetres(230), Millimetres(127), clicked.boundingRect().size().toSize());
        const QImage straight = straightenPicture(photo.image, clicked, target);
        QCOMPARE(straight.size(), target);
        // Points 3 pixels in from each corner of the straightened page, in the same order as the
        // colours.
        const QPoint pageCorners[] = {QPoint(3, 3), QPoint(target.width() - 4, 3),
                                      QPoint(target.width() - 4, target.height() - 4), QPoint(3, target.height() - 4)};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(straight.pixelColor(pageCorners[i]), photo.colours.at(i)),
                     qPrintable(QStringLiteral("corner %1: %2").arg(i).arg(straight.pixelColor(pageCorners[i]).name())));
        // The middle of the page is the form's white, not the grey around it.
        QVERIFY(near(straight.pixelColor(target.width() / 2, target.height() / 2), Qt::white));
        // Corners that cross make no page.
        QVERIFY(straightenPicture(photo.image, QPolygonF({QPointF(0, 0), QPointF(0, 0), QPointF(0, 0), QPointF(0, 0)}),
                                  target)
                    .isNull());
    }

    void aPictureIsKeptAtNoMoreThan200Dpi()
    {
        // At 200 dpi, 230 mm is 230 / 25.4 × 200 ≈ 1811 px and 127 mm is 1000 px, so a 4000 × 2200
        // scan is reduced to 1811 × 1000.
        QCOMPARE(storedPictureSize(Millimetres(230), Millimetres(127), QSize(4000, 2200)), QSize(1811, 1000));
        // A smaller scan keeps its own pixels.
        QCOMPARE(storedPictureSize(Millimetres(230), Millimetres(127), QSize(900, 497)), QSize(900, 497));

        QTemporaryDir dir;
        makeBook(book(dir));
        Connection connection(book(dir));
        TemplateDesigner designer(connection, SlotRows{});
        const AnglePhoto photo = anglePhoto();
        // A 4000 × 2600 picture for a 241 × 140 mm form; no boxes are given.
        designer.newFromPicture(photo.image.scaled(4000, 2600), Millimetres(241), Millimetres(140), {});
        const QImage kept = QImage::fromData(designer.document().shopTemplate().picture);
        // At most 241 / 25.4 × 200 ≈ 1898 px wide, and not empty.
        QVERIFY(kept.width() <= qRound(241 / 25.4 * 200) && kept.width() > 0);
        QCOMPARE(designer.document().shopTemplate().widthMm, 241.0);
        QCOMPARE(designer.document().shopTemplate().lengthMm, 140.0);
        // The form's size is taken as given, and a template made from a picture starts with no
        // boxes.
        QVERIFY(designer.document().shopTemplate().boxes.isEmpty());
    }
};

// Creates the application object the widget tests need and runs every private slot as a test.
QTEST_MAIN(ShopTemplatesTest)
#include "tst_shop_templates.moc"
