/*
 * Opens one table of a test book through a List, shows the page built over it at a fixed size and
 * drives its DataGrid with QTest mouse and key input. tableRows and addRows read and write the
 * same tables over connections of their own.
 */
#include "testsupport/PageStation.h"
#include "app/DataGrid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

namespace corvane::test {

PageStation::PageStation(const TestBook& book, Table table, const std::function<QWidget*(List*)>& makePage)
    : m_connection(book.connect()), m_list(m_connection.get())
{
    m_list.setTable(table);
    m_list.open();
    // The page is made over the opened list, and the station owns what makePage returns.
    m_page.reset(makePage(&m_list));
    m_page->resize(982, 522);
    m_page->show();
    // The first DataGrid among the page's children; every row helper relies on the page having
    // one.
    m_grid = m_page->findChild<DataGrid*>();
}

PageStation::~PageStation() = default;

// Centre of the row's first cell in viewport coordinates, where the click helpers aim.
QPoint PageStation::rowCentre(int row) const
{
    return m_grid->visualRect(m_grid->model()->index(row, 0)).center();
}

void PageStation::doubleClickRow(int row) const
{
    QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, rowCentre(row));
}

void PageStation::clickRow(int row) const
{
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, rowCentre(row));
}

void PageStation::selectRow(int row) const
{
    QHeaderView* numbers = m_grid->verticalHeader();
    // Clicks the middle of the row's number in the vertical header, which selects that row alone.
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                      QPoint(numbers->width() / 2, numbers->sectionViewportPosition(row) + numbers->sectionSize(row) / 2));
}

void PageStation::type(const QString& box, const QString& text) const
{
    auto* edit = find<QLineEdit>(box);
    QVERIFY2(edit, qPrintable(box));
    edit->setFocus();
    edit->selectAll();
    // Empty text only selects the box's contents and leaves them in place.
    QTest::keyClicks(edit, text);
}

void PageStation::press(const QString& button) const
{
    auto* b = find<QAbstractButton>(button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList PageStation::texts(const QStringList& boxes) const
{
    QStringList all;
    for (const QString& box : boxes)
        all << find<QLineEdit>(box)->text();
    return all;
}

QVector<QStringList> tableRows(const TestBook& book, Table table)
{
    auto connection = book.connect();
    List list(connection.get());
    list.setTable(table);
    list.open();
    QVector<QStringList> rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList row;
        // Values are read in tableColumns order, the same order in which addRows inserts them, so
        // rows from one compare directly with rows given to the other.
        for (const QString& column : tableColumns(table))
            row << list.value(r, list.columnIndex(column));
        rows << row;
    }
    return rows;
}

void addRows(const TestBook& book, Table table, const QVector<QStringList>& rows)
{
    auto connection = book.connect();
    for (const QStringList& row : rows)
        connection->insert(tableName(table), tableColumns(table), QVariantList(row.begin(), row.end()));
}

}
