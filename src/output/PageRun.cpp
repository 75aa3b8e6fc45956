#include "output/PageRun.h"

#include "output/PrintingSystem.h"
#include "output/ReportPage.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// The preview records at the resolution of its recordings (the screen's, 96 dpi).
DeviceScale screenScale()
{
    QPicture picture;
    return DeviceScale{double(picture.logicalDpiX()), double(picture.logicalDpiY()), 0, 0};
}

}

PageRun::PageRun(PrintingSystem& system, QObject* parent) : QObject(parent), m_system(system)
{
    selectPrinter(-1);
}

PageRun::~PageRun()
{
    if (m_jobOpen && m_printer) {
        try {
            m_printer->abortJob();
        } catch (...) {}
    }
}

QString PageRun::printerName() const
{
    return m_printer ? m_printer->name() : QString();
}

void PageRun::selectPrinter(int index)
{
    const int defaultIndex = m_system.defaultPrinterIndex();
    if (defaultIndex < 0) {
        m_printer.reset();
        m_settings = OutputSettings{};
        return;
    }
    const int printer = index < 0 ? defaultIndex : index;
    // The run binds the default printer when it is made and again when the report page's
    // settings name it: the device opened a moment ago serves (opening a printer asks the print
    // service, and a PDF file makes its temporary file).
    bindPrinter(m_printer && m_boundPrinter == printer ? std::move(m_printer) : m_system.openPrinter(printer), index,
                printer);
}

void PageRun::bindPrinter(std::unique_ptr<PrinterDevice> printer, int index, int systemPrinter)
{
    m_printer = std::move(printer);
    m_boundPrinter = systemPrinter;
    const PrinterCapabilities caps = m_printer->capabilities();
    m_settings.printerIndex = index;
    m_settings.printer = caps;
    m_settings.copies = caps.reportsCopies ? caps.copies : 1;
    m_settings.paperSource = caps.paperSource;
    m_settings.duplex = caps.duplexCode != DuplexMode::Simplex;
    m_settings.extendedDuplex = caps.duplexCode;
    m_settings.paperKind = caps.currentPaperKind;
    m_settings.paperWidth = caps.physicalWidth;
    m_settings.paperLength = caps.physicalLength;
    m_settings.printQuality = caps.printQuality;
    m_settings.collate = caps.collate;
    m_settings.colour = caps.colour;
}

void PageRun::applySettings(const ReportPage& page)
{
    const PrinterSettings& chosen = page.printerSettings;
    if (m_system.hasPrinter() || !chosen.outputFileName.isEmpty()) {
        if (!chosen.outputFileName.isEmpty())
            bindPrinter(m_system.openPdfFile(chosen.outputFileName), chosen.printerIndex, -1);
        else
            selectPrinter(chosen.printerIndex);
        m_settings.outputFileName = chosen.outputFileName;
    }
    // Paper selection: the template's own size only where the printer takes a user-defined
    // size; otherwise the printer's paper (A4 without a printer) and its page breaks.
    if (page.page.paperSize == PaperKind::UserDefined && m_printer && m_settings.printer.acceptsUserDefinedPaper()) {
        m_settings.paperKind = PaperKind::UserDefined;
        m_settings.paperWidth = roundHalfEven(page.page.width.value);
        m_settings.paperLength = roundHalfEven(page.page.length.value);
    }
    m_settings.orientation = page.page.orientation;
    m_settings.copies = chosen.copies;
    m_settings.firstPage = chosen.firstPage;
    m_settings.lastPage = chosen.lastPage;
    m_settings.paperSource = chosen.outputBin;
    m_settings.duplex = chosen.duplex;
    m_settings.extendedDuplex = DuplexMode::Unset;
    m_settings.printQuality = chosen.printQuality;
    m_settings.collate = chosen.collate;
    m_settings.colour = chosen.colourOption;
}

double PageRun::pageWidth() const
{
    return m_settings.orientation == PageOrientation::Landscape ? m_settings.paperLength : m_settings.paperWidth;
}

double PageRun::pageHeight() const
{
    return m_settings.orientation == PageOrientation::Landscape ? m_settings.paperWidth : m_settings.paperLength;
}

double PageRun::breakLength() const
{
    if (m_settings.paperKind == PaperKind::UserDefined)
        return m_settings.paperLength;
    return pageHeight();
}

std::unique_ptr<QPicture> PageRun::page(int n) const
{
    if (m_status == Status::Idle || !m_store || n < 1 || n > m_pagesFinished)
        return nullptr;
    return m_store->page(n);
}

void PageRun::begin()
{
    m_status = Status::Running;
    m_cancelled = false;
    m_pageCount = 0;
    m_pagesFinished = 0;
    m_progress = 0;
    m_progressReported = false;
    m_jobOpen = false;
    m_cutTexts.clear();
    if (m_destination == Destination::Preview) {
        m_store = std::make_unique<PageStore>();
        m_recording = std::make_unique<PageRecording>(&m_store->fonts());
    }
    // A printer run lays out on the printer's dots; the preview and the check on the screen's.
    if (m_destination != Destination::Printer || !m_printer) {
        m_scale = screenScale();
        return;
    }
    m_printer->applySettings(m_settings);
    const PrinterCapabilities caps = m_printer->capabilities();
    m_settings.printer = caps;
    m_scale = DeviceScale{double(caps.dpiX), double(caps.dpiY), caps.unprintableLeft, caps.unprintableTop};
}

void PageRun::startRecording(PageRecording& recording)
{
    recording.begin(QRect(0, 0, m_scale.lengthX(Tenths(pageWidth())), m_scale.lengthY(Tenths(pageHeight()))));
    m_canvas = &recording;
}

PageCanvas* PageRun::newPage()
{
    ++m_pageCount;
    if (pageOpen()) {
        closePage();
        notifyPageAvailable(m_pagesFinished);
    }
    const bool toSheet = m_destination == Destination::Printer && m_printer
                         && (m_settings.firstPage <= 0 || m_pageCount >= m_settings.firstPage)
                         && (m_settings.lastPage <= 0 || m_pageCount <= m_settings.lastPage);
    if (!toSheet) {
        if (m_destination == Destination::Preview) {
            startRecording(*m_recording);
        } else {
            if (!m_skipped)
                m_skipped = std::make_unique<PageRecording>(&m_skippedFonts);
            startRecording(*m_skipped);
        }
        return m_canvas;
    }
    if (!m_jobOpen) {
        m_boundPrinter = -1;   // a device that has printed is not taken again
        // The job's painter, on the device it was begun on, for all of the job's sheets.
        m_sheet = std::make_unique<PainterCanvas>(*m_printer->beginJob(documentName()));
        m_jobOpen = true;
    } else if (QPainter* painter = m_printer->newSheet(); &m_sheet->painter() != painter) {
        m_sheet = std::make_unique<PainterCanvas>(*painter);
    }
    m_canvas = m_sheet.get();
    // The resolution is read again at every sheet.
    const PrinterCapabilities caps = m_printer->capabilities();
    m_scale.dpiX = caps.dpiX;
    m_scale.dpiY = caps.dpiY;
    return m_canvas;
}

void PageRun::closePage()
{
    if (m_destination == Destination::Preview && m_canvas == m_recording.get())
        m_store->append(m_recording->bytes());
    m_canvas = nullptr;
    ++m_pagesFinished;
}

void PageRun::reportProgress(int percent)
{
    // A batch of thousands of rows repeats each percentage for many rows: told once.
    if (percent == m_progress && m_progressReported)
        return;
    m_progress = percent;
    m_progressReported = true;
    QMetaObject::invokeMethod(
        this, [this, percent] { Q_EMIT progressChanged(percent); }, Qt::QueuedConnection);
}

void PageRun::notifyPageAvailable(int pages)
{
    QMetaObject::invokeMethod(
        this, [this, pages] { Q_EMIT pageAvailable(pages); }, Qt::QueuedConnection);
}

void PageRun::finish(bool reportPageCancelled)
{
    {
        // However the output ends (an error from the printing system included), the run has finished.
        struct Finished {
            PageRun* run;
            ~Finished() { run->m_status = Status::Finished; }
        } finished{this};
        endOutput(reportPageCancelled);
    }
    if (reportPageCancelled)
        return;
    notifyPageAvailable(m_pageCount);
    QCoreApplication::processEvents();
}

void PageRun::endOutput(bool reportPageCancelled)
{
    if (pageOpen())
        closePage();
    if (m_jobOpen) {
        m_jobOpen = false;
        if (reportPageCancelled) {
            m_printer->abortJob();
        } else {
            // A cancel while the sheets are sent (a cancel during the layout still sends the
            // sheets laid out) cancels the job at the printing system.
            m_handOverRefused.clear();
            m_printer->handingOver = [this] {
                Q_EMIT handingOver();
                if (!m_handOverRefused.isEmpty())
                    throw JobCancelled(m_handOverRefused);
            };
            m_printer->accepted = [this](const QString& systemJob) { Q_EMIT jobAccepted(systemJob); };
            const int cancelsBefore = m_cancelRequests;
            m_printer->keepSending = [this, cancelsBefore] {
                QCoreApplication::processEvents();
                return m_cancelRequests == cancelsBefore;
            };
            // The last progress goes first, so that the window then tells of the sending.
            QCoreApplication::processEvents();
            Q_EMIT sendingStarted();
            QCoreApplication::processEvents();
            m_printer->endJob();
        }
    }
}

}
