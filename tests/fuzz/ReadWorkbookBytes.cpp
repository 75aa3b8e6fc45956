/*
 * Picks a reader for one workbook format and pulls rows until the reader stops or refuses the
 * file. formatFromName maps the build's format name onto WorkbookFormat.
 */
#include "ReadWorkbookBytes.h"
#include "core/Error.h"
#include "workbooks/XlsSheetReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>

namespace corvane::fuzz {

void readWorkbookBytes(WorkbookFormat format, const uint8_t* data, size_t size)
{
    // One path per process, truncated and rewritten on every run.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("corvane-fuzz-%1.bin").arg(QCoreApplication::applicationPid()));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        std::unique_ptr<WorkbookReader> reader;
        // The eight bytes a compound file starts with. .xls input lacking them goes to
        // XlsSheetReader from memory. All other input is written out and opened through
        // openWorkbookSheet.
        static const char ole2[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        // The size test comes first, so memcmp never reads past a short input.
        if (format == WorkbookFormat::Xls && (size < 8 || std::memcmp(data, ole2, 8) != 0)) {
            reader = std::make_unique<XlsSheetReader>(path, bytes, importSheetName());
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
            file.close();
            reader = openWorkbookSheet(format, path, importSheetName());
        }
        QStringList cells;
        while (reader->readRow(cells)) {}
    } catch (const Error&) {}
}

// Leaves *format untouched when the name is not xls, xlsx or csv.
bool formatFromName(const char* name, WorkbookFormat* format)
{
    const QByteArray n(name);
    if (n == "xls")
        *format = WorkbookFormat::Xls;
    else if (n == "xlsx")
        *format = WorkbookFormat::Xlsx;
    else if (n == "csv")
        *format = WorkbookFormat::Csv;
    else
        return false;
    return true;
}

}
