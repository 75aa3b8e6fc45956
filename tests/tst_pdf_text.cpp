// PDFs the program writes extract as the text printed: Qt's writer would give 大, 立 and 一
// back as the Kangxi radicals that share their glyphs (U+2F24, U+2F74, U+2F00).
#include "app/Commands.h"
#include "book/Connection.h"
#include "core/Error.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFileCheck.h"
#include "printing/PdfTextRepair.h"
#include "printing/QtPrintingSystem.h"
#include "templates/Catalogue.h"
#include "testsupport/AddressBookRows.h"
#include "testsupport/ExternalTools.h"
#include "typesetting/Fonts.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace corvane;
using namespace corvane::test;

namespace {

// Runs pdftotext with UTF-8 output and "-" as the output file, so the extracted text comes back as
// the tool's output rather than landing in a file beside the PDF.
QString pdfText(const QString& pdf)
{
    return toolOutput(QStringLiteral("pdftotext"),
                      {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
}

// Whether the file reads without qpdf having to mend anything, every object included.
bool wellFormed(const QString& pdf)
{
    try {
        QPDF reader;
        // Suppressing warnings only stops qpdf from printing them; it still counts them, and
        // anyWarnings() reads that count at the end.
        reader.setSuppressWarnings(true);
        reader.processFile(QFile::encodeName(pdf).constData());
        // Opening the file checks only its structure, so each stream is decoded with
        // qpdf_dl_generalized as well: a broken compressed stream then gives a warning or an
        // exception too.
        for (QPDFObjectHandle object : reader.getAllObjects()) {
            if (object.isStream())
                object.getStreamData(qpdf_dl_generalized);
        }
        return !reader.anyWarnings();
    } catch (const std::exception&) {
        return false;
    }
}

// Characters that only stand in for others in extracted text: radicals and strokes.
QString radicalsIn(const QString& text)
{
    QString found;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The two ranges are the CJK Radicals Supplement with the Kangxi Radicals, and the CJK
        // Strokes. A tab is collected too: the repair maps U+0009 to a space (see the
        // range-with-array row), so a tab in extracted text is text the repair did not reach.
        if ((u >= 0x2E80 && u <= 0x2FDF) || (u >= 0x31C0 && u <= 0x31EF) || u == u'\t')
            found += c;
    }
    return found;
}

// Each name or address holds 大, 立 or 一, the characters that Qt's writer gives back as radicals, so
// every extraction check meets them.
const QString senderName = QStringLiteral("王大锤");
const QString senderAddress = QStringLiteral("立新一路88号");
const QString recipientName = QStringLiteral("李一立");
const QString phone = QStringLiteral("0571-88217634");

// Answers a slot's lookup by column name for the sender or the recipient; both get the same phone,
// and any other column yields an empty string.
QString value(const QString& column, bool sender)
{
    if (column == QStringLiteral("姓名"))
        return sender ? senderName : recipientName;
    if (column == QStringLiteral("地址"))
        return sender ? senderAddress : QStringLiteral("人民大道一号");
    if (column == QStringLiteral("电话"))
        return phone;
    return {};
}

}

class PdfTextTest : public QObject {
    Q_OBJECT
private:
    // Becomes the working directory for the whole test case, so the database and every PDF written
    // here are created inside it.
    QTemporaryDir dir;
    // Restored in cleanupTestCase, so the process does not end up sitting in a directory that
    // QTemporaryDir removes.
    QString previousDir;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theStandInFacesShareGlyphsWithRadicals();
    void cmapsAreRewritten_data();
    void cmapsAreRewritten();
    void whatQtWritesIsRepaired_data();
    void whatQtWritesIsRepaired();
    void renderWritesTheTextPrinted();
    void printToFileWritesTheTextPrinted_data();
    void printToFileWritesTheTextPrinted();
    void aFileThatIsNoPdfIsLeftAsItWas();
    void aPdfCutShortOrWithAHoleIsNotWhole_data();
    void aPdfCutShortOrWithAHoleIsNotWhole();
};

void PdfTextTest::initTestCase()
{
    // Substitutions are installed before any text is drawn, so every test below draws with the
    // same faces.
    installFontSubstitutions();
    QVERIFY(dir.isValid());
    previousDir = QDir::currentPath();
    // The database is given as the relative path "data.mdb", so changing directory first is what
    // puts it inside the temporary directory.
    QDir::setCurrent(dir.path());
    Connection::createDatabase(QStringLiteral("data.mdb"));
    Connection connection;
    connection.open();
    // One sender row under "outr" and one recipient row under "inr". renderWritesTheTextPrinted
    // then expects both names in the PDF it renders.
    appendAddressRows(connection, QStringLiteral("outr"),
                      {{{"姓名", senderName}, {"地址", senderAddress}, {"电话", phone}}});
    appendAddressRows(connection, QStringLiteral("inr"),
                      {{{"姓名", recipientName}, {"地址", QStringLiteral("人民大道一号")}}});
}

void PdfTextTest::cleanupTestCase()
{
    QDir::setCurrent(previousDir);
}

void PdfTextTest::theStandInFacesShareGlyphsWithRadicals()
{
    // Found in the installed faces, not written down: the radicals map back to the ideographs.
    const QHash<char32_t, char32_t>& table = PdfTextRepair::replacements();
    QCOMPARE(table.value(0x2F24), char32_t(U'大'));
    QCOMPARE(table.value(0x2F74), char32_t(U'立'));
    QCOMPARE(table.value(0x2F00), char32_t(U'一'));
    QCOMPARE(table.value(0x2F08), char32_t(U'人'));
    QCOMPARE(table.value(0x2EA6), char32_t(U'丬'));   // no compatibility mapping of its own
    // Ideographs and Latin are never replaced.
    for (const char32_t kept : {U'大', U'A', U'0', U' '})
        QVERIFY(!table.contains(kept));
}

void PdfTextTest::cmapsAreRewritten_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("expected");   // bfchar lines after, empty: left alone

    // A two-byte code space shared by every row; only the bfrange and bfchar entries differ.
    const QByteArray header = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Worked example: <0001>..<0004> takes one value per code from the array. 738B and 9524 stay,
    // 2F24 becomes 5927 (大), and 0009 becomes 0020. The one-code range at <0000> is turned into a
    // bfchar line as well, giving five lines.
    QTest::newRow("range with an array, as Qt writes it")
        << header + "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [<738B> <2F24> <9524> <0009> ]\nendbfrange\n"
        << QByteArray("<0000> <0000>\n<0001> <738B>\n<0002> <5927>\n<0003> <9524>\n<0004> <0020>\n");
    // The destination counts up from 2F00, so codes 10, 11 and 12 carry 2F00, 2F01 and 2F02. Once
    // replaced (4E00, 4E28, 4E36) the values are no longer consecutive, so the range is written as
    // single characters.
    QTest::newRow("range counting up") << header + "1 beginbfrange\n<0010> <0012> <2F00>\nendbfrange\n"
                                       << QByteArray("<0010> <4E00>\n<0011> <4E28>\n<0012> <4E36>\n");
    QTest::newRow("single characters") << header + "2 beginbfchar\n<0003> <2F74>\n<0004> <0041>\nendbfchar\n"
                                       << QByteArray("<0003> <7ACB>\n<0004> <0041>\n");
    // Nothing needs replacing, so the repair returns a null array, not a copy.
    QTest::newRow("nothing to mend") << header + "1 beginbfchar\n<0003> <7ACB>\nendbfchar\n" << QByteArray();
    // A destination of two UTF-16 units (00660069) is not one radical and passes through
    // unchanged, while its neighbour is still mended.
    QTest::newRow("ligature kept whole") << header + "2 beginbfchar\n<0003> <00660069>\n<0004> <2F24>\nendbfchar\n"
                                         << QByteArray("<0003> <00660069>\n<0004> <5927>\n");
    // An entry with a stray token is not understood, so the whole map is left alone instead of
    // being partly rewritten.
    QTest::newRow("not understood: left alone") << header + "1 beginbfchar\n<0003> <2F24> /oops\nendbfchar\n"
                                                << QByteArray();
}

void PdfTextTest::cmapsAreRewritten()
{
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, expected);
    // Wraps the row's entries in the usual CMap prologue and epilogue, so the test can check that
    // both come through the repair untouched.
    const QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + entries
                            + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const QByteArray repaired = PdfTextRepair::correctedToUnicodeMap(cmap, PdfTextRepair::replacements());
    // isNull, not isEmpty: "left alone" is a null result, which an empty rewritten map would not
    // be.
    if (expected.isEmpty()) {
        QVERIFY(repaired.isNull());
        return;
    }
    QVERIFY(repaired.startsWith("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n1 begincodespacerange"));
    QVERIFY(repaired.endsWith("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"));
    // The count before beginbfchar must match the lines written. For the array row that is 5,
    // although the input held two bfrange entries.
    const int count = expected.count('\n');
    QVERIFY2(repaired.contains(QByteArray::number(count) + " beginbfchar\n" + expected + "endbfchar\n"),
             repaired.constData());
}

void PdfTextTest::whatQtWritesIsRepaired_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("radicalsFromQt");   // what Qt alone writes extracts with radicals
    QTest::addColumn<PdfTextRepair::Update>("update");
    // Replaced through a temporary file, or appended to a file that is itself a temporary one.
    for (const auto& [update, how] :
         {std::pair{PdfTextRepair::Update::Replace, "replaced"}, std::pair{PdfTextRepair::Update::Append, "appended"}}) {
        // Qt's own output from this face already extracts without radicals. The repair must still
        // leave the text as printed, and must add nothing.
        QTest::addRow("宋体, %s", how) << "宋体" << true << false << update;
        QTest::addRow("微软雅黑, %s", how) << "微软雅黑" << true << true << update;
        QTest::addRow("Noto Serif CJK SC, %s", how) << "Noto Serif CJK SC" << false << true << update;
        QTest::addRow("Noto Sans CJK SC, %s", how) << "Noto Sans CJK SC" << false << true << update;
    }
}

void PdfTextTest::whatQtWritesIsRepaired()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(bool, radicalsFromQt);
    QFETCH(PdfTextRepair::Update, update);
    // Besides the three characters from the header, the text holds 丬 (which the table maps from
    // U+2EA6) and Latin digits, which must come through unchanged.
    const QString text = QStringLiteral("王大锤 立新一路 人民 丬 0571-88217634");
    const QString pdf = dir.filePath(QStringLiteral("direct.pdf"));
    {
        // The writer and painter live in their own block, so the painter ends and the PDF is
        // finished before pdftotext and the repair read it.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        QFont font(family);
        font.setPixelSize(200);
        font.setBold(bold);
        painter.setFont(font);
        painter.drawText(QPointF(200, 600), text);
    }
    const QString before = pdfText(pdf).trimmed();
    const qint64 sizeBefore = QFileInfo(pdf).size();
    // The count returned is how many maps were rewritten; it decides below whether the file is
    // allowed to grow.
    const int rewritten = PdfTextRepair::repairFile(pdf, update);
    const QString after = pdfText(pdf).trimmed();
    QVERIFY(wellFormed(pdf));
    // Checks the row's own claim about Qt's output. If a font stopped producing radicals, the row
    // would fail instead of passing without testing the repair.
    QCOMPARE(!radicalsIn(before).isEmpty(), radicalsFromQt);
    if (radicalsFromQt)
        QVERIFY(rewritten > 0);
    // New maps follow the file as Qt wrote it; nothing changes where none was given.
    QCOMPARE(QFileInfo(pdf).size() > sizeBefore, rewritten > 0);
    QVERIFY2(radicalsIn(after).isEmpty(), qPrintable(QStringLiteral("before: %1\nafter: %2").arg(before, after)));
    // Both texts are trimmed, so the whitespace pdftotext adds around the page does not enter the
    // comparison.
    QCOMPARE(after, text);
}

void PdfTextTest::renderWritesTheTextPrinted()
{
    const QString pdf = dir.filePath(QStringLiteral("render.pdf"));
    // Removed first, so only a file that this render command writes can satisfy the checks.
    QFile::remove(pdf);
    QCOMPARE(runRenderCommand({"--window", "dd", "--template", "1", "--pdf", pdf}), 0);
    const QString text = pdfText(pdf);
    for (const QString& printed :
         {senderName, senderAddress, recipientName, phone, QStringLiteral("Corvane快递单打印软件")})
        QVERIFY2(text.contains(printed), qPrintable(printed + " not in:\n" + text));
    QVERIFY2(radicalsIn(text).isEmpty(), qPrintable(text));
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList({"render.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"render.pdf"});
}

void PdfTextTest::printToFileWritesTheTextPrinted_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("built-in type") << QString();
    QTest::newRow("type set to 微软雅黑") << "微软雅黑";
    QTest::newRow("type set to Noto Serif CJK SC") << "Noto Serif CJK SC";
}

void PdfTextTest::printToFileWritesTheTextPrinted()
{
    // The setup dialog's "print to file": the page run prints into the file the user chose.
    QFETCH(QString, family);
    Catalogue catalogue(PrintWindowKind::Dd);
    // An empty family keeps the catalogue's built-in type; otherwise the ordinary type is set at
    // 15 px.
    if (!family.isEmpty()) {
        QFont type(family);
        type.setPixelSize(15);
        catalogue.setOrdinaryType(type, Qt::black);
    }
    // The first lookup fills the sender's slots and the second the recipient's, matching value()'s
    // bool.
    TemplateReportPage page(catalogue.waybillTemplate(1),
                            SlotRows{[](const QString& column) { return value(column, true); },
                                     [](const QString& column) { return value(column, false); }});
    QtPrintingSystem system;
    page.setPrintingSystem(&system);
    page.showProgress = false;
    const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    QFile::remove(pdf);
    // Setting the output file name is what sends the job into this file rather than to a printer.
    page.printerSettings.outputFileName = pdf;
    QVERIFY(page.printJob());
    const QString text = pdfText(pdf);
    for (const QString& printed : {senderName, senderAddress, recipientName, phone})
        QVERIFY2(text.contains(printed), qPrintable(printed + " not in:\n" + text));
    QVERIFY2(radicalsIn(text).isEmpty(), qPrintable(text));
    // Unlike render, this path is also checked with qpdf, so a repair that broke the file's
    // structure would fail here.
    QVERIFY(wellFormed(pdf));
}

void PdfTextTest::aFileThatIsNoPdfIsLeftAsItWas()
{
    const QString path = dir.filePath(QStringLiteral("not.pdf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes start with a PDF header and even name a /ToUnicode object, so only a real
        // parse can tell that this is not a PDF.
        file.write("%PDF-1.4\n<< /ToUnicode 5 0 R >>\nthis is not a pdf\n");
    }
    // Called without an update mode, so the default is used; it must throw the program's Error
    // rather than return a count.
    QVERIFY_THROWS_EXCEPTION(Error, PdfTextRepair::repairFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("%PDF-1.4\n<< /ToUnicode 5 0 R >>\nthis is not a pdf\n"));
    QCOMPARE(QDir(dir.path()).entryList({"not.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"not.pdf"});
}

void PdfTextTest::aPdfCutShortOrWithAHoleIsNotWhole_data()
{
    // How a write that failed unnoticed leaves the file: the bytes of a whole PDF changed so.
    QTest::addColumn<std::function<QByteArray(QByteArray)>>("damage");
    QTest::addColumn<bool>("whole");
    using Damage = std::function<QByteArray(QByteArray)>;
    QTest::newRow("as written") << Damage([](QByteArray pdf) { return pdf; }) << true;
    QTest::newRow("cut short before its trailer")
        << Damage([](QByteArray pdf) { return pdf.left(pdf.size() * 9 / 10); }) << false;
    // Only the last seven bytes go, so the loss falls at the very end of the file.
    QTest::newRow("cut short by its last bytes") << Damage([](QByteArray pdf) { return pdf.chopped(7); }) << false;
    QTest::newRow("a hole over an object's start") << Damage([](QByteArray pdf) {
        // The search starts a third of the way in, and the hole starts one byte before " 0 obj",
        // so it also covers the last digit of that object's number.
        const qsizetype at = pdf.indexOf(" 0 obj", pdf.size() / 3);
        return pdf.replace(at - 1, 32, QByteArray(32, '\0'));
    }) << false;
    QTest::newRow("a hole over the cross-reference table") << Damage([](QByteArray pdf) {
        // lastIndexOf finds the last cross-reference table, the one a reader uses, and 64 NUL
        // bytes cover its header and first entries.
        const qsizetype at = pdf.lastIndexOf("xref\n0 ");
        return pdf.replace(at, 64, QByteArray(64, '\0'));
    }) << false;
    QTest::newRow("empty") << Damage([](QByteArray) { return QByteArray(); }) << false;
}

void PdfTextTest::aPdfCutShortOrWithAHoleIsNotWhole()
{
    QFETCH(std::function<QByteArray(QByteArray)>, damage);
    QFETCH(bool, whole);
    const QString pdf = dir.filePath(QStringLiteral("written.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        // Twenty pages, each with its own text, give the damage many objects to land on.
        for (int page = 1; page <= 20; ++page) {
            // The writer starts with one page, so a new page is only needed from the second
            // onward.
            if (page > 1)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("第 %1 页").arg(page));
        }
    }
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray damaged = damage(file.readAll());
    // Truncating before the write keeps the old tail from staying behind the shorter, damaged
    // bytes.
    QVERIFY(file.resize(0));
    QCOMPARE(file.write(damaged), damaged.size());
    file.close();
    QCOMPARE(pdfFileWhole(pdf), whole);
}

QTEST_MAIN(PdfTextTest)
#include "tst_pdf_text.moc"
