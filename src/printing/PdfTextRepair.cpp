#include "printing/PdfTextRepair.h"

#include "core/Error.h"
#include "typesetting/Fonts.h"

#include <QFile>
#include <QFont>
#include <QMap>
#include <QRawFont>
#include <QSaveFile>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <exception>
#include <functional>

namespace corvane {

namespace {

// Inclusive bounds; every range in both tables lies below 0x10000, so each code fits in one UTF-16
// unit.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// What Qt may write instead of the character drawn, and what was drawn.
constexpr CodeRange suspectRanges[] = {{0x0000, 0x001F}, {0x2E80, 0x2FDF}, {0x31C0, 0x31EF}};
constexpr CodeRange preferredRanges[] = {{0x0020, 0x007E}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}};

// One character per code, so position i in the string is code first + i, which the glyph lookups
// below rely on.
QString rangeText(const CodeRange& range)
{
    QString text;
    for (char32_t c = range.first; c <= range.last; ++c)
        text += QChar(char16_t(c));
    return text;
}

// Pairs codes by glyph: if a suspect code and a preferred code both draw glyph 123 in this face,
// the suspect one maps to the preferred one. Glyph 0, the missing glyph, never pairs, and a code
// already mapped by an earlier face keeps that mapping.
void addFaceReplacements(const QRawFont& font, QHash<char32_t, char32_t>& replacements)
{
    if (!font.isValid())
        return;
    QHash<quint32, char32_t> preferredByGlyph;
    for (const CodeRange& range : preferredRanges) {
        const QList<quint32> glyphs = font.glyphIndexesForString(rangeText(range));
        for (int i = 0; i < glyphs.size(); ++i) {
            // Ranges and codes are visited in ascending order, so when several preferred codes
            // share a glyph the lowest one is kept.
            if (glyphs.at(i) != 0 && !preferredByGlyph.contains(glyphs.at(i)))
                preferredByGlyph.insert(glyphs.at(i), range.first + char32_t(i));
        }
    }
    for (const CodeRange& range : suspectRanges) {
        const QList<quint32> glyphs = font.glyphIndexesForString(rangeText(range));
        for (int i = 0; i < glyphs.size(); ++i) {
            const char32_t code = range.first + char32_t(i);
            const auto preferred = preferredByGlyph.constFind(glyphs.at(i));
            if (glyphs.at(i) != 0 && preferred != preferredByGlyph.cend() && !replacements.contains(code))
                replacements.insert(code, *preferred);
        }
    }
}

// Each UTF-16 unit as four upper-case hex digits, e.g. "A" becomes <0041>.
QByteArray hexUtf16(const QString& text)
{
    QByteArray hex = "<";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

struct Token {
    enum Kind { Hex, Open, Close, Word, Other } kind;
    QByteArray text;       // a word's text, a hex string's bytes
    qsizetype begin = 0;   // where the token starts and ends in the CMap
    qsizetype end = 0;
};

// The CMap's tokens as qpdf reads PDF syntax. Integers and operators are words; anything this
// reader does not look into (names, literal strings, dictionaries) is Other.
QList<Token> tokens(const QByteArray& cmap)
{
    const auto input = std::make_shared<BufferInputSource>("ToUnicode", cmap.toStdString());
    QPDFTokenizer tokenizer;
    // At the end of the data the tokenizer then returns tt_eof, which ends the loop below.
    tokenizer.allowEOF();
    QList<Token> list;
    for (;;) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "ToUnicode", true);
        // begin is where the token just read started and end the read position after it; they let
        // the rewritten sections be spliced into the original text.
        Token t{Token::Other, QByteArray(), qsizetype(input->getLastOffset()), qsizetype(input->tell())};
        switch (token.getType()) {
        case QPDFTokenizer::tt_eof: return list;
        case QPDFTokenizer::tt_array_open: t.kind = Token::Open; break;
        case QPDFTokenizer::tt_array_close: t.kind = Token::Close; break;
        case QPDFTokenizer::tt_integer:
        case QPDFTokenizer::tt_word:
            t.kind = Token::Word;
            t.text = QByteArray::fromStdString(token.getValue());
            break;
        case QPDFTokenizer::tt_string:
            // Literal and hex strings share one token type; only the raw form starting with '<' is
            // a hex string, and its value is the decoded bytes.
            if (token.getRawValue().starts_with('<')) {
                t.kind = Token::Hex;
                t.text = QByteArray::fromStdString(token.getValue());
            }
            break;
        default: break;
        }
        list.append(t);
    }
}

// Big-endian: bytes 01 2A give 0x012A.
uint codeOf(const QByteArray& bytes)
{
    uint code = 0;
    for (const char b : bytes)
        code = (code << 8) | uchar(b);
    return code;
}

// Big-endian pairs of bytes, one UTF-16 unit each; an odd last byte is left out.
QString utf16FromBytes(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 2 <= bytes.size(); i += 2)
        text += QChar(char16_t((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1))));
    return text;
}

// The bfchar and bfrange entries of a CMap's body: source code -> destination text.
// False when the body holds something this reader does not know.
bool readMappings(const QList<Token>& list, QMap<uint, QString>& mappings, int& codeBytes)
{
    // Words outside a section, such as the entry counts, are skipped; any other word inside a
    // section ends the read with false.
    enum { None, Chars, Ranges } section = None;
    for (int i = 0; i < list.size();) {
        const Token& t = list.at(i);
        if (t.kind == Token::Word) {
            if (t.text == "beginbfchar")
                section = Chars;
            else if (t.text == "beginbfrange")
                section = Ranges;
            else if (t.text == "endbfchar" || t.text == "endbfrange")
                section = None;
            else if (section != None)
                return false;
            ++i;
            continue;
        }
        if (section == Chars) {
            if (i + 1 >= list.size() || t.kind != Token::Hex || list.at(i + 1).kind != Token::Hex)
                return false;
            // The source code's byte length, kept from the last entry read, sets the hex width
            // when the entries are written back.
            codeBytes = int(t.text.size());
            mappings.insert(codeOf(t.text), utf16FromBytes(list.at(i + 1).text));
            i += 2;
        } else if (section == Ranges) {
            if (i + 2 >= list.size() || t.kind != Token::Hex || list.at(i + 1).kind != Token::Hex)
                return false;
            codeBytes = int(t.text.size());
            const uint low = codeOf(t.text);
            const uint high = codeOf(list.at(i + 1).text);
            // One range expands to at most 65,536 entries.
            if (high < low || high - low > 0xFFFF)
                return false;
            if (list.at(i + 2).kind == Token::Hex) {
                // One destination, its last code unit counting up over the range.
                QString destination = utf16FromBytes(list.at(i + 2).text);
                if (destination.isEmpty())
                    return false;
                for (uint code = low; code <= high; ++code) {
                    mappings.insert(code, destination);
                    // E.g. <0010> <0012> <4E00> gives 0x10 → 4E00, 0x11 → 4E01, 0x12 → 4E02.
                    destination.back() = QChar(char16_t(destination.back().unicode() + 1));
                }
                i += 3;
            } else if (list.at(i + 2).kind == Token::Open) {
                // The array form gives one destination per code, counting up from low.
                int k = i + 3;
                uint code = low;
                while (k < list.size() && list.at(k).kind == Token::Hex) {
                    mappings.insert(code++, utf16FromBytes(list.at(k).text));
                    ++k;
                }
                if (k >= list.size() || list.at(k).kind != Token::Close)
                    return false;
                i = k + 1;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

}

const QHash<char32_t, char32_t>& PdfTextRepair::replacements()
{
    static const QHash<char32_t, char32_t> table = [] {
        QHash<char32_t, char32_t> built;
        for (const FaceStandIn& face : faceStandIns()) {
            for (const QString& family : face.families) {
                for (const bool bold : {false, true}) {
                    QFont font(family);
                    font.setPixelSize(16);
                    font.setBold(bold);
                    addFaceReplacements(QRawFont::fromFont(font), built);
                }
            }
        }
        // Radicals that no installed face draws like an ideograph still fold to the ideograph
        // they stand for.
        for (char32_t code = 0x2F00; code <= 0x2FD5; ++code) {
            // NFKC decomposition; only a result of one UTF-16 unit is used, and only where no face
            // gave a replacement.
            const QString folded = QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
            if (!built.contains(code) && folded.size() == 1)
                built.insert(code, folded.at(0).unicode());
        }
        return built;
    }();
    return table;
}

QByteArray PdfTextRepair::correctedToUnicodeMap(const QByteArray& cmap, const QHash<char32_t, char32_t>& replacements)
{
    // Wraps the fixed table in a getter so both overloads share one code path.
    return correctedToUnicodeMap(cmap, [&replacements]() -> const QHash<char32_t, char32_t>& { return replacements; });
}

namespace {

bool suspect(char32_t code)
{
    for (const CodeRange& range : suspectRanges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}

}

// The table is asked for only when the map holds a character that may need replacing: most
// batches print none, and building the table loads every face the program prints with.
QByteArray PdfTextRepair::correctedToUnicodeMap(const QByteArray& cmap,
                                                const std::function<const QHash<char32_t, char32_t>&()>& table)
{
    const QList<Token> all = tokens(cmap);
    // From the count before the first section to the end of the last one.
    qsizetype first = -1;
    qsizetype last = -1;
    // first is the numeric word just before the first beginbfchar or beginbfrange, last the final
    // endbfchar or endbfrange: in "2 beginbfchar … endbfchar 1 beginbfrange … endbfrange endcmap"
    // the span runs from "2" to "endbfrange".
    for (qsizetype i = 1; i < all.size(); ++i) {
        const Token& t = all.at(i);
        const bool opens = t.kind == Token::Word && (t.text == "beginbfchar" || t.text == "beginbfrange");
        const Token& before = all.at(i - 1);
        if (first < 0 && opens && before.kind == Token::Word && !before.text.isEmpty()
            && std::all_of(before.text.cbegin(), before.text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            first = i - 1;
        if (first >= 0 && t.kind == Token::Word && (t.text == "endbfchar" || t.text == "endbfrange"))
            last = i;
    }
    // A null result tells the caller the map stays as it is; the same holds below when the body
    // cannot be read or nothing changes.
    if (first < 0 || last < 0)
        return {};

    // The entry counts before the sections are words outside any section and are skipped.
    QMap<uint, QString> mappings;
    // Every entry read overwrites this, so the default only stands when there are no entries, and
    // then nothing is rewritten.
    int codeBytes = 2;
    if (!readMappings(all.mid(first, last - first + 1), mappings, codeBytes))
        return {};

    bool changed = false;
    const QHash<char32_t, char32_t>* replacementsFound = nullptr;
    for (auto it = mappings.begin(); it != mappings.end(); ++it) {
        QString& destination = it.value();
        // Code 0 is the subset's missing-glyph box, never a character to give back.
        if (destination.size() != 1 || !suspect(destination.at(0).unicode()) || it.key() == 0)
            continue;
        // The table is fetched at most once per map.
        if (!replacementsFound)
            replacementsFound = &table();
        const QHash<char32_t, char32_t>& replacements = *replacementsFound;
        const auto replacement = replacements.constFind(destination.at(0).unicode());
        if (replacement != replacements.cend()) {
            destination = QString(QChar(char16_t(*replacement)));
            changed = true;
        }
    }
    if (!changed)
        return {};

    // Every mapping, ranges included, is written as a bfchar entry in ascending code order, at
    // most 100 to a section: 250 entries give sections of 100, 100 and 50.
    QByteArray sections;
    QList<std::pair<uint, QString>> entries;
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it)
        entries.append({it.key(), it.value()});
    for (qsizetype start = 0; start < entries.size(); start += 100) {
        const qsizetype count = qMin<qsizetype>(100, entries.size() - start);
        sections += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype k = start; k < start + count; ++k) {
            // Codes are padded to codeBytes * 2 hex digits, so code 0x2A in a two-byte map becomes
            // <002A>.
            sections += '<' + QByteArray::number(entries.at(k).first, 16).rightJustified(codeBytes * 2, '0').toUpper()
                        + "> " + hexUtf16(entries.at(k).second) + '\n';
        }
        sections += "endbfchar\n";
    }
    // Keeps everything before the first count and after the last end marker, with the new sections
    // between.
    return cmap.left(all.at(first).begin) + sections + cmap.mid(all.at(last).end).trimmed() + '\n';
}

namespace {

// The objects that font dictionaries name as their ToUnicode maps ("/ToUnicode 12 0 R"). Qt writes
// dictionaries as plain text, so the file is read in pieces instead of being parsed whole: a
// 20,000-page batch stays a few megabytes of memory.
QList<std::pair<int, int>> toUnicodeReferences(QFile& file)
{
    static const QByteArray key = "/ToUnicode";
    QList<std::pair<int, int>> found;
    // Reads 1 MiB pieces; of each piece's last 64 bytes, only the part from its last "/ToUnicode"
    // is carried into the next, so a reference cut between pieces is seen whole.
    const qint64 overlap = 64;
    QByteArray carried;
    file.seek(0);
    while (!file.atEnd()) {
        const QByteArray chunk = carried + file.read(1 << 20);
        for (qsizetype at = chunk.indexOf(key); at >= 0; at = chunk.indexOf(key, at + 1)) {
            // "/ToUnicode" number generation "R"
            const QList<QByteArray> words = chunk.mid(at + key.size(), 40).simplified().split(' ');
            bool numberOk = false;
            bool generationOk = false;
            if (words.size() >= 3 && words.at(2).startsWith('R')) {
                const int number = words.at(0).toInt(&numberOk);
                const int generation = words.at(1).toInt(&generationOk);
                // The contains check also keeps a reference found both in a piece and in the
                // carried tail from being listed twice.
                if (numberOk && generationOk && !found.contains(std::pair{number, generation}))
                    found.append({number, generation});
            }
        }
        carried = chunk.right(overlap);
        if (carried.contains(key))
            carried = carried.mid(carried.lastIndexOf(key));   // completed with the next piece
        else
            carried.clear();
    }
    return found;
}

// Where the file's last cross-reference section starts ("startxref" near its end).
qint64 lastCrossReference(QFile& file)
{
    // Searches only the last 1024 bytes (or the whole, smaller file) and reads the number after
    // the last "startxref"; -1 when either is missing.
    const qint64 tail = qMin<qint64>(file.size(), 1024);
    file.seek(file.size() - tail);
    const QByteArray end = file.read(tail);
    const qsizetype at = end.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 offset = end.mid(at + 9).simplified().split(' ').value(0).toLongLong(&ok);
    return ok ? offset : -1;
}

}

// Returns how many maps were rewritten, 0 when none needed it, and throws Error when the file
// cannot be read, parsed or written.
int PdfTextRepair::repairFile(const QString& fileName, Update update)
{
    const auto failed = [&fileName](const QString& cause) {
        return Error(QStringLiteral("PDF 文件“%1”中的文字未能修正：%2").arg(fileName, cause));
    };
    QFile original(fileName);
    if (!original.open(QIODevice::ReadOnly))
        throw failed(original.errorString());
    const QList<std::pair<int, int>> references = toUnicodeReferences(original);
    // No references means nothing to fix, so qpdf is never run.
    if (references.isEmpty())
        return 0;

    struct Replacement {
        int number;
        int generation;
        QByteArray cmap;
        qint64 offset = 0;
    };
    QList<Replacement> replaced;
    QByteArray trailerEntries;
    try {
        // qpdf reads the cross-references and only the objects asked for, from the mapped file
        // (read through its own file reader, a large file costs tens of thousands of seeks).
        const uchar* mapped = original.map(0, original.size());
        if (!mapped)
            throw failed(original.errorString());
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(QFile::encodeName(fileName).constData(), reinterpret_cast<const char*>(mapped),
                              size_t(original.size()));
        for (const auto& [number, generation] : references) {
            QPDFObjectHandle map = pdf.getObjectByID(number, generation);
            if (!map.isStream())
                continue;
            // qpdf_dl_generalized decodes the stream's generalized filters such as Flate, so the
            // map is plain text; the new object is written without a filter.
            const std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
            const QByteArray repaired = correctedToUnicodeMap(
                QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())), replacements);
            if (!repaired.isNull())
                replaced.append({number, generation, repaired});
        }
        QPDFObjectHandle trailer = pdf.getTrailer();
        // These entries are copied so the new trailer, which readers consult first, is complete on
        // its own; /Prev links it to the previous section.
        for (const char* key : {"/Size", "/Root", "/Info", "/ID"}) {
            if (trailer.hasKey(key))
                trailerEntries += QByteArray(key) + ' ' + QByteArray::fromStdString(trailer.getKey(key).unparse()) + ' ';
        }
    } catch (const std::exception& e) {
        throw failed(QString::fromLocal8Bit(e.what()));
    }
    if (replaced.isEmpty())
        return 0;
    const qint64 previous = lastCrossReference(original);
    if (previous < 0)
        throw failed(QStringLiteral("没有交叉引用表"));
    // When the file does not end in a newline, one is added before the first new object.
    char lastByte = '\n';
    if (original.size() > 0 && (!original.seek(original.size() - 1) || !original.getChar(&lastByte)))
        throw failed(original.errorString());

    // An incremental update: the file as written, then the new maps, a cross-reference section
    // for them and a trailer that points back to the previous one.
    QSaveFile replacement(fileName);
    QFile appended(fileName);
    QFileDevice& file = update == Update::Append ? static_cast<QFileDevice&>(appended) : replacement;
    if (!file.open(update == Update::Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly))
        throw failed(file.errorString());
    // Where the next byte lands in the updated file (an appended file's own position is not
    // its end until the first write).
    qint64 written = update == Update::Append ? original.size() : 0;
    const auto put = [&](const QByteArray& bytes) {
        if (file.write(bytes) != bytes.size())
            throw failed(file.errorString());
        written += bytes.size();
    };
    if (update == Update::Replace) {
        original.seek(0);
        while (!original.atEnd()) {
            const QByteArray piece = original.read(1 << 20);
            if (piece.isEmpty())
                throw failed(original.errorString());
            put(piece);
        }
    }
    if (lastByte != '\n')
        put("\n");
    for (Replacement& r : replaced) {
        // Each object's byte offset in the final file, for its cross-reference entry.
        r.offset = written;
        put(QByteArray::number(r.number) + ' ' + QByteArray::number(r.generation) + " obj\n<< /Length "
            + QByteArray::number(r.cmap.size()) + " >>\nstream\n" + r.cmap + "\nendstream\nendobj\n");
    }
    const qint64 crossReference = written;
    QByteArray section = "xref\n";
    for (const Replacement& r : replaced) {
        // One single-object subsection per map, each entry 20 bytes: object 12 at offset 4567,
        // generation 0, gives "12 1" then "0000004567 00000 n" and CR LF.
        section += QByteArray::number(r.number) + " 1\n" + QByteArray::number(r.offset).rightJustified(10, '0') + ' '
                   + QByteArray::number(r.generation).rightJustified(5, '0') + " n\r\n";
    }
    section += "trailer\n<< " + trailerEntries + "/Prev " + QByteArray::number(previous) + " >>\nstartxref\n"
               + QByteArray::number(crossReference) + "\n%%EOF\n";
    put(section);
    // Append only needs the written bytes flushed; Replace must commit the copy for it to take the
    // file's place.
    if (update == Update::Append ? !appended.flush() : !replacement.commit())
        throw failed(file.errorString());
    return int(replaced.size());
}

}
