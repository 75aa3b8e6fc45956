#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

class Connection;

// The three tables of the address book. Their SQL is built only inside this module, per backend.
enum class Table { Senders, Recipients, Imported };

struct TableInfo {
    Table table;
    const char* name;   // outr, inr, excel
    const QStringList& (*columns)();
};

const TableInfo& tableInfo(Table table);
QString tableName(Table table);
const QStringList& tableColumns(Table table);
std::optional<Table> tableNamed(const QString& name);
// Every table in the order a copy of the book goes.
const Table (&allTables())[3];
// The columns a search box looks in: the server keeps an index on each of them.
const QStringList& searchedColumns();

// What a list shows of its table: every row, or those whose `column` holds `text` literally.
struct Search {
    QString column;
    QString text;
    bool operator==(const Search&) const = default;
};

// One row of a table as its list shows it, taken by its place in the list's order (0 the first)
// without reading the rows before it: a waybill of row 999,999 reads one row, not a million.
struct PlacedRow {
    QStringList columns;
    QStringList values;
    QString value(const QString& column) const { return values.value(columns.indexOf(column)); }
};
std::optional<PlacedRow> rowAtPlace(Connection& connection, Table table, qint64 place);
qint64 rowCount(Connection& connection, Table table);
}
