#pragma once
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace corvane {

// Template geometry is whole pixels at 96 per inch; output geometry is tenths of a
// millimetre, kept unrounded (one pixel = 2.6458333 tenths); device dots come from tenths only
// through DeviceScale.

// A length or place on the page in tenths of a millimetre, unrounded. Made only on purpose
// (explicitly), so that pixels or dots are not passed where tenths are meant.
struct Tenths {
    double value = 0;
    constexpr Tenths() = default;
    constexpr explicit Tenths(double tenths) : value(tenths) {}
    constexpr Tenths operator+(Tenths other) const { return Tenths(value + other.value); }
    constexpr Tenths operator-(Tenths other) const { return Tenths(value - other.value); }
    constexpr auto operator<=>(const Tenths&) const = default;
};
constexpr double tenthsPerPixel = 254.0 / 96.0;

constexpr double tenthsFromPixels(double pixels)
{
    return pixels * 254.0 / 96.0;
}
inline QPointF tenthsFromPixels(QPoint p)
{
    return {tenthsFromPixels(p.x()), tenthsFromPixels(p.y())};
}
inline QSizeF tenthsFromPixels(QSize s)
{
    return {tenthsFromPixels(s.width()), tenthsFromPixels(s.height())};
}
inline QRectF tenthsFromPixels(const QRect& r)
{
    return {tenthsFromPixels(r.x()), tenthsFromPixels(r.y()), tenthsFromPixels(r.width()), tenthsFromPixels(r.height())};
}

}
