/*
 * Answers a printer setup dialog from a 10 ms timer on the application. Each tick looks for a
 * visible PrinterSetupDialog. On the first one found it stops, records the printers offered, and
 * then either picks and confirms or presses the other visible buttons. The timer holds only a weak
 * pointer, so the caller must keep the returned answer alive until the dialog shows; dropping it
 * deletes the timer.
 */
#include "testsupport/SetupDialogAnswer.h"

#include "outputwindows/PrinterSetupDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace corvane::test {

std::shared_ptr<SetupAnswer> answerSetupDialog(const QString& printer)
{
    auto answer = std::make_shared<SetupAnswer>();
    answer->poll = new QTimer(qApp);
    QObject::connect(answer->poll, &QTimer::timeout, qApp, [weak = std::weak_ptr<SetupAnswer>(answer), printer] {
        const std::shared_ptr<SetupAnswer> waiting = weak.lock();
        if (!waiting || waiting->seen)
            return;
        PrinterSetupDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<PrinterSetupDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        // Stopped and marked seen before any click, so no later tick answers a second time.
        waiting->poll->stop();
        waiting->seen = true;
        for (int i = 0; i < dialog->printerBox()->count(); ++i)
            waiting->printers << dialog->printerBox()->itemText(i);
        if (printer.isEmpty()) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button != dialog->confirmButton() && button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // findText gives -1 for a printer that is not listed, which leaves no selection before
        // confirm is pressed.
        dialog->printerBox()->setCurrentIndex(dialog->printerBox()->findText(printer));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    answer->poll->start(10);
    return answer;
}

}
