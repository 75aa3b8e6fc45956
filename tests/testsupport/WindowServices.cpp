#include "outputwindows/WidgetReportWindows.h"
#include "printing/QtPrintingSystem.h"

#include <QCoreApplication>

namespace {

// Every test runs with the printing system and window services the program sets up at start-up;
// tests answer them by installing their doubles over them.
void useProgramServices()
{
    corvane::usePrintingSystem();
    corvane::useWindowServices();
}

}

Q_COREAPP_STARTUP_FUNCTION(useProgramServices)
