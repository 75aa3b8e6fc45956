/*
 * Implements the static helpers of Dialogs on the service that current() returns, and the console
 * service that builtIn() hands out. An error goes through runGuarded, which catches it, runs
 * beforeMessage and calls showError. showError takes its title from errorTitle and its text from
 * errorText.
 */
#include "core/Dialogs.h"
#include "core/ConsoleDialogs.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <cstdio>

namespace corvane {

MessageResult ConsoleDialogs::message(QWidget*, const QString&, const QString& text, MessageIcon, MessageButtons)
{
    // The title, icon and buttons are ignored and every box answers Ok, so through this service
    // confirm and askToPrintCutText give true.
    std::fprintf(stderr, "%s\n", (m_prefix + text).toLocal8Bit().constData());
    return MessageResult::Ok;
}

int Dialogs::choose(QWidget* parent, const QString& title, const QString& text, MessageIcon icon, const QStringList&)
{
    // The default for services without custom buttons: the text is shown as an OK box, and -1 is
    // given as though the box were closed.
    message(parent, title, text, icon, MessageButtons::Ok);
    return -1;
}

Dialogs& Dialogs::builtIn()
{
    static ConsoleDialogs console;
    return console;
}

void Dialogs::hint(QWidget* parent, const QString& text, MessageIcon icon)
{
    current().message(parent, QStringLiteral("提示"), text, icon, MessageButtons::Ok);
}

bool Dialogs::confirm(QWidget* parent, const QString& text)
{
    return current().message(parent, QStringLiteral("提示"), text, MessageIcon::Warning, MessageButtons::OkCancel)
           == MessageResult::Ok;
}

bool Dialogs::askToPrintCutText(QWidget* parent, const QString& text)
{
    return current().message(parent, QStringLiteral("提示"), text, MessageIcon::Warning, MessageButtons::PrintOrReturn)
           == MessageResult::Ok;
}

QString Dialogs::errorText(const QString& text)
{
    // A Chinese sentence already ends in its own stop; "。." would read as a typing slip.
    static const QString chineseStops = QStringLiteral("。！？");
    // The stop is added only when the last character sorts after '.'. So "abc" becomes "abc.",
    // while "done." and "ok!" stay as they are, because '.' and '!' do not sort after '.'.
    if (!text.isEmpty() && text.back() > QLatin1Char('.') && !chineseStops.contains(text.back()))
        return text + QLatin1Char('.');
    return text;
}

namespace {
QString& errorTitleSet()
{
    static QString title;
    return title;
}
}

void Dialogs::setErrorTitle(const QString& title)
{
    errorTitleSet() = title;
}

QString Dialogs::errorTitle()
{
    // An empty title that was set falls back to the application name, so setting an empty string
    // undoes a custom title.
    return errorTitleSet().isEmpty() ? QCoreApplication::applicationName() : errorTitleSet();
}

bool Dialogs::runGuarded(QWidget* parent, const std::function<void()>& handler, const std::function<void()>& beforeMessage)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const Error& e) {
        // Error is caught first because it is also a std::exception; its own QString is used
        // rather than decoding what() again.
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    if (beforeMessage)
        beforeMessage();
    showError(parent, message);
    return false;
}

void Dialogs::showError(QWidget* parent, const QString& text)
{
    current().message(parent, errorTitle(), errorText(text), MessageIcon::Stop, MessageButtons::Ok);
}

}
