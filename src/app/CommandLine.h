#pragma once
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane {

// One option of a command line: its names ("b" is -b, "book" is --book), the name of its value
// (null: a switch) and what it does, for the help text.
struct OptionRow {
    QStringList names;
    const char* valueName;
    const char* description;
};

// A command line read by QCommandLineParser from a table of options; -h/--help is always one
// of them. What the user got wrong is told by kind, so that each command words it in its own way.
class CommandLine {
public:
    // `words`: how many plain words (an action, names, files) may stand among the options.
    explicit CommandLine(std::span<const OptionRow> rows, int words = 0);

    enum class Mistake { None, UnknownOption, MissingValue, GivenTwice, StrayWord };
    // `arguments` without the program's (and subcommand's) name. False on a mistake.
    bool parse(const QStringList& arguments);
    Mistake mistake() const { return m_mistake; }
    QString mistaken() const { return m_mistaken; }   // the option ("--name") or word at fault

    bool helpAsked() const { return m_parser.isSet(QStringLiteral("help")); }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }
    QStringList words() const { return m_parser.positionalArguments(); }

    // The rows as the option list of a help text, one aligned line each, -h/--help included.
    static QString optionList(std::span<const OptionRow> rows);

private:
    std::span<const OptionRow> m_rows;
    int m_words;
    QCommandLineParser m_parser;
    Mistake m_mistake = Mistake::None;
    QString m_mistaken;
};

// A headless subcommand: `corvane NAME ...`. It takes the arguments after its own name and
// returns the process's exit status. A new subcommand is one row of subcommands() and its function.
struct Subcommand {
    const char* name;
    const char* synopsis;   // the arguments, for the program's own help text
    int (*run)(const QStringList& arguments);
};

std::span<const Subcommand> subcommands();

// What `corvane COMMAND` answers to a usage mistake: the mistake and the help on standard error, status 2.
int usageMistake(const char* command, const QString& mistake, const QString& help);
// Parses a subcommand's arguments: a mistake is answered as above, --help with the help on standard
// output and status 0. Empty when the command goes on.
std::optional<int> answerUsage(CommandLine& line, const QStringList& arguments, const char* command, const QString& help);
const Subcommand* findSubcommand(const QString& name);

}

namespace corvane {

class Connection;

// The options that choose the book, which every subcommand reading one takes: --book FILE or
// --server CONNINFO.
std::vector<OptionRow> withBookOptions(std::span<const OptionRow> rows);
// Checks them: empty when usable, else what is wrong (given both, a password in the string…).
QString bookOptionsProblem(const CommandLine& line);
// The book they name, opened: a server's, or the file (made empty when missing, and said so on
// standard error as `command` when `create`; when not, a missing file gives nullptr). Throws Error.
std::unique_ptr<Connection> openCommandBook(const CommandLine& line, const char* command, bool create = true);

}
