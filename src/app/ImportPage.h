#pragma once
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace corvane {

class Connection;
class DataGrid;
class List;

// The main window's open-file dialog: "..." on this page gives it its title and filter, and
// the restore shows it with whatever it was last given.
struct OpenFileDialogSettings {
    QString title;
    QString filter;
};

// What the import works on: the main window's connection and its three lists.
struct AddressBook {
    Connection* connection;
    List* senders;      // outr
    List* recipients;   // inr
    List* imported;     // excel
};

// TabSheet3: the rows taken from a spreadsheet (table excel).
class ImportPage : public QWidget {
    Q_OBJECT
public:
    // rememberedSenderName: the sender page's Edit28, which the sender list is searched for
    // after an import.
    ImportPage(const AddressBook& book, std::function<QString()> rememberedSenderName,
               OpenFileDialogSettings* openDialog, QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }

    static QString dialogTitle();    // "请选择相应的Excel文件"
    static QString dialogFilter();   // all three kinds first, then .xls, .xlsx and .csv

public Q_SLOTS:
    void showAll();             // "Excel导入": every imported row, and the page shown
    void chooseWorkbook();      // "...": choose the workbook
    void importWorkbook();      // "开始导入"
    void search();              // "查询"
    void refresh();             // "刷新"
    void importOrders();        // "订单导入": an order report, its parcels replacing the list
    void splitMergedOrders();   // "拆分合并": the selected parcel back into its orders

private:
    // "导入 N 条" beside the import button, or "查到 N 条" while a search shows part of the list.
    void showRowCount();
    void guarded(void (ImportPage::*handler)());
    void reopenLists();

    AddressBook m_book;
    std::function<QString()> m_rememberedSenderName;
    OpenFileDialogSettings* m_openDialog;
    QLineEdit* m_path;                   // Edit22
    QVector<QLineEdit*> m_searchBoxes;   // Edit23, Edit24, Edit30
    DataGrid* m_grid;
    QLabel* m_count;
    bool m_showingAll = true;
};

}
