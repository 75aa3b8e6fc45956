/*
 * Shows a recorded page as a framed sheet. drawPageImage paints the white sheet, the recording
 * stretched over it, a one-pixel outline and a two-pixel shadow. PageImage owns the recording and
 * an optional note and repaints whenever either is set. While no page is held, nothing is painted,
 * not even the note.
 */
#include "outputwindows/PageImage.h"

#include <QPainter>
#include <QPicture>

namespace corvane {

void drawPageImage(QPainter& painter, const QPicture& page, int w, int h)
{
    painter.save();
    // For w = 200 the sheet covers x 1 to 196, the outline sits at x 0 and 197, and the shadow
    // fills 198 to 199.
    painter.fillRect(QRect(1, 1, w - 4, h - 4), Qt::white);
    const QRect bounds = page.boundingRect();
    // An empty recording is skipped, which also keeps the scale below from dividing by zero.
    if (bounds.width() > 0 && bounds.height() > 0) {
        painter.save();
        // What lies beyond the paper (a 230 mm band on a 210 mm A4 sheet) is not on the page,
        // as a printer would not print it either.
        painter.setClipRect(QRect(1, 1, w - 4, h - 4), Qt::IntersectClip);
        // Each axis is scaled on its own, so the recording's bounds fill the rectangle whether or
        // not their proportions match it.
        painter.scale(double(w) / bounds.width(), double(h) / bounds.height());
        painter.drawPicture(0, 0, page);
        painter.restore();
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    const QPoint outline[] = {{0, 0}, {0, h - 3}, {w - 3, h - 3}, {w - 3, 0}, {0, 0}};
    painter.drawPolyline(outline, 5);
    painter.fillRect(QRect(QPoint(w - 2, 2), QPoint(w - 1, h - 1)), Qt::black);
    painter.fillRect(QRect(QPoint(2, h - 2), QPoint(w - 1, h - 1)), Qt::black);
    painter.restore();
}

PageImage::PageImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageImage"));
}

PageImage::~PageImage() = default;

void PageImage::setPage(std::unique_ptr<QPicture> page)
{
    m_page = std::move(page);
    update();
}

void PageImage::setNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    update();
}

void PageImage::paintEvent(QPaintEvent*)
{
    if (!m_page)
        return;
    QPainter painter(this);
    drawPageImage(painter, *m_page, width(), height());
    if (m_note.isEmpty())
        return;
    const QRect text = painter.fontMetrics().boundingRect(m_note).adjusted(-6, -3, 6, 3);
    const QRect box(QPoint(width() - 8 - text.width(), 6), text.size());
    painter.fillRect(box, QColor(255, 250, 205));
    painter.setPen(QColor(0, 70, 160));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box, Qt::AlignCenter, m_note);
}

}
