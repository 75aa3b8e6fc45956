/*
 * Stands in for the machine's printing system. openPrinter and openPdfFile hand out FakePrinter
 * devices that paint each sheet on a fresh RecordingDevice, whose engine logs text baselines and
 * filled rectangles in device pixels; endSheet copies the sheet into the RecordedJob that beginJob
 * appended to the double's jobs. Two string fields make jobs fail at set points.
 * InstalledPrintingDouble installs the double for its lifetime, and replay reuses the recorder for
 * QPicture pages.
 */
#include "testsupport/PrintingTestDouble.h"

#include "core/Error.h"
#include "typesetting/Fonts.h"

#include <QPageSize>
#include <QPainterPath>
#include <QTextItem>

namespace corvane::test {

QString RecordedSheet::allText() const
{
    QStringList parts;
    for (const DrawnText& t : texts)
        parts << t.text;
    // Texts in drawing order joined by "|", so a test can match a whole sequence with one string.
    return parts.join(QLatin1Char('|'));
}

// Returns the first exact match; the pointer stays valid only while texts is unchanged.
const DrawnText* RecordedSheet::find(const QString& text) const
{
    for (const DrawnText& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

namespace {

class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(RecordingDevice* device) : QPaintEngine(AllFeatures), m_device(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF* rects, int count) override
    {
        // Each rectangle is mapped by the painter's current transform; under rotation this gives
        // its bounding rectangle.
        for (int i = 0; i < count; ++i)
            m_device->sheet.fills.append(painter()->transform().mapRect(rects[i]));
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_device->sheet.fills.append(painter()->transform().mapRect(QRectF(rects[i])));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The baseline point is mapped the same way, so sheets hold device positions whatever
        // transform was active.
        m_device->sheet.texts.append({item.text(), painter()->transform().map(p), item.font()});
    }
    Type type() const override { return User; }

private:
    RecordingDevice* m_device;
};

class FakePrinter : public PrinterDevice {
public:
    // The printer is held as a copy, so applySettings never changes the double's printers list.
    FakePrinter(PrintingTestDouble& system, PrintingTestDouble::Printer printer)
        : m_system(system), m_printer(std::move(printer))
    {}
    ~FakePrinter() override
    {
        // Ends an open painter while its device still exists.
        if (m_painter.isActive())
            m_painter.end();
    }

    QString name() const override { return m_printer.name; }
    PrinterCapabilities capabilities() const override { return m_printer.capabilities; }
    void applySettings(const PrinterJobSettings& settings) override
    {
        m_settings = settings;
        // Like a real driver: the chosen paper becomes the printer's paper.
        m_printer.capabilities.currentPaperKind = settings.paperKind;
        m_printer.capabilities.physicalWidth = settings.paperWidth;
        m_printer.capabilities.physicalLength = settings.paperLength;
        m_printer.capabilities.copies = settings.copies;
    }
    QPainter* beginJob(const QString& documentName) override
    {
        // Failing here throws before any job is recorded.
        if (!m_system.failJobWith.isEmpty())
            throw Error(m_system.failJobWith);
        RecordedJob job;
        job.printer = m_printer.name;
        job.documentName = documentName;
        job.settings = m_settings;
        m_system.jobs.append(job);
        // An index is kept rather than a reference, since later appends to jobs may move its
        // elements.
        m_jobIndex = m_system.jobs.size() - 1;
        startSheet();
        return &m_painter;
    }
    QPainter* newSheet() override
    {
        endSheet();
        startSheet();
        return &m_painter;
    }
    void endJob() override
    {
        if (handingOver)
            handingOver();
        // After the hand-over callback this throw ends the painter without storing the last sheet,
        // and the job stays not ended.
        if (!m_system.failAfterHandOverWith.isEmpty()) {
            m_painter.end();
            throw Error(m_system.failAfterHandOverWith);
        }
        endSheet();
        m_system.jobs[m_jobIndex].ended = true;
        if (accepted)
            accepted(QStringLiteral("double-%1").arg(m_jobIndex + 1));
    }
    void abortJob() override
    {
        if (m_painter.isActive())
            m_painter.end();
        m_device.reset();
        m_system.jobs[m_jobIndex].aborted = true;
    }

private:
    void startSheet()
    {
        const PrinterCapabilities& caps = m_printer.capabilities;
        // Paper sizes are read as tenths of a millimetre, 254 to the inch: 2100 wide at 300 dpi
        // gives 2100*300/254 = 2480 pixels.
        const QSize size(int(m_settings.paperWidth * caps.dpiX / 254.0), int(m_settings.paperLength * caps.dpiY / 254.0));
        m_device = std::make_unique<RecordingDevice>(size, caps.dpiX, caps.dpiY);
        m_painter.begin(m_device.get());
    }
    void endSheet()
    {
        m_painter.end();
        // The sheet is copied into the job before the device, and the log it holds, is freed.
        m_system.jobs[m_jobIndex].sheets.append(m_device->sheet);
        m_device.reset();
    }

    PrintingTestDouble& m_system;
    PrintingTestDouble::Printer m_printer;
    PrinterJobSettings m_settings;
    std::unique_ptr<RecordingDevice> m_device;
    QPainter m_painter;
    int m_jobIndex = -1;
};

}

RecordedSheet replay(const QPicture& picture)
{
    RecordingDevice device(QSize(2000, 2000), 96, 96);
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
    painter.end();
    return device.sheet;
}

RecordingDevice::RecordingDevice(QSize size, int dpiX, int dpiY)
    : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY), m_engine(std::make_unique<RecordingEngine>(this))
{}

RecordingDevice::~RecordingDevice() = default;

QPaintEngine* RecordingDevice::paintEngine() const
{
    return m_engine.get();
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    // Pixels to tenths of a millimetre, then to millimetres, truncating each time: 2480 pixels at
    // 300 dpi give 629920/300 = 2099, then 209.
    case PdmWidthMM: return m_size.width() * 254 / m_dpiX / 10;
    case PdmHeightMM: return m_size.height() * 254 / m_dpiY / 10;
    case PdmDpiX:
    case PdmPhysicalDpiX: return m_dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY: return m_dpiY;
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}

PrintingTestDouble::Printer PrintingTestDouble::customSizePrinter(const QString& name, int dpi, double marginLeft,
                                                                  double marginTop)
{
    // Capabilities other than resolution, margins and paper kinds keep their defaults.
    Printer printer{name, {}};
    printer.capabilities.dpiX = dpi;
    printer.capabilities.dpiY = dpi;
    printer.capabilities.unprintableLeft = marginLeft;
    printer.capabilities.unprintableTop = marginTop;
    printer.capabilities.supportedPaperKinds = {PaperKind::Letter, PaperKind::A4, PaperKind::UserDefined};
    return printer;
}

PrintingTestDouble::Printer PrintingTestDouble::a4OnlyPrinter(const QString& name, int dpi)
{
    Printer printer = customSizePrinter(name, dpi);
    // The same printer with UserDefined removed from its paper kinds.
    printer.capabilities.supportedPaperKinds = {PaperKind::Letter, PaperKind::A4};
    return printer;
}

PrintingTestDouble::PrintingTestDouble() = default;
PrintingTestDouble::~PrintingTestDouble() = default;

InstalledPrintingDouble::InstalledPrintingDouble()
{
    installFontSubstitutions();
    PrintingSystem::install(this);
}

InstalledPrintingDouble::~InstalledPrintingDouble()
{
    PrintingSystem::install(nullptr);
}

QStringList PrintingTestDouble::printerNames() const
{
    QStringList names;
    for (const Printer& p : printers)
        names << p.name;
    return names;
}

int PrintingTestDouble::defaultPrinterIndex() const
{
    // No printers means no default, -1; otherwise defaultIndex is returned unchecked.
    return printers.isEmpty() ? -1 : defaultIndex;
}

std::unique_ptr<PrinterDevice> PrintingTestDouble::openPrinter(int index)
{
    // Counts every device handed out, PDF files included.
    ++printersOpened;
    return std::make_unique<FakePrinter>(*this, printers.at(index));
}

std::unique_ptr<PrinterDevice> PrintingTestDouble::openPdfFile(const QString& fileName)
{
    ++printersOpened;
    // A PDF file is a custom-size 1200-dpi printer named after the file.
    return std::make_unique<FakePrinter>(*this, customSizePrinter(fileName, 1200));
}

bool PrintingTestDouble::runSetupDialog(QWidget*, PrinterSetupRequest& request)
{
    // The request is recorded before answerSetup sees it; without answerSetup the dialog counts as
    // cancelled.
    setupRequests.append(request);
    return answerSetup ? answerSetup(request) : false;
}

}
