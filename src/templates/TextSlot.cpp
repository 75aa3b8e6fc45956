/*
 * Reads a font's size as 96-dpi pixels or whole points, preferring an explicit pixel size.
 */
#include "templates/TextSlot.h"

#include <QtMath>

namespace corvane {

int fontPixelSizeAt96(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // 11 pt: 11 × 96 / 72 ≈ 14.67, rounded to 15 px.
    return qRound(font.pointSizeF() * 96.0 / 72.0);
}

int fontWholePoints(const QFont& font)
{
    if (font.pixelSize() > 0)
        return qRound(font.pixelSize() * 72.0 / 96.0);
    return qRound(font.pointSizeF());
}

int TextSlot::fontPixelSize() const
{
    return fontPixelSizeAt96(font);
}

int TextSlot::fontPointSize() const
{
    return fontWholePoints(font);
}

}
