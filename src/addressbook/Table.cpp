/*
 * Maps each Table value to its SQL table name and column list. tableInfo() indexes the array by
 * the enum's integer value, so the array must follow the enum's order. The imported table uses the
 * recipient columns.
 */
#include "addressbook/Table.h"
#include "addressbook/Connection.h"

namespace corvane {

namespace {

const TableInfo tables[] = {
    {Table::Senders, "outr", &Connection::senderColumns},
    {Table::Recipients, "inr", &Connection::recipientColumns},
    {Table::Imported, "excel", &Connection::recipientColumns},
};

}

const TableInfo& tableInfo(Table table)
{
    return tables[int(table)];
}

QString tableName(Table table)
{
    return QString::fromLatin1(tableInfo(table).name);
}

const QStringList& tableColumns(Table table)
{
    return tableInfo(table).columns();
}

// Names match regardless of case, and an unknown name gives nullopt.
std::optional<Table> tableNamed(const QString& name)
{
    for (const TableInfo& info : tables) {
        if (name.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0)
            return info.table;
    }
    return std::nullopt;
}

const Table (&allTables())[3]
{
    static const Table order[3] = {Table::Senders, Table::Recipients, Table::Imported};
    return order;
}

const QStringList& searchedColumns()
{
    static const QStringList columns{QStringLiteral("姓名"), QStringLiteral("手机"), QStringLiteral("收件单位")};
    return columns;
}

}
