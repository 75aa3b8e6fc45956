/*
 * Draws text into a box on a PageCanvas in device pixels, in three ways: print-box paragraphs
 * wrapped here, print-box lines already decided elsewhere, and banner captions. Each routine turns
 * the font into the device's font, takes the ascent and line height from lineMetrics, and steps
 * down from the box's top one line at a time. When the canvas takes glyph runs, lines are shaped
 * and drawn from their glyphs; otherwise they are wrapped and drawn as text. The QPainter overload
 * wraps the painter in a PainterCanvas and puts back the painter's own font afterwards.
 */
#include "output/BoxTextFormatter.h"

#include "output/FaceLineMetrics.h"
#include "output/PageCanvas.h"
#include "typesetting/ParagraphWrap.h"

#include <QPaintDevice>
#include <QPainter>

namespace corvane {

namespace {

// Right alignment ends the text at the box's last pixel column; right() is left + width - 1, hence
// the + 1. For a box at x 10, width 100, and text 40 wide, right gives 10 + 99 + 1 - 40 = 70 and
// centre gives 10 + (100 - 40) / 2 = 40; any other alignment starts at the left edge.
double alignedX(const QRect& box, double textWidth, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return box.right() + 1 - textWidth;
    if (alignment & Qt::AlignHCenter)
        return box.left() + (box.width() - textWidth) / 2.0;
    return box.left();
}

// The paragraph's lines, with their glyphs where the canvas takes them.
ShapedParagraph layOut(PageCanvas& canvas, const QString& paragraph, const QFont& deviceFont, int width)
{
    // Only canvases that take glyph runs get shaped lines; for the others the glyph list stays
    // empty and drawLine is given text.
    if (canvas.takesGlyphRuns())
        return shapeParagraph(paragraph, deviceFont, canvas.device(), width);
    return ShapedParagraph{wrapParagraph(paragraph, deviceFont, canvas.device(), width), {}};
}

// Gives an empty list for a line that has no glyph runs, such as any line laid out for a canvas
// without them; the list is static so the returned reference stays valid.
const QList<QGlyphRun>& glyphsOf(const ShapedParagraph& shaped, qsizetype line)
{
    static const QList<QGlyphRun> none;
    return line < shaped.glyphs.size() ? shaped.glyphs.at(line) : none;
}

}

int BoxTextFormatter::drawParagraphs(QPainter& painter, const QRect& box, const QStringList& paragraphs,
                                     const QFont& font, Qt::Alignment alignment, bool* complete, QString* lost)
{
    PainterCanvas canvas(painter);
    // drawLine may set the device font on the painter, so the caller's font is saved here and set
    // again.
    const QFont previousFont = painter.font();
    const int drawn = drawParagraphs(canvas, box, paragraphs, font, alignment, complete, lost);
    painter.setFont(previousFont);
    return drawn;
}

int BoxTextFormatter::drawParagraphs(PageCanvas& canvas, const QRect& box, const QStringList& paragraphs,
                                     const QFont& font, Qt::Alignment alignment, bool* complete, QString* lost)
{
    // Both outputs start as "everything drawn", so they stay right when the loop runs out of lines
    // without stopping early.
    if (complete)
        *complete = true;
    if (lost)
        lost->clear();
    QPaintDevice* device = canvas.device();
    const QFont deviceFont(font, device);
    const LineMetrics metrics = lineMetrics(font, device);
    const double bottom = box.top() + box.height();
    double lineTop = box.top();
    int drawn = 0;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        const ShapedParagraph shaped = layOut(canvas, paragraph, deviceFont, box.width());
        for (qsizetype l = 0; l < shaped.lines.size(); ++l) {
            const auto& [start, length] = shaped.lines.at(l);
            // The first line that would end below the box stops all drawing, including later
            // paragraphs. The lost text is the rest of this paragraph from that line's start,
            // followed by every later paragraph, joined with no separator. `complete` stays true
            // when that rest is only blanks, for example trailing empty paragraphs.
            if (lineTop + metrics.height() > bottom) {
                if (complete || lost) {
                    QString rest = paragraph.mid(start);
                    for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                        rest += paragraphs.at(q);
                    if (complete)
                        *complete = rest.trimmed().isEmpty();
                    if (lost)
                        *lost = rest.trimmed();
                }
                return drawn;
            }
            // A line of length zero, such as an empty paragraph, draws nothing but still takes its
            // height and counts as drawn.
            if (length > 0) {
                const QList<QGlyphRun>& glyphs = glyphsOf(shaped, l);
                // Any non-zero alignment without the left flag has its text measured; AlignLeft or
                // no alignment draws at the box's left edge.
                const bool aligned = !(alignment & Qt::AlignLeft) && alignment != 0;
                // Text is passed only when there are no glyphs, or when alignment needs it
                // measured; otherwise the glyph runs alone carry the line.
                const QString text = glyphs.isEmpty() || aligned ? paragraph.mid(start, length) : QString();
                const double x = aligned ? alignedX(box, textAdvance(text, deviceFont, device), alignment) : box.left();
                canvas.drawLine(QPointF(x, lineTop + metrics.ascent), text, deviceFont, glyphs);
            }
            lineTop += metrics.height();
            ++drawn;
        }
    }
    return drawn;
}

void BoxTextFormatter::drawLines(PageCanvas& canvas, const QRect& box, const QStringList& lines, const QFont& font,
                                 Qt::Alignment alignment)
{
    QPaintDevice* device = canvas.device();
    const QFont deviceFont(font, device);
    const LineMetrics metrics = lineMetrics(font, device);
    const bool aligned = !(alignment & Qt::AlignLeft) && alignment != 0;
    // Wide enough that no line breaks again: the device's type may run a hair wider than the
    // measure the lines were decided on.
    constexpr int unbroken = 1 << 24;
    double lineTop = box.top();
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            QList<QGlyphRun> glyphs;
            if (canvas.takesGlyphRuns()) {
                const ShapedParagraph shaped = shapeParagraph(line, deviceFont, device, unbroken);
                // When shaping still yields more than one line, its glyphs are dropped and the
                // line is drawn as text.
                if (shaped.lines.size() == 1)
                    glyphs = glyphsOf(shaped, 0);
            }
            const double x = aligned ? alignedX(box, textAdvance(line, deviceFont, device), alignment) : box.left();
            canvas.drawLine(QPointF(x, lineTop + metrics.ascent), glyphs.isEmpty() || aligned ? line : QString(),
                            deviceFont, glyphs);
        }
        // An empty line still advances, so the lines after it keep their places in the box.
        lineTop += metrics.height();
    }
}

int BoxTextFormatter::drawCaption(PageCanvas& canvas, const QRect& box, const QString& caption, const QFont& font,
                                  double lineHeight, double lineLimit)
{
    QPaintDevice* device = canvas.device();
    const QFont deviceFont(font, device);
    const LineMetrics metrics = lineMetrics(font, device);
    int drawn = 0;
    double lineTop = box.top();
    const ShapedParagraph shaped = layOut(canvas, caption, deviceFont, box.width());
    for (qsizetype l = 0; l < shaped.lines.size(); ++l) {
        const auto& [start, length] = shaped.lines.at(l);
        // The caller's lineHeight and lineLimit replace the font's line height and the box's
        // bottom. With lineHeight 20, limit 50 and top 0, the lines at 0 and 20 are drawn (ending
        // at 20 and 40); the third would end at 60, so drawing stops. Captions are always drawn
        // from the box's left edge.
        if (lineTop + lineHeight > lineLimit)
            break;
        const QList<QGlyphRun>& glyphs = glyphsOf(shaped, l);
        canvas.drawLine(QPointF(box.left(), lineTop + metrics.ascent),
                        glyphs.isEmpty() ? caption.mid(start, length) : QString(), deviceFont, glyphs);
        lineTop += lineHeight;
        ++drawn;
    }
    return drawn;
}

}
