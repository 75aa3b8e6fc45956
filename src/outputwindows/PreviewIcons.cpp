/*
 * Paints the preview window's toolbar icons in code onto a transparent 48 by 48 pixmap with
 * antialiasing, from three shared colours. draw switches over PreviewIcon and combines small
 * helpers for a ruled sheet, a magnifier, arrowheads, page-step triangles and a printer.
 * previewIcon wraps the result in a QIcon, and each call paints anew.
 */
#include "outputwindows/PreviewIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane {

namespace {

// ink draws outlines and bars, paper fills sheets, and accent fills arrows and step triangles.
const QColor ink(0x2b, 0x4a, 0x7a);
const QColor paper(0xfd, 0xfd, 0xf8);
const QColor accent(0x2f, 0x8f, 0x4e);

void drawSheet(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(paper);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xbb), 1.5));
    // Rules start 7 px below the top, every 5 px, stopping short of the last 4 px. The FitPage
    // sheet (top 4, bottom 38) gets rules at 11, 16, 21, 26 and 31.
    for (double y = r.top() + 7; y < r.bottom() - 4; y += 5)
        p.drawLine(QPointF(r.left() + 5, y), QPointF(r.right() - 5, y));
}

void drawMagnifier(QPainter& p, QPointF centre, double radius)
{
    p.setPen(QPen(ink, 3));
    p.setBrush(QColor(0xd8, 0xe8, 0xf8, 200));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
    // 0.72 of the radius along both axes is about 1.02 radii along the diagonal, so the handle
    // starts just outside the rim. For radius 9 it runs from +6.48 to +13.68 on each axis.
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handle, handle + QPointF(radius * 0.8, radius * 0.8));
}

// dx is +1 for an arrow pointing right and -1 for one pointing left. The base lies dx times size
// behind the tip and is 1.6 times size tall. FitWidth's heads (size 6, tips at 44 and 4) have
// bases at 38 and 10, where its shaft ends.
void drawArrowHead(QPainter& p, QPointF tip, double dx, double size)
{
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip + QPointF(-dx * size, -size * 0.8));
    path.lineTo(tip + QPointF(-dx * size, size * 0.8));
    path.closeSubpath();
    p.fillPath(path, accent);
}

// A triangle pointing left (-1) or right (+1), with an optional bar at its tip.
void drawStep(QPainter& p, int direction, bool bar, bool doubled)
{
    p.setPen(Qt::NoPen);
    // The base lies 18 px behind the tip and spans y 10 to 38. A right step covers x 16 to 34, a
    // left one 14 to 32. The bar sits 6 px beyond the right tip or 5 px beyond the left one.
    const double tipX = direction > 0 ? 34 : 14;
    for (int i = 0; i < (doubled ? 2 : 1); ++i) {
        // When doubled, the rear triangle (shifted 6 px against the direction) is drawn first and
        // lighter, and the front one in full accent over it.
        const double shift = doubled ? (i == 0 ? -6 : 6) * direction : 0;
        QPainterPath path;
        path.moveTo(tipX + shift, 24);
        path.lineTo(tipX + shift - direction * 18, 10);
        path.lineTo(tipX + shift - direction * 18, 38);
        path.closeSubpath();
        p.fillPath(path, i == 0 && doubled ? accent.lighter(130) : accent);
    }
    if (bar) {
        const double x = direction > 0 ? 40 : 5;
        p.fillRect(QRectF(x, 10, 4, 28), ink);
    }
}

void drawPrinter(QPainter& p)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(paper);
    // Drawn in stacking order: the body covers the bottom 2 px of the incoming paper, and the
    // outgoing sheet covers the body's lower part.
    p.drawRect(QRectF(14, 6, 20, 14));   // paper going in
    p.setBrush(QColor(0x8c, 0x9b, 0xb0));
    p.drawRoundedRect(QRectF(5, 18, 38, 18), 3, 3);   // body
    p.setBrush(paper);
    p.drawRect(QRectF(12, 30, 24, 14));   // sheet coming out
    p.setPen(QPen(ink, 1.5));
    p.drawLine(QPointF(16, 35), QPointF(32, 35));
    p.drawLine(QPointF(16, 39), QPointF(28, 39));
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(37, 23), 2, 2);
}

QPixmap draw(PreviewIcon icon)
{
    QPixmap pixmap(48, 48);
    // Filled transparent first so whatever no case paints stays clear, including the whole pixmap
    // for a value no case handles.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case PreviewIcon::FitPage:
        drawSheet(p, QRectF(10, 4, 24, 34));
        drawMagnifier(p, QPointF(30, 30), 9);
        break;
    case PreviewIcon::FitWidth:
        drawSheet(p, QRectF(6, 8, 36, 30));
        p.setPen(QPen(accent, 3));
        p.drawLine(QPointF(10, 43), QPointF(38, 43));
        drawArrowHead(p, QPointF(44, 43), 1, 6);
        drawArrowHead(p, QPointF(4, 43), -1, 6);
        break;
    case PreviewIcon::Zoom100: {
        drawMagnifier(p, QPointF(20, 20), 15);
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(5, 5, 30, 30), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case PreviewIcon::FirstPage: drawStep(p, -1, true, false); break;
    case PreviewIcon::PreviousPage: drawStep(p, -1, false, false); break;
    case PreviewIcon::NextPage: drawStep(p, 1, false, false); break;
    case PreviewIcon::LastPage: drawStep(p, 1, true, false); break;
    case PreviewIcon::Setup: {
        drawPrinter(p);
        // A gear over the printer's corner.
        p.translate(35, 35);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc0, 0x7a, 0x1c));
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-2.5, -12, 5, 6));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 8.5, 8.5);
        p.setBrush(paper);
        p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
        break;
    }
    case PreviewIcon::Print: drawPrinter(p); break;
    case PreviewIcon::AlignmentSheet:
        // A sheet with a millimetre scale along its top and a print box framed on it.
        p.setPen(QPen(ink, 2));
        p.setBrush(paper);
        p.drawRect(QRectF(6, 6, 36, 36));
        p.setPen(QPen(ink, 1.5));
        for (int x = 10; x <= 38; x += 4)
            p.drawLine(QPointF(x, 6), QPointF(x, x % 8 == 2 ? 14 : 11));
        p.setPen(QPen(accent, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(12, 20, 24, 14));
        break;
    case PreviewIcon::Close:
        p.setPen(QPen(ink, 2));
        p.setBrush(QColor(0xe8, 0xd9, 0xc0));
        p.drawRect(QRectF(8, 4, 24, 40));   // door
        p.setBrush(QColor(0xb2, 0x3a, 0x2e));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(27, 25), 2, 2);
        p.setPen(QPen(QColor(0xb2, 0x3a, 0x2e), 4, Qt::SolidLine, Qt::RoundCap));
        // The shaft ends at 44 under the head, whose base is at 39 and tip at 46, so shaft and
        // head join without a gap.
        p.drawLine(QPointF(32, 24), QPointF(44, 24));
        {
            QPainterPath head;
            head.moveTo(46, 24);
            head.lineTo(39, 17);
            head.lineTo(39, 31);
            head.closeSubpath();
            p.fillPath(head, QColor(0xb2, 0x3a, 0x2e));
        }
        break;
    }
    return pixmap;
}

}

QIcon previewIcon(PreviewIcon icon)
{
    return QIcon(draw(icon));
}

}
