/*
 * Draws and edits one shop template's page, converting between millimetres and widget pixels
 * through m_pixelsPerMm and a fixed ruler margin. paintEvent lays down the page, the scaled
 * picture, each box with its fitted text, the outline of a drag in progress, and the rulers. Mouse
 * events drive a small state machine in m_gesture: the press chooses the gesture, each move either
 * updates a band or previews a move or resize through the document, and the release commits the
 * gesture or adds a drawn box. Fitted box text is cached per box in m_fitted and rebuilt only when
 * the box or its value changes.
 */
#include "designer/DesignCanvas.h"

#include "designer/DesignDocument.h"
#include "output/FaceLineMetrics.h"
#include "output/SlotTextFit.h"
#include "templates/ShopTemplate.h"
#include "templates/TemplateFilling.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace corvane {

namespace {

// Where a sender's or recipient's column shows when no row fills it.
QString columnLabel(const ShopBox& box)
{
    if (box.row == BoxRow::Fixed)
        return box.text;
    // For example, a sender box whose column is "电话" shows "寄件人电话".
    return (box.row == BoxRow::Sender ? QStringLiteral("寄件人") : QStringLiteral("收件人")) + box.column;
}

double rounded(double mm)
{
    // Rounds to a thousandth of a millimetre: 12.34567 becomes 12345.67, rounds to 12346, and ends
    // as 12.346.
    return std::round(mm * 1000) / 1000;
}

}

DesignCanvas::DesignCanvas(DesignDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Any document change can alter the page size, so the widget is resized before it is
    // repainted.
    connect(&document, &DesignDocument::changed, this, [this] {
        refit();
        update();
    });
    // A selection change only recolours boxes, so a repaint is enough; qOverload picks the
    // argument-less update().
    connect(&document, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    refit();
}

void DesignCanvas::setZoom(double zoom)
{
    // The zoom is clamped to 0.25–8, so 2.0 gives 2 × 96 / 25.4 ≈ 7.56 px per mm; the cached
    // picture was scaled for the old size, so it is dropped.
    m_pixelsPerMm = std::clamp(zoom, 0.25, 8.0) * 96.0 / 25.4;
    m_scaledPicture = QPixmap();
    refit();
    update();
}

void DesignCanvas::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_scaledPicture = QPixmap();
    update();
}

void DesignCanvas::setLiveRows(const SlotRows& rows, bool live)
{
    m_rows = rows;
    m_live = live;
    update();
}

QSize DesignCanvas::sizeHint() const
{
    const ShopTemplate& t = m_document.shopTemplate();
    // For example, a page 100 mm wide at zoom 1.0 is 377.95 px, which rounds up to 378, and 24 +
    // 378 + 1 = 403 px.
    return QSize(rulerWidth + int(std::ceil(t.widthMm * m_pixelsPerMm)) + 1,
                 rulerWidth + int(std::ceil(t.lengthMm * m_pixelsPerMm)) + 1);
}

void DesignCanvas::refit()
{
    const QSize size = sizeHint();
    // The scaled picture was made at the old page size, so a size change drops it.
    if (size != this->size()) {
        m_scaledPicture = QPixmap();
        resize(size);
    }
}

QPointF DesignCanvas::widgetFromMm(QPointF mm) const
{
    return QPointF(rulerWidth + mm.x() * m_pixelsPerMm, rulerWidth + mm.y() * m_pixelsPerMm);
}

QPointF DesignCanvas::mmFromWidget(QPointF point) const
{
    // Inverse of widgetFromMm; a point over a ruler gives negative millimetres.
    return QPointF((point.x() - rulerWidth) / m_pixelsPerMm, (point.y() - rulerWidth) / m_pixelsPerMm);
}

QRectF DesignCanvas::boxRect(int box) const
{
    const ShopBox& b = m_document.shopTemplate().boxes.at(box);
    return QRectF(widgetFromMm(QPointF(b.xMm, b.yMm)), QSizeF(b.widthMm * m_pixelsPerMm, b.heightMm * m_pixelsPerMm));
}

QString DesignCanvas::boxText(const ShopBox& box) const
{
    if (!m_live || box.row == BoxRow::Fixed)
        return columnLabel(box);
    const auto& read = box.row == BoxRow::Sender ? m_rows.sender : m_rows.recipient;
    // Live rows with no reader set for that side show an empty string.
    return read ? read(box.column) : QString();
}

const DesignCanvas::Fitted& DesignCanvas::fitted(int box) const
{
    const ShopTemplate& t = m_document.shopTemplate();
    // The cache tracks the current box count. An entry left at an index after boxes are removed is
    // caught by the box and value comparison below.
    m_fitted.resize(t.boxes.size());
    ShopBox placed = t.boxes.at(box);
    // Position is zeroed so that moving a box alone never refits it; the cache key is the box at
    // the origin plus its value.
    placed.xMm = placed.yMm = 0;
    const QString value = boxText(placed);
    Fitted& kept = m_fitted[box];
    if (!kept.made || !(kept.box == placed) || kept.value != value) {
        // The box as the catalogue makes it of a template, so that it takes the paper's lines.
        ShopTemplate alone;
        alone.widthMm = t.widthMm;
        alone.lengthMm = t.lengthMm;
        alone.boxes = {placed};
        const WaybillTemplate waybill = waybillFromShop(alone, builtInTemplateCount + 1, builtInSlotCount + 1);
        const TextSlot& slot = waybill.textSlots.first();
        const FittedText fit = fitSlotText(slot, value, true);
        // Whole lines inside the box only, as the page engine draws them.
        const double bottom = slot.rect.height.value;
        const double lineHeight = lineMetrics(fit.font, viewBoxDevice()).height();
        QStringList lines;
        double lineTop = 0;
        for (const QString& line : fit.lines) {
            if (lineTop + lineHeight > bottom)
                break;
            lines << line;
            lineTop += lineHeight;
        }
        // Trailing blank lines are dropped, so boxLines never ends in empty lines.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        // made marks the entry as filled, so a default entry is never taken as a cache hit.
        kept = Fitted{placed, value, lines, fit.font, true};
    }
    return kept;
}

QStringList DesignCanvas::boxLines(int box) const
{
    return fitted(box).lines;
}

QFont DesignCanvas::boxFont(int box) const
{
    return fitted(box).font;
}

int DesignCanvas::boxAt(QPointF point) const
{
    // The last drawn lies on top; a selected box's handle counts as the box.
    for (qsizetype i = m_document.shopTemplate().boxes.size() - 1; i >= 0; --i)
        if (boxRect(int(i)).contains(point) || (m_document.isSelected(int(i)) && onHandle(int(i), point)))
            return int(i);
    // -1 means the point hits no box and no handle.
    return -1;
}

bool DesignCanvas::onHandle(int box, QPointF point) const
{
    const QPointF corner = boxRect(box).bottomRight();
    // The handle hit area reaches handleSize on each side of the corner, a 15 px square, which is
    // wider than the 7 px mark drawn.
    return std::abs(point.x() - corner.x()) <= handleSize && std::abs(point.y() - corner.y()) <= handleSize;
}

void DesignCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const ShopTemplate& t = m_document.shopTemplate();
    // With WA_OpaquePaintEvent the widget must cover every exposed pixel itself, so the background
    // is filled first.
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const QRectF page(widgetFromMm(QPointF(0, 0)), QSizeF(t.widthMm * m_pixelsPerMm, t.lengthMm * m_pixelsPerMm));
    painter.fillRect(page, Qt::white);
    if (!m_picture.isNull()) {
        // The picture is rescaled only after setZoom, setPicture or refit has cleared the cached
        // copy.
        if (m_scaledPicture.isNull())
            m_scaledPicture = QPixmap::fromImage(
                m_picture.scaled(page.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.drawPixmap(page.topLeft(), m_scaledPicture);
    }
    // typeScale equals the zoom: text is laid out in 96 dpi pixels and then scaled to screen
    // pixels.
    const double typeScale = m_pixelsPerMm * 25.4 / 96.0;
    for (qsizetype i = 0; i < t.boxes.size(); ++i) {
        const QRectF r = boxRect(int(i));
        // Boxes outside the exposed area are skipped, both their frame and their text.
        if (!r.intersects(event->rect()))
            continue;
        const ShopBox& box = t.boxes.at(i);
        const bool selected = m_document.isSelected(int(i));
        painter.fillRect(r, selected ? QColor(255, 220, 120, 90) : QColor(120, 170, 255, 50));
        painter.setPen(QPen(selected ? QColor(200, 40, 40) : QColor(40, 90, 200), 1));
        painter.drawRect(r);
        // At 96 dpi in the box's own pixels, as the page engine lays the box out, then zoomed.
        const Fitted& text = fitted(int(i));
        const QRectF printBox(0, 0, pixelsFromMm(box.widthMm).value, pixelsFromMm(box.heightMm).value);
        const LineMetrics metrics = lineMetrics(text.font, viewBoxDevice());
        painter.save();
        painter.setClipRect(r);
        // The origin passes through pixelsFromMm and back, so the text starts where that
        // conversion places the box, not at the raw millimetres.
        painter.translate(widgetFromMm(QPointF(mmFromPixels(pixelsFromMm(box.xMm)), mmFromPixels(pixelsFromMm(box.yMm)))));
        painter.scale(typeScale, typeScale);
        painter.setFont(text.font);
        painter.setPen(m_live ? Qt::black : QColor(60, 60, 60));
        // Advances are measured against this widget, while the line height comes from
        // viewBoxDevice().
        const QFontMetricsF advances(text.font, this);
        double lineTop = 0;
        for (const QString& line : text.lines) {
            const double advance = advances.horizontalAdvance(line);
            const double x = box.align == BoxAlign::Right    ? printBox.width() - advance
                             : box.align == BoxAlign::Center ? (printBox.width() - advance) / 2
                                                             : 0;
            painter.drawText(QPointF(x, lineTop + metrics.ascent), line);
            lineTop += metrics.height();
        }
        painter.restore();
        if (selected)
            painter.fillRect(QRectF(r.bottomRight() - QPointF(handleSize / 2.0, handleSize / 2.0),
                                    QSizeF(handleSize, handleSize)),
                             QColor(200, 40, 40));
    }
    // bannerMm is optional; only a text label is drawn 12 px below its point.
    if (t.bannerMm) {
        painter.setPen(QPen(QColor(0, 140, 0), 1, Qt::DashLine));
        painter.drawText(widgetFromMm(*t.bannerMm) + QPointF(0, 12), QStringLiteral("横幅"));
    }
    if (m_gesture == Gesture::Band) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(m_band);
    } else if (m_gesture == Gesture::Draw) {
        painter.setPen(QPen(QColor(40, 90, 200), 1, Qt::DashLine));
        painter.drawRect(m_band.normalized());
    }
    paintRulers(painter, event->rect());
}

void DesignCanvas::paintRulers(QPainter& painter, const QRect& exposed)
{
    const ShopTemplate& t = m_document.shopTemplate();
    const QColor ruler(236, 236, 230);
    painter.fillRect(QRect(0, 0, width(), rulerWidth), ruler);
    painter.fillRect(QRect(0, 0, rulerWidth, height()), ruler);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(false);
    painter.setFont(font);
    // Tick every millimetre where they stand at least 3 px apart, else every 5 or 10.
    const int step = m_pixelsPerMm >= 3 ? 1 : m_pixelsPerMm >= 0.6 ? 5 : 10;
    for (int mm = 0; mm <= int(t.widthMm); mm += step) {
        const double x = widgetFromMm(QPointF(mm, 0)).x();
        // The 20 px margin keeps a tick's number drawn when the tick lies just outside the exposed
        // area.
        if (x < exposed.left() - 20 || x > exposed.right() + 20)
            continue;
        // With rulerWidth 24, ticks are 24 px every 10 mm, 12 px every 5 mm, and 6 px otherwise.
        const int length = mm % 10 == 0 ? rulerWidth : mm % 5 == 0 ? rulerWidth / 2 : rulerWidth / 4;
        painter.drawLine(QPointF(x, rulerWidth - length), QPointF(x, rulerWidth));
        if (mm % 10 == 0)
            painter.drawText(QPointF(x + 2, 10), QString::number(mm));
    }
    for (int mm = 0; mm <= int(t.lengthMm); mm += step) {
        const double y = widgetFromMm(QPointF(0, mm)).y();
        if (y < exposed.top() - 20 || y > exposed.bottom() + 20)
            continue;
        const int length = mm % 10 == 0 ? rulerWidth : mm % 5 == 0 ? rulerWidth / 2 : rulerWidth / 4;
        painter.drawLine(QPointF(rulerWidth - length, y), QPointF(rulerWidth, y));
        if (mm % 10 == 0)
            painter.drawText(QPointF(1, y + 10), QString::number(mm));
    }
    // The corner square is painted last, over the ends of both rulers.
    painter.fillRect(QRect(0, 0, rulerWidth, rulerWidth), QColor(210, 210, 200));
    painter.drawText(QRect(0, 0, rulerWidth, rulerWidth), Qt::AlignCenter, QStringLiteral("mm"));
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    m_pressPoint = event->position();
    const int box = boxAt(m_pressPoint);
    // Either Ctrl or Shift counts as adding.
    const bool adding = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (box < 0) {
        // A plain click on the empty page clears the selection, then starts drawing a new box.
        if (!adding)
            m_document.select({});
        m_gesture = adding ? Gesture::Band : Gesture::Draw;
        m_band = QRectF(m_pressPoint, QSizeF());
        return;
    }
    if (adding) {
        QList<int> selection = m_document.selection();
        // With a modifier held, clicking a box toggles it in the selection and starts no drag.
        if (selection.contains(box))
            selection.removeAll(box);
        else
            selection << box;
        m_document.select(selection);
        m_gesture = Gesture::None;
        return;
    }
    if (!m_document.isSelected(box))
        m_document.select({box});
    // Resizing needs a single selected box and a press on its handle; otherwise every selected box
    // moves. beginGesture must come before any preview.
    m_gesture = onHandle(box, m_pressPoint) && m_document.selection().size() == 1 ? Gesture::Resize : Gesture::Move;
    m_document.beginGesture();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    // With no drag in progress, the move only sets the cursor to show what a press here would do.
    if (m_gesture == Gesture::None || !(event->buttons() & Qt::LeftButton)) {
        const int box = boxAt(point);
        setCursor(box >= 0 && m_document.isSelected(box) && onHandle(box, point) ? Qt::SizeFDiagCursor
                  : box >= 0                                                     ? Qt::SizeAllCursor
                                                                                 : Qt::ArrowCursor);
        return;
    }
    if (m_gesture == Gesture::Draw) {
        const QRectF old = m_band.normalized();
        m_band = QRectF(m_pressPoint, point);
        // Only the union of the old and new rectangles is repainted, widened by 2 px so the pen's
        // edge is covered.
        update(old.united(m_band.normalized()).toAlignedRect().adjusted(-2, -2, 2, 2));
        return;
    }
    if (m_gesture == Gesture::Band) {
        const QRectF old = m_band.normalized();
        m_band = QRectF(m_pressPoint, point);
        QList<int> touched;
        for (qsizetype i = 0; i < m_document.shopTemplate().boxes.size(); ++i)
            if (boxRect(int(i)).intersects(m_band.normalized()))
                touched << int(i);
        // The selection is replaced on every move, so boxes leave it again when the band shrinks
        // off them.
        m_document.select(touched);
        update(old.united(m_band.normalized()).toAlignedRect().adjusted(-2, -2, 2, 2));
        return;
    }
    // The delta is measured from the press point and applied to the start state, so it never
    // accumulates: 38 px at zoom 1.0 is about 10.05 mm.
    const QPointF delta = (point - m_pressPoint) / m_pixelsPerMm;
    const QList<int> selection = m_document.selection();
    const bool resizing = m_gesture == Gesture::Resize;
    m_document.preview([&](ShopTemplate& t, const ShopTemplate& start) {
        for (int b : selection) {
            ShopBox& box = t.boxes[b];
            const ShopBox& from = start.boxes.at(b);
            if (resizing) {
                box.widthMm = rounded(from.widthMm + delta.x());
                box.heightMm = rounded(from.heightMm + delta.y());
            } else {
                box.xMm = rounded(from.xMm + delta.x());
                box.yMm = rounded(from.yMm + delta.y());
            }
            // Every box is kept on the page after its own change, before the next box is handled.
            DesignDocument::keepOnPage(box, t);
        }
    });
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_gesture == Gesture::Move || m_gesture == Gesture::Resize)
        m_document.endGesture(m_gesture == Gesture::Move ? QStringLiteral("移动") : QStringLiteral("改变大小"));
    const Gesture ended = m_gesture;
    m_gesture = Gesture::None;
    if (ended == Gesture::Draw) {
        const QRectF drawn = QRectF(m_pressPoint, event->position()).normalized();
        // A drag shorter than smallestDrawnBox in either direction adds nothing; the press has
        // already cleared the selection.
        if (drawn.width() >= smallestDrawnBox && drawn.height() >= smallestDrawnBox) {
            const QPointF from = mmFromWidget(drawn.topLeft());
            const QPointF to = mmFromWidget(drawn.bottomRight());
            ShopBox box;
            box.column = QStringLiteral("姓名");
            box.xMm = rounded(std::max(0.0, from.x()));
            box.yMm = rounded(std::max(0.0, from.y()));
            // The box is clipped to the page: a drag starting left of the page begins at 0 mm, and
            // one ending past the page's width stops at its edge.
            box.widthMm = rounded(std::min(to.x(), m_document.shopTemplate().widthMm) - box.xMm);
            box.heightMm = rounded(std::min(to.y(), m_document.shopTemplate().lengthMm) - box.yMm);
            // A drag entirely off the page gives a zero or negative size and adds no box.
            if (box.widthMm > 0 && box.heightMm > 0)
                m_document.addBox(box);
        }
    }
    update();
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    // Shift gives 1 mm steps, otherwise 0.1 mm.
    const Millimetres step(event->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1);
    const Millimetres none;
    switch (event->key()) {
    case Qt::Key_Left: m_document.moveSelection(-step, none); break;
    case Qt::Key_Right: m_document.moveSelection(step, none); break;
    case Qt::Key_Up: m_document.moveSelection(none, -step); break;
    case Qt::Key_Down: m_document.moveSelection(none, step); break;
    case Qt::Key_Delete: m_document.removeSelection(); break;
    // Other keys go to QWidget and return before accept(), so this handler does not accept them.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}
