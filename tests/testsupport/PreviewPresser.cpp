/*
 * Polls every 50 ms for a visible top-level widget named QRStandardPreview and, once its page run
 * has finished, clicks the enabled tool button captioned like the next wanted entry, one button
 * per tick.
 */
#include "testsupport/PreviewPresser.h"

#include "output/PageRun.h"
#include "outputwindows/PreviewWindow.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace corvane::test {

PreviewPresser::PreviewPresser(QStringList buttons)
{
    QObject::connect(&timer, &QTimer::timeout, [this, buttons]() mutable {
        // After the last button the timer keeps firing but does nothing.
        if (buttons.isEmpty())
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("QRStandardPreview") || !w->isVisible())
                continue;
            auto* preview = qobject_cast<PreviewWindow*>(w);
            // A preview still laying out puts every press off to a later tick.
            if (preview && preview->run() && preview->run()->status() != PageRun::Status::Finished)
                return;
            for (QToolButton* b : w->findChildren<QToolButton*>()) {
                if (b->text() == buttons.first() && b->isEnabled()) {
                    pressed << buttons.takeFirst();
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            }
        }
    });
    timer.start(50);
}

}
