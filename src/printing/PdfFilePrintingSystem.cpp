/*
 * Treats one PDF file as the only printer: its file name is the sole listed name, and only index 0
 * opens it.
 */
#include "printing/PdfFilePrintingSystem.h"

#include "core/Error.h"

namespace corvane {

QStringList PdfFilePrintingSystem::printerNames() const
{
    return {m_fileName};
}

std::unique_ptr<PrinterDevice> PdfFilePrintingSystem::openPrinter(int index)
{
    if (index != 0)
        throw Error(unlistedPrinterMessage());
    return openPdfFile(m_fileName);
}

}
