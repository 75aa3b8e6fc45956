#pragma once
#include "app/PageParts.h"

#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace corvane {

class DataGrid;
class List;

// TabSheet2: the recipients (table inr), with a one-criterion search. The current row of the
// recipient list is the recipient a single waybill prints.
class RecipientPage : public QWidget {
    Q_OBJECT
public:
    RecipientPage(List* recipients, QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void showAll();   // "收件信息" and the sender page's "切换"
    void add();       // "添加"
    void modify();    // "修改"
    void remove();    // "删除"
    void search();    // "查询"
    void refresh();   // "刷新"
    void editCurrent();

Q_SIGNALS:
    void switchRequested();   // "切换": the main window shows the sender page

private:
    void setAddMode(bool add);
    void showRecordCount();
    void guarded(void (RecipientPage::*handler)());
    // A refused change or deletion read the list again: the form looks at its row anew.
    void lookAgainAfterRefusal();
    // Opens the list on a new statement; when that fails, the list keeps what it showed.
    void reopen(const std::optional<Search>& search);

    List* m_recipients;
    QVector<QLineEdit*> m_boxes;         // Edit10 .. Edit19
    QVector<QLineEdit*> m_searchBoxes;   // Edit20, Edit21, Edit29
    QToolButton* m_add;
    QToolButton* m_modify;
    QLabel* m_recordCount;
    QMenu* m_popup;
    DataGrid* m_grid;
    RowForm m_form;
};

}
