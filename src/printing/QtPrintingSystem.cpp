/*
 * Serves the program's printing interface from the machine's CUPS queues as QPrinterInfo lists
 * them, opening each queue, or a PDF file, as a QtPrinterDevice.
 */
#include "printing/QtPrintingSystem.h"

#include "core/Error.h"
#include "output/ReportWindows.h"
#include "printing/QtPrinterDevice.h"

#include <QPrinterInfo>
#include <cups/cups.h>

namespace corvane {

QStringList QtPrintingSystem::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

// -1 with no printers; otherwise the default's index, or 0 when the default is not in the list.
int QtPrintingSystem::defaultPrinterIndex() const
{
    const QStringList names = printerNames();
    if (names.isEmpty())
        return -1;
    const int index = names.indexOf(QPrinterInfo::defaultPrinterName());
    return index < 0 ? 0 : index;
}

std::unique_ptr<PrinterDevice> QtPrintingSystem::openPrinter(int index)
{
    // The list is read again, so the index is taken against the queues listed now; a queue that
    // has vanished since gives an error.
    const QStringList names = printerNames();
    if (index < 0 || index >= names.size())
        throw Error(unlistedPrinterMessage());
    const QPrinterInfo info = QPrinterInfo::printerInfo(names.at(index));
    if (info.isNull())
        throw Error(QStringLiteral("打印机“%1”现在不能使用").arg(names.at(index)));
    return std::make_unique<QtPrinterDevice>(info);
}

std::unique_ptr<PrinterDevice> QtPrintingSystem::openPdfFile(const QString& fileName)
{
    return QtPrinterDevice::pdfFile(fileName);
}

bool QtPrintingSystem::runSetupDialog(QWidget* parent, PrinterSetupRequest& request)
{
    return ReportWindows::current().confirmSettings(parent, request);
}

QString QtPrintingSystem::serviceFailure()
{
    // The destinations are fetched only to see whether the service answered, and freed at once; a
    // failure is reported only when none came back and the last error is service unavailable.
    cups_dest_t* destinations = nullptr;
    const int count = cupsGetDests(&destinations);
    cupsFreeDests(count, destinations);
    if (count == 0 && cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return QString::fromLocal8Bit(cupsLastErrorString());
    return QString();
}

void usePrintingSystem()
{
    // One instance for the program's life; setReal is given its address.
    static QtPrintingSystem machine;
    PrintingSystem::setReal(&machine);
}

}
