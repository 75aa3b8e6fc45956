#include "book/Table.h"
#include "book/Backend.h"
#include "book/Connection.h"

namespace corvane {

namespace {

// The columns of the three tables, here and nowhere else: the file's and the server's tables are
// made from them, and a book lacking one of them is refused.
const QStringList& senderColumns()
{
    static const QStringList columns{"姓名", "城市", "寄件单位", "邮编", "地址", "手机",
                                     "电话", "签名", "备注",     "年",   "月",   "日"};
    return columns;
}

// The import list holds rows as the recipients' table does.
const QStringList& recipientColumns()
{
    static const QStringList columns{"姓名", "城市", "收件单位", "邮编", "地址",
                                     "手机", "电话", "内件品名", "数量", "备注"};
    return columns;
}

const TableInfo tables[] = {
    {Table::Senders, "outr", &senderColumns},
    {Table::Recipients, "inr", &recipientColumns},
    {Table::Imported, "excel", &recipientColumns},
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

std::optional<PlacedRow> rowAtPlace(Connection& connection, Table table, qint64 place)
{
    if (place < 0)
        return std::nullopt;
    // The same order as the list's; the inner query walks the ids only, both on the file's rowid
    // and on the server's key index.
    const QString id = connection.idColumn();
    const QString name = tableName(table);
    QString sql = connection.listStatement(table);
    sql.insert(sql.lastIndexOf(QStringLiteral(" ORDER BY ")),
               QStringLiteral(" WHERE %1 = (SELECT %1 FROM %2 ORDER BY %1 LIMIT 1 OFFSET ?1)").arg(id, name));
    // The file's walk past the rows before it would fill the page cache with pages read once.
    const bool file = !connection.onServer();
    const QVariant cache = file ? connection.select(QStringLiteral("PRAGMA cache_size")).value(0).value(0) : QVariant();
    if (file)
        connection.execute(QStringLiteral("PRAGMA cache_size = -1024"));
    RowBlock block;
    try {
        block = connection.readRows(sql, {place});
    } catch (...) {
        if (file)
            connection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(cache.toLongLong()));
        throw;
    }
    if (file)
        connection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(cache.toLongLong()));
    if (block.ids.isEmpty())
        return std::nullopt;
    PlacedRow row{block.columns, {}};
    for (qsizetype c = 0; c < block.columns.size(); ++c)
        row.values << block.text.mid(block.offsets.at(c), block.offsets.at(c + 1) - block.offsets.at(c));
    return row;
}

qint64 rowCount(Connection& connection, Table table)
{
    const auto rows = connection.select(QStringLiteral("SELECT count(*) FROM %1").arg(tableName(table)));
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}
}
