#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace corvane {

enum class WorkbookFormat { Xls, Xlsx, Csv };

// What any reader of an outside workbook accepts; no customer list comes near, and a file that
// goes past one (a zip bomb, a damaged length) ends with a message naming the file and the limit
// instead of taking the machine's memory or minutes.
struct WorkbookLimits {
    static constexpr qint64 MaxPartBytes = 64 * 1024 * 1024;   // one inflated .xlsx part, one .xls stream
    static constexpr qint64 MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellCharacters = 32767;
    // All cells handed out, the empty ones before a filled cell included: the widest rows a
    // spreadsheet allows, a million times over, would take minutes to walk.
    static constexpr qint64 MaxCells = 64 * 1024 * 1024;
};

// The rows of one sheet of a workbook, one at a time, every cell as text (CellText.h) without
// Unicode noncharacters or lone surrogates (textWithoutNoncharacters). A row's list may be
// shorter than the sheet is wide; missing cells are empty.
class WorkbookReader {
public:
    explicit WorkbookReader(const QString& fileName) : m_fileName(fileName) {}
    virtual ~WorkbookReader() = default;
    // False after the last row; throws corvane::Error for a damaged file or one past the limits.
    bool readRow(QStringList& cells);
    const QString& fileName() const { return m_fileName; }

protected:
    virtual bool nextRow(QStringList& cells) = 0;
    // Throws corvane::Error "无法读取“file”：cause".
    [[noreturn]] void fail(const QString& cause) const;
    [[noreturn]] void failCellTooLong(qint64 row, int column) const;
    [[noreturn]] void failTooManyColumns(qint64 row) const;

private:
    QString m_fileName;
    qint64 m_rows = 0;
    qint64 m_cells = 0;
};

// The format from the file's first bytes, whatever its name says; throws corvane::Error
// for a file that cannot be read.
WorkbookFormat sniffWorkbookFormat(const QString& fileName);

// The sheet named sheetName of an .xls or .xlsx workbook (an empty name: its first sheet), the
// whole of a .csv file, read as the given format. Throws corvane::Error naming the file and the cause.
std::unique_ptr<WorkbookReader> openWorkbookSheet(WorkbookFormat format, const QString& fileName,
                                                  const QString& sheetName);

// The sheet an import reads: "Sheet1" of an .xls or .xlsx workbook, the whole of a .csv file.
// Throws corvane::Error naming the file and the cause.
std::unique_ptr<WorkbookReader> openImportSheet(const QString& fileName);

// The name an import requires of its sheet.
inline QString importSheetName()
{
    return QStringLiteral("Sheet1");
}

}
