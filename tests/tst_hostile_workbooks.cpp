// The import's readers given hostile files, each as small as shows the fault: records and
// relationships that point outside, zip bombs, lengths past the limits; and noncharacters,
// left out alike by the export and by every reader.
#include "core/Error.h"
#include "testsupport/WorkbookReadBack.h"
#include "workbooks/CellText.h"
#include "workbooks/WorkbookReader.h"
#include "workbooks/XlsSheetReader.h"
#include "workbooks/XlsWriter.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <quazip.h>
#include <quazipfile.h>

using namespace corvane;
using Rows = QVector<QStringList>;

namespace {

constexpr qint64 MemoryBound = 300 * 1024 * 1024;

// The sanitizers' own bookkeeping multiplies memory; the bound holds for the program as shipped.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MemoryMeasured = false;
#else
constexpr bool MemoryMeasured = true;
#endif
#else
constexpr bool MemoryMeasured = true;
#endif

// The process's peak memory from now on (Linux keeps it in VmHWM, which writing 5 to clear_refs resets).
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY2(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1, qPrintable(clear.errorString()));
}

qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void writeZip(const QString& path, const QVector<QPair<QString, QByteArray>>& parts)
{
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const auto& [name, bytes] : parts) {
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 9));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
    }
    zip.close();
    QCOMPARE(zip.getZipError(), 0);
}

struct Xlsx {
    QByteArray sheetData;
    QByteArray sharedStrings;   // the <si> elements, when there is a table
    QString officeTarget = QStringLiteral("xl/workbook.xml");
    QString sheetTarget = QStringLiteral("worksheets/sheet1.xml");
    QString stringsTarget = QStringLiteral("sharedStrings.xml");
    QString stylesTarget;

    void write(const QString& path) const
    {
        QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/worksheet\" Target=\""
                          + sheetTarget.toUtf8() + "\"/>";
        QVector<QPair<QString, QByteArray>> parts;
        if (!sharedStrings.isNull()) {
            rels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/sharedStrings\" Target=\""
                    + stringsTarget.toUtf8() + "\"/>";
            parts << qMakePair(QStringLiteral("xl/sharedStrings.xml"), "<sst>" + sharedStrings + "</sst>");
        }
        if (!stylesTarget.isEmpty())
            rels += "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/styles\" Target=\""
                    + stylesTarget.toUtf8() + "\"/>";
        parts << qMakePair(QStringLiteral("_rels/.rels"),
                           "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                           "officeDocument/2006/relationships/officeDocument\" Target=\""
                               + officeTarget.toUtf8() + "\"/></Relationships>")
              << qMakePair(QStringLiteral("xl/workbook.xml"),
                           QByteArray("<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                      "relationships\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                      "</sheets></workbook>"))
              << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>")
              << qMakePair(QStringLiteral("xl/worksheets/sheet1.xml"),
                           "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>");
        writeZip(path, parts);
    }
};

QByteArray inlineCell(const QByteArray& reference, const QByteArray& text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A BIFF8 workbook stream: globals with a shared-string table given as its records' payloads (the
// SST record's, then each CONTINUE's), and Sheet1 holding the given cell records.
class Biff {
public:
    static QByteArray record(quint16 type, const QByteArray& payload)
    {
        QByteArray r(4, '\0');
        qToLittleEndian(type, r.data());
        qToLittleEndian(quint16(payload.size()), r.data() + 2);
        return r + payload;
    }
    static QByteArray u16(quint16 v)
    {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray u32(quint32 v)
    {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray cell(quint16 row, quint16 column) { return u16(row) + u16(column) + u16(0); }
    static QByteArray utf16(const QString& s)
    {
        QByteArray b;
        for (QChar c : s)
            b += u16(c.unicode());
        return b;
    }

    static QByteArray stream(const QVector<QByteArray>& sst, const QByteArray& cells, qint64 sheetOffset = -1)
    {
        const QByteArray bof = record(0x0809, u16(0x0600) + u16(0x0005) + QByteArray(12, '\0'));
        QByteArray tables;
        for (int i = 0; i < sst.size(); ++i)
            tables += record(i == 0 ? 0x00FC : 0x003C, sst[i]);
        const QByteArray name = "Sheet1";
        const qsizetype sheetRecordSize = 4 + 6 + 2 + name.size();
        const qsizetype sheetAt = bof.size() + sheetRecordSize + tables.size() + 4;
        QByteArray s = bof
                       + record(0x0085, u32(quint32(sheetOffset >= 0 ? sheetOffset : sheetAt)) + u16(0)
                                            + char(name.size()) + '\0' + name)
                       + tables + record(0x000A, {});
        Q_ASSERT(s.size() == sheetAt);
        return s + record(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, '\0')) + cells + record(0x000A, {});
    }
};

Rows readAll(WorkbookReader& reader)
{
    Rows rows;
    QStringList cells;
    while (reader.readRow(cells))
        rows << cells;
    return rows;
}

}

class HostileWorkbooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedNamingFileAndCause_data();
    void refusedNamingFileAndCause();
    void sharedStringsOverContinueRecords();
    void xlsNumbers_data();
    void xlsNumbers();
    void noncharactersLeftOutOnImport_data();
    void noncharactersLeftOutOnImport();
    void noncharactersLeftOutOnExport();
};

void HostileWorkbooksTest::refusedNamingFileAndCause_data()
{
    // How to make the file in a folder, and what the message must say besides the file's name.
    using Make = std::function<void(const QString& path)>;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("cause");

    auto xlsx = [](std::function<void(Xlsx&)> change) {
        return Make([change](const QString& path) {
            Xlsx book;
            book.sheetData = "<row r=\"1\">" + inlineCell("A1", "x") + "</row>";
            change(book);
            book.write(path);
        });
    };
    auto bytes = [](std::function<QByteArray()> content) {
        return Make([content](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray b = content();
            QCOMPARE(f.write(b), b.size());
        });
    };
    auto repeat = [](const QByteArray& piece, qint64 times) {
        QByteArray b;
        b.reserve(piece.size() * times);
        for (qint64 i = 0; i < times; ++i)
            b += piece;
        return b;
    };

    // Relationship targets above the package root.
    QTest::newRow("sheet target ../../") << "up.xlsx"
                                         << xlsx([](Xlsx& b) { b.sheetTarget = "../../worksheets/sheet1.xml"; })
                                         << "在工作簿之外";
    QTest::newRow("shared strings target ../../") << "up.xlsx" << xlsx([](Xlsx& b) {
        b.sharedStrings = "<si><t>a</t></si>";
        b.stringsTarget = "../../sharedStrings.xml";
    }) << "在工作簿之外";
    QTest::newRow("styles target ../../")
        << "up.xlsx" << xlsx([](Xlsx& b) { b.stylesTarget = "../../styles.xml"; }) << "在工作簿之外";
    QTest::newRow("workbook target ../") << "up.xlsx" << xlsx([](Xlsx& b) { b.officeTarget = "../xl/workbook.xml"; })
                                         << "在工作簿之外";

    // Zip bombs: a few kilobytes that inflate past a limit.
    QTest::newRow("sheet inflating past 64 MB") << "bomb.xlsx" << xlsx([&](Xlsx& b) {
        b.sheetData = "<row r=\"1\">" + repeat("<c r=\"A1\"/>", 6200000) + "</row>";
    }) << "64 MB";
    QTest::newRow("shared strings inflating past 64 MB")
        << "bomb.xlsx" << xlsx([&](Xlsx& b) { b.sharedStrings = repeat("<si><t>a</t></si>", 4200000); }) << "64 MB";
    QTest::newRow("a million and one rows")
        << "rows.xlsx" << xlsx([&](Xlsx& b) { b.sheetData = repeat("<row/>", 1048577); }) << "1048576 行";
    QTest::newRow("a row numbered past the last") << "rows.xlsx" << xlsx([](Xlsx& b) {
        b.sheetData = "<row r=\"1048577\">" + inlineCell("A1048577", "x") + "</row>";
    }) << "1048576 行";
    QTest::newRow("a column past the last")
        << "columns.xlsx" << xlsx([](Xlsx& b) { b.sheetData = "<row r=\"1\">" + inlineCell("XFE1", "x") + "</row>"; })
        << "16384 列";
    QTest::newRow("rows as wide as a sheet allows, many times") << "wide.xlsx" << xlsx([&](Xlsx& b) {
        b.sheetData = repeat("<row>" + inlineCell("XFD1", "x") + "</row>", 5000);
    }) << "单元格超过";
    QTest::newRow("a 2 MB text cell") << "cell.xlsx" << xlsx([](Xlsx& b) {
        b.sheetData = "<row>" + inlineCell("A1", QByteArray(2 << 20, 'x')) + "</row>";
    }) << "32767";
    QTest::newRow("a cell of 32768 characters") << "cell.xlsx" << xlsx([](Xlsx& b) {
        b.sheetData = "<row>" + inlineCell("A1", QByteArray(32768, 'x')) + "</row>";
    }) << "32767 个字符";
    QTest::newRow("a shared string of 32768 characters")
        << "cell.xlsx" << xlsx([](Xlsx& b) { b.sharedStrings = "<si><t>" + QByteArray(32768, 'x') + "</t></si>"; })
        << "32767 个字符";

    QTest::newRow(".csv cell of 32768 characters")
        << "cell.csv" << bytes([] { return QByteArray(32768, 'x'); }) << "32767 个字符";
    QTest::newRow(".csv quote never closed")
        << "quote.csv" << bytes([] { return "\"" + QByteArray(100000, 'x'); }) << "32767 个字符";
    QTest::newRow(".csv row of 16385 cells")
        << "columns.csv" << bytes([] { return QByteArray(16384, ','); }) << "16384 列";
    QTest::newRow(".csv a million and one rows")
        << "rows.csv" << bytes([&] { return repeat("a\n", 1048577); }) << "1048576 行";

    // .xls records that point or reach outside.
    auto xls = [&](std::function<QByteArray()> stream) { return bytes([stream] { return stream(); }); };
    QTest::newRow(".xls sheet offset past the end")
        << "offset.xls" << xls([] { return Biff::stream({}, {}, 1 << 20); }) << "工作簿不完整或已损坏";
    QTest::newRow(".xls string number past the table") << "sst.xls" << xls([] {
        return Biff::stream({Biff::u32(1) + Biff::u32(1) + Biff::u16(1) + '\0' + 'a'},
                            Biff::record(0x00FD, Biff::cell(0, 0) + Biff::u32(1)));
    }) << "不存在的字符串";
    QTest::newRow(".xls string longer than its records") << "sst.xls" << xls([] {
        return Biff::stream({Biff::u32(1) + Biff::u32(1) + Biff::u16(500) + '\0' + "abc"}, {});
    }) << "工作簿内容已损坏";
    QTest::newRow(".xls record longer than the stream")
        << "cut.xls" << xls([] { return Biff::stream({}, {}).chopped(3); }) << "不完整";
    QTest::newRow(".xls column past the last") << "columns.xls" << xls([] {
        return Biff::stream({}, Biff::record(0x0203, Biff::cell(0, 16384) + QByteArray(8, '\0')));
    }) << "16384 列";
    QTest::newRow(".xls shared string of 32768 characters") << "sst.xls" << xls([] {
        return Biff::stream({Biff::u32(1) + Biff::u32(1) + Biff::u16(32768) + '\0' + QByteArray(8000, 'x'),
                             QByteArray(1, '\0') + QByteArray(8200, 'x'), QByteArray(1, '\0') + QByteArray(8200, 'x'),
                             QByteArray(1, '\0') + QByteArray(8200, 'x'), QByteArray(1, '\0') + QByteArray(168, 'x')},
                            {});
    }) << "32767 个字符";
}

void HostileWorkbooksTest::refusedNamingFileAndCause()
{
    using Make = std::function<void(const QString& path)>;
    QFETCH(QString, name);
    QFETCH(Make, make);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    make(path);
    if (name.endsWith(QLatin1String(".xlsx")))
        QVERIFY(QFileInfo(path).size() < 200 * 1024);   // kilobytes, whatever they inflate to
    resetPeakMemory();
    try {
        std::unique_ptr<WorkbookReader> reader;
        if (name.endsWith(QLatin1String(".xls"))) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            reader = std::make_unique<XlsSheetReader>(path, f.readAll(), importSheetName());
        } else {
            reader = openImportSheet(path);
        }
        QStringList cells;
        while (reader->readRow(cells)) {}
        QFAIL("the file was read");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(path) && e.message().contains(cause), qPrintable(e.message()));
    }
    const qint64 peak = peakMemory();
    QVERIFY(peak > 0);
    if (MemoryMeasured)
        QVERIFY2(peak <= MemoryBound, qPrintable(QString::number(peak >> 20) + " MB"));
}

void HostileWorkbooksTest::sharedStringsOverContinueRecords()
{
    // An empty string, then one whose characters run over three CONTINUE records, switching between
    // one and two bytes a character at each, then a string starting in a record of its own; the
    // counts say more strings than there are.
    const QVector<QByteArray> sst{
        Biff::u32(9) + Biff::u32(9) + Biff::u16(0) + '\0' + Biff::u16(7) + '\0' + "ab",
        QByteArray(1, '\x01') + Biff::utf16(QStringLiteral("中文")),
        QByteArray(1, '\0') + "x",
        QByteArray(1, '\0') + "yz",
        Biff::u16(3) + QByteArray(1, '\x01') + Biff::utf16(QStringLiteral("尾巴末")),
    };
    const QByteArray cells = Biff::record(0x00FD, Biff::cell(0, 2) + Biff::u32(2))
                             + Biff::record(0x00FD, Biff::cell(0, 0) + Biff::u32(0))
                             + Biff::record(0x00FD, Biff::cell(0, 1) + Biff::u32(1))
                             + Biff::record(0x0201, Biff::cell(1, 0))   // a blank cell
                             + Biff::record(0x00FD, Biff::cell(2, 1) + Biff::u32(1));
    XlsSheetReader reader(QStringLiteral("t.xls"), Biff::stream(sst, cells), importSheetName());
    QCOMPARE(readAll(reader), (Rows{{"", "ab中文xyz", "尾巴末"}, {}, {"", "ab中文xyz"}}));
}

void HostileWorkbooksTest::xlsNumbers_data()
{
    // Each number record as a clerk sees its value.
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QStringList>("row");
    auto rk = [](quint16 column, quint32 value) {
        return Biff::record(0x027E, Biff::cell(0, column) + Biff::u32(value));
    };
    auto number = [](quint16 column, double value) {
        QByteArray b(8, '\0');
        std::memcpy(b.data(), &value, 8);
        return Biff::record(0x0203, Biff::cell(0, column) + b);
    };
    QTest::newRow("RK whole and hundredths") << rk(0, (310012u << 2) | 2) << QStringList{"310012"};
    QTest::newRow("RK hundredths") << rk(0, (150u << 2) | 3) << QStringList{"1.5"};
    QTest::newRow("RK negative whole") << rk(0, quint32(-28) | 2) << QStringList{"-7"};
    QTest::newRow("RK double") << rk(1, 0x3FF80000u) << QStringList{"", "1.5"};   // high bits of 1.5
    QTest::newRow("NUMBER mobile") << number(0, 13800138000.0) << QStringList{"13800138000"};
    QTest::newRow("MULRK") << Biff::record(0x00BD, Biff::u16(0) + Biff::u16(1) + Biff::u16(0) + Biff::u32((2u << 2) | 2)
                                                       + Biff::u16(0) + Biff::u32((3u << 2) | 2) + Biff::u16(2))
                           << QStringList{"", "2", "3"};
    QTest::newRow("BOOLERR") << Biff::record(0x0205, Biff::cell(0, 0) + QByteArray("\x01\x00", 2))
                                    + Biff::record(0x0205, Biff::cell(0, 1) + QByteArray("\x07\x01", 2))
                             << QStringList{"TRUE", "#DIV/0!"};
    QTest::newRow("written twice, the last kept") << number(0, 1) + number(0, 2) << QStringList{"2"};
}

void HostileWorkbooksTest::xlsNumbers()
{
    QFETCH(QByteArray, records);
    QFETCH(QStringList, row);
    XlsSheetReader reader(QStringLiteral("t.xls"), Biff::stream({}, records), importSheetName());
    QCOMPARE(readAll(reader), Rows{row});
}

void HostileWorkbooksTest::noncharactersLeftOutOnImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // U+FFFE, U+FFFF, U+FDD0, U+1FFFE and a lone surrogate around "a", "b", "c".
    const QString text = QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("b") + QChar(0xFDD0)
                         + QChar::fromUcs4(0x1FFFE).operator QStringView().toString() + QStringLiteral("c")
                         + QChar(0xD800);
    QTest::newRow(".csv") << "n.csv" << text.left(text.size() - 1).toUtf8();
    QTest::newRow(".xls") << "n.xls"
                          << Biff::stream({Biff::u32(1) + Biff::u32(1) + Biff::u16(quint16(text.size())) + '\x01'
                                           + Biff::utf16(text)},
                                          Biff::record(0x00FD, Biff::cell(0, 0) + Biff::u32(0)));
    // XML holds no U+FFFE, U+FFFF or surrogates as such: spreadsheets write them as _xHHHH_.
    QTest::newRow(".xlsx") << "n.xlsx"
                           << QByteArray("a_xFFFE__xFFFF_b") + QString(QChar(0xFDD0)).toUtf8()
                                  + QChar::fromUcs4(0x1FFFE).operator QStringView().toUtf8() + "c_xD800_";
}

void HostileWorkbooksTest::noncharactersLeftOutOnImport()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    std::unique_ptr<WorkbookReader> reader;
    if (name.endsWith(QLatin1String(".xls"))) {
        reader = std::make_unique<XlsSheetReader>(path, bytes, importSheetName());
    } else {
        if (name.endsWith(QLatin1String(".xlsx"))) {
            Xlsx book;
            book.sheetData = "<row>" + inlineCell("A1", bytes) + "</row>";
            book.write(path);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        reader = openImportSheet(path);
    }
    QCOMPARE(readAll(*reader), (Rows{{"abc"}}));
}

void HostileWorkbooksTest::noncharactersLeftOutOnExport()
{
    // The export leaves them out as the import does: the program's own reader and another maker's
    // read back the same text.
    const QString cell = QStringLiteral("王") + QChar(0xFFFF) + QStringLiteral("五") + QChar(0xDC00) + QChar(0xFFFE);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    XlsWriter::save(path, {QStringLiteral("姓名") + QChar(0xFDEF)}, 1, [&](int, int) { return cell; });
    const Rows expected{{"姓名"}, {"王五"}};
    XlsSheetReader ours(path, importSheetName());
    QCOMPARE(readAll(ours), expected);
    QString problem;
    const test::Sheets theirs = test::readWithXlrd(path, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(theirs, (test::Sheets{{"Sheet1", expected}}));
    QCOMPARE(textWithoutNoncharacters(cell), QStringLiteral("王五"));
}

QTEST_GUILESS_MAIN(HostileWorkbooksTest)
#include "tst_hostile_workbooks.moc"
