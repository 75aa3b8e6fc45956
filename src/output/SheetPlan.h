#pragma once
#include "output/PageSetup.h"
#include "output/PrinterCapabilities.h"
#include "output/PrinterSettings.h"
#include "typesetting/PageUnits.h"

#include <QString>

namespace corvane {

class PrintingSystem;
class ReportPage;
class PageRun;

// How the forms of a report page go onto a printer's paper, as the page engine lays them out:
// a printer that takes a user-defined size gets one sheet of the form's own size per form; any
// other prints on the paper it holds, as many forms one below the other as its length takes.
struct SheetPlan {
    bool ownSize = true;   // one form per sheet of the form's own size
    PaperKind paperKind = PaperKind::UserDefined;
    double paperWidth = 0;   // the sheet in tenths of a millimetre, portrait
    double paperLength = 0;
    int formsPerSheet = 1;
    // How far the form reaches beyond the paper's width, in tenths of a millimetre (0: it fits).
    double overhang = 0;

    // The paper as printers name it ("A4"), else its size in millimetres.
    QString paperName() const;
    // Form n of a job (from 1): the sheet it is printed on (from 1), and its place on that
    // sheet (1 at the top).
    int sheetOf(int form) const { return (form - 1) / formsPerSheet + 1; }
    int placeOf(int form) const { return (form - 1) % formsPerSheet + 1; }
};

// Forms of `formWidth` × `formLength` tenths of a millimetre (the detail band's height: what
// the engine breaks pages by) on `printer`'s paper.
SheetPlan sheetPlan(const PrinterCapabilities& printer, Tenths formWidth, Tenths formLength,
                    PageOrientation orientation = PageOrientation::Portrait);
// How many forms go on one paper sheet of `printer` (1 when it takes the form's own size).
int formsPerSheet(const PrinterCapabilities& printer, Tenths formWidth, Tenths formLength,
                  PageOrientation orientation = PageOrientation::Portrait);

// The plan for printing with `settings` (their printer, the default one, or a PDF file) a page
// of `page` whose band is `bandHeight` high. Without any printer nothing is printed: the form's
// own size. Throws corvane::Error when the printer cannot be opened.
SheetPlan printSheetPlan(PrintingSystem& system, const PrinterSettings& settings, const PageSetup& page,
                         Tenths bandHeight);
SheetPlan printSheetPlan(const ReportPage& page);
// The plan of a run already bound to its printer (a print run once its settings are applied):
// the printer it has read, without asking the printing system again.
SheetPlan printSheetPlan(const PageRun& run, const ReportPage& page);

// What the clerk is told before printing: "打印机不支持自定义纸张：每页 2 张 A4"; empty when each
// form gets a sheet of its own size.
QString sheetPlanNotice(const SheetPlan& plan);
// More about it, for the notice's tool tip: the part of the form that misses the paper.
QString sheetPlanDetail(const SheetPlan& plan);
// The notice for printing `page` as its settings stand now; a printer that cannot be opened is
// told as such.
QString printSheetNotice(const ReportPage& page);

}
