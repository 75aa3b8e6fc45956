#pragma once
#include "app/ImportPage.h"
#include "templates/PrintWindowKind.h"

#include <QFrame>
#include <QWidget>
#include <array>
#include <memory>

class QAbstractButton;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace corvane {

class Connection;
struct BookRowCounts;
class ImportPage;
class List;
class PrintWindow;
class TemplateDesigner;
class RecipientPage;
struct TemplateChoice;
class SenderPage;

// The borderless main window: banner, navigation bar, the three address pages and the status bar.
// It owns the address book connection and the three lists for the whole run; the print windows
// read the current sender and recipient rows through the accessors below.
// The question before a restore: the book, the backup and the backup's rows.
QString restoreQuestion(const QString& book, const QString& backup, const BookRowCounts& counts);

class BookWatcher;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Connects to the book chosen at start-up (OpenBook) and opens the three lists;
    // throws corvane::Error with the engine's text when the file cannot be opened.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Desktop shortcut, F1 hot key, the first sender's date, the remembered sender name.
    void startUp();
    // The four print windows, hidden, in the order of PrintWindowKind (Dd, Edd, Pd, Ped); a batch
    // window whose connection or query cannot open throws corvane::Error.
    void createPrintWindows();
    PrintWindow* printWindow(PrintWindowKind kind) const;
    // PopupMenu1, PopupMenu2, PopupMenu5, PopupMenu6: the template menus of the print windows.
    QMenu* templateMenu(PrintWindowKind kind) const;
    // What a template entry does: opens its window modally on its template.
    void openPrintWindow(const TemplateChoice& choice);
    // "模板设计…" in the 自定义模板 menus: the designer window over the shop's templates.
    void openTemplateDesigner();
    TemplateDesigner* templateDesigner() const { return m_designer.get(); }

    Connection& connection() const { return *m_connection; }
    List* senders() const { return m_senders.get(); }         // senders (outr)
    List* recipients() const { return m_recipients.get(); }   // recipients (inr)
    List* imported() const { return m_imported.get(); }       // imported rows (excel)

    QTabWidget* pages() const { return m_pages; }
    SenderPage* senderPage() const { return m_senderPage; }
    RecipientPage* recipientPage() const { return m_recipientPage; }
    ImportPage* importPage() const { return m_importPage; }
    QToolButton* navigationButton(int number) const;   // SpeedButton1 .. SpeedButton10

    // Where the navigation bar's menus open: at the button's left edge, just below the bar.
    QPoint popupPosition(const QAbstractButton* button) const;
    void popupUnder(QMenu* menu, const QAbstractButton* button);

    const OpenFileDialogSettings& openFileDialog() const { return m_openDialog; }

    static QUrl webSite(const QString& page = QString());
    // "使用帮助.chm" in the working folder when there is one, else the help shipped beside the program.
    static QUrl helpDocument();

public Q_SLOTS:
    void showSenders();
    void showRecipients();
    void chooseSingleTemplate();   // 单张打印
    void chooseBatchTemplate();    // 批量打印
    void showImport();
    void exportRecipients();   // "数据导出"
    void showDataMenu();
    void showHelpMenu();
    void quit();
    void minimise();
    void closeWindow();
    void backUpBook();      // "数据备份": the open book
    void restoreBook();     // "数据恢复": over the open book, after a question; the old book is kept
    void openHelp();        // "使用帮助", also F1
    void openQuestions();   // "常见问题"
    void openWebSite();     // "软件网站"
    void showPrintLog();    // "打印记录"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrame();
    void buildNavigationBar();
    void buildPages();
    void buildStatusBar();
    void addPrintLogAndSender(QWidget* bar);
    void firstShow();
    // On a server's book: which book is open, and other stations' changes as they come.
    void watchSharedBook();

    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<List> m_senders;
    std::unique_ptr<List> m_recipients;
    std::unique_ptr<List> m_imported;
    std::unique_ptr<BookWatcher> m_watcher;
    // Panel1, which holds the pages and their grids: declared after the lists, so it goes (and
    // the grids that read the lists with it) before them.
    std::unique_ptr<QFrame> m_panel;

    QWidget* m_navigationBar = nullptr;
    QLabel* m_currentSender = nullptr;   // "当前寄件人：…"
    QVector<QToolButton*> m_navigationButtons;
    QTabWidget* m_pages = nullptr;
    SenderPage* m_senderPage = nullptr;
    RecipientPage* m_recipientPage = nullptr;
    ImportPage* m_importPage = nullptr;
    QMenu* m_dataMenu = nullptr;   // PopupMenu3
    OpenFileDialogSettings m_openDialog;
    QMenu* m_helpMenu = nullptr;                                  // PopupMenu4
    std::array<QMenu*, 4> m_templateMenus{};                      // by PrintWindowKind
    std::array<std::unique_ptr<PrintWindow>, 4> m_printWindows;   // by PrintWindowKind
    std::unique_ptr<TemplateDesigner> m_designer;                 // made when first asked for
};

}
