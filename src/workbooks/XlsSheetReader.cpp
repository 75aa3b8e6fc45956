/*
 * Reads one sheet of a BIFF5 or BIFF8 .xls workbook. workbookStreamOf copies the workbook stream
 * out of the compound file with libgsf. The constructor runs readGlobals, which walks the global
 * records for the version, code page, date system, number formats, sheet positions and shared
 * strings, then hands the chosen sheet's offset to readSheet. readSheet turns each cell record
 * into a compact Cell, keeping text in m_text and numbers as offsets into m_stream, and sorts the
 * cells by position; nextRow builds rows from that list. Records walks record headers, and Strings
 * reads strings that run on into CONTINUE records.
 */
#include "workbooks/XlsSheetReader.h"
#include "core/Error.h"
#include "workbooks/CellText.h"

#include <QFile>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace corvane {

namespace {

enum RecordType : quint16 {
    Bof = 0x0809,
    Bof4 = 0x0409,
    Bof3 = 0x0209,
    Bof2 = 0x0009,
    Eof = 0x000A,
    CodePage = 0x0042,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Format = 0x041E,
    XF = 0x00E0,
    BoundSheet = 0x0085,
    SST = 0x00FC,
    Continue = 0x003C,
    LabelSST = 0x00FD,
    Label = 0x0204,
    RString = 0x00D6,
    RK = 0x027E,
    MulRK = 0x00BD,
    Number = 0x0203,
    BoolErr = 0x0205,
    Formula = 0x0006,
    String = 0x0207,
};

// A Cell packs its kind into the top three bits and a 29-bit value below it. The value is a text
// index, a boolean, an error code or a number's byte offset in m_stream, and MaxPartBytes keeps
// that offset well under 2^29.
constexpr quint32 ValueBits = 29;
constexpr quint32 ValueMask = (1u << ValueBits) - 1;

QString damaged()
{
    return QStringLiteral("工作簿内容已损坏");
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    // Codes not listed here also show as #N/A.
    default: return QStringLiteral("#N/A");
    }
}

double rkValue(quint32 rk)
{
    double value;
    // With bit 1 set, the upper 30 bits are a signed integer: (125 << 2) | 3 = 503 gives 125 / 100
    // = 1.25. Otherwise they are the top bits of a double, so 0x3FF00000 is 1.0.
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// The decoder of a BIFF5 code page; 1252 (Western) when the workbook names none.
QStringDecoder codePageDecoder(quint16 codePage)
{
    switch (codePage) {
    case 367: return QStringDecoder("US-ASCII");
    case 1200:
    case 0x8001: return QStringDecoder("windows-1252");
    case 0x8000:
    case 10000: return QStringDecoder("macintosh");
    case 932: return QStringDecoder("Shift_JIS");
    case 936: return QStringDecoder("GB18030");   // a superset of GBK
    case 949: return QStringDecoder("windows-949");
    case 950: return QStringDecoder("Big5");
    default: break;
    }
    // Other pages are tried as "windows-N" and then "cpN", so 1251 gives windows-1251. A page
    // neither name knows falls back to windows-1252.
    QStringDecoder decoder(QByteArray("windows-" + QByteArray::number(codePage)).constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QByteArray("cp" + QByteArray::number(codePage)).constData());
    return decoder.isValid() ? std::move(decoder) : QStringDecoder("windows-1252");
}

}

// The records of the workbook stream from a given offset: type, and where the payload lies.
class XlsSheetReader::Records {
public:
    Records(const XlsSheetReader& reader, qsizetype offset) : m_reader(reader), m_next(offset) {}

    // False at the end of the stream, which a whole workbook never reaches before its EOF record.
    bool next()
    {
        const QByteArray& s = m_reader.m_stream;
        // next never returns false. A header or payload that runs past the stream's end fails
        // instead, which also catches a sheet offset pointing outside the stream.
        if (m_next < 0 || m_next + 4 > s.size())
            m_reader.fail(QStringLiteral("工作簿不完整或已损坏"));
        type = qFromLittleEndian<quint16>(s.constData() + m_next);
        length = qFromLittleEndian<quint16>(s.constData() + m_next + 2);
        at = m_next + 4;
        if (at + length > s.size())
            m_reader.fail(QStringLiteral("工作簿不完整或已损坏"));
        m_next = at + length;
        return true;
    }
    bool nextIs(quint16 wanted) const
    {
        const QByteArray& s = m_reader.m_stream;
        // Lets Strings see whether a CONTINUE record follows without consuming it.
        return m_next + 4 <= s.size() && qFromLittleEndian<quint16>(s.constData() + m_next) == wanted;
    }

    // Fields of the current record, within its payload.
    void need(qsizetype bytes) const
    {
        // Bounds each field read to the current payload, so a short record fails instead of
        // reading the next record's bytes.
        if (length < bytes)
            m_reader.fail(damaged());
    }
    quint8 u8(qsizetype offset) const
    {
        need(offset + 1);
        return quint8(m_reader.m_stream[at + offset]);
    }
    quint16 u16(qsizetype offset) const
    {
        need(offset + 2);
        return qFromLittleEndian<quint16>(m_reader.m_stream.constData() + at + offset);
    }
    quint32 u32(qsizetype offset) const
    {
        need(offset + 4);
        return qFromLittleEndian<quint32>(m_reader.m_stream.constData() + at + offset);
    }
    double f64(qsizetype offset) const
    {
        need(offset + 8);
        double value;
        std::memcpy(&value, m_reader.m_stream.constData() + at + offset, sizeof value);
        return value;
    }

    quint16 type = 0;
    quint16 length = 0;
    qsizetype at = 0;

private:
    const XlsSheetReader& m_reader;
    qsizetype m_next;
};

// Bytes that may run on from one record into the CONTINUE records after it (the shared-string
// table, a formula's string): the characters of a BIFF8 string that crosses into the next record
// carry on there after a byte of flags of their own, which says again whether they are one byte
// or two each.
class XlsSheetReader::Strings {
public:
    Strings(const XlsSheetReader& reader, Records& records, qsizetype skip)
        : m_reader(reader), m_records(records), m_pos(records.at + skip), m_end(records.at + records.length)
    {
        if (m_pos > m_end)
            m_reader.fail(damaged());
    }

    // While a following CONTINUE record still holds bytes, the data is not over.
    bool atEnd() const { return m_pos == m_end && !m_records.nextIs(Continue); }

    quint8 u8()
    {
        // Plain bytes carry straight on into the next CONTINUE record, with no flag byte in front.
        if (m_pos == m_end)
            nextSegment();
        return quint8(m_reader.m_stream[m_pos++]);
    }
    quint16 u16()
    {
        const quint8 low = u8();
        return quint16(low | (u8() << 8));
    }
    quint32 u32()
    {
        const quint16 low = u16();
        return low | (quint32(u16()) << 16);
    }
    void skip(qint64 bytes)
    {
        while (bytes > 0) {
            if (m_pos == m_end)
                nextSegment();
            const qint64 n = std::min<qint64>(bytes, m_end - m_pos);
            m_pos += n;
            bytes -= n;
        }
    }

    // A BIFF8 string: its length (two bytes, or one), flags, then the characters.
    void appendUnicode(QString& out, bool longLength)
    {
        const int count = longLength ? u16() : u8();
        const quint8 flags = u8();
        // Flag 0x08 adds a count of formatting runs, 4 bytes each, and flag 0x04 adds a length of
        // extra data. Both follow the characters and are skipped. Flags 0x09 mean two-byte
        // characters with runs.
        const quint16 runs = (flags & 0x08) ? u16() : 0;
        const quint32 extended = (flags & 0x04) ? u32() : 0;
        appendCharacters(out, count, flags & 0x01);
        skip(qint64(runs) * 4);
        skip(extended);
    }
    // A BIFF5 string: its length, then bytes in the workbook's code page.
    void appendCodePage(QString& out, bool longLength, QStringDecoder& decoder)
    {
        const int count = longLength ? u16() : u8();
        QByteArray bytes;
        bytes.reserve(count);
        while (bytes.size() < count) {
            if (m_pos == m_end)
                nextSegment();
            const qsizetype n = std::min<qsizetype>(count - bytes.size(), m_end - m_pos);
            bytes.append(m_reader.m_stream.constData() + m_pos, n);
            m_pos += n;
        }
        // Each string decodes on its own; state left over from an earlier string's bytes is
        // dropped.
        decoder.resetState();
        out += decoder.decode(bytes);
    }

private:
    void nextSegment()
    {
        // Empty CONTINUE records are passed over. Running out of CONTINUE records in the middle of
        // a string fails.
        do {
            if (!m_records.nextIs(Continue))
                m_reader.fail(damaged());
            m_records.next();
            m_pos = m_records.at;
            m_end = m_records.at + m_records.length;
        } while (m_pos == m_end);
    }
    void appendCharacters(QString& out, int count, bool wide)
    {
        const char* data = m_reader.m_stream.constData();
        while (count > 0) {
            if (m_pos == m_end) {
                nextSegment();
                wide = u8() & 0x01;
                // A segment holding only the flag byte moves on to the next one.
                if (m_pos == m_end)
                    continue;
            }
            const int n = int(std::min<qsizetype>(count, (m_end - m_pos) / (wide ? 2 : 1)));
            if (n == 0)
                m_reader.fail(damaged());   // half a character at the end of a record
            if (wide) {
                for (int i = 0; i < n; ++i)
                    out += QChar(qFromLittleEndian<quint16>(data + m_pos + 2 * i));
            } else {
                // One-byte characters are Latin-1.
                out += QLatin1StringView(data + m_pos, n);
            }
            m_pos += qsizetype(n) * (wide ? 2 : 1);
            count -= n;
        }
    }

    const XlsSheetReader& m_reader;
    Records& m_records;
    qsizetype m_pos;
    qsizetype m_end;
};

QByteArray XlsSheetReader::workbookStreamOf(const QString& fileName)
{
    static std::once_flag initialised;
    // gsf_init runs once per process, whichever thread opens the first .xls.
    std::call_once(initialised, [] { gsf_init(); });
    auto fail = [&](const QString& cause) { throw Error(QStringLiteral("无法读取“%1”：%2").arg(fileName, cause)); };
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(fileName).constData(), &error);
    if (!input) {
        const QString cause = error ? QString::fromUtf8(error->message) : QStringLiteral("无法打开文件");
        g_clear_error(&error);
        fail(cause);
    }
    GsfInfile* container = gsf_infile_msole_new(input, &error);
    g_object_unref(input);
    g_clear_error(&error);
    if (!container)
        fail(QStringLiteral("文件结构已损坏"));
    // From here on, the container is released on every exit, throws included, and the stream is
    // too once it is held below.
    std::unique_ptr<GsfInfile, void (*)(GsfInfile*)> ole(container, [](GsfInfile* f) { g_object_unref(f); });

    // "Workbook" in BIFF8, "Book" in BIFF5; a file holding both is read as BIFF8.
    int found = -1;
    for (int i = 0; i < gsf_infile_num_children(container); ++i) {
        const char* name = gsf_infile_name_by_index(container, i);
        // "Workbook" wins even when a "Book" entry comes before it. Among several "Book" entries,
        // the first is kept.
        if (name && qstricmp(name, "Workbook") == 0)
            found = i;
        else if (name && qstricmp(name, "Book") == 0 && found < 0)
            found = i;
    }
    if (found < 0)
        fail(QStringLiteral("文件中没有Excel工作簿"));
    GsfInput* child = gsf_infile_child_by_index(container, found);
    if (!child)
        fail(QStringLiteral("文件结构已损坏"));
    std::unique_ptr<GsfInput, void (*)(GsfInput*)> stream(child, [](GsfInput* i) { g_object_unref(i); });
    const gsf_off_t size = gsf_input_size(child);
    // The size is checked before the buffer is allocated, so a damaged size cannot ask for more
    // than MaxPartBytes.
    if (size > WorkbookLimits::MaxPartBytes)
        fail(QStringLiteral("工作簿超过 %1 MB 的上限").arg(WorkbookLimits::MaxPartBytes / (1024 * 1024)));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(bytes.size() - done, 64 * 1024);
        if (!gsf_input_read(child, gsize(n), reinterpret_cast<guint8*>(bytes.data() + done)))
            fail(QStringLiteral("文件不完整或已损坏"));
        done += n;
    }
    return bytes;
}

XlsSheetReader::XlsSheetReader(const QString& fileName, const QString& sheetName)
    : XlsSheetReader(fileName, workbookStreamOf(fileName), sheetName)
{}

XlsSheetReader::XlsSheetReader(const QString& fileName, const QByteArray& workbookStream, const QString& sheetName)
    : WorkbookReader(fileName), m_stream(workbookStream), m_codePage(codePageDecoder(1252))
{
    // m_textOffsets opens with 0, so text i spans m_textOffsets[i] to m_textOffsets[i + 1]. The
    // shared strings take the first m_sharedStrings indices, and texts from Label, RString and
    // String records follow them in the same arrays.
    m_textOffsets << 0;
    readGlobals(sheetName);
}

void XlsSheetReader::readGlobals(const QString& sheetName)
{
    Records records(*this, 0);
    records.next();
    if (records.type == Bof4 || records.type == Bof3 || records.type == Bof2)
        fail(QStringLiteral("不支持 Excel 4.0 及更早版本的工作簿，请另存为 Excel 97-2003 格式"));
    if (records.type != Bof)
        fail(QStringLiteral("工作簿内容无法识别"));
    // A BOF version from 0x0600 up marks BIFF8, whose strings are Unicode. Lower versions are read
    // as BIFF5, with code-page text.
    m_biff8 = records.u16(0) >= 0x0600;

    QHash<quint16, bool> dateFormats;   // custom number formats, by number
    QVector<quint16> xfFormats;
    qint64 sheetOffset = -1;
    // The records are walked up to the globals' EOF; a stream that ends before it fails in next.
    for (records.next(); records.type != Eof; records.next()) {
        switch (records.type) {
        // fail never returns, so this case does not fall through.
        case FilePass: fail(QStringLiteral("工作簿设有密码，请在Excel中取消密码后另存"));
        case CodePage:
            // BIFF8 strings carry their own encoding, so the code page is used only for BIFF5.
            if (!m_biff8)
                m_codePage = codePageDecoder(records.u16(0));
            break;
        case DateMode: m_date1904 = records.u16(0) == 1; break;
        case Format: {
            const quint16 number = records.u16(0);
            Strings s(*this, records, 2);
            QString code;
            // After the format's number, a format string has a two-byte length in BIFF8 and a
            // one-byte length in BIFF5.
            if (m_biff8)
                s.appendUnicode(code, true);
            else
                s.appendCodePage(code, false, m_codePage);
            dateFormats.insert(number, isDateFormatCode(code));
            break;
        }
        // XF records come in order, so an index into xfFormats is the XF number that cells refer
        // to.
        case XF: xfFormats << records.u16(2); break;
        case BoundSheet: {
            const quint32 offset = records.u32(0);
            Strings s(*this, records, 6);
            QString name;
            if (m_biff8)
                s.appendUnicode(name, false);
            else
                s.appendCodePage(name, false, m_codePage);
            // The first sheet whose name matches, ignoring case, wins. An empty name takes the
            // first sheet listed.
            if (sheetOffset < 0 && (sheetName.isEmpty() || name.compare(sheetName, Qt::CaseInsensitive) == 0))
                sheetOffset = offset;
            break;
        }
        case SST: {
            if (!m_biff8)
                break;
            // The declared count is read at offset 4 and the strings start at 8; the field at
            // offset 0 is not used.
            const quint32 declared = records.u32(4);
            Strings s(*this, records, 8);
            // Some writers count wrongly: the table ends where its records do.
            for (quint32 i = 0; i < declared && !s.atEnd(); ++i) {
                s.appendUnicode(m_text, true);
                // m_text.size() minus the last offset is the length of the string just appended.
                if (m_text.size() - m_textOffsets.back() > WorkbookLimits::MaxCellCharacters)
                    fail(QStringLiteral("共享字符串表第%1项超过 %2 个字符的上限")
                             .arg(i + 1)
                             .arg(WorkbookLimits::MaxCellCharacters));
                m_textOffsets << quint32(m_text.size());
            }
            m_sharedStrings = m_textOffsets.size() - 1;
            break;
        }
        default: break;
        }
    }
    for (quint16 format : xfFormats)
        m_dateXf << dateFormats.value(format, isBuiltInDateFormat(format));
    if (sheetOffset < 0)
        fail(sheetName.isEmpty() ? QStringLiteral("没有工作表") : QStringLiteral("没有名为“%1”的工作表").arg(sheetName));
    readSheet(qsizetype(sheetOffset));
}

void XlsSheetReader::readSheet(qsizetype bofOffset)
{
    Records records(*this, bofOffset);
    records.next();
    if (records.type != Bof)
        fail(QStringLiteral("工作表位置错误，工作簿已损坏"));
    // Messages count rows and columns from 1, hence row + 1.
    auto add = [&](quint16 row, quint16 column, Kind kind, quint64 value) {
        if (column >= WorkbookLimits::MaxColumns)
            failTooManyColumns(row + 1);
        // The value must fit in the 29 bits below the kind.
        if (value > ValueMask)
            fail(damaged());
        m_cells.append({row, column, (quint32(kind) << ValueBits) | quint32(value)});
    };
    auto addText = [&](quint16 row, quint16 column) {
        if (m_text.size() - m_textOffsets.back() > WorkbookLimits::MaxCellCharacters)
            failCellTooLong(row + 1, column);
        m_textOffsets << quint32(m_text.size());
        // After the push, the new text's start offset is second from the end, so its index is size
        // - 2.
        add(row, column, Kind::Text, quint64(m_textOffsets.size() - 2));
    };
    int pendingRow = -1, pendingColumn = -1;   // a formula whose string result follows
    int depth = 1;                             // charts inside a sheet bring BOF..EOF of their own
    while (depth > 0) {
        records.next();
        const quint16 type = records.type;
        if (type == Bof || type == Bof4 || type == Bof3 || type == Bof2) {
            ++depth;
            continue;
        }
        if (type == Eof) {
            --depth;
            continue;
        }
        // Every record inside a nested chart is skipped.
        if (depth > 1)
            continue;
        switch (type) {
        case LabelSST: {
            const quint32 index = records.u32(6);
            // Only shared strings are valid targets; a LabelSST cannot name a Label's text.
            if (index >= quint32(m_sharedStrings))
                fail(QStringLiteral("第%1行第%2列引用了不存在的字符串").arg(records.u16(0) + 1).arg(records.u16(2) + 1));
            add(records.u16(0), records.u16(2), Kind::Text, index);
            break;
        }
        case Label:
        case RString: {
            const quint16 row = records.u16(0), column = records.u16(2);
            Strings s(*this, records, 6);
            if (m_biff8)
                s.appendUnicode(m_text, true);
            else
                s.appendCodePage(m_text, true, m_codePage);
            addText(row, column);
            break;
        }
        case Number:
            records.need(14);
            // The stored offset points at the XF field, with the 8-byte double right after it.
            // need(14) covers row, column, XF and value.
            add(records.u16(0), records.u16(2), Kind::Double, quint64(records.at + 4));
            break;
        case RK:
            records.need(10);
            add(records.u16(0), records.u16(2), Kind::Rk, quint64(records.at + 4));
            break;
        case MulRK: {
            // After the row and first column come 6-byte XF-and-RK pairs, then a closing 2-byte
            // column. A length of 18 gives (18 - 6) / 6 = 2 cells.
            if (records.length < 12 || (records.length - 6) % 6)
                fail(damaged());
            const quint16 row = records.u16(0), first = records.u16(2);
            const int count = (records.length - 6) / 6;
            for (int i = 0; i < count; ++i)
                add(row, quint16(first + i), Kind::Rk, quint64(records.at + 4 + 6 * i));
            break;
        }
        case BoolErr:
            // When byte 7 is set, byte 6 is an error code; when it is clear, byte 6 is the
            // boolean.
            if (records.u8(7))
                add(records.u16(0), records.u16(2), Kind::Error, records.u8(6));
            else
                add(records.u16(0), records.u16(2), Kind::Boolean, records.u8(6) ? 1 : 0);
            break;
        case Formula: {
            // Each Formula clears any pending string, so a String record attaches only to the
            // latest formula.
            pendingRow = -1;
            const quint16 row = records.u16(0), column = records.u16(2);
            // A result whose top two bytes are not 0xFFFF is a double at offset 6. It is laid out
            // as in a Number record, so the same offset serves.
            if (records.u16(12) != 0xFFFF) {
                add(row, column, Kind::Double, quint64(records.at + 4));
                break;
            }
            // Otherwise byte 6 names the result: 0 is a string in a String record still to come, 1
            // a boolean and 2 an error, both in byte 8.
            switch (records.u8(6)) {
            case 0:
                pendingRow = row;
                pendingColumn = column;
                break;
            case 1: add(row, column, Kind::Boolean, records.u8(8) ? 1 : 0); break;
            case 2: add(row, column, Kind::Error, records.u8(8)); break;
            default: break;   // an empty string
            }
            break;
        }
        case String:
            if (pendingRow >= 0) {
                Strings s(*this, records, 0);
                if (m_biff8)
                    s.appendUnicode(m_text, true);
                else
                    s.appendCodePage(m_text, true, m_codePage);
                addText(quint16(pendingRow), quint16(pendingColumn));
                pendingRow = -1;
            }
            break;
        default: break;
        }
    }
    // Writers put cells in the order they were written, not always row by row; a cell written
    // twice keeps its last value.
    const auto byPosition = [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Cells already in row order skip the sort. stable_sort keeps writes to one position in their
    // order, so nextRow's overwrite leaves the last one.
    if (!std::is_sorted(m_cells.cbegin(), m_cells.cend(), byPosition))
        std::stable_sort(m_cells.begin(), m_cells.end(), byPosition);
    // No rows are given past m_lastRow. With no cells, m_lastRow is -1 and the sheet has no rows
    // at all.
    m_lastRow = m_cells.isEmpty() ? -1 : m_cells.back().row;
}

QString XlsSheetReader::numberText(double value, quint16 xf) const
{
    // An XF index past the table prints as a plain number.
    if (xf < m_dateXf.size() && m_dateXf[xf])
        return dateCellText(value, m_date1904);
    return numberCellText(value);
}

QString XlsSheetReader::cellText(const Cell& cell) const
{
    const quint32 value = cell.kindAndValue & ValueMask;
    // For Double and Rk, value is the offset of the XF field, and the number sits two bytes
    // further on.
    const char* at = m_stream.constData() + value;   // for the numbers: the cell's format, then its value
    switch (Kind(cell.kindAndValue >> ValueBits)) {
    case Kind::Text: {
        const quint32 from = m_textOffsets[value];
        return m_text.mid(from, m_textOffsets[value + 1] - from);
    }
    case Kind::Double: {
        double number;
        std::memcpy(&number, at + 2, sizeof number);
        return numberText(number, qFromLittleEndian<quint16>(at));
    }
    case Kind::Rk: return numberText(rkValue(qFromLittleEndian<quint32>(at + 2)), qFromLittleEndian<quint16>(at));
    case Kind::Boolean: return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Error: return errorText(quint8(value));
    }
    return QString();
}

bool XlsSheetReader::nextRow(QStringList& cells)
{
    cells.clear();
    // A row with no cells between filled rows comes out as an empty list.
    if (m_nextRow > m_lastRow)
        return false;
    for (; m_nextCell < m_cells.size() && m_cells[m_nextCell].row == m_nextRow; ++m_nextCell) {
        const Cell& cell = m_cells[m_nextCell];
        // Gaps are padded with empty cells, and a second cell at the same position replaces the
        // first.
        while (cells.size() < cell.column)
            cells << QString();
        if (cells.size() == cell.column)
            cells << cellText(cell);
        else
            cells[cell.column] = cellText(cell);
    }
    ++m_nextRow;
    return true;
}

}
