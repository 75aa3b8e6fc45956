#include "printwindows/ViewBox.h"

#include "output/FaceLineMetrics.h"
#include "output/SlotTextFit.h"
#include "printwindows/PrintWindowModel.h"
#include "templates/TemplateFilling.h"

#include <QPainter>

namespace corvane {

ViewBox::ViewBox(PrintWindowModel& model, int slotNumber, QWidget* parent)
    : QFrame(parent), m_model(model), m_slot(slotNumber)
{
    setObjectName(QStringLiteral("DBMemo%1").arg(slotNumber));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(viewBoxBorder);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFocusPolicy(Qt::NoFocus);
    applySlot();
}

FittedText ViewBox::fitted() const
{
    const Catalogue& catalogue = m_model.catalogue();
    return fillSlot(catalogue.waybillTemplate(catalogue.templateOfSlot(m_slot)), catalogue.slot(m_slot), m_model.rows());
}

QStringList ViewBox::lines() const
{
    return fitted().lines;
}

void ViewBox::applySlot()
{
    const TextSlot& slot = m_model.catalogue().slot(m_slot);
    setGeometry(slot.viewRect.asQRect());
    setFont(slot.font);
    update();
}

void ViewBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const TextSlot& slot = m_model.catalogue().slot(m_slot);
    QPainter painter(this);
    constexpr int edge = viewBoxBorder + viewBoxTextMargin;
    const QRect inner = rect().adjusted(edge, edge, -edge, -edge);
    // The type and lines the paper carries, spaced as the page engine spaces them. Shrunk text
    // fills the box from its top edge as it does on paper, over the sunken border: inside the
    // border it would lose its last line to the 6 pixels the border and margin take.
    const FittedText text = fitted();
    painter.setClipRect(text.shrunk ? rect()
                                    : rect().adjusted(viewBoxBorder, viewBoxBorder, -viewBoxBorder, -viewBoxBorder));
    painter.setFont(text.viewFont);
    painter.setPen(slot.colour);
    const LineMetrics metrics = lineMetrics(text.viewFont, this);
    double y = text.shrunk ? 0 : inner.top();
    const double bottom = rect().bottom() + 1 - (text.shrunk ? 0 : viewBoxBorder);
    bool first = true;
    for (const QString& line : text.lines) {
        // Whole lines only: a line whose foot the box cuts off is not begun (the first always is).
        if (!first && y + metrics.height() > bottom)
            break;
        first = false;
        painter.drawText(QPointF(inner.left(), y + metrics.ascent), line);
        y += metrics.height();
    }
}

}
