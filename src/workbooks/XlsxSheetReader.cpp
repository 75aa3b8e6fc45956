/*
 * Opens an .xlsx package with QuaZip, follows the package and workbook relationships to one sheet,
 * and then yields that sheet's rows one at a time through nextRow. The constructor does all the
 * one-off work in a fixed order: the workbook part, its relationships, the shared strings (written
 * to m_stringStore and mapped), and the date-styled cell formats. Only then does it open the sheet
 * entry, because QuaZip has a single current file and each readPart moves it. Every inflated part
 * passes through LimitedPart, so a part that is too large or has too long a text run ends XML
 * parsing and is reported through failPastLimit rather than as damage. readCell turns one <c> into
 * display text using the shared strings, m_dateStyles and m_date1904, and nextRow places those
 * texts by column.
 */
#include "workbooks/XlsxSheetReader.h"
#include "core/Error.h"
#include "workbooks/CellText.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

namespace corvane {

namespace {

// Text between two tags: a cell holds at most 32,767 characters, which no escaping makes longer
// than this, and one longer run would be gathered whole by the XML reader.
constexpr qint64 MaxTextRun = 1024 * 1024;

// A part as it inflates, up to WorkbookLimits::MaxPartBytes and MaxTextRun; past either it
// reports an error, which ends the XML reader's document, and says so.
class LimitedPart : public QIODevice {
public:
    // Opens itself at once, so a QXmlStreamReader or readAll can read from it directly; m_part
    // must outlive this device and be open already.
    explicit LimitedPart(QIODevice& part) : m_part(part) { open(QIODevice::ReadOnly); }
    bool pastLimit() const { return m_pastLimit; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Once past the limit, every later read also returns -1, so reading cannot resume beyond
        // the cut.
        if (m_pastLimit)
            return -1;
        // Asks for at most one byte past MaxPartBytes, which is enough to tell a part of exactly
        // the limit from one over it without inflating any further.
        const qint64 n = m_part.read(data, std::min(maxSize, WorkbookLimits::MaxPartBytes + 1 - m_total));
        if (n <= 0)
            return n;
        m_total += n;
        // m_run counts bytes since the last '<' and carries over between calls, so a text run
        // split across reads is still measured whole; for example, 'ab<cd' leaves m_run at 2.
        for (qint64 i = 0; i < n; ++i)
            m_run = data[i] == '<' ? 0 : m_run + 1;
        // Returning -1 looks like an early end, which the XML reader turns into an error;
        // m_pastLimit lets callers tell this case apart and report the limit instead.
        if (m_total > WorkbookLimits::MaxPartBytes || m_run > MaxTextRun) {
            m_pastLimit = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_part;
    qint64 m_total = 0;
    qint64 m_run = 0;
    bool m_pastLimit = false;
};

// A reader fed from a device treats missing data as "more may come" and never reaches its end,
// so damaged or cut-off input must stop the loops through its error.
bool more(const QXmlStreamReader& xml)
{
    return !xml.atEnd() && !xml.hasError();
}

// "xl/workbook.xml" gives "xl/"; a name without a slash gives an empty folder.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
QString relationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Id -> (type, target) of a relationships part.
QHash<QString, QPair<QString, QString>> readRelationships(const QByteArray& xmlText)
{
    // A later Relationship with the same Id replaces the earlier one, and a missing attribute
    // reads as an empty string.
    QHash<QString, QPair<QString, QString>> result;
    QXmlStreamReader xml(xmlText);
    while (more(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            result.insert(a.value(QLatin1String("Id")).toString(),
                          {a.value(QLatin1String("Type")).toString(), a.value(QLatin1String("Target")).toString()});
        }
    }
    return result;
}

// Spreadsheet strings escape control characters as _xHHHH_ (a line break may arrive as _x000D_).
QString unescapeXString(QString text)
{
    // Without "_x" no escape can match, so the text is returned unchanged.
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Each match of exactly four hex digits becomes that UTF-16 unit, and the text between matches
    // is copied through; "a_x000A_b" reads as 'a', line feed, 'b'.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// "BC12" -> 54 (0-based column), -1 when there is no column.
int columnOfReference(QStringView reference)
{
    // Letters are read as a base-26 number with A=1, so "BC" gives 2*26+3 = 55, which is column
    // 54; the first non-letter ends the loop.
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        // Stopping once past MaxColumns keeps a long run of letters from overflowing int, and the
        // caller's column check then rejects the returned MaxColumns.
        if (column > WorkbookLimits::MaxColumns)
            return WorkbookLimits::MaxColumns;
    }
    // An empty reference, or one starting with a digit, has no column and yields -1.
    return i == 0 ? -1 : column - 1;
}

// The text of <si> or <is>: plain <t> or the runs' <t>, without phonetic guides.
QString readRichText(QXmlStreamReader& xml)
{
    QString text;
    // end is the element's own name, "si" or "is", so the loop stops at the matching end tag.
    const QString end = xml.name().toString();
    // This is a counter rather than a flag, so a <t> inside <rPh> is skipped however deeply <rPh>
    // nests.
    int phonetic = 0;
    while (more(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && !phonetic)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    // Escapes are undone once, after all the runs have been joined.
    return unescapeXString(text);
}

}

XlsxSheetReader::XlsxSheetReader(const QString& fileName, const QString& sheetName) : WorkbookReader(fileName)
{
    m_zip = std::make_unique<QuaZip>(fileName);
    if (!m_zip->open(QuaZip::mdUnzip))
        fail(QStringLiteral("不是完整的Excel 2007工作簿（zip 文件已损坏）"));

    // The workbook part, from the package relationships.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    // A missing _rels/.rels is allowed, because the part is read as optional, and it leaves the
    // usual xl/workbook.xml in place.
    const auto packageRels = readRelationships(readPart(QStringLiteral("_rels/.rels"), false));
    for (const auto& rel : packageRels) {
        if (rel.first.endsWith(QLatin1String("/officeDocument")))
            workbookPart = resolvePart(QString(), rel.second);
    }
    // The workbook part and its relationships are required, because the sheet can only be found
    // through them.
    const QByteArray workbook = readPart(workbookPart, true);
    const auto workbookRels = readRelationships(readPart(relationshipsOf(workbookPart), true));

    QString sheetId;
    bool date1904 = false;
    {
        QXmlStreamReader xml(workbook);
        // Only the first matching <sheet> is taken: with an empty sheetName that is the first
        // sheet listed, otherwise names compare case-insensitively. date1904 is taken from
        // workbookPr.
        while (more(xml)) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet") && sheetId.isEmpty()
                       && (sheetName.isEmpty()
                           || a.value(QLatin1String("name")).compare(sheetName, Qt::CaseInsensitive) == 0)) {
                for (const auto& attribute : a) {
                    if (attribute.name() == QLatin1String("id"))   // r:id, whatever the prefix
                        sheetId = attribute.value().toString();
                }
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("工作簿目录已损坏（%1）").arg(xml.errorString()));
    }
    // A sheet whose r:id has no relationship counts as absent.
    if (sheetId.isEmpty() || !workbookRels.contains(sheetId))
        fail(sheetName.isEmpty() ? QStringLiteral("没有工作表") : QStringLiteral("没有名为“%1”的工作表").arg(sheetName));
    const QString sheetPart = resolvePart(workbookPart, workbookRels.value(sheetId).second);

    QString stylesPart;
    // Without a sharedStrings relationship, m_stringOffsets stays empty and every cell of type "s"
    // fails in readCell.
    for (const auto& rel : workbookRels) {
        if (rel.first.endsWith(QLatin1String("/sharedStrings")))
            readSharedStrings(resolvePart(workbookPart, rel.second));
        else if (rel.first.endsWith(QLatin1String("/styles")))
            stylesPart = resolvePart(workbookPart, rel.second);
    }
    if (!stylesPart.isEmpty()) {
        // Which cell styles show numbers as dates, so a date reads as a date and not a serial number.
        QHash<int, QString> customFormats;
        // A styles part that is missing reads as empty, which leaves m_dateStyles empty, so no
        // number reads as a date.
        QXmlStreamReader xml(readPart(stylesPart, false));
        bool inCellXfs = false;
        while (more(xml)) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt"))
                    customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                         a.value(QLatin1String("formatCode")).toString());
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    // m_dateStyles is indexed by the xf's position in cellXfs, which is what a
                    // cell's s attribute counts. numFmt entries are gathered before this point,
                    // since numFmts comes before cellXfs in the styles part. An id that is not
                    // among them is judged as a built-in format.
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    m_dateStyles << (customFormats.contains(id) ? isDateFormatCode(customFormats.value(id))
                                                                : isBuiltInDateFormat(id));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }
    m_date1904 = date1904;

    // The sheet entry is opened last because QuaZip holds one current file, and both readPart and
    // readSharedStrings move it.
    if (!m_zip->setCurrentFile(sheetPart, QuaZip::csInsensitive))
        fail(QStringLiteral("工作表“%1”缺失").arg(sheetName));
    m_sheet = std::make_unique<QuaZipFile>(m_zip.get());
    if (!m_sheet->open(QIODevice::ReadOnly))
        fail(QStringLiteral("工作表“%1”无法解压").arg(sheetName));
    m_sheetPart = sheetPart;
    // m_xml reads m_sheetText, which reads m_sheet, which reads m_zip, and the destructor depends
    // on this chain.
    m_sheetText = std::make_unique<LimitedPart>(*m_sheet);
    m_xml = std::make_unique<QXmlStreamReader>(m_sheetText.get());
}

XlsxSheetReader::~XlsxSheetReader()
{
    // Released in the reverse order of the constructor's chain, so no reader outlives the device
    // under it, and the entry is closed before its zip.
    m_xml.reset();
    m_sheetText.reset();
    if (m_sheet)
        m_sheet->close();
    m_sheet.reset();
    if (m_zip)
        m_zip->close();
}

// "xl/" + "worksheets/sheet1.xml", or an absolute target, with "../" resolved; a target outside
// the package is an error.
QString XlsxSheetReader::resolvePart(const QString& sourcePart, const QString& target) const
{
    // An absolute target drops its leading slash, and a relative one joins the source's folder.
    // With "xl/workbook.xml", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"
    // and "../docProps/a.xml" gives "docProps/a.xml". Empty segments and "." are dropped.
    const QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(sourcePart) + target;
    QStringList parts;
    for (const QString& p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            // A ".." with nothing left to remove would climb above the package root, as "../../a"
            // does from "xl/workbook.xml".
            if (parts.isEmpty())
                fail(QStringLiteral("部件“%1”引用的“%2”在工作簿之外")
                         .arg(sourcePart.isEmpty() ? QStringLiteral("/") : sourcePart, target));
            parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

void XlsxSheetReader::failPastLimit(const QString& part) const
{
    // The message names both limits LimitedPart enforces, because pastLimit cannot tell which of
    // the two stopped reading.
    fail(QStringLiteral("%1 解压后超过 %2 MB 的上限，或含有超过 %3 KB 不含标记的文字（单元格最多 %4 个字符）")
             .arg(part)
             .arg(WorkbookLimits::MaxPartBytes / (1024 * 1024))
             .arg(MaxTextRun / 1024)
             .arg(WorkbookLimits::MaxCellCharacters));
}

QByteArray XlsxSheetReader::readPart(const QString& part, bool required)
{
    // Part names match regardless of case.
    if (!m_zip->setCurrentFile(part, QuaZip::csInsensitive)) {
        if (required)
            fail(QStringLiteral("不是Excel 2007工作簿（缺少 %1）").arg(part));
        // An optional part that is absent reads as an empty array.
        return QByteArray();
    }
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 无法解压").arg(part));
    LimitedPart limited(file);
    const QByteArray data = limited.readAll();
    // This is checked before the zip state, because stopping at the limit leaves the entry only
    // partly read.
    if (limited.pastLimit())
        failPastLimit(part);
    // The error is taken both before close and after it, since closing an entry can report a
    // problem that reading did not.
    const bool damaged = file.getZipError() != UNZ_OK;
    file.close();
    if (damaged || file.getZipError() != UNZ_OK)
        fail(QStringLiteral("%1 已损坏").arg(part));
    return data;
}

void XlsxSheetReader::readSharedStrings(const QString& part)
{
    // Without the entry, nothing is stored and m_stringOffsets stays empty.
    if (!m_zip->setCurrentFile(part, QuaZip::csInsensitive))
        return;
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 无法解压").arg(part));
    if (!m_stringStore.open())
        fail(QStringLiteral("无法创建临时文件：%1").arg(m_stringStore.errorString()));
    LimitedPart limited(file);
    QXmlStreamReader xml(&limited);
    // Strings are written back to back as UTF-8 and each start offset is recorded, then one
    // closing offset; for "ab", "" and "中" the sizes 2, 0 and 3 give offsets 0, 2, 2, 5.
    qint64 end = 0;
    while (more(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            const QString string = readRichText(xml);
            // The size is checked per string so that an oversized entry fails with its 1-based
            // position in the table.
            if (string.size() > WorkbookLimits::MaxCellCharacters)
                fail(QStringLiteral("共享字符串表第%1项超过 %2 个字符的上限")
                         .arg(m_stringOffsets.size() + 1)
                         .arg(WorkbookLimits::MaxCellCharacters));
            const QByteArray text = string.toUtf8();
            m_stringOffsets << end;
            if (m_stringStore.write(text) != text.size())
                fail(QStringLiteral("无法写入临时文件：%1").arg(m_stringStore.errorString()));
            end += text.size();
        }
    }
    m_stringOffsets << end;
    if (limited.pastLimit())
        failPastLimit(part);
    // A string table cut off mid-way surfaces as an XML error, so it is treated like zip damage.
    const bool damaged = xml.hasError() || file.getZipError() != UNZ_OK;
    file.close();
    if (damaged || file.getZipError() != UNZ_OK)
        fail(QStringLiteral("共享字符串表已损坏"));
    // Flushed so the mapped region sees every byte written through the file's buffer.
    if (!m_stringStore.flush())
        fail(QStringLiteral("无法写入临时文件：%1").arg(m_stringStore.errorString()));
    // With no bytes at all, whether from no strings or only empty ones, nothing is mapped and
    // m_strings stays null; sharedString then never reads it, since every size is zero.
    if (end > 0 && !(m_strings = m_stringStore.map(0, end)))
        fail(QStringLiteral("无法读取临时文件：%1").arg(m_stringStore.errorString()));
}

QString XlsxSheetReader::sharedString(qsizetype index) const
{
    // String index spans from offsets[index] up to offsets[index + 1], and readCell has already
    // checked that index + 1 is in range.
    const qint64 from = m_stringOffsets[index];
    const qint64 size = m_stringOffsets[index + 1] - from;
    return size ? QString::fromUtf8(reinterpret_cast<const char*>(m_strings + from), size) : QString();
}

// Reads one <c> element; the reader stands on its start.
QString XlsxSheetReader::readCell(QString* reference)
{
    const auto a = m_xml->attributes();
    *reference = a.value(QLatin1String("r")).toString();
    const QString type = a.value(QLatin1String("t")).toString();
    // A missing s reads as style 0.
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    QString inlineText;
    bool hasInline = false;
    while (more(*m_xml)) {
        m_xml->readNext();
        if (m_xml->isStartElement()) {
            if (m_xml->name() == QLatin1String("v")) {
                value = m_xml->readElementText();
            } else if (m_xml->name() == QLatin1String("is")) {
                // An inline string's runs are read here, and hasInline records that <is> was
                // present.
                inlineText = readRichText(*m_xml);
                hasInline = true;
            } else {
                m_xml->skipCurrentElement();   // <f> and extensions
            }
        } else if (m_xml->isEndElement() && m_xml->name() == QLatin1String("c")) {
            break;
        }
    }
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // m_stringOffsets holds one entry more than there are strings, hence the index + 1 bound.
        if (!ok || index < 0 || index + 1 >= m_stringOffsets.size())
            fail(QStringLiteral("单元格 %1 引用了不存在的字符串").arg(*reference));
        return sharedString(index);
    }
    if (type == QLatin1String("inlineStr"))
        return hasInline ? inlineText : unescapeXString(value);
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d"))
        return unescapeXString(value);
    if (type == QLatin1String("b"))
        return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (value.isEmpty())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that is not a number is passed through as written.
    if (!ok)
        return value;
    // Only a style listed in cellXfs and marked as a date turns the serial number into a date,
    // using the workbook's 1904 flag.
    if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style])
        return dateCellText(number, m_date1904);
    return numberCellText(number);
}

bool XlsxSheetReader::nextRow(QStringList& cells)
{
    cells.clear();
    // Once the end has been reported, later calls return false without touching the reader again.
    if (m_finished)
        return false;
    while (more(*m_xml)) {
        m_xml->readNext();
        if (m_xml->isStartElement() && m_xml->name() == QLatin1String("row")) {
            // A row without r reads as 0, which passes the limit check.
            const qint64 rowNumber = m_xml->attributes().value(QLatin1String("r")).toLongLong();
            if (rowNumber > WorkbookLimits::MaxRows)
                fail(QStringLiteral("工作表超过 %1 行的上限").arg(WorkbookLimits::MaxRows));
            // nextColumn follows the last cell read, so cells without r fill in from left to
            // right.
            int nextColumn = 0;
            while (more(*m_xml)) {
                m_xml->readNext();
                if (m_xml->isStartElement() && m_xml->name() == QLatin1String("c")) {
                    QString reference;
                    const QString text = readCell(&reference);
                    const int column = reference.isEmpty() ? nextColumn : columnOfReference(reference);
                    if (column < 0)
                        fail(QStringLiteral("单元格位置“%1”无效").arg(reference));
                    if (column >= WorkbookLimits::MaxColumns)
                        failTooManyColumns(rowNumber > 0 ? rowNumber : 0);
                    nextColumn = column + 1;
                    if (text.isEmpty())
                        continue;   // a row of empty cells costs nothing
                    if (text.size() > WorkbookLimits::MaxCellCharacters)
                        failCellTooLong(rowNumber, column);
                    // Gaps are padded with empty strings so that cells[i] is column i, and
                    // trailing empty cells are never appended; cells at A and C give ["x", "",
                    // "y"].
                    while (cells.size() < column)
                        cells << QString();
                    // A repeated column overwrites the earlier text.
                    if (column < cells.size())
                        cells[column] = text;
                    else
                        cells << text;
                } else if (m_xml->isStartElement()) {
                    m_xml->skipCurrentElement();
                } else if (m_xml->isEndElement() && m_xml->name() == QLatin1String("row")) {
                    break;
                }
            }
            // An error inside the row abandons it, and the checks below then report why.
            if (m_xml->hasError())
                break;
            // A row returns true even when all its cells were empty, so callers still see the
            // blank row.
            return true;
        }
    }
    // The limit is checked first, because LimitedPart's -1 looks to the XML reader like a
    // premature end and would otherwise be reported as a cut-off sheet.
    if (static_cast<LimitedPart*>(m_sheetText.get())->pastLimit())
        failPastLimit(m_sheetPart);
    if (m_xml->hasError() && m_xml->error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(QStringLiteral("工作表内容已损坏（%1）").arg(m_xml->errorString()));
    // A premature end, or a zip error after the last row, means the entry was cut off rather than
    // malformed.
    if (m_xml->hasError() || m_sheet->getZipError() != UNZ_OK)
        fail(QStringLiteral("工作表不完整或已损坏"));
    m_finished = true;
    return false;
}

}
