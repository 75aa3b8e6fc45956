#include "printing/QtPrintingSystem.h"

#include <QCoreApplication>

namespace {

// Tests of the printing module and above print through the machine's printing system, as the
// program does from start-up; they answer it by installing a double over it.
void useProgramPrintingSystem()
{
    corvane::usePrintingSystem();
}

}

Q_COREAPP_STARTUP_FUNCTION(useProgramPrintingSystem)
