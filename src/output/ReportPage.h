#pragma once
#include "output/DetailBand.h"
#include "output/PageRun.h"
#include "output/PageSetup.h"
#include "output/PreviewOptions.h"
#include "output/PrinterSettings.h"
#include "output/ReportDataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace corvane {

class PrintingSystem;
class PreviewWindow;

// A report page (QuickRepN): a page of the template's size with one detail band, laid out
// once or once per row of its data set, towards the preview or a printer.
class ReportPage : public QObject {
    Q_OBJECT
public:
    explicit ReportPage(const QString& name = QStringLiteral("QuickRep1"), QObject* parent = nullptr);
    ~ReportPage() override;

    PageSetup page;
    corvane::PrinterSettings printerSettings;
    ReportDataSet* dataSet = nullptr;   // not owned
    bool printIfEmpty = true;
    QString reportTitle;
    // The print job's name while reportTitle is empty (a queue shows a job without one as
    // untitled); asked when the job opens.
    std::function<QString()> jobName;
    bool showProgress = true;
    // Asked when Print is pressed, once the cut texts are confirmed and before anything is laid
    // out (the first form's number); false prints nothing.
    std::function<bool()> beforePrint;
    PreviewOptions previewOptions;
    DetailBand band;

    // Lays the page out towards the preview and shows it; returns when the preview window
    // has been closed, processing events meanwhile.
    void preview();
    // Lays the page out afresh towards the printer of PrinterSettings, with the progress window.
    // When the preview's pages to be printed cut text, asks first whether to print anyway (no:
    // nothing is printed).
    void print();
    // Lays the page out as the preview would, printing nothing: the texts that would be cut.
    // Empty while a run of this page is in progress.
    QList<PageRun::CutText> checkLayout();
    // Print without the error box: false when nothing was printed because the page is busy
    // or no printer is installed; printing-system errors throw corvane::Error.
    bool printJob();
    // The printer setup dialog; its choices hold for every later Print of this page.
    void printerSetup(QWidget* parent = nullptr);

    // No layout run in progress.
    bool available() const { return !m_busy; }
    bool cancelled() const { return m_cancelled; }
    // The layout run: returns false when a run of this page is already in progress.
    // An exception from the before-print handler or the data set ends the run and propagates.
    bool layout(PageRun& run);

    // The run of the open preview window, if any.
    PageRun* previewRun() const { return m_previewRun.get(); }
    // The run being laid out right now, if any.
    PageRun* activeRun() const { return m_activeRun; }
    // The preview window is closing: cancels a run in progress, else releases the preview run.
    void endPreview();

    // Engine state, in tenths of a millimetre (y is -1 before the first page).
    Tenths currentX() const { return m_currentX; }
    Tenths currentY() const { return m_currentY; }

    // The printing system used (the installed one unless set).
    PrintingSystem& printingSystem() const;
    void setPrintingSystem(PrintingSystem* system) { m_printingSystem = system; }

Q_SIGNALS:
    // A preview window was opened on a run of this page (sent by the window service that shows it).
    void previewOpened(corvane::PreviewWindow* window);
    // A print run started (after its progress window, if any, was created, before the layout;
    // sent by the window service that made it).
    void printStarted(corvane::PageRun* run, QWidget* progressWindow);
    // A layout run (preview or printer) has ended, however it ended.
    void runEnded();
    // The printer setup dialog was confirmed: the printer, paper or orientation may differ.
    void printerSetupChanged();

private:
    // False when the preview's layout cuts text on the pages to be printed and the user goes back.
    bool confirmCutTexts();
    void layoutRows(PageRun& run);
    void layoutBand(PageRun& run);
    void beginNewPage(PageRun& run);
    void drawElement(PageRun& run, const BandElement& element, Tenths bandX, Tenths bandY);

    bool m_busy = false;
    bool m_cancelled = false;
    Tenths m_currentX;
    Tenths m_currentY = Tenths(-1);
    PageRun* m_activeRun = nullptr;
    std::unique_ptr<PageRun> m_previewRun;
    QPointer<QObject> m_previewWindow;
    bool m_previewEnded = false;
    PrintingSystem* m_printingSystem = nullptr;
};

}
