#pragma once

class QWidget;

namespace corvane {

// Makes a window the engine opened (a preview, a progress window) belong to a modal window that
// is open, so that it is not blocked by it: it keeps its place, state and visibility.
void adoptWindow(QWidget* owner, QWidget* window);

}
