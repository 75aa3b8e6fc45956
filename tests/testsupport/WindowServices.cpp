#include "outputwindows/WidgetReportWindows.h"

#include <QCoreApplication>

namespace {

// Tests of the window modules and above run with the window services the program sets up at
// start-up; tests answer them by installing their doubles over them.
void useProgramWindowServices()
{
    corvane::useWindowServices();
}

}

Q_COREAPP_STARTUP_FUNCTION(useProgramWindowServices)
