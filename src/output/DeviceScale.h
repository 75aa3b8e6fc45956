#pragma once
#include "typesetting/PageUnits.h"

#include <QRect>
#include <cmath>

namespace corvane {

// Rounds to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4).
inline int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// The one place where page geometry (tenths of a millimetre, unrounded) becomes device dots:
// round((tenths - the device's unprintable margin) * dots per inch / 254).
struct DeviceScale {
    double dpiX = 96;
    double dpiY = 96;
    double marginLeft = 0;   // tenths of a millimetre from the sheet's edge to the device origin
    double marginTop = 0;

    // Unrounded dots from the device's origin.
    double dotsX(Tenths tenths) const { return (tenths.value - marginLeft) * dpiX / tenthsPerInch; }
    double dotsY(Tenths tenths) const { return (tenths.value - marginTop) * dpiY / tenthsPerInch; }
    int x(Tenths tenths) const { return roundHalfEven(dotsX(tenths)); }
    int y(Tenths tenths) const { return roundHalfEven(dotsY(tenths)); }
    // Corners are converted separately, so adjacent rectangles stay adjacent.
    QRect rect(const TenthsRect& tenths) const
    {
        const int left = x(tenths.x);
        const int top = y(tenths.y);
        return QRect(left, top, x(tenths.right()) - left, y(tenths.bottom()) - top);
    }
    // Device dots of a whole length (a page), without margin.
    int lengthX(Tenths tenths) const { return roundHalfEven(tenths.value * dpiX / tenthsPerInch); }
    int lengthY(Tenths tenths) const { return roundHalfEven(tenths.value * dpiY / tenthsPerInch); }

private:
    static constexpr double tenthsPerInch = 254.0;
};

}
