#include "typesetting/PlainCharacters.h"

#include <QFont>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>

namespace corvane {

namespace {

// Big-endian reads that tell when they run past the table's end.
class TableReader {
public:
    explicit TableReader(const QByteArray& table) : m_table(table) {}
    bool ok() const { return m_ok; }
    quint16 u16(qint64 at)
    {
        if (at < 0 || at + 2 > m_table.size()) {
            m_ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(m_table.constData() + at);
        return quint16((p[0] << 8) | p[1]);
    }
    quint32 u32(qint64 at) { return (quint32(u16(at)) << 16) | u16(at + 2); }

private:
    const QByteArray& m_table;
    bool m_ok = true;
};

constexpr qsizetype glyphIdCount = 65536;

// The features a shaper applies to horizontal text unasked (HarfBuzz's defaults, which Qt uses,
// with the left-to-right forms and random alternates). Fractions (frac, numr, dnom) apply only
// around U+2044, which is never plain.
bool appliedByDefault(quint32 tag)
{
    constexpr auto t = [](const char(&s)[5]) {
        return (quint32(uchar(s[0])) << 24) | (quint32(uchar(s[1])) << 16) | (quint32(uchar(s[2])) << 8)
               | quint32(uchar(s[3]));
    };
    constexpr std::array defaults{t("rvrn"), t("ltra"), t("ltrm"), t("ccmp"), t("locl"), t("rlig"),
                                  t("calt"), t("clig"), t("liga"), t("rclt"), t("rand"), t("kern"),
                                  t("dist"), t("curs"), t("mark"), t("mkmk"), t("abvm"), t("blwm")};
    return std::find(defaults.begin(), defaults.end(), tag) != defaults.end();
}

// The glyphs of a coverage table, in the order of their coverage index.
std::vector<quint16> coverage(TableReader& read, qint64 at)
{
    std::vector<quint16> glyphs;
    const quint16 format = read.u16(at);
    const quint16 count = read.u16(at + 2);
    if (format == 1) {
        for (quint16 i = 0; i < count && read.ok(); ++i)
            glyphs.push_back(read.u16(at + 4 + 2 * qint64(i)));
    } else if (format == 2) {
        for (quint16 i = 0; i < count && read.ok(); ++i) {
            const qint64 range = at + 4 + 6 * qint64(i);
            const quint16 first = read.u16(range);
            const quint16 last = read.u16(range + 2);
            read.u16(range + 4);   // the range's first coverage index: the ranges follow each other
            for (quint32 g = first; g <= last && read.ok(); ++g)
                glyphs.push_back(quint16(g));
        }
    } else {
        read.u16(-1);   // an unknown format: the table cannot be read
    }
    return glyphs;
}

// The first glyphs of a ligature substitution's ligatures that can form from glyphs other than
// marks: a ligature with a mark among its parts forms only in text that holds a mark, which is
// never plain.
void addLigatureStarts(TableReader& read, qint64 subtable, const std::vector<bool>& marks, std::vector<bool>& glyphs)
{
    const std::vector<quint16> starts = coverage(read, subtable + read.u16(subtable + 2));
    const quint16 setCount = read.u16(subtable + 4);
    for (quint16 i = 0; i < setCount && i < starts.size() && read.ok(); ++i) {
        const qint64 set = subtable + read.u16(subtable + 6 + 2 * qint64(i));
        const quint16 ligatureCount = read.u16(set);
        for (quint16 l = 0; l < ligatureCount && read.ok(); ++l) {
            const qint64 ligature = set + read.u16(set + 2 + 2 * qint64(l));
            const quint16 partCount = read.u16(ligature + 2);
            bool withMark = false;
            for (quint16 p = 1; p < partCount && read.ok(); ++p)
                withMark = withMark || marks[read.u16(ligature + 4 + 2 * qint64(p - 1))];
            if (!withMark)
                glyphs[starts[i]] = true;
        }
    }
}

}

bool PlainCharacters::touchedGlyphs(const QByteArray& table, bool positioning, const std::vector<bool>& marks,
                                    std::vector<bool>& glyphs)
{
    if (table.isEmpty())
        return true;
    glyphs.resize(glyphIdCount);
    TableReader read(table);
    // Feature variations may put other lookups in place of a feature's own.
    if (read.u16(2) >= 1 && read.u32(10) != 0)
        return false;
    const qint64 featureList = read.u16(6);
    const qint64 lookupList = read.u16(8);
    const quint16 lookupCount = read.u16(lookupList);
    QSet<quint16> lookups;
    const quint16 featureCount = read.u16(featureList);
    for (quint16 f = 0; f < featureCount && read.ok(); ++f) {
        const qint64 record = featureList + 2 + 6 * qint64(f);
        if (!appliedByDefault(read.u32(record)))
            continue;
        const qint64 feature = featureList + read.u16(record + 4);
        const quint16 indexCount = read.u16(feature + 2);
        for (quint16 i = 0; i < indexCount && read.ok(); ++i)
            lookups.insert(read.u16(feature + 4 + 2 * qint64(i)));
    }
    const quint16 extensionType = positioning ? 9 : 7;
    for (const quint16 index : std::as_const(lookups)) {
        if (index >= lookupCount)
            return false;
        const qint64 lookup = lookupList + read.u16(lookupList + 2 + 2 * qint64(index));
        const quint16 lookupType = read.u16(lookup);
        const quint16 subtableCount = read.u16(lookup + 4);
        for (quint16 s = 0; s < subtableCount && read.ok(); ++s) {
            qint64 subtable = lookup + read.u16(lookup + 6 + 2 * qint64(s));
            quint16 type = lookupType;
            if (type == extensionType) {
                type = read.u16(subtable + 2);
                subtable += read.u32(subtable + 4);
            }
            // Substitutions: single, multiple, alternate, ligature; positioning: single, pair,
            // cursive; attachment moves the mark only. Each starts at a glyph of its coverage.
            const bool simple = positioning ? type >= 1 && type <= 6 : type >= 1 && type <= 4;
            if (!simple)
                return false;
            if (!positioning && type == 4)
                addLigatureStarts(read, subtable, marks, glyphs);
            else
                for (const quint16 g : coverage(read, subtable + read.u16(subtable + 2)))
                    glyphs[g] = true;
        }
    }
    return read.ok();
}

bool PlainCharacters::markGlyphs(const QByteArray& table, std::vector<bool>& glyphs)
{
    if (table.isEmpty())
        return true;
    TableReader read(table);
    const quint16 classDefOffset = read.u16(4);
    if (classDefOffset == 0)
        return read.ok();
    const qint64 classDef = classDefOffset;
    constexpr quint16 markClass = 3;
    const quint16 format = read.u16(classDef);
    if (format == 1) {
        const quint16 first = read.u16(classDef + 2);
        const quint16 count = read.u16(classDef + 4);
        for (quint16 i = 0; i < count && read.ok(); ++i)
            if (read.u16(classDef + 6 + 2 * qint64(i)) == markClass)
                glyphs[quint16(first + i)] = true;
    } else if (format == 2) {
        const quint16 count = read.u16(classDef + 2);
        for (quint16 i = 0; i < count && read.ok(); ++i) {
            const qint64 range = classDef + 4 + 6 * qint64(i);
            if (read.u16(range + 4) != markClass)
                continue;
            for (quint32 g = read.u16(range); g <= read.u16(range + 2); ++g)
                glyphs[g] = true;
        }
    } else {
        return false;
    }
    return read.ok();
}

PlainCharacters::PlainCharacters(const QFont& font) : m_face(QRawFont::fromFont(font))
{
    if (!m_face.isValid() || font.letterSpacing() != 0 || font.wordSpacing() != 0
        || font.capitalization() != QFont::MixedCase)
        return;
    // Tables of other shaping models, and the old kerning table, which a shaper applies as well.
    for (const char* other : {"morx", "mort", "kerx", "kern"})
        if (!m_face.fontTable(other).isEmpty())
            return;
    std::vector<bool> marks(glyphIdCount);
    m_touched.resize(glyphIdCount);
    m_readable = markGlyphs(m_face.fontTable("GDEF"), marks)
                 && touchedGlyphs(m_face.fontTable("GSUB"), false, marks, m_touched)
                 && touchedGlyphs(m_face.fontTable("GPOS"), true, marks, m_touched);
    for (size_t g = 0; g < marks.size() && m_readable; ++g)
        if (marks[g])
            m_touched[g] = true;
}

bool PlainCharacters::contains(QChar c) const
{
    if (!m_readable)
        return false;
    auto& page = m_known[c.unicode() >> 8];
    if (!page) {
        page = std::make_unique<std::array<qint8, 256>>();
        page->fill(-1);
    }
    qint8& known = (*page)[c.unicode() & 0xFF];
    if (known < 0) {
        bool plain = !c.isSurrogate() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format;
        if (plain) {
            const QList<quint32> glyphs = m_face.glyphIndexesForString(QString(c));
            plain = glyphs.size() == 1 && glyphs.first() != 0
                    && (glyphs.first() >= m_touched.size() || !m_touched[glyphs.first()]);
        }
        known = plain ? 1 : 0;
    }
    return known == 1;
}

}
