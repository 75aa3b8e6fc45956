/*
 * Every sheet reader's rows pass through readRow. It counts the rows and cells handed out, checks
 * them against WorkbookLimits and strips noncharacters before the caller sees them. The fail
 * helpers throw corvane::Error with the file name in front. sniffWorkbookFormat chooses the reader
 * from the file's first bytes, and openWorkbookSheet builds it.
 */
#include "workbooks/WorkbookReader.h"
#include "core/Error.h"
#include "workbooks/CellText.h"
#include "workbooks/CsvReader.h"
#include "workbooks/XlsSheetReader.h"
#include "workbooks/XlsxSheetReader.h"

#include <QFile>
#include <QFileInfo>

namespace corvane {

bool WorkbookReader::readRow(QStringList& cells)
{
    if (!nextRow(cells))
        return false;
    // Rows count from 1, so the 1048577th row fails, and messages number rows the way a sheet
    // does.
    if (++m_rows > WorkbookLimits::MaxRows)
        fail(QStringLiteral("工作表超过 %1 行的上限").arg(WorkbookLimits::MaxRows));
    if (cells.size() > WorkbookLimits::MaxColumns)
        failTooManyColumns(m_rows);
    // Padding cells count too: a row whose only value sits in column 16384 adds 16384.
    m_cells += cells.size();
    if (m_cells > WorkbookLimits::MaxCells)
        fail(QStringLiteral("工作表的单元格超过 %1 个的上限").arg(WorkbookLimits::MaxCells));
    for (qsizetype c = 0; c < cells.size(); ++c) {
        // The length is checked before noncharacters are stripped.
        if (cells[c].size() > WorkbookLimits::MaxCellCharacters)
            failCellTooLong(m_rows, int(c));
        removeNoncharacters(cells[c]);
    }
    return true;
}

void WorkbookReader::fail(const QString& cause) const
{
    throw Error(QStringLiteral("无法读取“%1”：%2").arg(m_fileName, cause));
}

void WorkbookReader::failCellTooLong(qint64 row, int column) const
{
    fail(QStringLiteral("第%1行第%2列的单元格超过 %3 个字符的上限")
             .arg(row)
             .arg(column + 1)
             .arg(WorkbookLimits::MaxCellCharacters));
}

void WorkbookReader::failTooManyColumns(qint64 row) const
{
    fail(QStringLiteral("第%1行超过 %2 列的上限").arg(row).arg(WorkbookLimits::MaxColumns));
}

WorkbookFormat sniffWorkbookFormat(const QString& fileName)
{
    QFile file(fileName);
    // A directory is refused before it is opened.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件“%1”：%2")
                        .arg(fileName, QFileInfo::exists(fileName) ? file.errorString() : QStringLiteral("文件不存在")));
    const QByteArray head = file.read(8);
    static const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == ole2)
        return WorkbookFormat::Xls;
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return WorkbookFormat::Xlsx;
    // A file shorter than eight bytes, or one starting with anything else, is read as CSV.
    return WorkbookFormat::Csv;
}

std::unique_ptr<WorkbookReader> openWorkbookSheet(WorkbookFormat format, const QString& fileName, const QString& sheetName)
{
    switch (format) {
    case WorkbookFormat::Xls: return std::make_unique<XlsSheetReader>(fileName, sheetName);
    case WorkbookFormat::Xlsx: return std::make_unique<XlsxSheetReader>(fileName, sheetName);
    case WorkbookFormat::Csv: return std::make_unique<CsvReader>(fileName);
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

std::unique_ptr<WorkbookReader> openImportSheet(const QString& fileName)
{
    return openWorkbookSheet(sniffWorkbookFormat(fileName), fileName, importSheetName());
}

}
