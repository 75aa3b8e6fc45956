#pragma once
#include <QByteArray>
#include <QChar>
#include <QRawFont>
#include <array>
#include <memory>
#include <vector>

class QFont;

namespace corvane {

// The characters a face sets on their own advances whatever stands beside them: mapped by the
// face itself and, as glyphs, neither marks nor the first glyph of any substitution or positioning
// the shaper applies by default (ligatures, contextual forms, kerning, attachment). A line of such
// characters only is exactly as wide as their advances added up. Read once from the face's layout
// tables; a face whose tables cannot be read, or that has contextual rules, letter or word
// spacing, or tables of another shaping model, has none.
class PlainCharacters {
public:
    explicit PlainCharacters(const QFont& font);

    bool contains(QChar c) const;

    // The glyphs a GDEF table classes as marks, set in `glyphs` (65,536 long, by glyph id); false
    // where the table is damaged.
    static bool markGlyphs(const QByteArray& table, std::vector<bool>& glyphs);
    // The glyphs that the default features of a GSUB or GPOS table start at, set in `glyphs`
    // (sized to 65,536 here). A ligature with a mark (`marks`) among its parts is left out. False
    // where the table holds rules this reading does not follow (contextual lookups, unknown
    // types) or is damaged; an empty table touches nothing.
    static bool touchedGlyphs(const QByteArray& table, bool positioning, const std::vector<bool>& marks,
                              std::vector<bool>& glyphs);

private:
    QRawFont m_face;
    bool m_readable = false;
    std::vector<bool> m_touched;   // by glyph id
    // 1 plain, 0 not, -1 not asked yet; pages of 256 characters, made when first asked.
    mutable std::array<std::unique_ptr<std::array<qint8, 256>>, 256> m_known;
};

}
