/*
 * Works out how forms go onto a printer's paper using the page engine's own break rule. plan keeps
 * the form's own size when asked and the printer accepts user-defined paper. Otherwise it takes
 * the printer's physical paper, counts the forms with formsOnLength and measures the overhang. The
 * printSheetPlan overloads get capabilities from a freshly opened printer or file device, or from
 * a run's settings. Without a printer they fall back to the page's own size. The notice and detail
 * functions turn a plan into text, which is empty for an own-size plan.
 */
#include "output/SheetPlan.h"

#include "core/Error.h"
#include "output/DeviceScale.h"
#include "output/PageRun.h"
#include "output/PrintingSystem.h"
#include "output/ReportPage.h"

#include <QPageSize>

namespace corvane {

namespace {

// The engine's rule: a band begins a new page when the space left, in whole tenths, is less
// than its height in whole tenths; a band longer than the paper still gets a page of its own.
int formsOnLength(double breakLength, Tenths formLength)
{
    // For example, a break length of 2970 with forms 1400 long: after one form 1570 is left, which
    // is at least 1400, so a second form fits. That leaves 170, so the result is 2. A height of 0
    // or less counts as one form, so the loop cannot run forever.
    const int need = roundHalfEven(formLength.value);
    if (need <= 0)
        return 1;
    int forms = 1;
    double used = need;
    while (roundHalfEven(breakLength - used) >= need) {
        ++forms;
        used += need;
    }
    return forms;
}

SheetPlan plan(const PrinterCapabilities& printer, bool askCustom, Tenths formWidth, Tenths pageLength,
               Tenths bandHeight, PageOrientation orientation)
{
    SheetPlan result;
    if (askCustom && printer.acceptsUserDefinedPaper()) {
        result.paperWidth = roundHalfEven(formWidth.value);
        result.paperLength = roundHalfEven(pageLength.value);
        // A custom paper keeps its length for the page breaks, whatever the orientation.
        result.formsPerSheet = formsOnLength(result.paperLength, bandHeight);
        return result;
    }
    result.ownSize = false;
    result.paperKind = printer.currentPaperKind;
    result.paperWidth = printer.physicalWidth;
    result.paperLength = printer.physicalLength;
    // Landscape swaps the sides: the physical width is the break length and the physical length
    // lies across.
    const double breakLength = orientation == PageOrientation::Landscape ? printer.physicalWidth : printer.physicalLength;
    result.formsPerSheet = formsOnLength(breakLength, bandHeight);
    const double across = orientation == PageOrientation::Landscape ? printer.physicalLength : printer.physicalWidth;
    // A form 2200 wide on paper 2100 across overhangs by 100; a narrower form gives 0.
    result.overhang = qMax(0.0, roundHalfEven(formWidth.value) - across);
    return result;
}

// The first of the names Qt gives a size ("Letter / ANSI A": "Letter").
QString shortName(QPageSize::PageSizeId id)
{
    return QPageSize::name(id).section(QStringLiteral(" / "), 0, 0);
}

}

QString SheetPlan::paperName() const
{
    // The printer's paper kind is named when Qt knows it. Otherwise the size in millimetres is
    // matched fuzzily against Qt's sizes, so 2100 × 2970 tenths becomes A4. Failing that, the size
    // is shown in whole millimetres.
    if (paperKind != PaperKind::None && paperKind != PaperKind::UserDefined) {
        const QPageSize::PageSizeId id = QPageSize::id(int(paperKind));
        if (id != QPageSize::Custom)
            return shortName(id);
    }
    const QSizeF millimetres(paperWidth / 10, paperLength / 10);
    const QPageSize::PageSizeId id = QPageSize::id(millimetres, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id != QPageSize::Custom)
        return shortName(id);
    return QStringLiteral("%1×%2 毫米").arg(millimetres.width(), 0, 'f', 0).arg(millimetres.height(), 0, 'f', 0);
}

SheetPlan sheetPlan(const PrinterCapabilities& printer, Tenths formWidth, Tenths formLength, PageOrientation orientation)
{
    // The form's length also serves as the band height, so each form breaks by its own length.
    return plan(printer, true, formWidth, formLength, formLength, orientation);
}

int formsPerSheet(const PrinterCapabilities& printer, Tenths formWidth, Tenths formLength, PageOrientation orientation)
{
    return sheetPlan(printer, formWidth, formLength, orientation).formsPerSheet;
}

SheetPlan printSheetPlan(PrintingSystem& system, const PrinterSettings& settings, const PageSetup& page, Tenths bandHeight)
{
    std::unique_ptr<PrinterDevice> printer;
    // An output file name wins over any printer; with neither, printer stays null and the plan
    // keeps the page's own size.
    if (!settings.outputFileName.isEmpty())
        printer = system.openPdfFile(settings.outputFileName);
    else if (system.hasPrinter()) {
        const int index = settings.printerIndex < 0 ? system.defaultPrinterIndex() : settings.printerIndex;
        // An index past the list throws, which printSheetNotice turns into the notice text itself.
        if (index >= system.printerNames().size())
            throw Error(PrintingSystem::unlistedPrinterMessage());
        printer = system.openPrinter(index);
    }
    if (!printer) {
        SheetPlan none;
        none.paperWidth = roundHalfEven(page.width.value);
        none.paperLength = roundHalfEven(page.length.value);
        return none;
    }
    // A custom sheet is asked for only when the page's paper size is user-defined.
    return plan(printer->capabilities(), page.paperSize == PaperKind::UserDefined, page.width, page.length, bandHeight,
                page.orientation);
}

SheetPlan printSheetPlan(const ReportPage& page)
{
    return printSheetPlan(page.printingSystem(), page.printerSettings, page.page, page.band.height);
}

SheetPlan printSheetPlan(const PageRun& run, const ReportPage& page)
{
    // The capabilities come from the run's settings, which it has already read, so no new printer
    // device is opened here.
    if (!run.hasPrinter()) {
        SheetPlan none;
        none.paperWidth = roundHalfEven(page.page.width.value);
        none.paperLength = roundHalfEven(page.page.length.value);
        return none;
    }
    return plan(run.settings().printer, page.page.paperSize == PaperKind::UserDefined, page.page.width,
                page.page.length, page.band.height, page.page.orientation);
}

QString sheetPlanNotice(const SheetPlan& plan)
{
    if (plan.ownSize)
        return QString();
    return QStringLiteral("打印机不支持自定义纸张：每页 %1 张 %2").arg(plan.formsPerSheet).arg(plan.paperName());
}

QString sheetPlanDetail(const SheetPlan& plan)
{
    if (plan.ownSize)
        return QString();
    QString detail = QStringLiteral("快递单一张接一张排在%1纸上，第二张从上一张的下边开始。").arg(plan.paperName());
    // The overhang is shown in whole millimetres, only when the form reaches past the paper.
    if (plan.overhang > 0)
        detail += QStringLiteral("快递单比纸宽，右边 %1 毫米印不到纸上。").arg(plan.overhang / 10, 0, 'f', 0);
    return detail + QStringLiteral("换用支持自定义纸张的打印机，每张快递单按自己的尺寸打印。");
}

QString printSheetNotice(const ReportPage& page)
{
    try {
        // An Error from opening the printer becomes the notice, so the clerk sees why no plan
        // could be made.
        return sheetPlanNotice(printSheetPlan(page));
    } catch (const Error& e) {
        return e.message();
    }
}

}
