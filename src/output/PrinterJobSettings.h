#pragma once
#include "output/PageSetup.h"
#include "output/PaperKind.h"

namespace corvane {

// The device settings handed to a printer before its job starts.
struct PrinterJobSettings {
    PaperKind paperKind = PaperKind::A4;
    double paperWidth = a4WidthTenths;   // tenths of a millimetre
    double paperLength = a4LengthTenths;
    PageOrientation orientation = PageOrientation::Portrait;
    int copies = 1;
    bool duplex = false;
    DuplexMode extendedDuplex = DuplexMode::Unset;
    PaperSource paperSource = PaperSource::Automatic;
    Collation collate = Collation::Uncollated;
    int printQuality = 0;
    ColourMode colour = ColourMode::PrinterChoice;
};

}
