/*
 * A yellow strip, hidden at first, showing a bold line of text and a 打印机设置 button whose clicks are
 * passed on as setupRequested. setNotice is the single place that decides visibility: the strip
 * shows for non-empty text and hides for empty text. showPlanOf turns a page's sheet plan, or an
 * Error thrown while making it, into that text, with the plan's detail as the tool tip.
 */
#include "outputwindows/PaperNotice.h"

#include "core/Error.h"
#include "output/SheetPlan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace corvane {

PaperNotice::PaperNotice(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PaperNotice"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Yellow like a note on the machine: it is to be read before printing, not an error.
    setStyleSheet(QStringLiteral("#PaperNotice { background: #fff4c2; border: 1px solid #d9a400; }"
                                 "#PaperNoticeText { color: #7a4b00; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("PaperNoticeText"));
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    layout->addWidget(m_text, 1);
    m_setup = new QToolButton(this);
    m_setup->setObjectName(QStringLiteral("PaperNoticeSetup"));
    m_setup->setText(QStringLiteral("打印机设置"));
    m_setup->setFocusPolicy(Qt::NoFocus);
    m_setup->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_setup);
    connect(m_setup, &QToolButton::clicked, this, &PaperNotice::setupRequested);
    hide();
}

void PaperNotice::setNotice(const QString& text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

void PaperNotice::showPlan(const SheetPlan& plan)
{
    setNotice(sheetPlanNotice(plan));
    setToolTip(sheetPlanDetail(plan));
}

// Only Error is caught. Its message becomes the notice, and the tool tip is cleared so an earlier
// plan's detail does not stay.
void PaperNotice::showPlanOf(const ReportPage& page)
{
    try {
        showPlan(printSheetPlan(page));
    } catch (const Error& e) {
        setNotice(e.message());
        setToolTip(QString());
    }
}

QString PaperNotice::notice() const
{
    // A hidden strip reads as empty even if its label still holds text.
    return isHidden() ? QString() : m_text->text();
}

}
