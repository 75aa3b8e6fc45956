#pragma once
#include "typesetting/PageUnits.h"
#include "output/PaperKind.h"

namespace corvane {

enum class PageOrientation { Portrait, Landscape };

// A report page's `Page`: paper and margins.
struct PageSetup {
    PaperKind PaperSize = PaperKind::UserDefined;   // custom in every template
    PageOrientation Orientation = PageOrientation::Portrait;
    Tenths Width = Tenths(a4WidthTenths);
    Tenths Length = Tenths(a4LengthTenths);
    Tenths TopMargin;
    Tenths BottomMargin;
    Tenths LeftMargin;
    Tenths RightMargin;
    int Columns = 1;
    Tenths ColumnSpace;
};

}
