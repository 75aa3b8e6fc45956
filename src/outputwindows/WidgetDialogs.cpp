/*
 * Implements the dialog service with Qt's own widgets: modal message boxes built through one setup
 * helper, and the standard open and save file pickers. Each call blocks until the user answers and
 * turns that answer into the service's result type.
 */
#include "outputwindows/WidgetDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvane {

namespace {

void setUp(QMessageBox& box, const QString& title, const QString& text, MessageIcon icon)
{
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    // Stop is shown with the Critical icon.
    case MessageIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    }
}

}

MessageResult WidgetDialogs::message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                                     MessageButtons buttons)
{
    QMessageBox box(parent);
    setUp(box, title, text, icon);
    switch (buttons) {
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::PrintOrReturn: {
        // Going back is the safe answer: it is the default, and Esc gives it too.
        QPushButton* print = box.addButton(QStringLiteral("继续打印"), QMessageBox::AcceptRole);
        QPushButton* back = box.addButton(QStringLiteral("返回修改"), QMessageBox::RejectRole);
        box.setDefaultButton(back);
        box.setEscapeButton(back);
        // Custom buttons make exec() return no standard button, so the answer is read from the
        // clicked button and this case returns on its own.
        box.exec();
        return box.clickedButton() == print ? MessageResult::Ok : MessageResult::Cancel;
    }
    }
    // Only an explicit Ok gives Ok; Cancel, Escape or the close box give Cancel.
    return box.exec() == QMessageBox::Ok ? MessageResult::Ok : MessageResult::Cancel;
}

int WidgetDialogs::choose(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                          const QStringList& buttons)
{
    QMessageBox box(parent);
    setUp(box, title, text, icon);
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons)
        added << box.addButton(caption, QMessageBox::ActionRole);
    // Escape, or the close box, is the last button: the way out.
    if (!added.isEmpty())
        box.setEscapeButton(added.last());
    box.exec();
    // The clicked button's position in the caption list, or -1 when the clicked button is not one
    // of those added.
    return int(added.indexOf(box.clickedButton()));
}

QString WidgetDialogs::openFileName(QWidget* parent, const QString& title, const QString& filter)
{
    // Empty when the user cancels.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString WidgetDialogs::saveFileName(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

}
