#pragma once
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QtGlobal>

namespace corvane {

// Template geometry is whole pixels at 96 per inch; output geometry is tenths of a millimetre,
// kept unrounded (one pixel = 2.6458333 tenths); device dots come from tenths only through
// DeviceScale. Each is a type of its own, made only on purpose (explicitly), so that one is not
// passed where another is meant; pixels become tenths only through tenthsFromPixels.

// A length or place on the page in tenths of a millimetre, unrounded.
struct Tenths {
    double value = 0;
    constexpr Tenths() = default;
    constexpr explicit Tenths(double tenths) : value(tenths) {}
    constexpr Tenths operator+(Tenths other) const { return Tenths(value + other.value); }
    constexpr Tenths operator-(Tenths other) const { return Tenths(value - other.value); }
    constexpr auto operator<=>(const Tenths&) const = default;
};

// A rectangle on the page in tenths of a millimetre, unrounded.
struct TenthsRect {
    Tenths x;
    Tenths y;
    Tenths width;
    Tenths height;

    constexpr TenthsRect() = default;
    constexpr TenthsRect(Tenths left, Tenths top, Tenths w, Tenths h) : x(left), y(top), width(w), height(h) {}
    // The same numbers, read as tenths: for geometry laid out in tenths to begin with.
    constexpr explicit TenthsRect(const QRectF& tenths)
        : x(tenths.x()), y(tenths.y()), width(tenths.width()), height(tenths.height())
    {}
    constexpr Tenths right() const { return x + width; }
    constexpr Tenths bottom() const { return y + height; }
    constexpr TenthsRect translated(Tenths dx, Tenths dy) const { return {x + dx, y + dy, width, height}; }
    constexpr bool operator==(const TenthsRect&) const = default;
    // The numbers as they stand, for arithmetic in tenths (still tenths, not device dots).
    QRectF asQRectF() const { return {x.value, y.value, width.value, height.value}; }
};

// A length on the paper in millimetres, as the designer and the shop's templates measure it:
// made on purpose, so that a bare number (pixels, tenths, a zoom) is not taken for one.
struct Millimetres {
    double value = 0;
    constexpr Millimetres() = default;
    constexpr explicit Millimetres(double millimetres) : value(millimetres) {}
    constexpr Millimetres operator+(Millimetres other) const { return Millimetres(value + other.value); }
    constexpr Millimetres operator-(Millimetres other) const { return Millimetres(value - other.value); }
    constexpr Millimetres operator-() const { return Millimetres(-value); }
    constexpr auto operator<=>(const Millimetres&) const = default;
};

// A whole number of pixels on a template page (96 per inch), across or down.
struct TemplatePixels {
    int value = 0;
    constexpr TemplatePixels() = default;
    constexpr explicit TemplatePixels(int pixels) : value(pixels) {}
    // Template geometry is whole pixels: a fraction has to be rounded on purpose first.
    explicit TemplatePixels(double) = delete;
    constexpr TemplatePixels operator+(TemplatePixels other) const { return TemplatePixels(value + other.value); }
    constexpr TemplatePixels operator-(TemplatePixels other) const { return TemplatePixels(value - other.value); }
    constexpr TemplatePixels operator-() const { return TemplatePixels(-value); }
    constexpr auto operator<=>(const TemplatePixels&) const = default;
};

// A place on a template page, from its top-left corner.
struct TemplatePoint {
    TemplatePixels x;
    TemplatePixels y;
    constexpr bool operator==(const TemplatePoint&) const = default;
    // For a widget or picture laid out in template pixels (the print window shows the page
    // at one widget pixel per template pixel).
    QPoint asQPoint() const { return {x.value, y.value}; }
};

struct TemplateSize {
    TemplatePixels width;
    TemplatePixels height;
    constexpr bool operator==(const TemplateSize&) const = default;
    QSize asQSize() const { return {width.value, height.value}; }
};

// A box on a template page.
struct TemplateRect {
    TemplatePixels x;
    TemplatePixels y;
    TemplatePixels width;
    TemplatePixels height;

    constexpr TemplateRect() = default;
    constexpr TemplateRect(TemplatePixels left, TemplatePixels top, TemplatePixels w, TemplatePixels h)
        : x(left), y(top), width(w), height(h)
    {}
    constexpr TemplateRect(TemplatePoint topLeft, TemplateSize size)
        : x(topLeft.x), y(topLeft.y), width(size.width), height(size.height)
    {}
    constexpr TemplatePoint topLeft() const { return {x, y}; }
    constexpr TemplateSize size() const { return {width, height}; }
    constexpr void moveTopLeft(TemplatePoint p)
    {
        x = p.x;
        y = p.y;
    }
    constexpr bool operator==(const TemplateRect&) const = default;
    QRect asQRect() const { return {x.value, y.value, width.value, height.value}; }
};

// A move of every item of the templates, right and down. The moves a user makes add up beyond
// any page, so the sum is kept in 64 bits.
struct TemplateShift {
    qint64 x = 0;
    qint64 y = 0;
    constexpr TemplateShift() = default;
    constexpr explicit TemplateShift(qint64 right, qint64 down) : x(right), y(down) {}
    constexpr TemplateShift operator-() const { return TemplateShift(-x, -y); }
    constexpr bool operator==(const TemplateShift&) const = default;
    constexpr bool isNull() const { return x == 0 && y == 0; }
};

// Template pixels as tenths of a millimetre: pixels × 254 / 96, unrounded.
constexpr Tenths tenthsFromPixels(TemplatePixels pixels)
{
    return Tenths(pixels.value * 254.0 / 96.0);
}
constexpr TenthsRect tenthsFromPixels(const TemplateRect& r)
{
    return {tenthsFromPixels(r.x), tenthsFromPixels(r.y), tenthsFromPixels(r.width), tenthsFromPixels(r.height)};
}

}
