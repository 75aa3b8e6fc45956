/*
 * Shows one page of a run in a scroll area. A plain canvas widget holds the page image, which is
 * sized from the page's size in tenths of a millimetre, the screen's logical DPI and a percentage
 * zoom, and centred when it is smaller than the viewport. The fit buttons set a zoom mode, and a
 * resize applies that mode again. An explicit zoom sets the mode back to Other. showPage pulls a
 * page from the attached run by number, and the run's page-available notification fills in the
 * current page if it was not laid out yet.
 */
#include "outputwindows/PreviewPageView.h"

#include "output/DeviceScale.h"
#include "output/PageRun.h"
#include "outputwindows/PageImage.h"

#include <QCoreApplication>
#include <QScrollBar>

namespace corvane {

PreviewPageView::PreviewPageView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("QRPreview"));
    setBackgroundRole(QPalette::Button);
    setWidgetResizable(false);
    // The scroll area does not resize the canvas; layoutImage sizes it to at least the viewport so
    // that a small image can be centred inside it.
    m_canvas = new QWidget;
    m_canvas->setBackgroundRole(QPalette::Button);
    m_image = new PageImage(m_canvas);
    setWidget(m_canvas);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void PreviewPageView::setRun(PageRun* run)
{
    // Signals of the previous run stop reaching this view; m_run is a QPointer, so a deleted run
    // reads as null here.
    if (m_run)
        disconnect(m_run, nullptr, this, nullptr);
    m_run = run;
    if (!run)
        return;
    connect(run, &PageRun::pageAvailable, this, &PreviewPageView::onPageAvailable);
    connect(run, &PageRun::progressChanged, this, &PreviewPageView::progress);
}

void PreviewPageView::setPageSize(double widthTenths, double heightTenths)
{
    m_pageWidth = widthTenths;
    m_pageHeight = heightTenths;
}

DeviceScale PreviewPageView::screenScale() const
{
    return DeviceScale{double(logicalDpiX()), double(logicalDpiY()), 0, 0};
}

int PreviewPageView::pagePixelsWide() const
{
    return screenScale().lengthX(Tenths(m_pageWidth));
}

int PreviewPageView::pagePixelsHigh() const
{
    return screenScale().lengthY(Tenths(m_pageHeight));
}

void PreviewPageView::setZoom(int zoom)
{
    // An out-of-range zoom changes neither the zoom nor the mode, and no layout happens.
    if (zoom < minimumZoom || zoom > maximumZoom)
        return;
    m_zoom = zoom;
    m_zoomMode = ZoomMode::Other;
    layoutImage();
}

void PreviewPageView::fitPage()
{
    // Pending events are handled first, so a queued resize is applied before the viewport size is
    // read.
    QCoreApplication::processEvents();
    applyFitPage();
}

void PreviewPageView::applyFitPage()
{
    const QSize view = maximumViewportSize();
    // The page is fitted to 95% of the tighter side, rounded. For example, a viewport of 800 x 600
    // and a page of 794 x 1123 pixels give 96 and 51, so the zoom is 51.
    const int z = qMin(roundHalfEven(double(view.width()) / pagePixelsWide() * 95),
                       roundHalfEven(double(view.height()) / pagePixelsHigh() * 95));
    setZoom(z);
    layoutImage();
    // The mode is set after setZoom, because setZoom sets it back to Other.
    m_zoomMode = ZoomMode::FitPage;
}

void PreviewPageView::fitWidth()
{
    QCoreApplication::processEvents();
    applyFitWidth();
}

void PreviewPageView::applyFitWidth()
{
    const QSize view = maximumViewportSize();
    setZoom(roundHalfEven(double(view.width()) / pagePixelsWide() * 90));
    layoutImage();
    m_zoomMode = ZoomMode::FitWidth;
}

void PreviewPageView::zoom100()
{
    QCoreApplication::processEvents();
    setZoom(100);
    layoutImage();
}

void PreviewPageView::layoutImage()
{
    // The page at the zoom, on the screen.
    const DeviceScale scale = screenScale();
    // The image gets 4 pixels more than the page. For example, a width of 2100 tenths at zoom 70
    // is scaled as 1470 tenths before the 4 pixels are added.
    const int width = scale.lengthX(Tenths(m_pageWidth / 100.0 * m_zoom)) + 4;
    const int height = scale.lengthY(Tenths(m_pageHeight / 100.0 * m_zoom)) + 4;
    const QSize view = maximumViewportSize();
    // A page narrower or shorter than the viewport is centred on that axis; otherwise it starts at
    // 0 and scrolls.
    const int x = width < view.width() ? (view.width() - width) / 2 : 0;
    const int y = height < view.height() ? (view.height() - height) / 2 : 0;
    m_canvas->resize(qMax(width, view.width()), qMax(height, view.height()));
    m_image->setGeometry(x, y, width, height);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

bool PreviewPageView::showPage(int n)
{
    const int pages = m_run ? m_run->pageCount() : 0;
    // Without a run the page count is 0, so every n is refused. The current number is reloaded
    // only while the image still has no page.
    if (n < 1 || n > pages || (n == m_pageNumber && m_image->hasPage()))
        return false;
    m_image->setPage(m_run->page(n));
    m_pageNumber = n;
    m_image->setNote(m_pageNote ? m_pageNote(n) : QString());
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    return true;
}

void PreviewPageView::setPageNote(std::function<QString(int)> note)
{
    m_pageNote = std::move(note);
    m_image->setNote(m_pageNote ? m_pageNote(m_pageNumber) : QString());
}

void PreviewPageView::onPageAvailable(int pages)
{
    // The current page may be asked for before the run has laid it out; once the count reaches it,
    // this fills the empty image.
    if (m_run && pages >= m_pageNumber && !m_image->hasPage()) {
        m_image->setPage(m_run->page(m_pageNumber));
        m_image->setNote(m_pageNote ? m_pageNote(m_pageNumber) : QString());
    }
    Q_EMIT pageAvailable(pages);
}

void PreviewPageView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A resize keeps a fit mode fitted; any other zoom is only laid out again around the new
    // viewport.
    switch (m_zoomMode) {
    case ZoomMode::FitPage: applyFitPage(); break;
    case ZoomMode::FitWidth: applyFitWidth(); break;
    case ZoomMode::Other: layoutImage(); break;
    }
}

}
