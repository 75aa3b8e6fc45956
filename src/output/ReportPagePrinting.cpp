#include "output/ReportPage.h"

#include "core/Dialogs.h"
#include "core/Error.h"
#include "output/CutTextReport.h"
#include "output/PrinterDevice.h"
#include "output/PrintingSystem.h"
#include "output/ReportWindows.h"
#include "output/TPageRun.h"

#include <exception>

namespace corvane {

namespace {

QString messageOf(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

}

bool ReportPage::printJob()
{
    if (m_busy)
        return false;
    TPageRun run(printingSystem());
    if (!run.hasPrinter() && PrinterSettings.OutputFileName.isEmpty())
        return false;
    run.setDestination(TPageRun::Destination::Printer);
    const std::unique_ptr<QObject> progress = ReportWindows::current().showProgress(*this, run);
    return layout(run);
}

QList<TPageRun::CutText> ReportPage::checkLayout()
{
    if (m_busy)
        return {};
    TPageRun run(printingSystem());
    run.setDestination(TPageRun::Destination::Check);
    layout(run);
    return run.cutTexts();
}

bool ReportPage::confirmCutTexts()
{
    // 打 印 is pressed in the preview, whose run laid the pages out as the printer will: what
    // it cut on the pages to be printed is cut on paper too.
    const TPageRun* run = m_previewRun.get();
    if (!run || run->status() != TPageRun::Status::Finished || run == m_activeRun)
        return true;
    QList<TPageRun::CutText> cuts;
    for (const TPageRun::CutText& cut : run->cutTexts())
        if ((PrinterSettings.FirstPage <= 0 || cut.page >= PrinterSettings.FirstPage)
            && (PrinterSettings.LastPage <= 0 || cut.page <= PrinterSettings.LastPage))
            cuts.append(cut);
    return cuts.isEmpty() || Dialogs::askToPrintCutText(nullptr, cutTextQuestion(cuts));
}

void ReportPage::Print()
{
    try {
        if (!confirmCutTexts())
            return;
        printJob();
    } catch (const JobCancelled& e) {
        Dialogs::hint(nullptr, e.message(), MessageIcon::Information);
    } catch (const std::exception& e) {
        Dialogs::showError(nullptr, messageOf(e));
    }
}

void ReportPage::PrinterSetup(QWidget* parent)
{
    PrintingSystem& system = printingSystem();
    const int defaultIndex = system.defaultPrinterIndex();
    if (defaultIndex < 0) {
        Dialogs::showError(parent, QStringLiteral("There is no default printer currently selected"));
        return;
    }
    PrinterSetupRequest request;
    request.printers = system.printerNames();
    request.printerIndex = PrinterSettings.PrinterIndex < 0 ? defaultIndex : PrinterSettings.PrinterIndex;
    if (request.printerIndex >= request.printers.size()) {
        Dialogs::showError(parent, PrintingSystem::unlistedPrinterMessage());
        return;
    }
    request.minPage = 0;
    request.maxPage = 9999;
    TPageRun* run = m_previewRun.get();
    if (run && run->status() == TPageRun::Status::Finished && run != m_activeRun) {
        request.minPage = 1;
        request.maxPage = run->pageCount();
        request.fromPage = 1;
        request.toPage = run->pageCount();
    }
    if (PrinterSettings.FirstPage > 0 || PrinterSettings.LastPage > 0) {
        request.pageRange = true;
        request.fromPage = PrinterSettings.FirstPage;
        request.toPage = PrinterSettings.LastPage;
    }
    request.copies = PrinterSettings.Copies;
    request.orientation = Page.Orientation;
    request.outputFileName = PrinterSettings.OutputFileName;

    if (!system.runSetupDialog(parent, request))
        return;

    PrinterSettings.Copies = request.copies;
    PrinterSettings.PrinterIndex = request.printerIndex;
    PrinterSettings.OutputFileName = request.outputFileName;
    Page.Orientation = request.orientation;
    PrinterSettings.FirstPage = request.pageRange ? request.fromPage : 0;
    PrinterSettings.LastPage = request.pageRange ? request.toPage : 0;
    Q_EMIT printerSetupChanged();
}

}
