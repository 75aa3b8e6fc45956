/*
 * Streams a CSV file into rows. The constructor rejects a head holding a NUL byte and scans the
 * whole file to choose UTF-8 or GB18030, then rewinds. nextRow parses one row from the decoded
 * text in m_text and calls fill for more whenever m_pos reaches its end. fill first drops the text
 * already parsed, so m_text holds only unparsed text plus the newest chunk.
 */
#include "workbooks/CsvReader.h"
#include "core/Error.h"

namespace corvane {

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
}

bool CsvReader::isUtf8File(QFile& file)
{
    // Byte by byte, without overlong forms, surrogates or code points past U+10FFFF.
    int need = 0;
    // need counts the continuation bytes still owed, and low and high bound the next one. After
    // E0, ED, F0 and F4 the bounds are tightened, so ED A0 80 (a surrogate) fails.
    unsigned char low = 0x80, high = 0xBF;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty())
            break;
        for (const char ch : chunk) {
            const auto b = static_cast<unsigned char>(ch);
            if (need) {
                if (b < low || b > high)
                    return false;
                --need;
                low = 0x80;
                high = 0xBF;
            } else if (b < 0x80) {
            } else if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                low = b == 0xE0 ? 0xA0 : 0x80;
                high = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                low = b == 0xF0 ? 0x90 : 0x80;
                high = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                // Lone continuation bytes, C0, C1 and F5..FF never start a sequence.
                return false;
            }
        }
    }
    // A file that ends in the middle of a sequence is not UTF-8. An empty file is.
    return need == 0;
}

CsvReader::CsvReader(const QString& fileName) : WorkbookReader(fileName), m_file(fileName)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件“%1”：%2").arg(fileName, m_file.errorString()));
    // Text files hold no NUL bytes; anything that does is no comma-separated file.
    const QByteArray head = m_file.peek(ChunkSize);
    if (head.contains('\0'))
        fail(QStringLiteral("不是Excel工作簿，也不是CSV文本文件"));
    m_encoding = isUtf8File(m_file) ? Encoding::Utf8 : Encoding::Gb18030;
    // isUtf8File has read to the end, hence the error check and the seek back to 0.
    if (m_file.error() != QFileDevice::NoError || !m_file.seek(0))
        fail(m_file.errorString());
    m_decoder = QStringDecoder(m_encoding == Encoding::Utf8 ? "UTF-8" : "GB18030");
    if (!m_decoder.isValid())
        fail(QStringLiteral("系统不支持 GB18030 编码"));
}

bool CsvReader::fill()
{
    if (m_atEnd)
        return false;
    const QByteArray chunk = m_file.read(ChunkSize);
    if (m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
    // Text before m_pos is already parsed; dropping it keeps m_text from growing with the file.
    m_text.remove(0, m_pos);
    m_pos = 0;
    if (chunk.isEmpty()) {
        m_atEnd = true;
        m_text += m_decoder.decode(QByteArray());
        return false;
    }
    m_text += m_decoder.decode(chunk);
    if (m_first) {
        m_first = false;
        // Only the first decoded text can begin with a byte-order mark, whichever decoder produced
        // it.
        if (m_text.startsWith(QChar(0xFEFF)))
            m_text.remove(0, 1);
    }
    return true;
}

bool CsvReader::nextRow(QStringList& cells)
{
    cells.clear();
    ++m_row;
    // The third test sees text that the final fill appends while still returning false.
    auto more = [this] { return m_pos < m_text.size() || fill() || m_pos < m_text.size(); };
    if (!more())
        return false;

    QString cell;
    bool quoted = false;      // inside a quoted cell
    bool wasQuoted = false;   // the cell began with a quote
    // A cell or a row past the limits ends here, before an unclosed quote or a line without end
    // gathers the whole file.
    auto add = [&](QChar c) {
        if (cell.size() >= WorkbookLimits::MaxCellCharacters)
            failCellTooLong(m_row, int(cells.size()));
        cell += c;
    };
    auto endCell = [&] {
        if (cells.size() >= WorkbookLimits::MaxColumns)
            failTooManyColumns(m_row);
        cells << cell;
        cell.clear();
    };
    while (more()) {
        const QChar c = m_text[m_pos++];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // more() refills first, so a doubled quote split across two chunks still reads as
                // one quote.
                if (!more() || m_text[m_pos] != QLatin1Char('"')) {
                    quoted = false;
                } else {
                    add(c);
                    ++m_pos;
                }
            } else if (c == QLatin1Char('\r') && more() && m_text[m_pos] == QLatin1Char('\n')) {
                // A line break inside a cell is one "\n", as the sheet shows it.
            } else {
                add(c);
            }
            continue;
        }
        // A quote opens quoting only at the start of a cell. In a"b the quote is kept, and in
        // "ab"c the c after the closing quote is added, giving abc.
        if (c == QLatin1Char('"') && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            endCell();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && more() && m_text[m_pos] == QLatin1Char('\n'))
                ++m_pos;
            endCell();
            return true;
        } else {
            add(c);
        }
    }
    if (quoted)
        fail(QStringLiteral("文件在引号内结束，内容不完整"));
    // A last line without a line break still ends its row here.
    endCell();
    return true;
}

}
