#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {

// A table written as an Excel 2007 (.xlsx) workbook of text cells on one sheet, "Sheet1": a header
// row, then the rows. Every cell is text, so long numbers (order numbers) keep every digit.
class XlsxWriter {
public:
    static constexpr int MaxRows = 1048576;   // the header included
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellLength = 32767;

    using CellText = std::function<QString(int row, int column)>;

    // Written to a temporary file beside fileName and renamed over it when complete.
    // Throws corvane::Error naming the file and the cause.
    static void save(const QString& fileName, const QStringList& header, int rowCount, const CellText& cell);
};

}
