#pragma once
#include "output/PrinterCapabilities.h"
#include "output/PrinterJobSettings.h"

#include "core/Error.h"

#include <QString>
#include <functional>

class QPainter;

namespace corvane {

// One printer of the printing system, bound for one run. A job is drawn sheet by sheet:
// beginJob opens the job and its first sheet, newSheet starts each further sheet.
// Failures throw corvane::Error.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    virtual QString name() const = 0;
    virtual PrinterCapabilities capabilities() const = 0;
    virtual void applySettings(const PrinterJobSettings& settings) = 0;
    virtual QPainter* beginJob(const QString& documentName) = 0;
    virtual QPainter* newSheet() = 0;
    virtual void endJob() = 0;     // hands the sheets to the printing system
    virtual void abortJob() = 0;   // none of the sheets is printed

    // Called by endJob once the job is complete, before any of it goes to the printing system:
    // what must be settled before a sheet can reach the printer is settled there.
    std::function<void()> handingOver;
    // Called by endJob once the printing system has accepted the whole job, with its id there.
    std::function<void(const QString& systemJob)> accepted;
    // Asked by endJob between the parts it sends, after processing pending events: false
    // cancels the job at the printing system, and endJob then throws JobCancelled.
    std::function<bool()> keepSending;
};

// A job cancelled while it was being sent: what the printing system has printed of it.
class JobCancelled : public Error {
public:
    using Error::Error;
};

}
