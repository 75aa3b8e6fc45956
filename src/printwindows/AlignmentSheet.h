#pragma once
#include "output/ReportPage.h"

namespace corvane {

struct WaybillTemplate;

// 打印校准页: the template's page with every print box drawn as a thin frame carrying its field
// name, the banner, and millimetre scales along the top and left edges of the paper. The frames
// and the banner stand where the window prints now (its moves applied); the scales stay on the
// paper's edges, so laid on the form the sheet shows in millimetres how far each box is off.
class AlignmentSheetPage : public ReportPage {
    Q_OBJECT
public:
    explicit AlignmentSheetPage(const WaybillTemplate& waybillTemplate, QObject* parent = nullptr);

    // Tenths of a millimetre: the frames' line width and the scales' tick lengths.
    static constexpr double lineWidth = 2;
    static constexpr double tick = 20, halfTick = 35, longTick = 50;
};

}
