/*
 * Runs one print job at a time on a QPrinter, towards either a PDF file or a CUPS queue.
 * capabilities and applySettings translate between the program's paper, copies, duplex and colour
 * settings and QPrinter's page layout. A job then goes beginJob, newSheet for each further sheet,
 * and endJob or abortJob. For a PDF the painter draws into the temporary path of an OutputFile,
 * which endJob checks for completeness, gives repaired ToUnicode maps by appending, and commits
 * over the target; for a queue the painter draws into a spool PDF that submitSpool sends to CUPS
 * in 64 KiB parts, asking keepSending between parts. The handingOver callback runs just before the
 * output leaves the device, and accepted once it has been taken.
 */
#include "printing/QtPrinterDevice.h"

#include "core/Error.h"
#include "core/OutputFile.h"
#include "printing/PdfFileCheck.h"
#include "printing/PdfTextRepair.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <vector>

#include <cerrno>
#include <cups/cups.h>
#include <sys/statvfs.h>

namespace corvane {

namespace {

// Maps QPrinter's duplex setting to the program's code; DuplexNone and DuplexAuto both fall to
// Simplex.
DuplexMode duplexCode(QPrinter::DuplexMode mode)
{
    switch (mode) {
    case QPrinter::DuplexLongSide: return DuplexMode::LongEdge;
    case QPrinter::DuplexShortSide: return DuplexMode::ShortEdge;
    default: return DuplexMode::Simplex;
    }
}

// The reverse of duplexCode for setting up a job; Unset and Simplex both give DuplexNone.
QPrinter::DuplexMode qtDuplex(DuplexMode mode)
{
    switch (mode) {
    case DuplexMode::LongEdge: return QPrinter::DuplexLongSide;
    case DuplexMode::ShortEdge: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
    }
}

// Each distinct paper kind among the sizes, in the order first met, taken from each size's Windows
// paper id, with UserDefined appended once at the end when the device takes custom sizes. For
// example A4, Letter, A4 with userDefined true give A4, Letter, UserDefined.
QList<PaperKind> paperKinds(const QList<QPageSize>& sizes, bool userDefined)
{
    QList<PaperKind> kinds;
    for (const QPageSize& size : sizes) {
        const PaperKind code = PaperKind(size.windowsId());
        // Sizes without a code of their own report the user-defined code; skip them.
        if (code != PaperKind::None && code != PaperKind::UserDefined && !kinds.contains(code))
            kinds.append(code);
    }
    if (userDefined)
        kinds.append(PaperKind::UserDefined);
    return kinds;
}

// What most likely cut a PDF short: a full disk, or else a failing one.
int incompleteCause(const QString& fileName)
{
    struct statvfs fs {};
    // Free space is the blocks available to this user times the fragment size; below 1 MiB the
    // disk is taken as full. When statvfs itself fails, the cause reported is EIO.
    if (::statvfs(QFile::encodeName(fileName).constData(), &fs) == 0 && quint64(fs.f_bavail) * fs.f_frsize < 1024 * 1024)
        return ENOSPC;
    return EIO;
}

QList<QPageSize> standardPageSizes()
{
    QList<QPageSize> sizes;
    // Every QPageSize id from 0 up to, but not including, LastPageSize.
    for (int id = 0; id < int(QPageSize::LastPageSize); ++id)
        sizes.append(QPageSize(QPageSize::PageSizeId(id)));
    return sizes;
}

// A PDF file takes every standard size and a user-defined one. The capabilities are read at
// every sheet, so the fixed list is built once.
const QList<PaperKind>& pdfPaperKinds()
{
    // A function-local static, built on the first call and then shared by every later one.
    static const QList<PaperKind> kinds = paperKinds(standardPageSizes(), true);
    return kinds;
}

}

// Used by pdfFile, which sets full-page mode, the output format and the page size.
QtPrinterDevice::QtPrinterDevice() : m_printer(QPrinter::HighResolution)
{}

QtPrinterDevice::~QtPrinterDevice() = default;

// The QPrinterInfo is kept for the supported sizes and duplex modes that capabilities and
// applySettings ask for.
QtPrinterDevice::QtPrinterDevice(const QPrinterInfo& info) : m_printer(info, QPrinter::HighResolution), m_info(info)
{
    m_printer.setFullPage(true);
}

std::unique_ptr<QtPrinterDevice> QtPrinterDevice::pdfFile(const QString& fileName)
{
    // m_pdf makes name report the file and capabilities use the fixed PDF list; the output file
    // name set here is swapped for a temporary path when a job begins, and set back when it ends.
    std::unique_ptr<QtPrinterDevice> device(new QtPrinterDevice());
    device->m_pdf = true;
    device->m_printer.setOutputFormat(QPrinter::PdfFormat);
    device->m_pdfFileName = fileName;
    device->m_printer.setOutputFileName(fileName);
    device->m_printer.setFullPage(true);
    device->m_printer.setPageSize(QPageSize(QPageSize::A4));
    return device;
}

QString QtPrinterDevice::name() const
{
    return m_pdf ? m_pdfFileName : m_printer.printerName();
}

PrinterCapabilities QtPrinterDevice::capabilities() const
{
    PrinterCapabilities caps;
    caps.dpiX = m_printer.resolution();
    caps.dpiY = m_printer.resolution();
    // Full-page mode: the device origin is the sheet's corner.
    caps.unprintableLeft = 0;
    caps.unprintableTop = 0;
    const QPageSize pageSize = m_printer.pageLayout().pageSize();
    const QSizeF millimetres = pageSize.size(QPageSize::Millimeter);
    // Millimetres times ten, so tenths of a millimetre: A4 at 210 × 297 mm reports 2100 × 2970.
    caps.physicalWidth = millimetres.width() * 10;
    caps.physicalLength = millimetres.height() * 10;
    caps.currentPaperKind = PaperKind(pageSize.windowsId());
    // A PDF leaves supportsDuplex as PrinterCapabilities sets it.
    if (m_pdf) {
        caps.supportedPaperKinds = pdfPaperKinds();
    } else {
        caps.supportedPaperKinds = paperKinds(m_info.supportedPageSizes(), m_info.supportsCustomPageSizes());
        // More than one listed mode means the queue offers something besides one-sided printing.
        caps.supportsDuplex = m_info.supportedDuplexModes().size() > 1;
    }
    caps.reportsCopies = true;
    caps.copies = m_printer.copyCount();
    caps.duplexCode = duplexCode(m_printer.duplex());
    caps.collate = m_printer.collateCopies() ? Collation::Collated : Collation::Uncollated;
    return caps;
}

void QtPrinterDevice::applySettings(const PrinterJobSettings& settings)
{
    // A default-constructed QPageSize is invalid, so it stays invalid for UserDefined, None, or a
    // code QPageSize::id does not know, and the size is then built from the width and length.
    QPageSize pageSize;
    if (settings.paperKind != PaperKind::UserDefined && settings.paperKind != PaperKind::None)
        pageSize = QPageSize(QPageSize::id(int(settings.paperKind)));
    // Width and length come in tenths of a millimetre: 1000 × 1500 becomes a 100 × 150 mm page
    // named Custom.
    if (!pageSize.isValid()) {
        // Exact match: the fuzzy match would snap a size within a millimetre to a standard one.
        pageSize = QPageSize(QSizeF(settings.paperWidth / 10.0, settings.paperLength / 10.0), QPageSize::Millimeter,
                             QStringLiteral("Custom"), QPageSize::ExactMatch);
    }
    m_printer.setFullPage(true);
    m_printer.setPageSize(pageSize);
    m_printer.setPageOrientation(settings.orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait);
    // With full-page mode, zero margins keep the painter's origin at the sheet's corner.
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    m_printer.setCopyCount(settings.copies);
    // Duplex is set only for a queue that offers more than one mode: extendedDuplex wins when it
    // is set, otherwise the plain flag picks long edge or one-sided.
    if (!m_pdf && m_info.supportedDuplexModes().size() > 1) {
        m_printer.setDuplex(qtDuplex(settings.extendedDuplex != DuplexMode::Unset
                                         ? settings.extendedDuplex
                                         : (settings.duplex ? DuplexMode::LongEdge : DuplexMode::Simplex)));
    }
    // Any other colour value leaves the printer's current colour mode.
    if (settings.colour == ColourMode::Monochrome)
        m_printer.setColorMode(QPrinter::GrayScale);
    else if (settings.colour == ColourMode::Colour)
        m_printer.setColorMode(QPrinter::Color);
    if (settings.collate != Collation::Uncollated)
        m_printer.setCollateCopies(settings.collate == Collation::Collated);
}

// m_sheets starts at 1 because the painter's begin opens the first sheet; newSheet counts each
// further one.
QPainter* QtPrinterDevice::beginJob(const QString& documentName)
{
    m_printer.setDocName(documentName);
    m_sheets = 1;
    QPrinter* target = &m_printer;
    if (m_pdf) {
        // The target keeps what it holds until the whole file is written.
        m_output = std::make_unique<OutputFile>(m_pdfFileName);
        m_printer.setOutputFileName(m_output->temporaryPath());
    } else {
        // The temporary file is opened only to create it under a unique name, then closed so that
        // the spool QPrinter can write to that name.
        m_spoolFile = std::make_unique<QTemporaryFile>();
        if (!m_spoolFile->open())
            throw Error(QStringLiteral("打印任务无法暂存：%1").arg(m_spoolFile->errorString()));
        m_spoolFile->close();
        // The spool copies resolution, page layout, colour mode and title from m_printer, so the
        // sheets have the geometry the queue was set up for.
        m_spool = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_spool->setOutputFormat(QPrinter::PdfFormat);
        m_spool->setOutputFileName(m_spoolFile->fileName());
        m_spool->setResolution(m_printer.resolution());
        m_spool->setFullPage(true);
        m_spool->setPageLayout(m_printer.pageLayout());
        m_spool->setColorMode(m_printer.colorMode());
        m_spool->setDocName(documentName);
        target = m_spool.get();
    }
    if (!m_painter.begin(target))
        throw Error(QStringLiteral("无法在打印机“%1”上开始打印任务").arg(name()));
    return &m_painter;
}

QPainter* QtPrinterDevice::newSheet()
{
    // The same target beginJob chose: the spool for a queue, else the printer itself.
    QPrinter& target = m_spool ? *m_spool : m_printer;
    if (!target.newPage())
        throw Error(QStringLiteral("打印机“%1”没有接受新的一页").arg(name()));
    ++m_sheets;
    return &m_painter;
}

void QtPrinterDevice::endJob()
{
    // Ending the painter finishes writing the PDF; its result is checked below, after the output
    // has been taken out of the member.
    const bool ended = m_painter.end();
    if (m_output) {
        // Moved into a local so m_output is empty however this returns; the printer is pointed
        // back at the target before any check can throw.
        const std::unique_ptr<OutputFile> output = std::move(m_output);
        m_printer.setOutputFileName(m_pdfFileName);
        // A failed end, a printer in error state or a file that is not whole all throw, with the
        // cause incompleteCause picks: ENOSPC under 1 MiB free, else EIO.
        if (!ended || m_printer.printerState() == QPrinter::Error || !pdfFileWhole(output->temporaryPath()))
            throw Error(OutputFile::writeFailure(output->target(), incompleteCause(output->temporaryPath())));
        // Append suits the temporary file, which is thrown away on failure; commit then puts it in
        // the target's place.
        PdfTextRepair::repairFile(output->temporaryPath(), PdfTextRepair::Update::Append);
        if (handingOver)
            handingOver();
        output->commit();
        if (accepted)
            accepted(m_pdfFileName);
        return;
    }
    // For a queue the spool's state is checked, since the sheets were drawn there.
    if (!ended || (m_spool ? *m_spool : m_printer).printerState() == QPrinter::Error)
        throw Error(QStringLiteral("打印任务未能送到打印机“%1”").arg(name()));
    if (handingOver)
        handingOver();
    // The spool goes to CUPS; without one, the printer's own output file is repaired in place and
    // reported by its name.
    if (m_spool) {
        submitSpool();
    } else {
        PdfTextRepair::repairFile(m_printer.outputFileName());
        if (accepted)
            accepted(m_printer.outputFileName());
    }
}

namespace {

// Owns the option array that cupsAddOption grows, and frees it whichever way submitSpool leaves.
// cupsAddOption returns the new count and may move the array, so both members are updated
// together.
struct CupsOptions {
    int count = 0;
    cups_option_t* options = nullptr;
    ~CupsOptions() { cupsFreeOptions(count, options); }
    void add(const char* name, const QByteArray& value)
    {
        count = cupsAddOption(name, value.constData(), count, &options);
    }
};

// The text of the last CUPS error on this thread.
QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// What the print service reports of a job: its state and the sheets it has printed.
struct JobReport {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    int sheetsCompleted = 0;
};

// Asks the local print service for the job's state and completed sheets with a Get-Job-Attributes
// request; when the request fails or an attribute is absent, the report keeps pending and 0.
// cupsDoRequest consumes the request; the response is freed here.
JobReport jobReport(const QByteArray& printer, int job)
{
    JobReport report;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state", "job-media-sheets-completed"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
        if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            report.state = ipp_jstate_t(ippGetInteger(state, 0));
        if (ipp_attribute_t* sheets = ippFindAttribute(response, "job-media-sheets-completed", IPP_TAG_INTEGER))
            report.sheetsCompleted = ippGetInteger(sheets, 0);
        ippDelete(response);
    }
    return report;
}

}

// Hands the spooled sheets to the queue with the options QPrinter itself would send, part by
// part on a connection of its own, so that a cancel between the parts reaches the print service.
void QtPrinterDevice::submitSpool()
{
    // Taken out of the members first: the spool printer is closed here, and the spool file, a
    // QTemporaryFile, is removed when this returns or throws.
    const std::unique_ptr<QTemporaryFile> file = std::move(m_spoolFile);
    m_spool.reset();

    const QPageLayout layout = m_printer.pageLayout();
    CupsOptions options;
    // The page size's key, such as A4, names the media.
    options.add("media", layout.pageSize().key().toUtf8());
    const int copies = m_printer.copyCount();
    // Copies and collation are sent only for more than one copy.
    if (copies > 1)
        options.add("copies", QByteArray::number(copies));
    if (copies > 1 && m_printer.collateCopies())
        options.add("Collate", "True");
    switch (m_printer.duplex()) {
    case QPrinter::DuplexNone: options.add("sides", "one-sided"); break;
    // Auto chooses by orientation: long edge for portrait, short edge for landscape.
    case QPrinter::DuplexAuto:
        options.add("sides",
                    layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.add("sides", "two-sided-short-edge"); break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        options.add("landscape", "");

    const QByteArray printer = m_printer.printerName().toLocal8Bit();
    const QByteArray title = m_printer.docName().toUtf8();
    const auto failed = [this](const QString& cause) {
        return Error(QStringLiteral("打印任务未能送到打印机“%1”：%2").arg(name(), cause));
    };
    // The spool is opened before the job is created, so a file that cannot be read leaves no job
    // at the service.
    QFile spool(file->fileName());
    if (!spool.open(QIODevice::ReadOnly))
        throw failed(spool.errorString());
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), options.count, options.options);
    // cupsCreateJob returns 0 when no job was created.
    if (job == 0)
        throw failed(cupsError());

    // A blocking connection with a 30000 ms timeout; a null result is handled once the lambdas
    // below exist.
    http_t* connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    // The job is withdrawn from the print service whenever sending stops short.
    const auto withdraw = [&] {
        // The connection is closed at most once; the job is then cancelled over the default
        // connection without purging it.
        if (connection)
            httpClose(connection);
        connection = nullptr;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
    };
    // Cancels the job and reports the sheets drawn against those the service printed, a completed
    // job counting all of them. With 10 sheets drawn, a completed job reports 10 of 10, a
    // processing one with 3 completed reports 3.
    const auto cancelled = [&] {
        withdraw();
        const JobReport report = jobReport(printer, job);
        return JobCancelled(QStringLiteral("已取消打印：%1 上的作业 %2 已在打印服务中取消，%3 张中已送出 %4 张。")
                                .arg(name())
                                .arg(job)
                                .arg(m_sheets)
                                .arg(report.state == IPP_JSTATE_COMPLETED ? m_sheets : report.sheetsCompleted));
    };
    // Without a keepSending callback, sending never stops early.
    const auto keepGoing = [this] { return !keepSending || keepSending(); };
    if (!connection) {
        const QString cause = cupsError();
        withdraw();
        throw failed(cause);
    }
    // The last-document flag 1 makes this PDF the job's only document; HTTP_STATUS_CONTINUE means
    // the service is ready for its data.
    if (cupsStartDocument(connection, printer.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE) {
        const QString cause = cupsError();
        withdraw();
        throw failed(cause);
    }
    // 65,536 bytes a part: a 200 KiB spool goes in four parts of 64, 64, 64 and 8 KiB, with
    // keepGoing asked after each.
    constexpr qint64 partSize = 64 * 1024;
    while (!spool.atEnd()) {
        const QByteArray part = spool.read(partSize);
        // An empty read before the end counts as a read failure, with the file's error text as
        // cause.
        if (part.isEmpty()
            || cupsWriteRequestData(connection, part.constData(), size_t(part.size())) != HTTP_STATUS_CONTINUE) {
            const QString cause = part.isEmpty() ? spool.errorString() : cupsError();
            withdraw();
            throw failed(cause);
        }
        // Asked after each part is written, so a cancel even after the last part withdraws the job
        // before it is finished.
        if (!keepGoing())
            throw cancelled();
    }
    const ipp_status_t status = cupsFinishDocument(connection, printer.constData());
    // The error text is read before the connection is closed; statuses above
    // IPP_STATUS_OK_CONFLICTING are failures.
    const QString cause = cupsError();
    httpClose(connection);
    connection = nullptr;
    if (status > IPP_STATUS_OK_CONFLICTING)
        throw failed(cause);
    // The print service holds the whole job now: its id confirms the job's log entries.
    if (accepted)
        accepted(QString::number(job));
}

// Ends an active painter so the spool or temporary file is closed. A queue's spool is dropped
// without sending; for a PDF the OutputFile is released and the printer pointed back at the target
// for a later job.
void QtPrinterDevice::abortJob()
{
    if (m_painter.isActive())
        m_painter.end();
    if (m_spool) {
        // The spooled sheets never reach the queue.
        m_spool.reset();
        m_spoolFile.reset();
        return;
    }
    // What was drawn is dropped; the target keeps what it held.
    m_output.reset();
    m_printer.setOutputFileName(m_pdfFileName);
}

}
