#pragma once
#include "printwindows/PrintWindowModel.h"
#include "printwindows/PrintWindowTraits.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace corvane {

class BatchQuery;
class CalibrationControls;
class Connection;
class FontChooser;
class List;
class PaperNotice;
class TemplateReportPage;
class PreviewWindow;
class ViewBox;

// The behaviour the four print windows share: one waybill template shown over its form
// picture, filled from the current sender and recipient, previewed and printed through the
// page engine, with the type and position adjustment. A window is created once, hidden, and
// opened modally on one template by a template menu entry; closing only hides it.
class PrintWindow : public QDialog {
    Q_OBJECT
public:
    // `senders` and `recipients` are the main window's lists; a batch window ignores
    // `recipients` and opens its own connection and query (throws corvane::Error on failure).
    PrintWindow(PrintWindowKind kind, List* senders, List* recipients, QWidget* parent = nullptr);
    ~PrintWindow() override;

    const PrintWindowTraits& traits() const { return m_traits; }
    PrintWindowKind kind() const { return m_traits.kind; }
    PrintWindowModel& model() { return m_model; }
    BatchQuery* batch() const { return m_batch.get(); }

    // The open operation of the template entries: caption, shown page, outer height, centred,
    // modal. Returns when the window is closed.
    void open(const QString& caption, int templateNumber, int outerHeight);
    // Everything open does before showing the window.
    void prepare(const QString& caption, int templateNumber, int outerHeight);

    int shownTemplate() const;   // the active tab page's template number
    QWidget* tabSheet(int templateNumber) const;
    bool pageBuilt(int templateNumber) const;
    // View box of a slot of a built page, else nullptr.
    ViewBox* viewBox(int slotNumber) const;
    QLabel* bannerLabel(int templateNumber) const;
    // QuickRepN of this window, made on first use.
    TemplateReportPage& reportPage(int templateNumber);
    int outerHeight() const { return m_outerHeight; }

    // "另存为自定义模板" on the tool bar and in the page's context menu: the window closes and this
    // takes the shown template as the window prints it (moves and type applied). Unset, neither
    // is offered.
    std::function<void(const WaybillTemplate&)> saveAsShopTemplate;
    void saveShownAsShopTemplate();
    QToolButton* saveAsButton() const { return m_saveAsButton; }

    // FontDialog1; the system dialog unless a test sets its own (not owned).
    void setFontChooser(FontChooser* chooser) { m_fontChooser = chooser; }
    // Batch windows: which sender the batch carries and how many waybills it gives.
    QString batchSummary() const;
    CalibrationControls* calibration() const { return m_calibration; }
    // Said when the shown template's printer will not take the form's own size.
    PaperNotice* paperNotice() const { return m_paperNotice; }
    void refreshPaperNotice();
    // The book the window's sender comes from: where its defaults and the print log live.
    Connection* bookConnection() const;

public Q_SLOTS:
    void chooseFont();            // 设置字体
    void preview();               // 单张预览 / 批量预览
    void closeWindow();           // 关闭窗口
    void moveVertically();        // 上下移动 确定
    void moveHorizontally();      // 左右移动 确定
    void requery();               // batch windows: re-run the query
    void printAlignmentSheet();   // 打印校准页: through the preview

Q_SIGNALS:
    // A template page's widgets were made (the first time it was shown).
    void pageBuiltSignal(int templateNumber);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The alignment sheet of a template through its own preview, owned by `owner`.
    void showAlignmentSheet(int templateNumber, QWidget* owner);
    void buildToolBar();
    void buildPages();
    void tellPrintedWithinDay(int templateNumber);   // before a batch preview
    void addSheet(int templateNumber);
    // The shop's templates installed since this window was made replace the ones it shows.
    void applyShopTemplates();
    void ensurePage(int templateNumber);
    void applyModel();            // built pages follow the model's positions and type
    void refreshRows();           // view boxes and summary follow the rows
    bool runInProgress() const;   // a layout run of one of the report pages
    bool previewOpen() const;
    void runEnded();
    QString jobName(int templateNumber) const;
    QMargins frameMargins() const;
    // Outer height and centre for the frame the window has now.
    void fitFrame();
    void fitNewFrame();   // again when the window has been framed differently
    void applyOuterHeight(const QMargins& frame);
    void centreOnScreen(const QMargins& frame);
    QPoint centredPlace(const QMargins& frame) const;
    void runGuarded(const std::function<void()>& handler);
    // Makes a window the engine opened while this one is open belong to it.
    void adoptWindow(QWidget* window);

    const PrintWindowTraits& m_traits;
    PrintWindowModel m_model;
    std::unique_ptr<BatchQuery> m_batch;
    QTabWidget* m_pages = nullptr;
    // A template's tab: its sheet, the page widget built on it when first shown (QuickRepN) and
    // the report page made on first use.
    struct TemplateTab {
        QWidget* sheet = nullptr;
        QWidget* page = nullptr;
        std::unique_ptr<TemplateReportPage> report;
    };
    // By template number - 1: built-in templates, then the shop's.
    std::vector<TemplateTab> m_tabs;
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QLabel* m_summary = nullptr;
    CalibrationControls* m_calibration = nullptr;
    PaperNotice* m_paperNotice = nullptr;
    QToolButton* m_saveAsButton = nullptr;
    FontChooser* m_fontChooser = nullptr;
    int m_outerHeight = 0;
    QMargins m_fittedFrame;
    QMargins m_lastFrame;
    bool m_placePending = false;
    // Just after showing, a window manager may still shift the framed window (its gravity):
    // until then the window is put back in the middle whenever it stands elsewhere.
    QDeadlineTimer m_settling{0};
    bool m_reportingError = false;
    bool m_refreshAfterRun = false;
    bool m_requeryAfterRun = false;
    bool m_closeAfterPreview = false;
    bool m_inModalLoop = false;
    QPointer<PreviewWindow> m_preview;
    QDeadlineTimer m_quietActivation{0};   // activations until then follow our own error box
};

// Makes the window of a kind; the batch kinds read their own query, not the main window's lists.
std::unique_ptr<PrintWindow> makePrintWindow(PrintWindowKind kind, List* senders, List* mainRecipients,
                                             List* mainImport, QWidget* parent);

}
