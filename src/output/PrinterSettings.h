#pragma once
#include "output/PaperKind.h"

#include <QString>

namespace corvane {

// A report page's `PrinterSettings`; changed only by the printer setup dialog.
struct PrinterSettings {
    static constexpr int DefaultPrinter = -1;
    static constexpr PaperSource AutomaticBin = PaperSource::Automatic;

    int copies = 1;
    int firstPage = 0;   // 0 and 0: all pages
    int lastPage = 0;
    int printerIndex = DefaultPrinter;
    PaperSource outputBin = AutomaticBin;
    bool duplex = false;
    int printQuality = 0;
    Collation collate = Collation::Uncollated;
    ColourMode colourOption = ColourMode::PrinterChoice;
    // Set when "print to file" was chosen in the setup dialog: the job goes to this PDF file.
    QString outputFileName;

    bool pageInRange(int page) const
    {
        return (firstPage <= 0 || page >= firstPage) && (lastPage <= 0 || page <= lastPage);
    }
};

}
