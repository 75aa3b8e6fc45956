/*
 * Builds the frameless main window around one Connection and three Lists (senders, recipients,
 * imported), which the constructor opens first. It then builds the frame, pages, navigation bar
 * and status bar in that order: the navigation bar hands its date button to the sender page, and
 * watchSharedBook finds a status panel by name. Navigation buttons are wired from a table of
 * member pointers. The print buttons pop up template menus whose choices open the PrintWindows
 * made by createPrintWindows(). For a book on a server, a BookWatcher reports changes made
 * elsewhere in the status bar. Backup, restore, export, help and the global F1 grab through
 * Desktop are driven from here too.
 */
#include "app/MainWindow.h"
#include "app/BannerImage.h"
#include "app/ClickableImage.h"
#include "app/Desktop.h"
#include "app/ImportPage.h"
#include "app/PageControl.h"
#include "app/PageParts.h"
#include "app/PrintLogWindow.h"
#include "app/RecipientPage.h"
#include "app/SenderPage.h"
#include "app/Startup.h"
#include "book/BookCopy.h"
#include "book/BookWatcher.h"
#include "book/Connection.h"
#include "book/DatabaseBackup.h"
#include "book/List.h"
#include "book/ListExport.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "designer/TemplateDesigner.h"
#include "printwindows/CalibrationControls.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/PrintWindowModel.h"
#include "printwindows/TemplateMenus.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "templates/BannerLabel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace corvane {

namespace {

struct NavigationEntry {
    const char* name;
    const char* caption;
    const char* picture;
    void (MainWindow::*action)();   // null: the button's action is not part of the main window
};

// The order sets the layout: buttons are placed left to right by index, navigationButton(n) counts
// from 1 into this table, and index 7 becomes the sender page's date button.
const NavigationEntry navigationEntries[] = {
    {"SpeedButton1", "寄件信息", ":/art/nav-senders.png", &MainWindow::showSenders},
    {"SpeedButton2", "收件信息", ":/art/nav-recipients.png", &MainWindow::showRecipients},
    {"SpeedButton3", "单张打印", ":/art/nav-print-one.png", &MainWindow::chooseSingleTemplate},
    {"SpeedButton4", "批量打印", ":/art/nav-print-batch.png", &MainWindow::chooseBatchTemplate},
    {"SpeedButton5", "Excel导入", ":/art/nav-import.png", &MainWindow::showImport},
    {"SpeedButton6", "数据导出", ":/art/nav-export.png", &MainWindow::exportRecipients},
    {"SpeedButton7", "数据管理", ":/art/nav-data.png", &MainWindow::showDataMenu},
    {"SpeedButton8", "隐藏日期", ":/art/nav-date.png", nullptr},   // the sender page handles it
    {"SpeedButton9", "帮助主题", ":/art/nav-help.png", &MainWindow::showHelpMenu},
    {"SpeedButton10", "退出软件", ":/art/nav-exit.png", &MainWindow::quit},
};

struct StatusPanel {
    const char* name;
    int width;   // 0: takes the rest of the bar
    QString text;
};

// The navigation bar's menus open this far below the window's top edge, just under the bar.
constexpr int popupTop = 145;

// A relative name, so helpDocument() looks for it in the current working folder.
const QString helpFileName = QStringLiteral("使用帮助.chm");

}

QString restoreQuestion(const QString& book, const QString& backup, const BookRowCounts& counts)
{
    // The note about the kept copy appears only when the book exists as a file; a server book name
    // that is no local file leaves it out.
    const QString kept = QFileInfo::exists(book)
                             ? QStringLiteral("\n替换前，现在的地址簿会另存在它旁边，文件名标有“恢复前”和今天的日期。")
                             : QString();
    // One arg() call: a % in a file name is not taken for a place holder.
    return QStringLiteral("要用备份“%1”（寄件 %2 条、收件 %3 条、导入 %4 条）替换地址簿“%5”吗？%6")
        .arg(QDir::toNativeSeparators(QFileInfo(backup).absoluteFilePath()), QString::number(counts.senders),
             QString::number(counts.recipients), QString::number(counts.imported), QDir::toNativeSeparators(book), kept);
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(applicationTitle());
    setFont(songTi());

    // The address book first: without it there is nothing to show.
    m_connection = std::make_unique<Connection>();
    // The connection is opened and checked before any List exists, since every List works through
    // it.
    m_connection->open();
    m_connection->checkAddressBook();
    m_senders = std::make_unique<List>(m_connection.get());
    m_recipients = std::make_unique<List>(m_connection.get());
    m_imported = std::make_unique<List>(m_connection.get());
    m_senders->setObjectName(QStringLiteral("senders"));
    m_recipients->setObjectName(QStringLiteral("recipients"));
    m_imported->setObjectName(QStringLiteral("imported"));
    m_senders->setTable(Table::Senders);
    m_recipients->setTable(Table::Recipients);
    m_imported->setTable(Table::Imported);
    m_senders->open();
    m_recipients->open();
    m_imported->open();
    // The shop's templates are read once the window shows: many of them never slow the start.
    QTimer::singleShot(0, this,
                       [this] { runGuarded(this, m_senders.get(), [this] { installBookTemplates(*m_connection); }); });

    setFixedSize(992, 685);
    buildFrame();
    buildPages();
    buildNavigationBar();
    buildStatusBar();
    watchSharedBook();
    // The recipient page is the one shown at start.
    m_pages->setCurrentWidget(m_recipientPage);

    // Centres on the primary screen. rect().center() of 992×685 is (495, 342), so on a 1920×1080
    // screen the window moves to (465, 198).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // F1 inside the program; a global grab, where there is one, catches it before it gets here.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // Application-wide, so F1 works in any of the program's windows that has the focus, not only
    // this one.
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &MainWindow::openHelp);
}

MainWindow::~MainWindow()
{
    // Teardown order: print windows, then the designer, then the shop templates, then the global
    // F1 grab.
    for (auto& window : m_printWindows)
        window.reset();
    m_designer.reset();
    installShopTemplates({});   // their pictures came through this window's connection
    Desktop::current().releaseHelpKey();
}

void MainWindow::buildFrame()
{
    m_panel = std::make_unique<QFrame>(this);
    QFrame* panel = m_panel.get();
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setGeometry(rect());

    auto* banner = new BannerImage(panel);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setGeometry(1, 1, 989, 66);
    banner->setPixmap(QPixmap(QStringLiteral(":/art/banner.jpg")));

    auto* minimise = new ClickableImage(panel);
    minimise->setObjectName(QStringLiteral("Image2"));
    minimise->setGeometry(942, 5, 19, 19);
    minimise->setPixmap(QPixmap(QStringLiteral(":/art/minimise.png")));
    minimise->setToolTip(QStringLiteral("最小化"));
    connect(minimise, &ClickableImage::clicked, this, &MainWindow::minimise);

    auto* close = new ClickableImage(panel);
    close->setObjectName(QStringLiteral("Image3"));
    close->setGeometry(965, 5, 19, 19);
    close->setPixmap(QPixmap(QStringLiteral(":/art/close.png")));
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &ClickableImage::clicked, this, &MainWindow::closeWindow);
}

void MainWindow::buildNavigationBar()
{
    QFrame* panel = m_panel.get();
    auto* bar = new QFrame(panel);
    bar->setObjectName(QStringLiteral("Panel2"));
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar->setLineWidth(2);
    bar->setGeometry(0, 68, 990, 80);
    bar->setAutoFillBackground(true);
    m_navigationBar = bar;

    int n = 0;
    for (const NavigationEntry& entry : navigationEntries) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QLatin1String(entry.name));
        button->setText(QString::fromUtf8(entry.caption));
        button->setIcon(QIcon(QString::fromLatin1(entry.picture)));
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // "Excel导入": the Latin in a face whose l is no 1.
        button->setFont(QString::fromUtf8(entry.caption).contains(QLatin1String("Excel")) ? clearLatinSongTi()
                                                                                          : songTi());
        // Buttons sit 73 pixels apart from x = 8: index 9 (退出软件) is at 8 + 657 = 665, leaving
        // index 10 at 738 for the print-log button.
        button->setGeometry(8 + 73 * n, 3, 73, 73);
        if (entry.action) {
            const auto action = entry.action;
            // The member pointer is copied into each lambda, so each button calls its own action.
            connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
        }
        m_navigationButtons << button;
        ++n;
    }
    // Index 7 is SpeedButton8 (隐藏日期), whose action is null in the table; the sender page connects
    // it itself.
    m_senderPage->setDateButton(m_navigationButtons[7]);
    addPrintLogAndSender(bar);

    m_dataMenu = addPopupMenu(this, "PopupMenu3", {{"N1", "数据备份"}, {"N2", "数据恢复"}});
    // Actions are taken by position, in the order addPopupMenu was given them.
    connect(m_dataMenu->actions().at(0), &QAction::triggered, this, &MainWindow::backUpBook);
    connect(m_dataMenu->actions().at(1), &QAction::triggered, this, &MainWindow::restoreBook);
    m_helpMenu = addPopupMenu(this, "PopupMenu4", {{"N3", "使用帮助"}, {"N5", "常见问题"}, {"N6", "软件网站"}});
    // One template menu per print-window kind, stored by kind so that templateMenu(kind) finds it.
    for (PrintWindowKind kind : allPrintWindowKinds) {
        const auto open = [this](const TemplateChoice& choice) { openPrintWindow(choice); };
        m_templateMenus[size_t(kind)] = buildTemplateMenu(this, kind, open);
        addShopTemplateMenu(m_templateMenus[size_t(kind)], kind, open, [this] { openTemplateDesigner(); });
        // Another station or program may have saved or removed one since.
        connect(m_templateMenus[size_t(kind)], &QMenu::aboutToShow, this,
                [this] { runGuarded(this, m_senders.get(), [this] { refreshBookTemplates(*m_connection); }); });
    }
    const QList<QAction*> help = m_helpMenu->actions();
    connect(help[0], &QAction::triggered, this, &MainWindow::openHelp);
    connect(help[1], &QAction::triggered, this, &MainWindow::openQuestions);
    connect(help[2], &QAction::triggered, this, &MainWindow::openWebSite);
}

void MainWindow::addPrintLogAndSender(QWidget* bar)
{
    // Right of the ten buttons, where the bar has room.
    auto* log = new QToolButton(bar);
    log->setObjectName(QStringLiteral("PrintLogButton"));
    log->setText(QStringLiteral("打印记录"));
    log->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    log->setIconSize(QSize(48, 48));
    log->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    log->setAutoRaise(true);
    log->setFocusPolicy(Qt::NoFocus);
    log->setFont(songTi());
    log->setGeometry(8 + 73 * 10, 3, 73, 73);
    connect(log, &QToolButton::clicked, this, &MainWindow::showPrintLog);

    m_currentSender = new QLabel(bar);
    m_currentSender->setObjectName(QStringLiteral("CurrentSender"));
    // The label starts after 11 button slots plus 4: x = 8 + 803 + 4 = 815, width = 990 − 815 − 6
    // = 169.
    m_currentSender->setGeometry(8 + 73 * 11 + 4, 6, 990 - (8 + 73 * 11 + 4) - 6, 68);
    m_currentSender->setWordWrap(true);
    QFont font = songTi(14);
    font.setBold(true);
    m_currentSender->setFont(font);
    m_currentSender->setStyleSheet(QStringLiteral("QLabel { color: #9c1c1c; }"));
    // Shows the 姓名 of the current sender row; it runs on a new current row, a reset and a changed
    // row, and once now.
    const auto refresh = [this] {
        m_currentSender->setText(currentSenderText(currentValue(m_senders.get(), QStringLiteral("姓名"))));
    };
    connect(m_senders.get(), &List::currentChanged, m_currentSender, refresh);
    connect(m_senders.get(), &List::reset, m_currentSender, refresh);
    connect(m_senders.get(), &List::rowChanged, m_currentSender, refresh);
    refresh();
}

void MainWindow::showPrintLog()
{
    PrintLogWindow window(*m_connection, this);
    window.exec();
}

void MainWindow::buildPages()
{
    QFrame* panel = m_panel.get();
    auto* pages = new PageControl(panel);
    pages->setObjectName(QStringLiteral("PageControl1"));
    pages->setGeometry(-1, 123, 990, 550);
    // Low tabs, so that the whole strip lies under the navigation bar.
    pages->tabBar()->setFont(songTi(12));
    pages->setStyleSheet(QStringLiteral("QTabBar::tab { height: 19px; padding: 0 6px; }"));
    m_pages = pages;

    m_senderPage = new SenderPage(m_senders.get());
    m_recipientPage = new RecipientPage(m_recipients.get());
    // The import page gets a function rather than a name, so it reads the sender page's remembered
    // name at the moment of each import.
    m_importPage = new ImportPage(
        {m_connection.get(), m_senders.get(), m_recipients.get(), m_imported.get()},
        [this] { return m_senderPage->rememberedName(); }, &m_openDialog);
    pages->addTab(m_senderPage, QStringLiteral("寄件信息"));
    pages->addTab(m_recipientPage, QStringLiteral("收件信息"));
    pages->addTab(m_importPage, QStringLiteral("Excel导入"));

    connect(m_senderPage, &SenderPage::switchRequested, this, &MainWindow::showRecipients);
    connect(m_recipientPage, &RecipientPage::switchRequested, this, &MainWindow::showSenders);
}

void MainWindow::buildStatusBar()
{
    QFrame* panel = m_panel.get();
    auto* status = new QStatusBar(panel);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->setGeometry(1, 655, 986, 25);
    // Opaque: the page control's lower edge lies under the bar and would show through it.
    status->setAutoFillBackground(true);
    status->setStyleSheet(QStringLiteral("QStatusBar::item { border: 1px solid #a0a0a0; }"));
    const StatusPanel panels[] = {
        {"StatusPanel1", 600, QStringLiteral("  以“好用、实用、易用”为设计理念！")},
        {"StatusPanel2", 150, QStringLiteral(" 快捷键:帮助F1")},
        {"StatusPanel3", 0, QStringLiteral(" 网站:") + productWebAddress()},
    };
    for (const StatusPanel& entry : panels) {
        auto* label = new QLabel(entry.text, status);
        label->setObjectName(QLatin1String(entry.name));
        label->setFont(songTi(12));
        if (entry.width)
            label->setFixedWidth(entry.width);
        // A panel of width 0 gets stretch 1 and fills what the 600- and 150-pixel panels leave.
        status->addWidget(label, entry.width ? 0 : 1);
    }
}

void MainWindow::watchSharedBook()
{
    // A local book gets no watcher; the title and first status panel keep their defaults.
    if (!m_connection->onServer())
        return;
    setWindowTitle(applicationTitle() + QStringLiteral(" - ") + m_connection->bookName());
    auto* panel = findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    const QString open = QStringLiteral(" 地址簿：") + m_connection->bookName();
    panel->setText(open);
    panel->setToolTip(m_connection->bookName());
    m_watcher = std::make_unique<BookWatcher>(m_connection->server());
    // The lists keep what they show (and the clerk's selection) until "刷新".
    connect(m_watcher.get(), &BookWatcher::changedElsewhere, panel,
            [panel] { panel->setText(QStringLiteral(" 地址簿已被其他电脑修改，点“刷新”查看")); });
    // Any list reset, e.g. after "刷新", puts the book's name back in place of the change notice.
    for (List* list : {m_senders.get(), m_recipients.get(), m_imported.get()})
        connect(list, &List::reset, panel, [panel, open] { panel->setText(open); });
    try {
        m_watcher->start();
    } catch (const Error& e) {
        // The window still works without the watcher; the panel says notices will not arrive, and
        // its tooltip holds the error.
        panel->setText(open + QStringLiteral("（收不到其他电脑的改动通知）"));
        panel->setToolTip(e.message());
    }
}

QToolButton* MainWindow::navigationButton(int number) const
{
    // Counts from 1; QList::value gives nullptr for a number outside 1 to the number of buttons.
    return m_navigationButtons.value(number - 1);
}

QPoint MainWindow::popupPosition(const QAbstractButton* button) const
{
    // Screen coordinates: the window's left edge plus the button's x in the bar, which starts at x
    // 0 in the panel. With the window at (465, 198), button 3 at x 154 gives (619, 343).
    return QPoint(geometry().left() + button->x(), geometry().top() + popupTop);
}

void MainWindow::popupUnder(QMenu* menu, const QAbstractButton* button)
{
    menu->popup(popupPosition(button));
}

QUrl MainWindow::webSite(const QString& page)
{
    // fromUserInput supplies a scheme when the address has none; setPath then replaces any path,
    // so "ques.htm" becomes "/ques.htm" and no page gives "/".
    QUrl site = QUrl::fromUserInput(productWebAddress());
    site.setPath(QLatin1Char('/') + page);
    return site;
}

QUrl MainWindow::helpDocument()
{
    // The help file in the current working folder comes first.
    const QFileInfo chm(helpFileName);
    if (chm.exists())
        return QUrl::fromLocalFile(chm.absoluteFilePath());
    // Beside the program in a build folder; under <prefix>/share/corvane when installed.
    const QString program = QCoreApplication::applicationDirPath();
    const QString installed = program + QStringLiteral("/../share/corvane/help/使用帮助.html");
    // The copy beside the program wins when present. The installed copy is used only when it
    // exists and that one does not. With neither, the path beside the program is returned anyway.
    if (!QFileInfo::exists(program + QStringLiteral("/help/使用帮助.html")) && QFileInfo::exists(installed))
        return QUrl::fromLocalFile(QDir::cleanPath(installed));
    return QUrl::fromLocalFile(program + QStringLiteral("/help/使用帮助.html"));
}

void MainWindow::startUp()
{
    Desktop& desktop = Desktop::current();
    // The shortcut is written and F1 grabbed before the sender page's own start-up, which runs
    // under runGuarded.
    desktop.writeShortcut();
    desktop.grabHelpKey([this] { openHelp(); });
    runGuarded(this, m_senders.get(), [this] { m_senderPage->startUp(); });
}

void MainWindow::createPrintWindows()
{
    for (PrintWindowKind kind : allPrintWindowKinds) {
        // Each kind gets its own print window, all working on the same three lists.
        m_printWindows[size_t(kind)] = makePrintWindow(kind, m_senders.get(), m_recipients.get(), m_imported.get(), this);
        // Once the modal window has gone, the designer starts on the template it showed.
        m_printWindows[size_t(kind)]->saveAsShopTemplate = [this](const WaybillTemplate& shown) {
            QTimer::singleShot(0, this, [this, shown] {
                openTemplateDesigner();
                // The designer may still hold unsaved work; only when maybeSave() agrees does it
                // open the shown template, named company + variant + "（自定义）".
                if (m_designer->maybeSave())
                    m_designer->open(shopFromWaybill(shown, shown.company + shown.variant + QStringLiteral("（自定义）")));
            });
        };
    }
}

PrintWindow* MainWindow::printWindow(PrintWindowKind kind) const
{
    return m_printWindows[size_t(kind)].get();
}

QMenu* MainWindow::templateMenu(PrintWindowKind kind) const
{
    return m_templateMenus[size_t(kind)];
}

void MainWindow::openPrintWindow(const TemplateChoice& choice)
{
    // Nothing opens when no print window exists for that kind, e.g. before createPrintWindows()
    // has run.
    if (PrintWindow* window = printWindow(choice.window))
        window->open(choice.windowCaption, choice.templateNumber, choice.height);
}

void MainWindow::openTemplateDesigner()
{
    // The designer is made once and reused. Its slot rows read the current sender and recipient
    // values whenever it asks, not values copied now.
    if (!m_designer) {
        SlotRows rows{[this](const QString& column) { return currentValue(m_senders.get(), column); },
                      [this](const QString& column) { return currentValue(m_recipients.get(), column); }};
        m_designer = std::make_unique<TemplateDesigner>(*m_connection, rows);
    }
    m_designer->show();
    m_designer->raise();
    m_designer->activateWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows that do not come from the window system clear the boxes, e.g. not a restore from
    // the minimised state.
    if (!event->spontaneous())
        firstShow();
}

void MainWindow::firstShow()
{
    // Every input and search box starts empty; the date boxes and Edit28 keep what start-up set.
    QStringList names;
    // Edit1 to Edit24, then Edit29 and Edit30; Edit25 to Edit28 are left out, as the date boxes
    // and Edit28 keep their start-up values.
    for (int n = 1; n <= 24; ++n)
        names << QStringLiteral("Edit%1").arg(n);
    names << QStringLiteral("Edit29") << QStringLiteral("Edit30");
    for (const QString& name : names) {
        // A name with no box on any page is skipped.
        if (auto* box = findChild<QLineEdit*>(name))
            box->setText(QString());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The grab is released on every close, not only by the destructor.
    Desktop::current().releaseHelpKey();
    QWidget::closeEvent(event);
}

void MainWindow::showSenders()
{
    runGuarded(this, m_senders.get(), [this] { m_senderPage->showAll(); });
}

void MainWindow::showRecipients()
{
    m_recipientPage->showAll();
}

// The print buttons: the address-book menus from the sender and recipient pages (showing the
// recipient page), the import-list menus from the import page.
void MainWindow::chooseSingleTemplate()
{
    // These are two separate checks: from the sender or recipient page the first one switches to
    // the recipient page, so the second no longer matches and only the import page reaches it.
    if (m_pages->currentWidget() == m_senderPage || m_pages->currentWidget() == m_recipientPage) {
        m_pages->setCurrentWidget(m_recipientPage);
        popupUnder(templateMenu(PrintWindowKind::Dd), navigationButton(3));
    }
    if (m_pages->currentWidget() == m_importPage)
        popupUnder(templateMenu(PrintWindowKind::Edd), navigationButton(3));
}

void MainWindow::chooseBatchTemplate()
{
    if (m_pages->currentWidget() == m_senderPage || m_pages->currentWidget() == m_recipientPage) {
        m_pages->setCurrentWidget(m_recipientPage);
        popupUnder(templateMenu(PrintWindowKind::Pd), navigationButton(4));
    }
    if (m_pages->currentWidget() == m_importPage)
        popupUnder(templateMenu(PrintWindowKind::Ped), navigationButton(4));
}

void MainWindow::showImport()
{
    m_importPage->showAll();
}

void MainWindow::exportRecipients()
{
    m_pages->setCurrentWidget(m_recipientPage);
    const QString name = Dialogs::current().saveFileName(this, QString(), QString());
    if (name.isEmpty())
        return;
    runGuarded(this, m_recipients.get(), [&] {
        // The extension is always added, also to a name that already has it.
        exportListToXls(*m_recipients, name + QStringLiteral(".xls"));
        Dialogs::hint(this, QStringLiteral("数据导出成功！"));
    });
}

void MainWindow::showDataMenu()
{
    popupUnder(m_dataMenu, navigationButton(7));
}

void MainWindow::showHelpMenu()
{
    popupUnder(m_helpMenu, navigationButton(9));
}

void MainWindow::quit()
{
    close();
}

void MainWindow::minimise()
{
    showMinimized();
}

void MainWindow::closeWindow()
{
    Desktop::current().releaseHelpKey();
    close();
}

void MainWindow::backUpBook()
{
    const QString name = Dialogs::current().saveFileName(this, QString(), QString());
    if (name.isEmpty())
        return;
    // ".bak" is always appended to the chosen name.
    const QString backup = name + QStringLiteral(".bak");
    try {
        backupBook(*m_connection, backup);
    } catch (const Error& e) {
        Dialogs::hint(this, QStringLiteral("数据备份失败，请重新备份！\n") + e.message());
        return;
    }
    Dialogs::hint(this,
                  QStringLiteral("数据备份成功！\n地址簿“%1”已备份到“%2”。")
                      .arg(m_connection->bookName(), QDir::toNativeSeparators(QFileInfo(backup).absoluteFilePath())));
}

void MainWindow::restoreBook()
{
    // Opens with the title and filter the import page's "..." last set.
    const QString source = Dialogs::current().openFileName(this, m_openDialog.title, m_openDialog.filter);
    if (source.isEmpty())
        return;
    const QString failed = QStringLiteral("数据恢复失败，请重新恢复！\n");
    // A server book is named by its book name, a local one by its file path; the confirmation
    // question and restoreDatabase use this.
    const QString book = m_connection->onServer() ? m_connection->bookName() : m_connection->fileName();
    // A file that is no sound address book of this program is refused before anything is touched.
    BookRowCounts counts;
    try {
        counts = checkAddressBookFile(source);
    } catch (const Error& e) {
        Dialogs::hint(this, failed + e.message());
        return;
    }
    if (!Dialogs::confirm(this, restoreQuestion(book, source, counts)))
        return;
    QString kept;
    try {
        // A server book is restored over the open connection. A local one has its connection
        // closed first, and restoreDatabase returns the path of the kept copy, or an empty string
        // when there is none.
        if (m_connection->onServer()) {
            restoreOntoServer(source, *m_connection);   // one transaction on the server
        } else {
            m_connection->close();
            kept = restoreDatabase(source, book);
        }
    } catch (const Error& e) {
        // The book is untouched; the lists reconnect when next opened.
        Dialogs::hint(this, failed + e.message());
        return;
    }
    Dialogs::hint(this,
                  QStringLiteral("数据恢复成功！\n%1程序现在将关闭，再次启动后使用恢复的地址簿。")
                      .arg(kept.isEmpty()
                               ? QString()
                               : QStringLiteral("原来的地址簿已另存为“%1”。\n").arg(QDir::toNativeSeparators(kept))));
    // The window closes and the event loop exits with 0, so the restored book is used on the next
    // start.
    close();
    QCoreApplication::exit(0);
}

void MainWindow::openHelp()
{
    Desktop::current().open(helpDocument());
}

void MainWindow::openQuestions()
{
    Desktop::current().open(webSite(QStringLiteral("ques.htm")));
}

void MainWindow::openWebSite()
{
    Desktop::current().open(webSite());
}

}
