/*
 * Prints a report page and sets its printer up. print asks confirmCutTexts, then the beforePrint
 * callback, then printJob, and turns failures into message boxes. printJob builds a printer
 * PageRun, shows the progress window through ReportWindows and calls layout; checkLayout runs the
 * same layout towards Check and returns the cut texts it collected. printerSetup fills a
 * PrinterSetupRequest from the page's settings and shows the printing system's dialog, and on
 * confirmation copies the choices back into the page. Both confirmCutTexts and printerSetup use
 * the preview run only when it has finished and is not the run being laid out.
 */
#include "output/ReportPage.h"

#include "core/Dialogs.h"
#include "core/Error.h"
#include "output/CutTextReport.h"
#include "output/PageRun.h"
#include "output/PrinterDevice.h"
#include "output/PrintingSystem.h"
#include "output/ReportWindows.h"

#include <exception>

namespace corvane {

namespace {

QString messageOf(const std::exception& e)
{
    // An Error carries its own message; any other exception gives what(), read as local 8-bit
    // text.
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

}

bool ReportPage::printJob()
{
    if (m_busy)
        return false;
    PageRun run(printingSystem());
    // A file name alone is enough to print to file; with neither a printer nor a file name,
    // nothing is laid out.
    if (!run.hasPrinter() && printerSettings.outputFileName.isEmpty())
        return false;
    run.setDestination(PageRun::Destination::Printer);
    // The progress object lives until this function returns, so the progress window lasts as long
    // as the layout.
    const std::unique_ptr<QObject> progress = ReportWindows::current().showProgress(*this, run);
    return layout(run);
}

QList<PageRun::CutText> ReportPage::checkLayout()
{
    if (m_busy)
        return {};
    PageRun run(printingSystem());
    run.setDestination(PageRun::Destination::Check);
    layout(run);
    return run.cutTexts();
}

bool ReportPage::confirmCutTexts()
{
    // 打 印 is pressed in the preview, whose run laid the pages out as the printer will: what
    // it cut on the pages to be printed is cut on paper too.
    const PageRun* run = m_previewRun.get();
    // With no finished preview, or with the preview still being laid out, there is nothing to
    // confirm and printing goes on.
    if (!run || run->status() != PageRun::Status::Finished || run == m_activeRun)
        return true;
    QList<PageRun::CutText> cuts;
    // A limit of 0 or less is open on that side: firstPage 2 and lastPage 0 keep the cuts on page
    // 2 and after.
    for (const PageRun::CutText& cut : run->cutTexts())
        if ((printerSettings.firstPage <= 0 || cut.page >= printerSettings.firstPage)
            && (printerSettings.lastPage <= 0 || cut.page <= printerSettings.lastPage))
            cuts.append(cut);
    return cuts.isEmpty() || Dialogs::askToPrintCutText(nullptr, cutTextQuestion(cuts));
}

void ReportPage::print()
{
    try {
        if (!confirmCutTexts())
            return;
        if (beforePrint && !beforePrint())
            return;
        printJob();
    } catch (const JobCancelled& e) {
        Dialogs::hint(nullptr, e.message(), MessageIcon::Information);
    } catch (const std::exception& e) {
        Dialogs::showError(nullptr, messageOf(e));
    }
}

void ReportPage::printerSetup(QWidget* parent)
{
    PrintingSystem& system = printingSystem();
    const int defaultIndex = system.defaultPrinterIndex();
    if (defaultIndex < 0) {
        Dialogs::showError(parent, QStringLiteral("There is no default printer currently selected"));
        return;
    }
    PrinterSetupRequest request;
    request.printers = system.printerNames();
    // A printerIndex of -1 means the default printer; an index past the list is reported and no
    // dialog is shown.
    request.printerIndex = printerSettings.printerIndex < 0 ? defaultIndex : printerSettings.printerIndex;
    if (request.printerIndex >= request.printers.size()) {
        Dialogs::showError(parent, PrintingSystem::unlistedPrinterMessage());
        return;
    }
    // Without a finished preview, the dialog offers pages 0 to 9999; with one, it offers and
    // preselects 1 to the preview's page count. A range saved earlier overrides the preselection.
    request.minPage = 0;
    request.maxPage = 9999;
    PageRun* run = m_previewRun.get();
    if (run && run->status() == PageRun::Status::Finished && run != m_activeRun) {
        request.minPage = 1;
        request.maxPage = run->pageCount();
        request.fromPage = 1;
        request.toPage = run->pageCount();
    }
    if (printerSettings.firstPage > 0 || printerSettings.lastPage > 0) {
        request.pageRange = true;
        request.fromPage = printerSettings.firstPage;
        request.toPage = printerSettings.lastPage;
    }
    request.copies = printerSettings.copies;
    request.orientation = page.orientation;
    request.outputFileName = printerSettings.outputFileName;

    if (!system.runSetupDialog(parent, request))
        return;

    printerSettings.copies = request.copies;
    printerSettings.printerIndex = request.printerIndex;
    printerSettings.outputFileName = request.outputFileName;
    page.orientation = request.orientation;
    // With the page range off, both limits are stored as 0, which confirmCutTexts reads as no
    // limit.
    printerSettings.firstPage = request.pageRange ? request.fromPage : 0;
    printerSettings.lastPage = request.pageRange ? request.toPage : 0;
    Q_EMIT printerSetupChanged();
}

}
