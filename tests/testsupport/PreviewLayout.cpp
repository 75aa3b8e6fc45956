/*
 * Waits for a page's layout by posting a zero-delay timer on the window again and again until the
 * page reports available, then runs the check and closes the window.
 */
#include "testsupport/PreviewLayout.h"

#include "output/ReportPage.h"
#include "outputwindows/PreviewWindow.h"

#include <QPointer>
#include <QTimer>

namespace corvane::test {

void whenLaidOut(ReportPage& page, PreviewWindow* window, std::function<void()> check)
{
    QTimer::singleShot(0, window, [&page, window, check] {
        if (!page.available()) {
            whenLaidOut(page, window, check);
            return;
        }
        // Guards against a check that deleted the window.
        QPointer<PreviewWindow> alive(window);
        check();
        if (alive)
            alive->close();
    });
}

}
