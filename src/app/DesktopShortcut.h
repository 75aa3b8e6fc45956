#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvane {

// The desktop entry that starts the running program on the book it opened:
// one in the user's desktop folder ("Corvane快递单打印软件(专业版).desktop") and one in the
// user's applications folder ("corvane.desktop", over the installed package's own), where menus
// and launchers look. Both are the packaged entry (packaging/corvane.desktop) pointed at this
// program.
class DesktopShortcut {
public:
    // The desktop folder the XDG user directories name (~/.config/user-dirs.dirs, e.g. ~/桌面),
    // else ~/Desktop; empty when the user turned the desktop folder off (set to the home folder).
    static QString desktopFolder();
    static QString filePath();                            // the entry in the desktop folder
    static QString applicationsFolder();                  // $XDG_DATA_HOME/applications
    static QString menuEntryPath();                       // the entry in that folder
    static QString iconPath(const QString& executable);   // the icon shipped beside the program
    // The installed icon's theme name when the program is installed with its icons
    // (<prefix>/bin beside <prefix>/share/icons), else iconPath(), written there when missing.
    static QString icon(const QString& executable);
    static QByteArray entry(const QString& executable, const QString& icon, const QStringList& arguments = {});
    // What the entries carry for this run: --server with the server's connection string, or --book
    // with the book it opened, unless that is the user's own book or nothing was chosen.
    static QStringList startArguments();

    struct Written {
        bool desktop = false;   // false too where there is no desktop folder: none is made
        bool menu = false;
    };
    // Writes (or overwrites) both entries and makes them executable; an entry that already says
    // the same is left as it is. True in Written when the entry is there as wanted.
    static Written write(const QString& executable, const QStringList& arguments = {});

    // Quoting of the Exec key and escaping of string values, as desktop entries want them.
    static QString execArgument(const QString& argument);
    static QString escapeValue(const QString& value);
};

}
