#pragma once
#include "output/PaperKind.h"
#include "typesetting/PageUnits.h"

namespace corvane {

enum class PageOrientation { Portrait, Landscape };

// A report page's `Page`: paper and margins.
struct PageSetup {
    PaperKind paperSize = PaperKind::UserDefined;   // custom in every template
    PageOrientation orientation = PageOrientation::Portrait;
    Tenths width = Tenths(a4WidthTenths);
    Tenths length = Tenths(a4LengthTenths);
    Tenths topMargin;
    Tenths bottomMargin;
    Tenths leftMargin;
    Tenths rightMargin;
    int columns = 1;
    Tenths columnSpace;
};

}
