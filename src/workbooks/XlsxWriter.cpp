/*
 * Writes a one-sheet .xlsx by streaming a zip package: five fixed parts from the constants below,
 * then the sheet XML built row by row from the header and the cell callback. ZipWriter wraps
 * QuaZip so that each zip failure becomes an Error naming the target file. All output goes to
 * OutputFile's temporary path, and commit is reached only after the zip has closed without error.
 * Every cell is written as an inline string escaped by cellXml, so no shared-string table is
 * needed, and the styles part defines only the default format.
 */
#include "workbooks/XlsxWriter.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QDir>
#include <QRegularExpression>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace corvane {

namespace {

// Every part that save writes is either covered by the rels or xml default or overridden here, so
// the part names here and in save must agree.
const char contentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

const char packageRelationships[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// One sheet, Sheet1, whose r:id rId1 resolves through workbookRelationships to
// worksheets/sheet1.xml.
const char workbook[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
    R"(</workbook>)";

const char workbookRelationships[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// One font, one fill pair, one border, one cell format: the least a spreadsheet expects.
const char styles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="宋体"/><charset val="134"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// "A", "B", ... "Z", "AA" ...
QString columnName(int column)
{
    QString name;
    // This is bijective base 26, with no zero digit: subtracting 1 before each step makes column
    // 25 give "Z" and column 26 give "AA", while column 27 (n = 28) gives 'B' and then 'A', so
    // "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// XML cannot hold control characters (nor a carriage return that survives reading): spreadsheets
// write them as _xHHHH_, and a text that reads like such an escape gets its underscore escaped.
QByteArray cellXml(const QString& text)
{
    // Text such as "_x0041_" would otherwise read back as 'A'. Escaping its underscore gives
    // "_x005F_x0041_", which unescapeXString turns back into "_x0041_".
    static const QRegularExpression lookalike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    const QString source =
        text.contains(QLatin1String("_x")) ? QString(text).replace(lookalike, QStringLiteral("_x005F_\\1")) : text;
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const char16_t u = c.unicode();
        // Inside element content only &, < and > need entities, so quotes are left as they are.
        if (u == u'&')
            out += QLatin1String("&amp;");
        else if (u == u'<')
            out += QLatin1String("&lt;");
        else if (u == u'>')
            out += QLatin1String("&gt;");
        else if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("_x%1_").arg(QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else if (c.isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate()) {
            out += c;
            out += source.at(++i);
        } else if (c.isSurrogate())
            out += QChar(QChar::ReplacementCharacter);   // a lone half has no UTF-8 form
        else
            out += c;
    }
    return out.toUtf8();
}

class ZipWriter {
public:
    // m_target is used only in messages, so errors name the final file rather than the temporary
    // path.
    ZipWriter(const QString& path, const QString& target) : m_zip(path), m_target(target)
    {
        m_zip.setOsCode(3);   // made on Unix: readers take the modes from the attributes
        if (!m_zip.open(QuaZip::mdCreate))
            fail(m_zip.getZipError());
    }

    // Each entry gets owner read/write and read for group and others; begin must come before
    // write, and end before the next begin.
    void begin(const QString& name)
    {
        m_entry = std::make_unique<QuaZipFile>(&m_zip);
        QuaZipNewInfo info(name);
        info.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (!m_entry->open(QIODevice::WriteOnly, info))
            fail(m_entry->getZipError());
    }
    void write(const QByteArray& data)
    {
        if (m_entry->write(data) != data.size())
            fail(m_entry->getZipError());
    }
    void end()
    {
        // Closing finishes the entry's compressed data, so its error is checked after close.
        m_entry->close();
        if (m_entry->getZipError() != ZIP_OK)
            fail(m_entry->getZipError());
        m_entry.reset();
    }
    void part(const QString& name, const QByteArray& data)
    {
        begin(name);
        write(data);
        end();
    }
    void close()
    {
        m_zip.close();
        if (m_zip.getZipError() != ZIP_OK)
            fail(m_zip.getZipError());
    }

private:
    [[noreturn]] void fail(int zipError) const
    {
        throw Error(
            QStringLiteral("写入“%1”失败：压缩包写入出错（%2）").arg(QDir::toNativeSeparators(m_target)).arg(zipError));
    }

    QuaZip m_zip;
    std::unique_ptr<QuaZipFile> m_entry;
    QString m_target;
};

}

void XlsxWriter::save(const QString& fileName, const QStringList& header, int rowCount, const CellText& cell)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    // Both limits are checked before OutputFile or the zip is set up.
    if (header.size() > MaxColumns)
        throw Error(QStringLiteral("无法写入“%1”：超过 Excel 工作表 %2 列的上限").arg(shown).arg(MaxColumns));
    // qint64 keeps rowCount + 1 from overflowing at INT_MAX, and since the header takes one of
    // MaxRows, the message gives MaxRows - 1 data rows.
    if (qint64(rowCount) + 1 > MaxRows)
        throw Error(
            QStringLiteral("无法写入“%1”：%2 行超过 Excel 工作表 %3 行的上限").arg(shown).arg(rowCount).arg(MaxRows - 1));
    OutputFile output(fileName);
    {
        // The inner scope destroys ZipWriter, and with it the QuaZip, before commit.
        ZipWriter zip(output.temporaryPath(), output.target());
        zip.part(QStringLiteral("[Content_Types].xml"), contentTypes);
        zip.part(QStringLiteral("_rels/.rels"), packageRelationships);
        zip.part(QStringLiteral("xl/workbook.xml"), workbook);
        zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships);
        zip.part(QStringLiteral("xl/styles.xml"), styles);

        zip.begin(QStringLiteral("xl/worksheets/sheet1.xml"));
        zip.write(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                  "\n"
                  R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)");
        // Column letters are worked out once for the header's width, and cells past that width are
        // never requested.
        QStringList names;
        for (int c = 0; c < header.size(); ++c)
            names << columnName(c);
        QByteArray rows;
        // r = -1 is the header, and r + 2 gives 1-based sheet rows, so the header is row 1 and
        // data row 0 is row 2.
        for (int r = -1; r < rowCount; ++r) {
            const QByteArray number = QByteArray::number(r + 2);
            rows += "<row r=\"" + number + "\">";
            for (int c = 0; c < header.size(); ++c) {
                const QString text = r < 0 ? header.at(c) : cell(r, c);
                // An empty text writes no <c>, but its <row> is still written.
                if (text.isEmpty())
                    continue;
                // Length is counted in UTF-16 units, which is what QString::size gives.
                if (text.size() > MaxCellLength)
                    throw Error(QStringLiteral("无法写入“%1”：第 %2 行“%3”栏超过 %4 个字符")
                                    .arg(shown)
                                    .arg(r + 2)
                                    .arg(header.at(c))
                                    .arg(MaxCellLength));
                // xml:space="preserve" keeps leading and trailing spaces when the file is read.
                rows += "<c r=\"" + names.at(c).toLatin1() + number
                        + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + cellXml(text) + "</t></is></c>";
            }
            rows += "</row>";
            // Rows are buffered and passed to the zip once they exceed 64 KiB, so memory stays
            // bounded however many rows there are.
            if (rows.size() > 1 << 16) {
                zip.write(rows);
                rows.clear();
            }
        }
        rows += "</sheetData></worksheet>";
        zip.write(rows);
        zip.end();
        zip.close();
    }
    // Reached only when every zip step succeeded, since any Error thrown above skips it.
    output.commit();
}

}
