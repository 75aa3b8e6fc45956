#include "outputwindows/WidgetReportWindows.h"

#include "core/Dialogs.h"
#include "output/ReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "outputwindows/PrinterSetupDialog.h"
#include "outputwindows/ProgressWindow.h"
#include "outputwindows/WidgetDialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWindow>

namespace corvane {

QObject* WidgetReportWindows::showPages(ReportPage& page, PageRun& run)
{
    auto* window = new PreviewWindow(&page, &run);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (page.previewOptions.stayOnTop)
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (page.previewOptions.maximized)
        window->showMaximized();
    else
        window->show();
    window->writeStatus();
    Q_EMIT page.previewOpened(window);
    return window;
}

void WidgetReportWindows::showError(QObject* window, const QString& text)
{
    Dialogs::showError(qobject_cast<QWidget*>(window), text);
}

std::unique_ptr<QObject> WidgetReportWindows::showProgress(ReportPage& page, PageRun& run)
{
    auto progress = std::make_unique<ProgressWindow>(&run);
    if (page.showProgress)
        progress->show();
    Q_EMIT page.printStarted(&run, progress.get());
    // On screen before the first row is laid out, not only at the end of a short run: a window
    // manager maps it (again, when the print window has just taken it as its own) a moment later.
    if (page.showProgress) {
        QDeadlineTimer deadline(500);
        while (!deadline.hasExpired() && !(progress->windowHandle() && progress->windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        progress->repaint();
    }
    return progress;
}

bool WidgetReportWindows::confirmSettings(QWidget* parent, PrinterSetupRequest& request)
{
    return runPrinterSetupDialog(parent, request);
}

void useWindowServices()
{
    static WidgetDialogs dialogs;
    static WidgetReportWindows windows;
    Dialogs::setReal(&dialogs);
    ReportWindows::setReal(&windows);
}

}
