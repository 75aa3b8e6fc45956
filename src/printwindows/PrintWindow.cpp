#include "printwindows/PrintWindow.h"

#include "book/List.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "output/PageRun.h"
#include "output/PrintingSystem.h"
#include "output/SheetPlan.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PaperNotice.h"
#include "outputwindows/PreviewIcons.h"
#include "outputwindows/PreviewWindow.h"
#include "printwindows/AlignmentSheet.h"
#include "printwindows/BatchQuery.h"
#include "printwindows/CalibrationControls.h"
#include "printwindows/FirstNumberDialog.h"
#include "printwindows/FontDialog.h"
#include "printwindows/PrintLogRecorder.h"
#include "printwindows/PrintedBefore.h"
#include "printwindows/ViewBox.h"
#include "printwindows/WindowAdoption.h"
#include "templates/BannerLabel.h"
#include "templates/FormPicture.h"
#include "typesetting/Fonts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>

namespace corvane {

namespace {

// The tool bar, as data. Places are in the parent's coordinates; the preview caption and the
// close button's x come from the window's traits.
enum class ToolKind { BigButton, Group, Label, Edit, SmallButton, Check };
enum class ToolText { Fixed, PreviewCaption };

struct ToolItem {
    const char* name;
    ToolKind kind;
    const char* parent;   // nullptr: Panel1
    int x, y, width, height;
    const char* caption;
    void (PrintWindow::*action)();
};

const ToolItem toolItems[] = {
    {"SpeedButton1", ToolKind::BigButton, nullptr, 8, 2, 73, 73, "设置字体", &PrintWindow::chooseFont},
    {"SpeedButton3", ToolKind::BigButton, nullptr, 81, 2, 73, 73, nullptr, &PrintWindow::preview},
    {"SpeedButton4", ToolKind::BigButton, nullptr, -1, 2, 73, 73, "关闭窗口", &PrintWindow::closeWindow},
    {"GroupBox1", ToolKind::Group, nullptr, 432, 16, 435, 57, "调整打印位置", nullptr},
    {"Label1", ToolKind::Label, "GroupBox1", 22, 28, 0, 0, "上下移动", nullptr},
    {"Edit1", ToolKind::Edit, "GroupBox1", 89, 24, 41, 21, nullptr, nullptr},
    {"SpeedButton5", ToolKind::SmallButton, "GroupBox1", 144, 24, 57, 21, "确定", &PrintWindow::moveVertically},
    {"Label2", ToolKind::Label, "GroupBox1", 229, 28, 0, 0, "左右移动", nullptr},
    {"Edit2", ToolKind::Edit, "GroupBox1", 296, 24, 41, 21, nullptr, nullptr},
    {"SpeedButton6", ToolKind::SmallButton, "GroupBox1", 352, 24, 57, 21, "确定", &PrintWindow::moveHorizontally},
    {"ShrinkToFit", ToolKind::Check, nullptr, 236, 55, 180, 20, "自动缩小字号", nullptr},
};

// A 48 x 48 picture of a large "A" over a baseline: the type button.
QIcon typeIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(38);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x4e, 0x99));
    painter.drawText(QRect(0, 0, 48, 42), Qt::AlignCenter, QStringLiteral("A"));
    painter.fillRect(QRect(8, 42, 32, 3), QColor(0xc0, 0x30, 0x30));
    return QIcon(pixmap);
}

// The tab strip lies under the tool bar; the keyboard must not switch templates either.
class TemplatePageControl : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->modifiers() & Qt::ControlModifier) {
            switch (event->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: event->ignore(); return;
            default: break;
            }
        }
        QTabWidget::keyPressEvent(event);
    }
};

// The form picture at the size it is shown. The reader decodes a large scan at a reduced
// scale straight away, which is far quicker than decoding it whole and scaling it down.
QImage screenPicture(const WaybillTemplate& t)
{
    QImageReader reader(t.pictureResource);
    reader.setScaledSize(t.pictureRect.size().asQSize());
    QImage image = reader.read();
    if (image.isNull())
        image = formPicture(t).scaled(t.pictureRect.size().asQSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Height of the hidden tab row the tool bar covers.
constexpr int tabRowHeight = 24;

}

PrintWindow::PrintWindow(PrintWindowKind kind, List* senders, List* recipients, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_traits(printWindowTraits(kind)), m_model(kind)
{
    setObjectName(QString::fromLatin1(m_traits.objectName));
    setModal(true);
    setFont(initialDialogFont());
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);

    if (m_traits.batch()) {
        m_batch = std::make_unique<BatchQuery>(QString::fromLatin1(m_traits.ownStatement), this);
        recipients = m_batch->rows();
    }
    m_model.setRowSources(senders, recipients);

    buildPages();
    buildToolBar();
    m_outerHeight = 612;
    setFixedSize(m_traits.clientWidth, 612);

    connect(&m_model, &PrintWindowModel::layoutChanged, this, &PrintWindow::applyModel);
    for (List* list : {senders, recipients}) {
        if (!list)
            continue;
        connect(list, &List::currentChanged, this, &PrintWindow::refreshRows);
        connect(list, &List::reset, this, &PrintWindow::refreshRows);
        connect(list, &List::rowChanged, this, &PrintWindow::refreshRows);
    }
}

PrintWindow::~PrintWindow()
{
    // The report pages refer to the model's templates.
    for (TemplateTab& tab : m_tabs)
        tab.report.reset();
}

void PrintWindow::buildToolBar()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, 881, 79);
    panel->setAutoFillBackground(true);

    for (const ToolItem& item : toolItems) {
        QWidget* parent = item.parent ? panel->findChild<QWidget*>(QLatin1String(item.parent)) : panel;
        const QString caption =
            item.caption ? QString::fromUtf8(item.caption) : QString::fromUtf8(m_traits.previewCaption);
        const int x = item.x >= 0 ? item.x : m_traits.closeButtonX;
        QWidget* widget = nullptr;
        switch (item.kind) {
        case ToolKind::BigButton:
        case ToolKind::SmallButton: {
            auto* button = new QToolButton(parent);
            button->setText(caption);
            button->setFocusPolicy(Qt::NoFocus);
            if (item.kind == ToolKind::BigButton) {
                button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                button->setIconSize(QSize(48, 48));
                button->setAutoRaise(true);
                button->setFont(songTi(14));
            }
            if (item.action) {
                const auto action = item.action;
                connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
            }
            widget = button;
            break;
        }
        case ToolKind::Group: {
            auto* group = new QGroupBox(caption, parent);
            group->setFont(songTi(15));
            widget = group;
            break;
        }
        case ToolKind::Label: {
            auto* label = new QLabel(caption, parent);
            label->adjustSize();
            widget = label;
            break;
        }
        case ToolKind::Check: {
            auto* check = new QCheckBox(caption, parent);
            check->setFocusPolicy(Qt::NoFocus);
            check->setFont(songTi(14));
            widget = check;
            break;
        }
        case ToolKind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setStyleSheet(
                QStringLiteral("QLineEdit { border: 1px solid #7a7a7a; padding: 0 1px; background: white; }"));
            widget = edit;
            break;
        }
        }
        widget->setObjectName(QLatin1String(item.name));
        if (item.width > 0)
            widget->setGeometry(x, item.y, item.width, item.height);
        else
            widget->move(x, item.y);
    }

    auto* setType = panel->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    setType->setIcon(typeIcon());
    panel->findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->setIcon(previewIcon(PreviewIcon::FitPage));
    panel->findChild<QToolButton*>(QStringLiteral("SpeedButton4"))->setIcon(previewIcon(PreviewIcon::Close));
    auto* shrink = panel->findChild<QCheckBox*>(QStringLiteral("ShrinkToFit"));
    shrink->setToolTip(QStringLiteral("放不下的文字缩小字号打印（最小 9 像素），不再截掉"));
    shrink->setChecked(m_model.shrinkToFit());
    connect(shrink, &QCheckBox::toggled, &m_model, &PrintWindowModel::setShrinkToFit);
    m_edit1 = panel->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    m_edit2 = panel->findChild<QLineEdit*>(QStringLiteral("Edit2"));

    if (m_batch) {
        // Between 关闭窗口 and 调整打印位置, above 自动缩小字号: the sender every waybill
        // carries, and how many.
        const int left = m_traits.closeButtonX + 73 + 8;
        m_summary = new QLabel(panel);
        m_summary->setObjectName(QStringLiteral("BatchSummary"));
        m_summary->setGeometry(left, 2, 432 - left - 8, 30);
        m_summary->setWordWrap(true);
        m_summary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont font = songTi(13);
        font.setBold(true);
        m_summary->setFont(font);
        m_summary->setStyleSheet(QStringLiteral("QLabel { color: #9c1c1c; }"));
        refreshRows();
    }
    // Saved defaults, the current sender and the alignment sheet, in the room left free.
    m_calibration = new CalibrationControls(m_model, bookConnection(), panel, !m_batch, this);
    connect(m_calibration->alignmentButton(), &QToolButton::clicked, this, &PrintWindow::printAlignmentSheet);

    // 另存为自定义模板 beside 自动缩小字号, in smaller type, as far as the position group.
    shrink->setFont(songTi(12));
    shrink->adjustSize();
    m_saveAsButton = new QToolButton(panel);
    m_saveAsButton->setObjectName(QStringLiteral("SaveAsShopTemplate"));
    m_saveAsButton->setText(QStringLiteral("另存为自定义模板"));
    m_saveAsButton->setFont(songTi(11));
    // A plain framed button: the style's own margins would not leave the caption room.
    m_saveAsButton->setStyleSheet(QStringLiteral("QToolButton { padding: 0 2px; border: 1px solid #8c8c8c; "
                                                 "border-radius: 2px; background: palette(button); }"
                                                 "QToolButton:hover { background: #e4ecf7; }"
                                                 "QToolButton:pressed { background: #c9d7ec; }"));
    m_saveAsButton->setFocusPolicy(Qt::NoFocus);
    m_saveAsButton->setToolTip(QStringLiteral("把这个模板按现在的位置、字体和每一栏的大小复制成一个自定义模板，"
                                              "在“模板设计”里打开；副本打印出来和现在完全一样"));
    constexpr int groupLeft = 432;
    // The caption and the frame and padding of the style sheet, 3 px each side.
    const int width = m_saveAsButton->fontMetrics().horizontalAdvance(m_saveAsButton->text()) + 6;
    m_saveAsButton->setGeometry(qMax(shrink->geometry().right() + 2, groupLeft - 3 - width), 55, width, 20);
    m_saveAsButton->setVisible(false);   // offered once the window knows where a copy goes
    connect(m_saveAsButton, &QToolButton::clicked, this, &PrintWindow::saveShownAsShopTemplate);

    // Under the tool bar, over the top of the form picture: read before previewing.
    m_paperNotice = new PaperNotice(this);
    m_paperNotice->setGeometry(0, 79, m_traits.clientWidth, 28);
    connect(m_paperNotice, &PaperNotice::setupRequested, this, [this] {
        const int shown = shownTemplate();
        runGuarded([this, shown] { reportPage(shown).printerSetup(this); });
    });
}

void PrintWindow::refreshPaperNotice()
{
    if (!m_paperNotice || !m_pages)
        return;
    const int shown = shownTemplate();
    if (shown < 1 || shown > int(m_tabs.size()))
        return;
    if (const TemplateReportPage* page = m_tabs.at(shown - 1).report.get()) {
        m_paperNotice->showPlanOf(*page);
    } else {
        // No report page yet: the template's size, with the settings a new page starts from.
        const WaybillTemplate& t = m_model.catalogue().waybillTemplate(shown);
        PageSetup setup;
        setup.width = t.pageWidth;
        setup.length = t.pageLength;
        try {
            m_paperNotice->showPlan(
                printSheetPlan(PrintingSystem::current(), corvane::PrinterSettings{}, setup, t.bandHeightTenths()));
        } catch (const Error& e) {
            m_paperNotice->setNotice(e.message());
        }
    }
    m_paperNotice->raise();
}

Connection* PrintWindow::bookConnection() const
{
    return m_model.senders() ? m_model.senders()->connection() : nullptr;
}

void PrintWindow::buildPages()
{
    m_pages = new TemplatePageControl(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setGeometry(0, 55, m_traits.clientWidth, m_traits.pageControlHeight);
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_pages->setUsesScrollButtons(true);
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; padding: 0 4px; margin: 0; }"
                                          "QTabWidget::pane { border: 0; }")
                               .arg(tabRowHeight));
    for (int n = 1; n <= m_model.catalogue().count(); ++n)
        addSheet(n);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        m_model.showTemplate(index + 1);
        ensurePage(index + 1);
        refreshPaperNotice();
    });
    m_pages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pages, &QWidget::customContextMenuRequested, this, [this](const QPoint& place) {
        if (!saveAsShopTemplate)
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("另存为自定义模板…"), this, &PrintWindow::saveShownAsShopTemplate);
        menu.exec(m_pages->mapToGlobal(place));
    });
}

void PrintWindow::saveShownAsShopTemplate()
{
    const WaybillTemplate shown = m_model.catalogue().waybillTemplate(shownTemplate());
    close();
    if (saveAsShopTemplate)
        saveAsShopTemplate(shown);
}

void PrintWindow::addSheet(int n)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet%1").arg(n));
    const WaybillTemplate& t = m_model.catalogue().waybillTemplate(n);
    m_tabs.push_back(TemplateTab{sheet, nullptr, nullptr});
    m_pages->addTab(sheet, t.variant.isEmpty() ? t.company : t.company + t.variant);
}

void PrintWindow::applyShopTemplates()
{
    if (m_model.catalogue().shopTemplatesCurrent())
        return;
    const QSignalBlocker quiet(m_pages);
    m_pages->setCurrentIndex(0);
    while (m_tabs.size() > size_t(Catalogue::templateCount)) {
        m_tabs.back().report.reset();
        m_pages->removeTab(int(m_tabs.size()) - 1);
        delete m_tabs.back().sheet;
        m_tabs.pop_back();
    }
    m_model.loadShopTemplates();
    for (int n = Catalogue::templateCount + 1; n <= m_model.catalogue().count(); ++n)
        addSheet(n);
}

void PrintWindow::ensurePage(int templateNumber)
{
    if (templateNumber < 1 || templateNumber > m_model.catalogue().count() || m_tabs[templateNumber - 1].page)
        return;
    const WaybillTemplate& t = m_model.catalogue().waybillTemplate(templateNumber);
    QWidget* sheet = m_tabs[templateNumber - 1].sheet;

    // QuickRepN with its band QRBandN: white, as large as the page, at 100 %.
    auto* page = new QWidget(sheet);
    page->setObjectName(QStringLiteral("QuickRep%1").arg(templateNumber));
    page->setGeometry(TemplateRect(TemplatePoint{t.screenOffset, TemplatePixels(0)}, t.band).asQRect());
    page->setAutoFillBackground(true);
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    page->setPalette(white);

    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("Image%1").arg(templateNumber));
    picture->setGeometry(t.pictureRect.asQRect());
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap::fromImage(screenPicture(t)));

    for (const TextSlot& slot : t.textSlots)
        new ViewBox(m_model, slot.number, page);

    auto* banner = new QLabel(bannerText(), page);
    banner->setObjectName(QStringLiteral("QRLabel%1").arg(templateNumber));
    banner->setFont(bannerFont());
    banner->setAttribute(Qt::WA_TranslucentBackground);
    banner->setGeometry(TemplateRect(t.banner, bannerLabelSize()).asQRect());

    page->show();
    m_tabs[templateNumber - 1].page = page;
    Q_EMIT pageBuiltSignal(templateNumber);
}

void PrintWindow::applyModel()
{
    // While the shop's templates are loaded again the catalogue may hold more than have pages yet.
    const int pages = qMin(m_model.catalogue().count(), int(m_tabs.size()));
    for (int n = 1; n <= pages; ++n) {
        QWidget* page = m_tabs[n - 1].page;
        if (!page)
            continue;   // made from the model when first shown
        for (ViewBox* box : page->findChildren<ViewBox*>(Qt::FindDirectChildrenOnly))
            box->applySlot();
        if (QLabel* banner = bannerLabel(n))
            banner->move(m_model.catalogue().waybillTemplate(n).banner.asQPoint());
    }
}

void PrintWindow::refreshRows()
{
    // While a batch is laid out the query steps through every row; the boxes catch up once
    // the run is over instead of repainting the page for each row.
    if (runInProgress()) {
        m_refreshAfterRun = true;
        return;
    }
    m_refreshAfterRun = false;
    const int shown = shownTemplate();
    if (QWidget* page = shown ? m_tabs[shown - 1].page : nullptr)
        page->update();
    if (m_summary)
        m_summary->setText(batchSummary());
}

bool PrintWindow::runInProgress() const
{
    for (const TemplateTab& tab : m_tabs)
        if (tab.report && !tab.report->available())
            return true;
    return false;
}

void PrintWindow::runEnded()
{
    if (runInProgress())
        return;
    if (m_requeryAfterRun && isActiveWindow())
        requery();
    else if (m_refreshAfterRun)
        refreshRows();
}

QString PrintWindow::jobName(int templateNumber) const
{
    const TemplateReportPage* page = m_tabs.at(templateNumber - 1).report.get();
    int sheets = m_batch ? m_batch->pageCount() : 1;
    if (page && page->printerSettings.lastPage > 0)
        sheets = qMin(sheets, page->printerSettings.lastPage);
    if (page && page->printerSettings.firstPage > 1)
        sheets -= page->printerSettings.firstPage - 1;
    return QStringLiteral("Corvane · %1 · %2 张").arg(windowTitle()).arg(qMax(0, sheets));
}

QString PrintWindow::batchSummary() const
{
    if (!m_batch)
        return QString();
    const QString sender = currentValue(m_model.senders(), QStringLiteral("姓名"));
    const QString who = sender.isEmpty() ? QStringLiteral("（未选择）") : sender;
    if (!m_batch->rows()->isActive())
        return QStringLiteral("寄件人：%1 · 收件人未能读取，共 1 张").arg(who);
    const int rows = m_batch->rows()->rowCount();
    if (rows == 0)
        return QStringLiteral("寄件人：%1 · 收件人为空，共 1 张").arg(who);
    return QStringLiteral("寄件人：%1 · 共 %2 张").arg(who).arg(rows);
}

int PrintWindow::shownTemplate() const
{
    return m_pages->currentIndex() + 1;
}

QWidget* PrintWindow::tabSheet(int templateNumber) const
{
    return m_tabs.at(templateNumber - 1).sheet;
}

bool PrintWindow::pageBuilt(int templateNumber) const
{
    return m_tabs.at(templateNumber - 1).page != nullptr;
}

ViewBox* PrintWindow::viewBox(int slotNumber) const
{
    const int n = m_model.catalogue().templateOfSlot(slotNumber);
    QWidget* page = m_tabs[n - 1].page;
    return page ? page->findChild<ViewBox*>(QStringLiteral("DBMemo%1").arg(slotNumber)) : nullptr;
}

QLabel* PrintWindow::bannerLabel(int templateNumber) const
{
    QWidget* page = m_tabs.at(templateNumber - 1).page;
    return page ? page->findChild<QLabel*>(QStringLiteral("QRLabel%1").arg(templateNumber)) : nullptr;
}

TemplateReportPage& PrintWindow::reportPage(int templateNumber)
{
    std::unique_ptr<TemplateReportPage>& page = m_tabs.at(templateNumber - 1).report;
    if (!page) {
        page = std::make_unique<TemplateReportPage>(m_model.catalogue().waybillTemplate(templateNumber), m_model.rows());
        // The preview keeps its own caption; the print job is named for the queue's list.
        page->jobName = [this, templateNumber] { return jobName(templateNumber); };
        if (m_batch)
            page->dataSet = m_batch->dataSet();
        // Activations during the run were put off until it ended.
        connect(page.get(), &ReportPage::runEnded, this, &PrintWindow::runEnded, Qt::QueuedConnection);
        // A window opened while this modal window runs is blocked unless it belongs to it: the
        // preview, and the progress window of a print started from the preview.
        connect(page.get(), &ReportPage::previewOpened, this, [this, templateNumber](PreviewWindow* preview) {
            m_preview = preview;
            adoptWindow(preview);
            // The alignment sheet of the template previewed, from the preview as from this window.
            QToolButton* sheet = preview->addToolButton(QStringLiteral("AlignmentSheet"), QStringLiteral("打印校准页"),
                                                        previewIcon(PreviewIcon::AlignmentSheet));
            sheet->setToolTip(m_calibration->alignmentButton()->toolTip());
            connect(sheet, &QToolButton::clicked, preview,
                    [this, templateNumber, preview] { showAlignmentSheet(templateNumber, preview); });
        });
        connect(page.get(), &ReportPage::printStarted, this,
                [this](PageRun*, QWidget* progress) { adoptWindow(progress); });
        connect(page.get(), &ReportPage::printerSetupChanged, this, &PrintWindow::refreshPaperNotice);
        if (Connection* book = bookConnection()) {
            auto* recorder = new PrintLogRecorder(*page, *book, kind(), page.get());
            // A batch's forms are numbered from the first one in the printer, asked at 打 印.
            if (m_batch)
                page->beforePrint = [this, book, recorder, shown = page.get()] {
                    QWidget* parent = m_preview ? static_cast<QWidget*>(m_preview) : this;
                    return askFirstWaybill(parent, *book, *shown, m_batch->pageCount(), *recorder, m_preview);
                };
        }
    }
    return *page;
}

void PrintWindow::adoptWindow(QWidget* window)
{
    corvane::adoptWindow(this, window);
}

void PrintWindow::prepare(const QString& caption, int templateNumber, int outerHeight)
{
    applyShopTemplates();
    m_saveAsButton->setVisible(bool(saveAsShopTemplate));
    setWindowTitle(caption);
    m_pages->setCurrentIndex(templateNumber - 1);
    // Its own saved place, whichever template the window showed before.
    m_model.showTemplate(templateNumber);
    ensurePage(templateNumber);
    refreshPaperNotice();
    m_outerHeight = outerHeight;
    fitFrame();
}

void PrintWindow::open(const QString& caption, int templateNumber, int outerHeight)
{
    // Still in its modal loop (a close waiting for its preview): shown again, never run twice.
    if (m_inModalLoop) {
        raise();
        activateWindow();
        return;
    }
    prepare(caption, templateNumber, outerHeight);
    m_inModalLoop = true;
    exec();
    m_inModalLoop = false;
}

void PrintWindow::closeEvent(QCloseEvent* event)
{
    // A print of this window is never left running behind a hidden window: refused until it
    // has ended. An open preview is closed first, and the window follows once it has gone.
    for (const TemplateTab& tab : m_tabs) {
        const TemplateReportPage* page = tab.report.get();
        if (page && page->activeRun() && page->activeRun()->destination() == PageRun::Destination::Printer) {
            event->ignore();
            return;
        }
    }
    if (m_preview && m_preview->isVisible()) {
        m_closeAfterPreview = true;
        m_preview->close();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QMargins PrintWindow::frameMargins() const
{
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

void PrintWindow::fitFrame()
{
    // A hidden window has no frame; the one it had when last shown comes back with it.
    const QMargins frame = frameMargins();
    if (!frame.isNull())
        m_lastFrame = frame;
    m_fittedFrame = frame.isNull() && !isVisible() ? m_lastFrame : frame;
    // Where a hidden window lands depends on how the window manager takes its frame; the
    // place is set again once the window is framed on screen.
    m_placePending = !isVisible() || frame.isNull();
    applyOuterHeight(m_fittedFrame);
    centreOnScreen(m_fittedFrame);
}

void PrintWindow::fitNewFrame()
{
    const QMargins frame = frameMargins();
    if (frame.isNull())
        return;
    // The window's own outer place: QWidget::frameGeometry() keeps the margins of the last move,
    // which may predate the frame.
    const bool shifted = !m_settling.hasExpired() && windowHandle()->frameGeometry().topLeft() != centredPlace(frame);
    if (frame != m_fittedFrame || m_placePending || shifted)
        fitFrame();
}

void PrintWindow::applyOuterHeight(const QMargins& frame)
{
    setFixedSize(m_traits.clientWidth, qMax(1, m_outerHeight - frame.top() - frame.bottom()));
}

QPoint PrintWindow::centredPlace(const QMargins& frame) const
{
    const QScreen* screen =
        windowHandle() && windowHandle()->screen() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return pos();
    const QSize outer(width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom());
    const QRect area = screen->geometry();
    return {area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2};
}

void PrintWindow::centreOnScreen(const QMargins& frame)
{
    move(centredPlace(frame));
}

void PrintWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Opening the window activates it; not every window system reports that activation, so
    // the query is re-run on showing as well.
    if (!event->spontaneous())
        requery();
    m_settling.setRemainingTime(2000);
    fitNewFrame();
    refreshRows();
}

bool PrintWindow::event(QEvent* event)
{
    // A window manager frames the window after it is shown, and its frame is known from the
    // move that framing makes: the outer height and the centre are set again for it, once.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        fitNewFrame();
    // The activation that hands the focus back from our own error box is not a new one:
    // re-running a failing query there would bring the box back for ever.
    if (event->type() == QEvent::WindowActivate && m_batch && !m_reportingError && m_quietActivation.hasExpired())
        requery();
    return QDialog::event(event);
}

void PrintWindow::keyPressEvent(QKeyEvent* event)
{
    // Only 关闭窗口 and the close box close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PrintWindow::runGuarded(const std::function<void()>& handler)
{
    if (Dialogs::runGuarded(this, handler, [this] { m_reportingError = true; }))
        return;
    m_reportingError = false;
    m_quietActivation.setRemainingTime(500);
}

void PrintWindow::requery()
{
    if (!m_batch)
        return;
    // A run's rows are never moved or read again while it lasts: the query is re-run once the
    // run has ended, if the window is active then (else its next activation does it).
    m_requeryAfterRun = runInProgress();
    if (m_requeryAfterRun)
        return;
    runGuarded([this] { m_batch->requery(); });
    refreshRows();
}

void PrintWindow::chooseFont()
{
    SystemFontChooser system;
    FontChooser& chooser = m_fontChooser ? *m_fontChooser : system;
    QFont font = m_model.dialogFont();
    QColor colour = m_model.dialogColour();
    if (!chooser.choose(this, font, colour))
        return;
    m_model.setType(font, colour);
}

void PrintWindow::preview()
{
    for (int n = 1; n <= m_model.catalogue().count(); ++n) {
        if (!m_tabs[n - 1].sheet->isVisible())
            continue;
        TemplateReportPage& page = reportPage(n);
        if (m_batch)
            tellPrintedWithinDay(n);
        runGuarded([&page] { page.preview(); });
        if (m_refreshAfterRun)
            refreshRows();
    }
    // A close asked for while the preview was open waited for it to go.
    if (m_closeAfterPreview) {
        m_closeAfterPreview = false;
        close();
    }
}

void PrintWindow::tellPrintedWithinDay(int templateNumber)
{
    Connection* book = bookConnection();
    if (!book)
        return;
    QString notice;
    runGuarded([&] {
        notice = printedWithinDayNotice(
            printedWithinDay(*book, templateNumber, *m_batch->rows(), QDateTime::currentDateTimeUtc()));
    });
    // Told, never refused: the clerk may mean to print them again.
    if (!notice.isEmpty())
        Dialogs::hint(this, notice, MessageIcon::Information);
}

void PrintWindow::printAlignmentSheet()
{
    if (runInProgress() || (m_preview && m_preview->isVisible()))
        return;
    showAlignmentSheet(shownTemplate(), this);
}

void PrintWindow::showAlignmentSheet(int templateNumber, QWidget* owner)
{
    AlignmentSheetPage sheet(m_model.catalogue().waybillTemplate(templateNumber));
    // Its preview belongs to the window it was asked from (this modal window, or the waybill's
    // preview it then stands over), as the waybill's own preview does.
    const auto adopt = [owner](QWidget* window) { corvane::adoptWindow(owner, window); };
    connect(&sheet, &ReportPage::previewOpened, owner, [adopt](PreviewWindow* preview) { adopt(preview); });
    connect(&sheet, &ReportPage::printStarted, owner, [adopt](PageRun*, QWidget* progress) { adopt(progress); });
    runGuarded([&sheet] { sheet.preview(); });
}

void PrintWindow::closeWindow()
{
    close();
}

void PrintWindow::moveVertically()
{
    runGuarded([this] { m_model.moveVertically(m_edit1->text()); });
}

void PrintWindow::moveHorizontally()
{
    runGuarded([this] { m_model.moveHorizontally(m_edit2->text()); });
}

std::unique_ptr<PrintWindow> makePrintWindow(PrintWindowKind kind, List* senders, List* mainRecipients,
                                             List* mainImport, QWidget* parent)
{
    switch (kind) {
    case PrintWindowKind::Dd:
        return std::make_unique<PrintWindow>(PrintWindowKind::Dd, senders, mainRecipients, parent);
    case PrintWindowKind::Edd: return std::make_unique<PrintWindow>(PrintWindowKind::Edd, senders, mainImport, parent);
    case PrintWindowKind::Pd: return std::make_unique<PrintWindow>(PrintWindowKind::Pd, senders, nullptr, parent);
    case PrintWindowKind::Ped: return std::make_unique<PrintWindow>(PrintWindowKind::Ped, senders, nullptr, parent);
    }
    return nullptr;
}

}
