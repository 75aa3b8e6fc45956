#pragma once
#include <QStringList>
#include <QTimer>

namespace corvane::test {

// Presses the shown preview's tool buttons by their captions, in order, each once the preview has
// been laid out (a print pressed earlier is ignored, as the clerk's is); remembers what it pressed.
struct PreviewPresser {
    explicit PreviewPresser(QStringList buttons);
    QStringList pressed;
    QTimer timer;
};

}
