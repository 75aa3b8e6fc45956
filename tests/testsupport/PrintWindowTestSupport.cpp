/*
 * Drives a PrintWindow from tests through its own buttons. whileOpen and previewPages post timers
 * before a blocking call, so their callbacks run inside the modal loop that call starts;
 * printShownTemplate builds on whileOpen, and previewPages collects a finished preview's pages.
 * picturesDrawn replays a recorded page onto a paint engine that only counts pixmap and image
 * draws.
 */
#include "testsupport/PrintWindowTestSupport.h"

#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace corvane::test {

void pressClose(PrintWindow& window)
{
    // QVERIFY returns from this function when it fails, so the click is skipped if the button is
    // missing.
    auto* close = window.findChild<QToolButton*>(QStringLiteral("SpeedButton4"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
}

bool whileOpen(PrintWindow& window, const std::function<void()>& open, const std::function<void(PrintWindow&)>& inside)
{
    bool seen = false;
    // Posted before open() so it runs once open's modal loop is spinning; the by-reference
    // captures hold because open() blocks until the window closes.
    QTimer::singleShot(0, &window, [&] {
        seen = window.isVisible();
        inside(window);
        // Closes only a window that inside left open.
        if (window.isVisible())
            pressClose(window);
    });
    open();
    return seen;
}

bool printShownTemplate(PrintWindow& window, QAction* entry, PrintingSystem& system, int printerIndex,
                        const QString& title)
{
    bool printed = false;
    const bool opened = whileOpen(
        window, [entry] { entry->trigger(); },
        [&](PrintWindow& win) {
            // Settings go to the report page of whichever template the window shows, and the job
            // is printed at once.
            TemplateReportPage& page = win.reportPage(win.shownTemplate());
            page.setPrintingSystem(&system);
            page.printerSettings.printerIndex = printerIndex;
            page.reportTitle = title;
            printed = page.printJob();
        });
    return opened && printed;
}

QList<std::shared_ptr<QPicture>> previewPages(PrintWindow& window, bool* closedByItsButton)
{
    if (closedByItsButton)
        *closedByItsButton = false;
    QList<std::shared_ptr<QPicture>> pages;
    TemplateReportPage& page = window.reportPage(window.shownTemplate());
    QPointer<PreviewWindow> shown;
    // Remembers the preview window the page opens; the QPointer turns null if that window is
    // deleted.
    const QMetaObject::Connection opened = QObject::connect(&page, &ReportPage::previewOpened, &window,
                                                            [&shown](PreviewWindow* preview) { shown = preview; });
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&page, &pages, &shown, poll, closedByItsButton] {
        PageRun* run = page.previewRun();
        PreviewWindow* preview = shown.data();
        // Waits, ticking every 5 ms, until the preview exists and its run has finished.
        if (!preview || !run || run->status() != PageRun::Status::Finished)
            return;
        poll->stop();
        // Pages are numbered from 1; release hands each page from the run over to the shared
        // pointer.
        for (int n = 1; n <= run->pagesFinished(); ++n)
            pages << std::shared_ptr<QPicture>(run->page(n).release());
        // As the user does, with the preview's own close button; a window that the modal
        // print window blocks would never receive the click.
        bool reachable = true;
        // With a modal widget active, only a preview that is that widget or lies inside it takes
        // input.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            reachable = false;
            for (QWidget* w = preview; w; w = w->parentWidget())
                reachable = reachable || w == modal;
        }
        auto* close = preview->findChild<QToolButton*>(QStringLiteral("SpeedButton10"));
        if (reachable && close && close->isVisible())
            QTest::mouseClick(close, Qt::LeftButton);
        // True only when the button click itself hid the preview.
        if (closedByItsButton)
            *closedByItsButton = reachable && !preview->isVisible();
        // Closes the preview directly when the click did not, so the blocking preview click below
        // can return.
        if (preview->isVisible())
            preview->close();
    });
    poll->start(5);
    // Blocks until the preview closes while the poll does the work; afterwards the poll and the
    // connection are removed so they cannot act on a later preview.
    window.findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
    poll->stop();
    delete poll;
    QObject::disconnect(opened);
    return pages;
}

namespace {

// Only drawPixmap, drawImage and drawTiledPixmap calls are counted; every other drawing is
// dropped.
class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++pictures; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++pictures; }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { ++pictures; }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }
    int pictures = 0;
};

class CountingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable CountingEngine engine;

protected:
    // A fixed 1000 by 1000 device at 96 dpi; every other metric answers 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 1000;
        case PdmHeight: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return 1 * QPaintDevice::devicePixelRatioFScale();
        default: return 0;
        }
    }
};

}

int picturesDrawn(const QPicture& page)
{
    CountingDevice device;
    QPainter painter(&device);
    painter.drawPicture(0, 0, page);
    painter.end();
    return device.engine.pictures;
}

}
