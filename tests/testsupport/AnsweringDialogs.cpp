/*
 * Acts as the process's Dialogs from construction to destruction. Every message, choice and file
 * dialog is logged and answered from queues the test fills beforehand.
 */
#include "testsupport/AnsweringDialogs.h"

namespace corvane::test {

AnsweringDialogs::AnsweringDialogs()
{
    Dialogs::install(this);
}

AnsweringDialogs::~AnsweringDialogs()
{
    Dialogs::install(nullptr);
}

MessageResult AnsweringDialogs::message(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                                        MessageButtons buttons)
{
    // An empty answers queue answers Ok, so a test queues answers only for boxes that must get
    // something else.
    messages.push_back({title, text, icon, buttons, {}});
    return answers.isEmpty() ? MessageResult::Ok : answers.takeFirst();
}

int AnsweringDialogs::choose(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                             const QStringList& buttons)
{
    // A choice box is logged with Ok as its buttons and the offered labels in choices. This keeps
    // one ordered log of both kinds.
    messages.push_back({title, text, icon, MessageButtons::Ok, buttons});
    return choices.isEmpty() ? -1 : choices.takeFirst();
}

QString AnsweringDialogs::openFileName(QWidget*, const QString& title, const QString& filter)
{
    // Open and save dialogs share fileNames, so queued names are taken in dialog order whichever
    // kind asks.
    fileDialogs << QStringList{QStringLiteral("open"), title, filter};
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString AnsweringDialogs::saveFileName(QWidget*, const QString& title, const QString& filter)
{
    fileDialogs << QStringList{QStringLiteral("save"), title, filter};
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QStringList AnsweringDialogs::texts() const
{
    QStringList all;
    for (const RecordedMessage& m : messages)
        all << m.text;
    return all;
}

}
