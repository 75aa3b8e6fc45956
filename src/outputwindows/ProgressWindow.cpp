/*
 * Shows a small fixed-size window that stays on top and follows a run's progress. progressChanged
 * moves the gauge and the label in 5% steps. sendingStarted fills the gauge and says the job is
 * going to the printer. Cancel asks the run to cancel. The window starts centred on the primary
 * screen.
 */
#include "outputwindows/ProgressWindow.h"

#include "output/PageRun.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace corvane {

ProgressWindow::ProgressWindow(PageRun* run, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint),
      m_run(run)
{
    setObjectName(QStringLiteral("QRProgressForm"));
    setWindowTitle(QStringLiteral("Printing progress"));
    setFixedSize(149, 97);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->setGeometry(16, 18, 114, 16);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("Info"));
    m_info->setGeometry(0, 44, 145, 13);
    m_info->setAlignment(Qt::AlignCenter);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(36, 60, 75, 25);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->cancel();
    });

    // Without a run, nothing is connected, and the gauge stays at 0.
    if (m_run) {
        connect(m_run, &PageRun::progressChanged, this, &ProgressWindow::showProgress);
        connect(m_run, &PageRun::sendingStarted, this, [this] {
            m_gauge->setValue(100);
            m_info->setText(QStringLiteral("正在送往打印机…"));
        });
    }

    // The window's size is fixed at 149 x 97 above, so its centre is known before it is first
    // shown.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void ProgressWindow::showProgress(int percent)
{
    // Only multiples of 5 are shown. For example, 37 is ignored and 40 updates the window.
    if (percent % 5 != 0)
        return;
    m_gauge->setValue(percent);
    m_info->setText(QString::number(percent) + QStringLiteral("% ") + QStringLiteral(" Completed"));
    // Pending events, such as this repaint and a Cancel click, are handled before control returns
    // to the run.
    QCoreApplication::processEvents();
}

}
