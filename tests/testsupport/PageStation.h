#pragma once
#include "book/Connection.h"
#include "book/List.h"
#include "testsupport/TestBooks.h"

#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

namespace corvane {
class DataGrid;
}

namespace corvane::test {

// One packing station: a connection of its own to a shared book, a list over one table and a
// page over that list, shown; the test presses its widgets as a clerk does.
class PageStation {
public:
    PageStation(const TestBook& book, Table table, const std::function<QWidget*(List*)>& makePage);
    ~PageStation();

    QWidget* page() const { return m_page.get(); }
    List& list() { return m_list; }
    template <class T>
    T* find(const QString& name) const
    {
        return m_page->findChild<T*>(name);
    }

    void doubleClickRow(int row) const;
    void clickRow(int row) const;
    void selectRow(int row) const;   // by its number at the left
    // Types ASCII text into a box as keys, replacing what it held.
    void type(const QString& box, const QString& text) const;
    void press(const QString& button) const;
    QStringList texts(const QStringList& boxes) const;

private:
    QPoint rowCentre(int row) const;
    std::unique_ptr<Connection> m_connection;
    List m_list;
    std::unique_ptr<QWidget> m_page;
    DataGrid* m_grid = nullptr;
};

// Every row of a table, in order, each in the table's column order, read on a connection of its own.
QVector<QStringList> tableRows(const TestBook& book, Table table);
// Adds the rows, each in the table's column order.
void addRows(const TestBook& book, Table table, const QVector<QStringList>& rows);

}
