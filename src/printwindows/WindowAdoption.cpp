/*
 * Moves a window under a visible owner, then restores the geometry, state and visibility read
 * before setParent, which hides the widget.
 */
#include "printwindows/WindowAdoption.h"

#include <QWidget>

namespace corvane {

void adoptWindow(QWidget* owner, QWidget* window)
{
    // Nothing is done without both widgets, while the owner is hidden, or when the window is
    // already adopted.
    if (!owner || !window || !owner->isVisible() || window->parentWidget() == owner)
        return;
    const bool wasVisible = window->isVisible();
    const Qt::WindowStates state = window->windowState();
    const QRect place = window->geometry();
    window->setParent(owner, window->windowFlags() | Qt::Window);
    window->setGeometry(place);
    window->setWindowState(state);
    if (wasVisible)
        window->show();
}

}
