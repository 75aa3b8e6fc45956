/*
 * Lays a report page's detail band out onto a PageRun: once when there is no open data set or the
 * set is empty (only if printIfEmpty), else once per row. layout guards against re-entry with
 * m_busy, prepares the run and hands the rows to layoutRows. Each band goes through layoutBand,
 * which calls beginNewPage when the band does not fit and then draws the background and each
 * element through drawElement. m_currentY holds the next band's top in tenths and is -1 until a
 * page is open. endPreview stops a run in progress through m_cancelled and the active run's
 * cancel.
 */
#include "output/ReportPage.h"

#include "core/MemoryPolicy.h"
#include "output/BoxTextFormatter.h"
#include "output/FaceLineMetrics.h"
#include "output/PageCanvas.h"
#include "output/PageRun.h"
#include "output/PrintingSystem.h"
#include "typesetting/ParagraphWrap.h"

#include <QCoreApplication>
#include <QtMath>

namespace corvane {

namespace {
constexpr Tenths pageFooterSpace(0);   // no footer band exists
}

ReportPage::ReportPage(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

ReportPage::~ReportPage() = default;

// Without a system given by setPrintingSystem, each call follows whatever is installed at that
// moment.
PrintingSystem& ReportPage::printingSystem() const
{
    return m_printingSystem ? *m_printingSystem : PrintingSystem::current();
}

bool ReportPage::layout(PageRun& run)
{
    // A second call while a run is in progress, for example from events pumped inside layoutRows,
    // returns false and leaves the running layout untouched.
    if (m_busy)
        return false;
    // Margins that together exceed the page are dropped: width 1000 with left 600 and right 500
    // leaves -100, so both margins become 0.
    if (page.width - page.leftMargin - page.rightMargin < Tenths(0))
        page.leftMargin = page.rightMargin = Tenths(0);
    if (page.length - page.topMargin - page.bottomMargin < Tenths(0))
        page.topMargin = page.bottomMargin = Tenths(0);
    m_busy = true;
    m_cancelled = false;
    m_activeRun = &run;
    // Release's destructor runs on every way out, an exception included, and after run.finish, so
    // the elements' printing flags, m_busy and m_activeRun are always reset and runEnded is always
    // emitted.
    struct Release {
        ReportPage* page;
        ~Release()
        {
            for (BandElement& e : page->band.elements)
                e.printing = false;
            page->m_busy = false;
            page->m_activeRun = nullptr;
            Q_EMIT page->runEnded();
        }
    } release{this};
    // Every page of a batch repeats the sender and most values: each is wrapped once a run.
    ParagraphWrapCache wrapCache;
    PrintRunMemory memory;

    run.applySettings(*this);
    run.setTitle(reportTitle);
    // jobName is asked only when reportTitle is empty and a callback is set; otherwise the title
    // names the document.
    run.setDocumentName(reportTitle.isEmpty() && jobName ? jobName() : reportTitle);
    run.begin();
    // -1 means no page is open yet, which makes layoutBand open the first page before it draws the
    // first band.
    m_currentY = Tenths(-1);
    m_currentX = page.leftMargin;
    for (BandElement& e : band.elements)
        e.printing = true;

    try {
        layoutRows(run);
        if (!m_cancelled && run.pageOpen())
            m_currentY = page.length - page.bottomMargin - pageFooterSpace;
    } catch (...) {
        run.finish(m_cancelled);
        throw;
    }
    run.finish(m_cancelled);
    return true;
}

void ReportPage::layoutRows(PageRun& run)
{
    // With no data set or a closed one, the band is laid out once if printIfEmpty; otherwise no
    // page is produced at all.
    if (!dataSet || !dataSet->isOpen()) {
        if (printIfEmpty)
            layoutBand(run);
        return;
    }
    dataSet->first();
    int recordCount = dataSet->recordCount();   // asked once per run
    if (recordCount < 0)
        recordCount = 1;
    if (dataSet->eof()) {
        if (printIfEmpty)
            layoutBand(run);
        return;
    }
    // Events are pumped before the first row, so a cancel from endPreview that arrives meanwhile
    // stops the run before any band is laid out.
    QCoreApplication::processEvents();
    if (m_cancelled)
        return;
    int row = 0;
    while (!dataSet->eof()) {
        // Each row pumps events first; a cancel from either the run or this page leaves the
        // remaining rows unlaid, and layout then finishes the run as cancelled.
        QCoreApplication::processEvents();
        if (run.cancelled() || m_cancelled)
            return;
        ++row;
        layoutBand(run);
        dataSet->next();
        // Progress is the percentage of rows laid out: row 3 of 12 reports 3 * 100 / 12 = 25; a
        // count of 0 sends no progress.
        if (recordCount > 0)
            run.reportProgress(row * 100 / recordCount);
    }
}

void ReportPage::layoutBand(PageRun& run)
{
    bool printBand = band.enabled;
    // The handler may veto the band by setting printBand to false; it is asked only for enabled
    // bands.
    if (band.enabled && band.beforePrint)
        band.beforePrint(band, printBand);
    if (!printBand)
        return;

    const int need = roundHalfEven(band.height.value);
    // Space left runs from the cursor to the break length minus the bottom margin. For example, a
    // break length of 2970, a margin of 100 and the cursor at 2500 leave 370, so a band 400 high
    // starts a new page. Before the first page the space is 0.
    const int availableSpace =
        m_currentY < Tenths(0)
            ? 0
            : roundHalfEven((Tenths(run.breakLength()) - page.bottomMargin - pageFooterSpace - m_currentY).value);
    // Whole tenths on both sides: a band within a tenth of the page's length (1410.229 on
    // 1410, 1502.833 on 1502.833) still counts as fitting a page of its own.
    const int printableLength = roundHalfEven((page.length - page.topMargin - page.bottomMargin).value);
    // A band that could never fit is laid out where it stands.
    if (m_currentY < Tenths(0) || (availableSpace < need && need <= printableLength))
        beginNewPage(run);

    PageCanvas& canvas = *run.canvas();
    const DeviceScale& scale = run.scale();
    // The background is filled before the elements so they are drawn over it; a transparent band
    // leaves the page as it is.
    if (!band.transparentBand)
        canvas.fillRect(scale.rect(TenthsRect(m_currentX, m_currentY, band.width, band.height)), band.color);
    for (const BandElement& element : band.elements)
        if (element.enabled)
            drawElement(run, element, m_currentX, m_currentY);
    // The cursor moves by the rounded height, so the next band starts exactly `need` tenths lower.
    m_currentY = m_currentY + Tenths(need);
}

void ReportPage::beginNewPage(PageRun& run)
{
    // On an open page, x returns to the left margin and y goes to the page's usable bottom before
    // the break; after newPage, y starts at the top margin.
    if (run.pageOpen()) {
        m_currentY = page.length - page.bottomMargin - pageFooterSpace;
        m_currentX = page.leftMargin;
    }
    run.newPage();
    m_currentY = page.topMargin;
}

void ReportPage::drawElement(PageRun& run, const BandElement& element, Tenths bandX, Tenths bandY)
{
    PageCanvas& canvas = *run.canvas();
    const DeviceScale& scale = run.scale();
    const TenthsRect tenths = element.rect.translated(bandX, bandY);
    QRect box = scale.rect(tenths);
    // A rule is a solid rectangle in the element's colour, with no pen or text.
    if (element.kind == BandElement::Kind::Rule) {
        canvas.fillRect(box, element.colour);
        return;
    }
    canvas.setPen(element.colour);
    // Lines decided in advance (printedLines >= 0) are drawn as the first printedLines of
    // printLines on every device. The lost text decided with them is reported as cut, under the
    // field, or under the element's name when the field is empty.
    if (element.kind == BandElement::Kind::PrintBox && element.printedLines >= 0) {
        BoxTextFormatter::drawLines(canvas, box, element.printLines.mid(0, element.printedLines), element.font,
                                    element.alignment);
        if (!element.lost.isEmpty())
            run.recordCutText(element.field.isEmpty() ? element.name : element.field, element.value, element.lost);
        return;
    }
    if (element.kind == BandElement::Kind::PrintBox) {
        // Otherwise the formatter wraps on this device and reports whether everything fitted. The
        // cut is recorded with the value, or with the joined lines when the value is empty.
        bool complete = true;
        QString lost;
        BoxTextFormatter::drawParagraphs(canvas, box, element.lines, element.font, element.alignment, &complete, &lost);
        if (!complete)
            run.recordCutText(element.field.isEmpty() ? element.name : element.field,
                              element.value.isEmpty() ? element.lines.join(QLatin1Char('\n')) : element.value, lost);
        return;
    }
    // Banner label: lines as high as the font's text on the device; a line is drawn while it
    // ends inside the label (its bottom plus one tenth).
    const double lineHeight = lineMetrics(element.font, canvas.device()).height();
    const double lineLimit = scale.dotsY(tenths.bottom() + Tenths(1));
    // Auto-size widens the box to the caption's advance on this device, rounded up; it never
    // narrows the box.
    if (element.autoSize) {
        const QFont deviceFont(element.font, canvas.device());
        const int width = qCeil(textAdvance(element.caption, deviceFont, canvas.device()));
        box.setWidth(qMax(box.width(), width));
    }
    BoxTextFormatter::drawCaption(canvas, box, element.caption, element.font, lineHeight, lineLimit);
}

void ReportPage::endPreview()
{
    m_previewEnded = true;
    // While a run is in progress, only a cancel is requested: the preview run is still being used
    // by layout, and preview() releases it once layout returns and sees m_previewEnded.
    if (m_busy) {
        m_cancelled = true;
        if (m_activeRun)
            m_activeRun->cancel();
        return;
    }
    m_previewRun.reset();
}

}
