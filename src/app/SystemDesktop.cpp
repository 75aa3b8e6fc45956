/*
 * Provides the program's built-in Desktop as one SystemDesktop, made on first use, which writes
 * the start shortcut for the running executable, opens URLs through the system and holds at most
 * one grabbed global help key.
 */
#include "app/SystemDesktop.h"
#include "app/DesktopShortcut.h"
#include "app/GlobalHelpKey.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace corvane {

Desktop& Desktop::builtIn()
{
    static SystemDesktop real;
    return real;
}

SystemDesktop::SystemDesktop() = default;
SystemDesktop::~SystemDesktop() = default;

void SystemDesktop::writeShortcut()
{
    DesktopShortcut::write(QCoreApplication::applicationFilePath(), DesktopShortcut::startArguments());
}

void SystemDesktop::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

bool SystemDesktop::grabHelpKey(std::function<void()> pressed)
{
    // The held key is released before the new grab, so a failed grab leaves no key held at all.
    releaseHelpKey();
    auto key = std::make_unique<GlobalHelpKey>(std::move(pressed));
    if (!key->grab())
        return false;
    m_helpKey = std::move(key);
    return true;
}

void SystemDesktop::releaseHelpKey()
{
    m_helpKey.reset();
}

}
