#pragma once
#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

// What becomes of the rows excel holds before an import.
enum class EarlierRows { Kept, Replaced };

// Adds every row of the workbook's import sheet (WorkbookReader.h) to the table excel, in one
// transaction: all rows or none. Replaced: the earlier rows go in the same transaction, so a file
// that fails at any point, even after some rows, leaves them whole. The first non-blank row names the columns; the ten columns of
// excel must all be there, in any order; other columns are ignored; wholly blank rows are skipped.
// Instead of the address columns, a column "收件信息" or "收货信息" may hold them as one text, split
// by address recognition (ImportColumns.h); unsplitRows then receives the rows not split whole.
// Returns the number of rows added; throws corvane::Error naming the file and the cause.
int importWorkbookIntoExcel(Connection& connection, const QString& fileName, QStringList* unsplitRows = nullptr,
                            EarlierRows earlier = EarlierRows::Kept);

}
