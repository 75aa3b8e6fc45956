/*
 * Copies the rows of a workbook sheet into the excel table. The first non-blank row is the header,
 * and ImportColumns maps each later row onto the recipient columns. A single prepared INSERT is
 * rebound for every row. All of it runs in one immediate transaction, including the optional
 * deletion of earlier rows, so a failure anywhere leaves the table as it was.
 */
#include "addressbook/SpreadsheetImport.h"
#include "addressbook/Connection.h"
#include "addressbook/ImportColumns.h"
#include "addressbook/WorkbookReader.h"
#include "core/Error.h"

#include <sqlcipher/sqlite3.h>

namespace corvane {

namespace {

// Cells holding only whitespace count as empty.
bool blank(const QStringList& cells)
{
    for (const QString& c : cells) {
        if (!c.trimmed().isEmpty())
            return false;
    }
    return true;
}

// BEGIN IMMEDIATE takes the write lock before any row is read. The destructor rolls back through
// sqlite3_exec, which does not throw, unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection)
    {
        m_connection.ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction()
    {
        if (!m_done)
            sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        m_connection.ExecSQL(QStringLiteral("COMMIT"));
        m_done = true;
    }

private:
    Connection& m_connection;
    bool m_done = false;
};

}

int importWorkbookIntoExcel(Connection& connection, const QString& fileName, QStringList* unsplitRows,
                            EarlierRows earlier)
{
    std::unique_ptr<WorkbookReader> reader = openImportSheet(fileName);

    const QStringList& columns = Connection::recipientColumns();
    QStringList header;
    int sheetRow = 0;
    // sheetRow counts blank rows too, so it stays the 1-based sheet row. After two blank rows, a
    // header on row 3 leaves sheetRow at 3.
    while (++sheetRow, reader->readRow(header) && blank(header)) {}
    for (QString& name : header)
        name = name.trimmed();
    ImportColumns sourceColumns(header, fileName);

    sqlite3* db = connection.handle();
    QStringList names, markers;
    for (int i = 0; i < columns.size(); ++i) {
        names << QLatin1Char('"') + columns[i] + QLatin1Char('"');
        markers << QStringLiteral("?%1").arg(i + 1);
    }
    const QByteArray sql = QStringLiteral("INSERT INTO excel (%1) VALUES (%2)")
                               .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))).toUtf8();

    Transaction transaction(connection);
    if (earlier == EarlierRows::Replaced)
        connection.ExecSQL(QStringLiteral("DELETE FROM excel"));
    sqlite3_stmt* insert = nullptr;
    checkSqlite(db, sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &insert, nullptr));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(insert, sqlite3_finalize);

    int added = 0;
    QStringList cells;
    // SQLITE_STATIC does not copy, so each bound value's bytes must live here until step() has
    // run.
    QVector<QByteArray> values(columns.size());
    while (++sheetRow, reader->readRow(cells)) {
        if (blank(cells))
            continue;
        const QStringList row = sourceColumns.valuesOf(cells, sheetRow);
        for (int i = 0; i < columns.size(); ++i) {
            values[i] = row[i].toUtf8();
            checkSqlite(db, sqlite3_bind_text(insert, i + 1, values[i].constData(), int(values[i].size()),
                                              SQLITE_STATIC));
        }
        checkSqlite(db, sqlite3_step(insert));
        sqlite3_reset(insert);
        ++added;
    }
    // The statement is finalized before COMMIT.
    statement.reset();
    transaction.commit();
    if (unsplitRows)
        *unsplitRows = sourceColumns.unsplitRows();
    return added;
}

}
