#include "outputwindows/PreviewWindow.h"

#include "core/Dialogs.h"
#include "output/CutTextReport.h"
#include "output/PageRun.h"
#include "output/ReportPage.h"
#include "output/SheetPlan.h"
#include "outputwindows/PageImage.h"
#include "outputwindows/PaperNotice.h"
#include "outputwindows/PreviewIcons.h"
#include "outputwindows/PreviewPageView.h"
#include "outputwindows/ThumbGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace corvane {

namespace {

struct ToolButtonEntry {
    const char16_t* caption;
    PreviewIcon icon;
};

// The ten buttons, left to right (SpeedButton1 ... SpeedButton10).
constexpr ToolButtonEntry toolButtonEntries[] = {
    {u"合适大小", PreviewIcon::FitPage}, {u"合适宽度", PreviewIcon::FitWidth},   {u"缩放100%", PreviewIcon::Zoom100},
    {u"首 页", PreviewIcon::FirstPage},  {u"上一页", PreviewIcon::PreviousPage}, {u"下一页", PreviewIcon::NextPage},
    {u"末 页", PreviewIcon::LastPage},   {u"设 置", PreviewIcon::Setup},         {u"打 印", PreviewIcon::Print},
    {u"关 闭", PreviewIcon::Close},
};
constexpr int buttonSize = 73;

}

PreviewWindow::PreviewWindow(ReportPage* page, PageRun* run, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_page(page), m_run(run)
{
    setObjectName(QStringLiteral("QRStandardPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(page->previewOptions.width, page->previewOptions.height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFixedHeight(81);
    buildToolBar(toolBar);
    layout->addWidget(toolBar);

    // What printing will do with the paper when the printer will not take the form's size.
    m_paperNotice = new PaperNotice(this);
    layout->addWidget(m_paperNotice);
    connect(m_paperNotice, &PaperNotice::setupRequested, this, [this] { m_buttons[7]->click(); });
    connect(page, &ReportPage::printerSetupChanged, this, &PreviewWindow::refreshPaperNotice);
    // The run has just read its printer: what it lays out is what the notice tells.
    if (run)
        m_paperNotice->showPlan(printSheetPlan(*run, *page));
    else
        refreshPaperNotice();

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter2"));
    m_splitter->setHandleWidth(4);
    m_splitter->setChildrenCollapsible(false);
    m_tabs = new QTabWidget(m_splitter);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabThumbs = new QWidget;
    m_tabThumbs->setObjectName(QStringLiteral("TabThumbs"));
    auto* thumbLayout = new QVBoxLayout(m_tabThumbs);
    thumbLayout->setContentsMargins(0, 0, 0, 0);
    m_thumbs = new ThumbGrid(m_tabThumbs);
    thumbLayout->addWidget(m_thumbs);
    m_tabs->addTab(m_tabThumbs, QStringLiteral("缩略图"));
    m_view = new PreviewPageView(m_splitter);
    m_splitter->addWidget(m_tabs);
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({193, 676});
    layout->addWidget(m_splitter, 1);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Splitter1"));
    separator->setFixedHeight(3);
    layout->addWidget(separator);

    auto* statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setFixedHeight(19);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    const int panelWidths[] = {80, 100, 50};
    const char16_t* panelTexts[] = {u"0%", u"页码", u" "};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(QString::fromUtf16(panelTexts[i]), statusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // Fixed both ways: a new text then repaints the panel without laying out the bar.
        panel->setFixedSize(panelWidths[i], 19);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusLayout->addWidget(panel);
        m_panels.append(panel);
    }
    // Texts that did not fit their boxes: shown only when there are any; a click lists them.
    m_cutText = new QToolButton(statusBar);
    m_cutText->setObjectName(QStringLiteral("StatusCutText"));
    m_cutText->setAutoRaise(true);
    m_cutText->setCursor(Qt::PointingHandCursor);
    m_cutText->setStyleSheet(QStringLiteral("color: #a00000;"));   // a warning, not a page number
    m_cutText->setFixedHeight(19);
    m_cutText->setToolTip(QStringLiteral("单击查看未能完整打印的文字"));
    m_cutText->hide();
    statusLayout->addWidget(m_cutText);
    connect(m_cutText, &QToolButton::clicked, this, &PreviewWindow::showCutTexts);
    statusLayout->addStretch(1);
    layout->addWidget(statusBar);

    // Attach to the run: the page view becomes its client.
    const PreviewOptions& options = page->previewOptions;
    m_view->setRun(run);
    m_thumbs->setRun(run);
    if (run) {
        run->setTitle(page->reportTitle);
        run->setPreviewOpen(true);
        m_view->setPageSize(run->pageWidth(), run->pageHeight());
        m_thumbs->setPaper(run->settings().paperWidth, run->settings().paperLength,
                           page->page.orientation == PageOrientation::Landscape);
        if (!run->title().isEmpty())
            setWindowTitle(run->title());
    }
    connect(m_view, &PreviewPageView::pageAvailable, this, &PreviewWindow::onPageAvailable);
    connect(m_view, &PreviewPageView::progress, this, &PreviewWindow::onProgress);
    connect(m_thumbs, &QTableWidget::itemSelectionChanged, this, &PreviewWindow::onThumbSelected);

    const bool showArea = options.showThumbs || options.showSearch;
    m_tabs->setVisible(showArea);
    m_tabs->setTabVisible(0, options.showThumbs);
    if (showArea && run && run->pageCount() > 0)
        m_thumbs->setPageRows(run->pageCount());

    coverWorkArea();

    qApp->installEventFilter(this);
    switch (options.initialZoom) {
    case PreviewZoom::FitPage: m_view->fitPage(); break;
    case PreviewZoom::FitWidth: m_view->fitWidth(); break;
    case PreviewZoom::Zoom100: m_view->zoom100(); break;
    }
    writeStatus();
}

PreviewWindow::~PreviewWindow()
{
    qApp->removeEventFilter(this);
}

void PreviewWindow::refreshPaperNotice()
{
    m_paperNotice->showPlanOf(*m_page);
}

void PreviewWindow::coverWorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame, not only the client area, fills the work area (the screen less the task bar).
    const QRect area = screen->availableGeometry();
    // The window's own margins: QWidget's copy of them is only refreshed on a move and can
    // still be empty after the window manager has framed the window.
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect client = area - margins;
    setFixedSize(client.size());   // a fixed frame: the user does not resize it
    setGeometry(client);
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    coverWorkArea();
}

void PreviewWindow::buildToolBar(QWidget* toolBar)
{
    m_toolBar = toolBar;
    for (const ToolButtonEntry& entry : toolButtonEntries)
        addToolButton(QStringLiteral("SpeedButton%1").arg(m_buttons.size() + 1), QString::fromUtf16(entry.caption),
                      previewIcon(entry.icon));
    connect(m_buttons[0], &QToolButton::clicked, this, [this] { m_view->fitPage(); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] { m_view->fitWidth(); });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] { m_view->zoom100(); });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { showPage(1); });
    connect(m_buttons[4], &QToolButton::clicked, this, [this] { showPage(m_view->pageNumber() - 1); });
    connect(m_buttons[5], &QToolButton::clicked, this, [this] { showPage(m_view->pageNumber() + 1); });
    connect(m_buttons[6], &QToolButton::clicked, this, [this] { showPage(m_run ? m_run->pageCount() : 0); });
    connect(m_buttons[7], &QToolButton::clicked, this, [this] {
        for (int i = 0; i < 3; ++i)
            m_buttons[i]->setEnabled(false);
        m_page->printerSetup(this);
    });
    connect(m_buttons[8], &QToolButton::clicked, this, [this] { m_page->print(); });
    connect(m_buttons[9], &QToolButton::clicked, this, [this] { close(); });
}

QToolButton* PreviewWindow::addToolButton(const QString& objectName, const QString& caption, const QIcon& icon)
{
    QFont captionFont(QStringLiteral("宋体"));
    captionFont.setPixelSize(15);
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFont(captionFont);
    button->setFocusPolicy(Qt::NoFocus);
    // Side by side from the left edge: a button added later never moves the ten. A longer
    // caption than theirs widens its button rather than being cut.
    const int left = m_buttons.isEmpty() ? 0 : m_buttons.last()->geometry().right() + 1;
    const int width = qMax(buttonSize, QFontMetrics(captionFont).horizontalAdvance(caption) + 12);
    button->setGeometry(left, 2, width, buttonSize);
    button->show();
    m_buttons.append(button);
    return button;
}

void PreviewWindow::showPage(int n)
{
    m_view->showPage(n);
    writeStatus();
    const int pages = m_run ? m_run->pageCount() : 0;
    if (n >= 1 && n <= pages) {
        m_suppressThumbSelection = true;
        if (m_thumbs->rowCount() < pages)
            m_thumbs->setPageRows(pages);
        m_thumbs->selectRow(n - 1);
        m_suppressThumbSelection = false;
    }
}

void PreviewWindow::writePageStatus()
{
    const int pages = m_run ? m_run->pageCount() : 0;
    m_panels[1]->setText(QStringLiteral("第 %1/%2 页").arg(m_view->pageNumber()).arg(pages));
    m_panels[2]->setText(m_page->reportTitle);
}

void PreviewWindow::writeStatus()
{
    writePageStatus();
    const qsizetype cuts = m_run ? m_run->cutTexts().size() : 0;
    if (cuts != m_cutTextsShown) {
        m_cutTextsShown = cuts;
        m_cutText->setText(cutTextSummary(m_run->cutTexts()));
        m_cutText->setVisible(cuts > 0);
    }
}

void PreviewWindow::showCutTexts()
{
    if (!m_run || m_run->cutTexts().isEmpty())
        return;
    // A long batch can cut hundreds of boxes: the box shows the first ones and how many more.
    constexpr int shown = 30;
    const QStringList lines = cutTextLines(m_run->cutTexts());
    QString text =
        cutTextSummary(m_run->cutTexts()) + QStringLiteral("：\n\n") + lines.mid(0, shown).join(QLatin1Char('\n'));
    if (lines.size() > shown)
        text += QStringLiteral("\n…… 另有 %1 处").arg(lines.size() - shown);
    Dialogs::hint(this, text, MessageIcon::Information);
}

void PreviewWindow::onPageAvailable(int)
{
    if (!m_run) {
        writeStatus();
        return;
    }
    // A row more in the thumbnail list changes its scroll bar, which repaints, and the count of
    // cut texts goes over all of them: while a long batch is laid out both follow ten times a
    // second, and the whole run at its end. The page count follows every page.
    const bool running = m_run->status() == PageRun::Status::Running;
    if (running && m_listsFollowed.isValid() && !m_listsFollowed.hasExpired(100)
        && m_thumbs->rowCount() * m_thumbs->thumbLayout().thumbHeight > m_thumbs->viewport()->height()) {
        writePageStatus();
        return;
    }
    writeStatus();
    m_thumbs->setPageRows(m_run->pageCount());
    m_listsFollowed.start();
}

void PreviewWindow::onProgress(int percent)
{
    if (percent >= m_lastProgress + 5) {
        m_panels[0]->setText(QString::number(percent) + QLatin1Char('%'));
        m_lastProgress = percent;
    }
    if (percent == 0 || percent == 100)
        m_panels[0]->clear();
}

void PreviewWindow::onThumbSelected()
{
    if (m_suppressThumbSelection)
        return;
    const QList<QTableWidgetSelectionRange> ranges = m_thumbs->selectedRanges();
    if (ranges.isEmpty())
        return;
    m_view->showPage(ranges.first().topRow() + 1);
    writeStatus();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees the keys before its controls; the key then goes on as usual.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != this)
        return false;
    // A key the receiver ignores travels on to its parents: act on its first delivery only.
    if (event == m_lastKey && receiver != m_lastKeyReceiver && m_lastKeyReceiver
        && receiver->isAncestorOf(m_lastKeyReceiver))
        return false;
    m_lastKey = event;
    m_lastKeyReceiver = receiver;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlAlone = modifiers == Qt::ControlModifier;
    const int last = m_run ? m_run->pageCount() : 0;
    switch (key->key()) {
    case Qt::Key_Home: showPage(1); break;
    case Qt::Key_End: showPage(last); break;
    case Qt::Key_PageUp: showPage(ctrlAlone ? 1 : m_view->pageNumber() - 1); break;
    case Qt::Key_PageDown: showPage(ctrlAlone ? last : m_view->pageNumber() + 1); break;
    default: break;
    }
    return false;
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        qApp->removeEventFilter(this);
        m_view->setRun(nullptr);
        m_thumbs->setRun(nullptr);
        if (m_run)
            m_run->setPreviewOpen(false);
        m_run = nullptr;
        m_page->endPreview();
    }
    event->accept();
}

}
