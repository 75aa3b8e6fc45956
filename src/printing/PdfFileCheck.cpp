#include "printing/PdfFileCheck.h"

#include <QFile>

#include <qpdf/QPDF.hh>

#include <cstring>
#include <exception>

namespace corvane {

bool pdfFileWhole(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 32)
        return false;
    // Read from the mapped file: through qpdf's own file reader each object costs a seek.
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    // qpdf reads a file that lacks its end marker; the writer's last bytes are that marker.
    const QByteArray tail = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped) + file.size() - 16, 16);
    if (!tail.trimmed().endsWith("%%EOF"))
        return false;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(false);
        pdf.processMemoryFile(QFile::encodeName(fileName).constData(), reinterpret_cast<const char*>(mapped),
                              size_t(file.size()));
        // Each object where the table says (resolving them all would cost five times as much).
        for (const auto& [id, entry] : pdf.getXRefTable()) {
            if (entry.getType() != 1)   // 1: an object of its own at an offset
                continue;
            const QByteArray header = QByteArray::number(id.getObj()) + ' ' + QByteArray::number(id.getGen()) + " obj";
            const qint64 offset = entry.getOffset();
            if (offset < 0 || offset + header.size() > file.size()
                || std::memcmp(mapped + offset, header.constData(), size_t(header.size())) != 0)
                return false;
        }
        return !pdf.anyWarnings();
    } catch (const std::exception&) {
        return false;
    }
}

}
