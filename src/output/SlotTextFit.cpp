#include "output/SlotTextFit.h"

#include "output/FaceLineMetrics.h"
#include "output/TemplateReportPage.h"
#include "templates/TemplateFilling.h"
#include "templates/TextSlot.h"
#include "templates/WaybillTemplate.h"
#include "typesetting/ParagraphWrap.h"

#include <QHash>
#include <QImage>
#include <QVarLengthArray>
#include <QtMath>
#include <cmath>

namespace corvane {

namespace {

constexpr double ordinaryFloorPixels = 9;
constexpr double largeTypeFloorShare = 0.6;
constexpr double shrinkStepPixels = 0.5;
// A shrunk size must fit with this much to spare (96-dpi pixels): a printer's box is rounded
// to its own dots, which may make it up to a dot shorter than the screen's (a dot at 300 dpi).
constexpr double deviceRoundingSpare = 96.0 / 300.0 + 0.01;

double pixelsOf(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

QFont fontOfPixels(const QFont& font, double pixels)
{
    QFont sized(font);
    sized.setPointSizeF(pixels * 72.0 / 96.0);
    return sized;
}

// Where the print boxes' lines are decided: a printer's fine resolution, not the screen's, which
// sets a type in whole pixels (11 pt, 14.67 px, as 15 px: a line of 20 characters 6 px wider than
// on paper).
QPaintDevice* decisionDevice()
{
    static QImage image = [] {
        QImage made(1, 1, QImage::Format_RGB32);
        made.setDotsPerMeterX(47244);   // 1200 dpi
        made.setDotsPerMeterY(47244);
        return made;
    }();
    return &image;
}

// Decides what the print box prints of the lines in `font`: each line wrapped again at the print
// box's width and how many of them end inside the box's height, measured once, at a printer's
// resolution, in the box's own size. The page engine draws exactly these on every device and
// reports the rest as cut, so the preview, the check and the paper agree whatever their
// resolution. True when nothing but blank lines is left out.
bool decidePrintLines(const TextSlot& slot, FittedText& fitted, const QFont& font, double spare)
{
    QPaintDevice* device = decisionDevice();
    const double scale = device->logicalDpiY() / 96.0;
    const double lineHeight = lineMetrics(font, device).height() / scale;
    const double bottom = slot.rect.height.value - spare;
    const QFont measured(font, device);
    fitted.printLines.clear();
    QList<std::pair<qsizetype, qsizetype>> from;   // (line, offset) each print line starts at
    for (qsizetype i = 0; i < fitted.lines.size(); ++i) {
        const QString& line = fitted.lines.at(i);
        for (const auto& [start, length] : wrapParagraph(line, measured, device, slot.rect.width.value * scale)) {
            fitted.printLines << line.mid(start, length);
            from.append({i, start});
        }
    }
    int fitting = 0;
    for (double lineTop = 0; fitting < fitted.printLines.size() && lineTop + lineHeight <= bottom; ++fitting)
        lineTop += lineHeight;
    fitted.printedLines = fitting;
    QString rest;
    if (fitting < fitted.printLines.size()) {
        const auto [line, offset] = from.at(fitting);
        rest = fitted.lines.at(line).mid(offset);
        for (qsizetype q = line + 1; q < fitted.lines.size(); ++q)
            rest += fitted.lines.at(q);
    }
    fitted.lost = rest.trimmed();
    return fitted.lost.isEmpty();
}

// What a size needs at least, known without laying the value out. A size at which the value
// surely takes more lines than the box holds cannot fit, and is passed over without a layout.
// Two bounds: a quick one from the value's characters laid end to end in the print type, scaled
// to any size (a little slack for hinting), and an exact one from the characters' advances in
// the type itself (leastLineCount), asked only of sizes that pass the quick one.
class LeastLines {
public:
    LeastLines(const TextSlot& slot, const QString& value, const QFont& printFont)
        : m_slot(slot), m_printFont(printFont), m_width(viewBoxTextWidth(slot.viewRect.width))
    {
        // Paragraphs as viewBoxLines splits them (\r\n, \r or \n); blank ones after the last
        // text take no line.
        int blankParagraphs = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= value.size(); ++i) {
            const bool end = i == value.size();
            if (!end && value.at(i) != QLatin1Char('\n') && value.at(i) != QLatin1Char('\r'))
                continue;
            const QStringView paragraph = QStringView(value).mid(start, i - start);
            if (paragraph.trimmed().isEmpty()) {
                ++blankParagraphs;
            } else {
                m_blankLines += blankParagraphs;
                blankParagraphs = 0;
                m_paragraphs.append(paragraph);
            }
            if (!end && value.at(i) == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }

    // Whether the value could fit wrapped in type of `wrapPixels` and printed in `printPixels`
    // (the quick bound).
    bool couldFit(double wrapPixels, double printPixels, double spare) const
    {
        if (m_advancesPerPixel.isEmpty() && !m_paragraphs.isEmpty()) {
            QPaintDevice* device = viewBoxDevice();
            const double size = pixelsOf(m_printFont);
            m_lineHeightPerPixel = lineMetrics(m_printFont, device).height() / size;
            for (const QStringView paragraph : m_paragraphs)
                m_advancesPerPixel.append(0.98 * characterAdvances(paragraph, m_printFont, device) / size);
        }
        double lines = m_blankLines;
        for (const double advance : m_advancesPerPixel)
            lines += qMax(1.0, std::ceil(advance * wrapPixels / m_width));
        return lines * m_lineHeightPerPixel * printPixels <= m_slot.rect.height.value - spare;
    }

    // Whether the value, wrapped in `wrapFont` and printed in `printFont`, surely has a line
    // that ends below the box (the exact bound; decidePrintLines counts the same way).
    // `lineHeight`: of the print type on the view box device.
    bool surelyTooLong(const QFont& wrapFont, double lineHeight, double spare) const
    {
        QPaintDevice* device = viewBoxDevice();
        int lines = m_blankLines;
        for (const QStringView paragraph : m_paragraphs)
            lines += leastLineCount(paragraph, wrapFont, device, m_width);
        const double bottom = m_slot.rect.height.value - spare;
        double lineTop = 0;
        for (int i = 0; i < lines; ++i) {
            if (lineTop + lineHeight > bottom)
                return true;
            lineTop += lineHeight;
        }
        return false;
    }

private:
    const TextSlot& m_slot;
    const QFont& m_printFont;
    double m_width;
    int m_blankLines = 0;
    QVarLengthArray<QStringView, 4> m_paragraphs;
    mutable double m_lineHeightPerPixel = 0;
    mutable QVarLengthArray<double, 4> m_advancesPerPixel;
};

}

double shrinkFloorPixels(const TextSlot& slot)
{
    return slot.largeType ? slot.fontPixelSize() * largeTypeFloorShare : ordinaryFloorPixels;
}

// What fitting needs of a slot's box and type whatever the value: measured once for every value
// a memory fits into the slot, or for the one value fitSlotText is given.
class BoxMeasures {
public:
    BoxMeasures(const TextSlot& slot, const QFont& printFont)
        : printFont(printFont), boxLineHeight(lineMetrics(printFont, viewBoxDevice()).height()),
          floor(shrinkFloorPixels(slot))
    {
        // Half-pixel steps below the print type, the largest first.
        const double printPixels = pixelsOf(printFont);
        double pixels = qFloor(printPixels / shrinkStepPixels) * shrinkStepPixels;
        if (pixels >= printPixels)
            pixels -= shrinkStepPixels;
        m_topPixels = pixels;
        for (; pixels >= floor; pixels -= shrinkStepPixels)
            ++m_stepCount;
    }

    struct Step {
        double pixels;
        QFont font;
        double lineHeight;   // of the font on the view box device
    };
    // Sizes below the print type, the largest first, down to the floor (none where the print type
    // is at the floor already). Each is made when it is first tried.
    int stepCount() const { return m_stepCount; }
    const Step& step(const TextSlot& slot, int i)
    {
        if (m_steps.empty())
            m_steps.resize(size_t(m_stepCount));
        std::optional<Step>& made = m_steps[size_t(i)];
        if (!made) {
            const double pixels = m_topPixels - i * shrinkStepPixels;
            const QFont font = fontOfPixels(slot.font, pixels);
            made = Step{pixels, font, lineMetrics(font, viewBoxDevice()).height()};
        }
        return *made;
    }

    const QFont printFont;
    const double boxLineHeight;   // of the print type on the view box device
    const double floor;

private:
    double m_topPixels = 0;
    int m_stepCount = 0;
    std::vector<std::optional<Step>> m_steps;
};

namespace {

FittedText fitInBox(const TextSlot& slot, BoxMeasures& box, const QString& value, bool shrink)
{
    const auto boxType = [&] {
        FittedText fitted;
        fitted.font = box.printFont;
        fitted.viewFont = slot.font;
        fitted.lines = viewBoxLines(value, slot.font, slot.viewRect.width);
        fitted.value = value;
        fitted.whole = decidePrintLines(slot, fitted, box.printFont, 0);
        return fitted;
    };
    if (!shrink)
        return boxType();
    const LeastLines least(slot, value, box.printFont);
    // Most values fit: they cost what they cost without shrinking, and a check of their lines.
    // A short value (a name, a number) is laid out on one line without shaping; bounding it would
    // cost more than it could save.
    constexpr qsizetype boundedLength = 12;
    if (value.size() < boundedLength || !least.surelyTooLong(slot.font, box.boxLineHeight, 0))
        if (FittedText fitted = boxType(); fitted.whole)
            return fitted;
    if (box.stepCount() == 0)   // the box's type is at the floor already
        return boxType();
    for (int i = 0; i < box.stepCount(); ++i) {
        const bool last = i + 1 == box.stepCount();
        const BoxMeasures::Step& step = box.step(slot, i);
        if (!last && !least.couldFit(step.pixels, step.pixels, deviceRoundingSpare))
            continue;
        if (!last && least.surelyTooLong(step.font, step.lineHeight, deviceRoundingSpare))
            continue;
        FittedText fitted;
        fitted.font = step.font;
        fitted.viewFont = step.font;
        fitted.lines = viewBoxLines(value, step.font, slot.viewRect.width);
        fitted.shrunk = true;
        fitted.value = value;
        fitted.whole = decidePrintLines(slot, fitted, step.font, deviceRoundingSpare);
        if (fitted.whole)
            return fitted;
        if (last) {
            // Cut at the floor: what prints is decided on the box's own height.
            fitted.whole = decidePrintLines(slot, fitted, step.font, 0);
            return fitted;
        }
    }
    return boxType();
}

}

FittedText fitSlotText(const TextSlot& slot, const QString& value, bool shrink)
{
    return fitSlotText(slot, value, shrink, outputFont(slot.font));
}

FittedText fitSlotText(const TextSlot& slot, const QString& value, bool shrink, const QFont& printFont)
{
    BoxMeasures box(slot, printFont);
    return fitInBox(slot, box, value, shrink);
}

FittedText fillSlot(const WaybillTemplate& waybillTemplate, const TextSlot& slot, const SlotRows& rows)
{
    return fitSlotText(slot, slotText(slot, rows), waybillTemplate.shrinkToFit);
}

struct FitMemory::Slot {
    BoxMeasures box;
    QHash<QString, FittedText> values;
};

FitMemory::FitMemory() = default;
FitMemory::~FitMemory() = default;

const FittedText& FitMemory::fit(const WaybillTemplate& waybillTemplate, qsizetype slotIndex, const QString& value)
{
    // Values met before are kept while they are few; a column of ever new values (addresses,
    // numbers) starts over now and then, so that it costs no more than a lookup.
    constexpr qsizetype rememberedValues = 64;
    const auto& textSlots = waybillTemplate.textSlots;
    const bool shrink = waybillTemplate.shrinkToFit;
    if (m_revision != waybillTemplate.layoutRevision || m_slots.size() != size_t(textSlots.size())) {
        m_revision = waybillTemplate.layoutRevision;
        m_slots.clear();
        m_slots.resize(size_t(textSlots.size()));
    } else if (m_shrink != shrink) {
        for (const std::unique_ptr<Slot>& slot : m_slots)
            if (slot)
                slot->values.clear();
    }
    m_shrink = shrink;
    const TextSlot& textSlot = textSlots.at(slotIndex);
    std::unique_ptr<Slot>& slot = m_slots[size_t(slotIndex)];
    if (!slot)
        slot.reset(new Slot{BoxMeasures(textSlot, outputFont(textSlot.font)), {}});
    if (const auto found = slot->values.constFind(value); found != slot->values.cend())
        return found.value();
    if (slot->values.size() >= rememberedValues)
        slot->values.clear();
    return slot->values.insert(value, fitInBox(textSlot, slot->box, value, shrink)).value();
}

QList<FittedText> fillTemplate(const WaybillTemplate& waybillTemplate, const SlotRows& rows, FitMemory* memory)
{
    QList<FittedText> filled;
    filled.reserve(waybillTemplate.textSlots.size());
    for (qsizetype i = 0; i < waybillTemplate.textSlots.size(); ++i) {
        const TextSlot& slot = waybillTemplate.textSlots.at(i);
        if (memory)
            filled.append(memory->fit(waybillTemplate, i, slotText(slot, rows)));
        else
            filled.append(fillSlot(waybillTemplate, slot, rows));
    }
    return filled;
}

}
