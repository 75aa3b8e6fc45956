#include "book/ListExport.h"
#include "book/List.h"
#include "core/Error.h"
#include "core/OutputFile.h"
#include "workbooks/XlsWriter.h"

#include <QFile>
#include <cerrno>

namespace corvane {

void exportListToXls(List& list, const QString& fileName)
{
    const int rows = list.rowCount();
    const QByteArray workbook =
        XlsWriter::workbookFile(list.columns(), rows, [&list](int row, int column) { return list.value(row, column); });
    // Through OutputFile: a new workbook of addresses is for its owner only, and never an open book.
    OutputFile output(fileName);
    QFile file(output.temporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(workbook) != workbook.size()
        || !file.flush())
        throw Error(OutputFile::writeFailure(fileName, errno ? errno : EIO));
    file.close();
    output.commit();
    if (rows > 0)
        list.setCurrentRow(rows - 1);
}

}
