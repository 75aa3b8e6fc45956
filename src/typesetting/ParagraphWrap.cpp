#include "typesetting/ParagraphWrap.h"

#include "typesetting/PlainCharacters.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>
#include <QTextLine>
#include <optional>
#include <unordered_map>

namespace corvane {

namespace {

thread_local ParagraphWrapCache* currentWrapCache = nullptr;

// A character's advance in the face, measured the first time it is asked for.
template <typename Measure>
double characterAdvance(ParagraphWrapCache::FaceAdvances& face, QChar c, Measure&& measure)
{
    auto& page = face.pages[c.unicode() >> 8];
    if (!page) {
        page = std::make_unique<std::array<double, 256>>();
        page->fill(-1);
    }
    double& advance = (*page)[c.unicode() & 0xFF];
    if (advance < 0)
        advance = measure().horizontalAdvance(c);
    return advance;
}

// Whether the paragraph is surely one line at the width: it holds nothing that breaks a line of
// its own accord, and the advances of its characters add up to the width with a line's height to
// spare (for what the line breaking adds: kerning, and how far a glyph reaches past its advance).
// Most values are such a line; the characters' advances are remembered by the cache, so this
// costs neither shaping nor breaking.
bool fitsOnOneLine(const QString& text, const QFont& font, QPaintDevice* device, double width,
                   ParagraphWrapCache::FaceAdvances& face)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x00AD || u == 0x200B || u == 0x2028 || u == 0x2029 || c.isSurrogate())
            return false;
    }
    std::optional<QFontMetricsF> metrics;
    const auto measure = [&]() -> const QFontMetricsF& {
        if (!metrics)
            metrics.emplace(font, device);
        return *metrics;
    };
    if (face.lineHeight < 0)
        face.lineHeight = measure().height();
    double total = face.lineHeight;
    for (const QChar c : text) {
        total += characterAdvance(face, c, measure);
        if (total > width)
            return false;
    }
    return true;
}

// The share of a character's advance that a shaped line surely spends on it: Han and full-width
// forms are set on their advances; Latin text may lose a little to kerning and ligatures. 0 for
// a character whose shaped width does not follow its advance (the text then gives no bound).
double surelySpent(char16_t u)
{
    if (u >= 0x21 && u <= 0x7E)
        return 0.85;
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3001 && u <= 0x303F) || (u >= 0xFF01 && u <= 0xFF5E))
        return 0.98;
    return 0;
}

struct KeyHash {
    size_t operator()(const ParagraphWrapCache::Key& key) const { return qHash(key); }
};

ShapedParagraph layOutParagraph(const QString& text, const QFont& font, QPaintDevice* device, double width,
                                bool withGlyphs)
{
    ShapedParagraph paragraph;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        paragraph.lines.append({line.textStart(), line.textLength()});
        lines.append(line);
    }
    layout.endLayout();
    if (!withGlyphs)
        return paragraph;
    for (const QTextLine& line : lines) {
        // A line's runs leave out the spaces it ends in, which drawing its text draws.
        if (line.textLength() > 0 && text.at(line.textStart() + line.textLength() - 1).isSpace()) {
            paragraph.glyphs.append(QList<QGlyphRun>());
            continue;
        }
        // The runs stand where the layout put them: move them to the line's start and baseline.
        const QPointF origin(line.x(), line.y() + line.ascent());
        QList<QGlyphRun> runs = line.glyphRuns(line.textStart(), line.textLength());
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& position : positions)
                position -= origin;
            run.setPositions(positions);
        }
        paragraph.glyphs.append(runs);
    }
    return paragraph;
}

template <typename Value>
const Value* remembered(const QHash<ParagraphWrapCache::Key, Value>& memory, const ParagraphWrapCache::Key& key)
{
    if (const auto found = memory.constFind(key); found != memory.cend())
        return &found.value();
    return nullptr;
}

}

ParagraphWrapCache::ParagraphWrapCache() : m_previous(currentWrapCache)
{
    currentWrapCache = this;
}

ParagraphWrapCache::~ParagraphWrapCache()
{
    currentWrapCache = m_previous;
}

ParagraphWrapCache::FaceAdvances::FaceAdvances() = default;
ParagraphWrapCache::FaceAdvances::~FaceAdvances() = default;

ParagraphWrapCache::FaceAdvances& ParagraphWrapCache::faceAdvances(const QFont& font, QPaintDevice* device)
{
    // Keyed without text, at width 0. Bounded: a session that has set a great many types starts
    // measuring afresh.
    // A page asks for the same few faces over and over (each box's, on the screen and the
    // device): the last few are found without hashing the font.
    constexpr size_t faceCapacity = 64;
    constexpr size_t recentCount = 8;
    struct Recent {
        QFont font;
        int deviceType = 0;
        int dpiX = 0;
        int dpiY = 0;
        FaceAdvances* face = nullptr;
    };
    thread_local std::unordered_map<Key, FaceAdvances, KeyHash> faces;
    thread_local std::array<Recent, recentCount> recent;
    thread_local size_t next = 0;
    const int type = device->devType();
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    for (const Recent& r : recent)
        if (r.face && r.deviceType == type && r.dpiX == dpiX && r.dpiY == dpiY
            && r.font.pointSizeF() == font.pointSizeF() && r.font.pixelSize() == font.pixelSize() && r.font == font)
            return *r.face;
    Key key{QString(), font, type, dpiX, dpiY, 0};
    if (faces.size() >= faceCapacity && !faces.contains(key)) {
        faces.clear();
        recent = {};
    }
    FaceAdvances& face = faces[key];
    recent[next] = Recent{font, type, dpiX, dpiY, &face};
    next = (next + 1) % recentCount;
    return face;
}

size_t qHash(const ParagraphWrapCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.font, key.deviceType, key.dpiX, key.dpiY, key.width);
}

QList<std::pair<int, int>> wrapParagraph(const QString& text, const QFont& font, QPaintDevice* device, double width)
{
    if (text.isEmpty())
        return {{0, 0}};
    ParagraphWrapCache* cache = currentWrapCache;
    // Without a device the font's own resolution counts, which the key does not hold. Without a
    // cache there are no remembered advances, and measuring first would only add to the layout.
    if (!cache || !device)
        return layOutParagraph(text, font, device, width, false).lines;
    ParagraphWrapCache::Key key{text, font, device->devType(), device->logicalDpiX(), device->logicalDpiY(), width};
    if (const auto* lines = remembered(cache->m_lines, key)) {
        ++cache->m_hits;
        return *lines;
    }
    ParagraphWrapCache::FaceAdvances& face = cache->faceAdvances(font, device);
    QList<std::pair<int, int>> lines = fitsOnOneLine(text, font, device, width, face)
                                           ? QList<std::pair<int, int>>{{0, int(text.size())}}
                                           : layOutParagraph(text, font, device, width, false).lines;
    ++cache->m_layouts;
    if (cache->m_lines.size() < ParagraphWrapCache::capacity)
        cache->m_lines.insert(std::move(key), lines);
    return lines;
}

ShapedParagraph shapeParagraph(const QString& text, const QFont& font, QPaintDevice* device, double width)
{
    if (text.isEmpty())
        return {{{0, 0}}, {{}}};
    // Taking the glyphs out of a layout costs about what shaping the line again costs: only a
    // paragraph seen before (one that repeats, as a batch's sender does) is given its glyphs.
    ParagraphWrapCache* cache = currentWrapCache;
    if (!cache || !device)
        return {wrapParagraph(text, font, device, width), {}};
    ParagraphWrapCache::Key key{text, font, device->devType(), device->logicalDpiX(), device->logicalDpiY(), width};
    if (const auto* shaped = remembered(cache->m_shaped, key)) {
        ++cache->m_hits;
        return *shaped;
    }
    if (!remembered(cache->m_lines, key))
        return {wrapParagraph(text, font, device, width), {}};
    ShapedParagraph shaped = layOutParagraph(text, font, device, width, true);
    ++cache->m_layouts;
    if (cache->m_shaped.size() < ParagraphWrapCache::capacity)
        cache->m_shaped.insert(std::move(key), shaped);
    return shaped;
}

double textAdvance(const QString& text, const QFont& font, QPaintDevice* device)
{
    ParagraphWrapCache* cache = currentWrapCache;
    if (!cache || !device)
        return QFontMetricsF(font, device).horizontalAdvance(text);
    ParagraphWrapCache::Key key{text, font, device->devType(), device->logicalDpiX(), device->logicalDpiY(), 0};
    if (const double* advance = remembered(cache->m_advances, key)) {
        ++cache->m_hits;
        return *advance;
    }
    const double advance = QFontMetricsF(font, device).horizontalAdvance(text);
    ++cache->m_layouts;
    if (cache->m_advances.size() < ParagraphWrapCache::capacity)
        cache->m_advances.insert(std::move(key), advance);
    return advance;
}

double characterAdvances(QStringView text, const QFont& font, QPaintDevice* device)
{
    ParagraphWrapCache* cache = currentWrapCache;
    if (!cache || !device) {
        const QFontMetricsF metrics(font, device);
        double total = 0;
        for (const QChar c : text)
            total += metrics.horizontalAdvance(c);
        return total;
    }
    ParagraphWrapCache::FaceAdvances& face = cache->faceAdvances(font, device);
    std::optional<QFontMetricsF> metrics;
    const auto measure = [&]() -> const QFontMetricsF& {
        if (!metrics)
            metrics.emplace(font, device);
        return *metrics;
    };
    double total = 0;
    for (const QChar c : text)
        total += characterAdvance(face, c, measure);
    return total;
}

}

namespace corvane {

int leastLineCount(QStringView text, const QFont& font, QPaintDevice* device, double width)
{
    for (const QChar c : text)
        if (c.unicode() != u' ' && surelySpent(c.unicode()) == 0)
            return 1;
    ParagraphWrapCache* cache = currentWrapCache;
    std::optional<ParagraphWrapCache::FaceAdvances> ownFace;
    ParagraphWrapCache::FaceAdvances& face = cache && device ? cache->faceAdvances(font, device) : ownFace.emplace();
    std::optional<QFontMetricsF> metrics;
    const auto measure = [&]() -> const QFontMetricsF& {
        if (!metrics)
            metrics.emplace(font, device);
        return *metrics;
    };
    // Where the face sets every character on its own advance, the line is as wide as the advances.
    bool plain = cache && device;
    if (plain) {
        if (!face.plain)
            face.plain = std::make_unique<PlainCharacters>(font);
        for (const QChar c : text)
            if (!face.plain->contains(c)) {
                plain = false;
                break;
            }
    }
    // Breaking anywhere fills each line furthest, so no way of breaking takes fewer lines; a
    // space may hang past the line's end and costs nothing.
    int lines = 1;
    double used = 0;
    for (const QChar c : text) {
        if (c.unicode() == u' ')
            continue;
        const double spent = characterAdvance(face, c, measure) * (plain ? 1.0 : surelySpent(c.unicode()));
        if (used > 0 && used + spent > width) {
            ++lines;
            used = 0;
        }
        used += spent;
    }
    return lines;
}

}
