#pragma once
#include <QString>
#include <optional>

namespace corvane {

// The address book this run works on, chosen once at start-up and opened by every Connection
// the program makes. Until it is chosen: data.mdb in the working directory.
class OpenBook {
public:
    static QString path();
    static void set(const QString& path);
    // The server's connection string when this run works on a book on a PostgreSQL server
    // (--server); empty for the file. Stations on one server share its book.
    static QString server();
    static void setServer(const QString& conninfo);

    enum class Source {
        Option,          // --book FILE
        WorkingFolder,   // data.mdb in the folder the program was started in
        UserFolder,      // the user's own book, $XDG_DATA_HOME/corvane/data.mdb
    };
    struct Choice {
        QString path;   // absolute
        Source source = Source::UserFolder;
        bool created = false;   // the user's book was missing and has just been made, empty
    };

    // --book wins (relative to the working folder); then a data.mdb the working folder already
    // holds; otherwise the user's own book.
    static Choice choose(const QString& option, const QString& workingFolder, const QString& userFolder);
    // $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
    static QString dataHome();
    // dataHome()/corvane: where the user's own book lives.
    static QString userFolder();

    // Chooses with the real working and user folders and makes the user's book when it is
    // missing. Throws corvane::Error naming the folder and the cause when it cannot be made.
    static Choice prepare(const QString& option);
    // prepare(), then the choice is the book of this run.
    static Choice start(const QString& option);
    // What start() chose; none before it ran (tests, tools).
    static std::optional<Choice> startChoice();
    // Back to nothing chosen: data.mdb in the working directory.
    static void reset();
    // Told once, when the user's book has just been made.
    static QString createdNotice(const QString& path);

    // Makes `path` and its folder as an empty address book, written beside it and renamed into
    // place; false when another start made it first. Throws corvane::Error.
    static bool createEmpty(const QString& path);
};

}
