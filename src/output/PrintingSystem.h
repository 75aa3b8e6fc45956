#pragma once
#include "core/InstallableService.h"
#include "output/PrinterDevice.h"
#include "output/PrinterSetupRequest.h"

#include <QStringList>
#include <memory>

class QWidget;

namespace corvane {

// The printing system: installed printers, the default printer, printer objects and the
// standard print dialog. The real one (CUPS through QPrinter) is installed at start-up by
// usePrintingSystem(); tests install a double.
class PrintingSystem : public InstallableService<PrintingSystem> {
public:
    virtual ~PrintingSystem() = default;

    virtual QStringList printerNames() const = 0;
    virtual int defaultPrinterIndex() const = 0;   // -1 when no printer is installed
    // A new printer object on printer `index` of printerNames(); throws corvane::Error.
    virtual std::unique_ptr<PrinterDevice> openPrinter(int index) = 0;
    // A printer object writing a PDF file (print to file).
    virtual std::unique_ptr<PrinterDevice> openPdfFile(const QString& fileName) = 0;
    // The modal setup dialog; false when the user cancelled.
    virtual bool runSetupDialog(QWidget* parent, PrinterSetupRequest& request) = 0;

    bool hasPrinter() const { return defaultPrinterIndex() >= 0; }
    // What is said when a printer index is not one of printerNames().
    static QString unlistedPrinterMessage() { return QStringLiteral("所选的打印机不存在"); }

    // Until the real one is installed: no printer.
    static PrintingSystem& builtIn();
};

// No printer at all: a check, which prints nothing, lays pages out without asking any print service.
class NoPrintingSystem final : public PrintingSystem {
public:
    QStringList printerNames() const override { return {}; }
    int defaultPrinterIndex() const override { return -1; }
    std::unique_ptr<PrinterDevice> openPrinter(int index) override;
    std::unique_ptr<PrinterDevice> openPdfFile(const QString& fileName) override;
    bool runSetupDialog(QWidget*, PrinterSetupRequest&) override { return false; }
};

}
