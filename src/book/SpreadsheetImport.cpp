/*
 * Reads the import sheet row by row and passes each non-blank row to insertMany on the table
 * excel, all inside one transaction. ImportColumns maps each row to the recipient columns. The
 * first non-blank row is the header. sheetRow counts every row read, blank ones too, so each
 * number given to valuesOf is the row's place in the sheet.
 */
#include "book/SpreadsheetImport.h"
#include "book/Connection.h"
#include "book/ImportColumns.h"
#include "core/Error.h"
#include "workbooks/WorkbookReader.h"

namespace corvane {

namespace {

bool blank(const QStringList& cells)
{
    for (const QString& c : cells) {
        if (!c.trimmed().isEmpty())
            return false;
    }
    return true;
}

}

int importWorkbookIntoExcel(Connection& connection, const QString& fileName, QStringList* unsplitRows, EarlierRows earlier)
{
    std::unique_ptr<WorkbookReader> reader = openImportSheet(fileName);

    const QStringList& columns = Connection::recipientColumns();
    QStringList header;
    int sheetRow = 0;
    // The comma operator adds one to sheetRow before each read, so afterwards it holds the
    // header's row: two blank rows and then the header leave it at 3.
    while (++sheetRow, reader->readRow(header) && blank(header)) {}
    for (QString& name : header)
        name = name.trimmed();
    ImportColumns sourceColumns(header, fileName);

    int added = 0;
    // All or nothing: a row that cannot be read leaves the table as it was.
    connection.transaction([&] {
        if (earlier == EarlierRows::Replaced)
            connection.execute(QStringLiteral("DELETE FROM excel"));
        QStringList cells;
        added = connection.insertMany(QStringLiteral("excel"), columns, [&](QStringList& row) {
            // The count goes on from the header's row, so blank rows skipped here still move it.
            while (++sheetRow, reader->readRow(cells)) {
                if (blank(cells))
                    continue;
                row = sourceColumns.valuesOf(cells, sheetRow);
                return true;
            }
            return false;
        });
    });
    if (unsplitRows)
        *unsplitRows = sourceColumns.unsplitRows();
    return added;
}

}
