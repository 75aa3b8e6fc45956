/*
 * Holds the subcommand table and CommandLine, a QCommandLineParser driven by a table of OptionRow.
 * The constructor registers each row, plus -h/--help unless a row already names "help". parse then
 * sorts any failure into a Mistake, and answerUsage turns that, or a help request, into an exit
 * status. optionList lays out the help text. The book helpers append --book and --server, check
 * them, and open the Connection they name.
 */
#include "app/CommandLine.h"

#include "app/Commands.h"
#include "book/Connection.h"
#include "book/OpenBook.h"
#include "book/ServerBackend.h"
#include "core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace corvane {

namespace {

const Subcommand subcommandRows[] = {
    {"catalogue", "--window dd|edd|pd|ped", runCatalogueCommand},
    {"render", "--window dd|edd|pd|ped --template N ...（详见 corvane render --help）", runRenderCommand},
    {"recognize", "[--jsonl] < 文本", runRecognizeCommand},
    {"log", "[--since 日期] [--search 文字]", runLogCommand},
    {"orders", "import 文件", runOrdersCommand},
    {"shipments", "--since 日期 [--until 日期] --csv 文件 | --xlsx 文件", runShipmentsCommand},
    {"template", "list|copy|export|import|delete …（详见 corvane template --help）", runTemplateCommand},
};

const OptionRow helpRow{{"h", "help"}, nullptr, "显示本说明后退出"};

// Columns a terminal gives the text: Han characters take two.
int displayWidth(const QString& text)
{
    // Counts terminal columns: any code unit at or above U+2E80 counts two. For example, "--book
    // 文件" is 7 + 2×2 = 11.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

bool hasOwnHelp(std::span<const OptionRow> rows)
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const OptionRow& row) { return row.names.contains(QStringLiteral("help")); });
}

QString dashed(const QString& name)
{
    // A one-letter name gets one dash and a longer name gets two: "h" gives "-h", "help" gives
    // "--help".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}

std::span<const Subcommand> subcommands()
{
    return subcommandRows;
}

int usageMistake(const char* command, const QString& mistake, const QString& help)
{
    // Status 2 marks a usage mistake; answerUsage returns 0 for --help.
    std::fputs(qPrintable(QStringLiteral("corvane %1：%2\n").arg(QLatin1String(command), mistake) + help), stderr);
    return 2;
}

std::optional<int> answerUsage(CommandLine& line, const QStringList& arguments, const char* command, const QString& help)
{
    if (!line.parse(arguments))
        return usageMistake(command, QStringLiteral("参数“%1”不对").arg(line.mistaken()), help);
    if (line.helpAsked()) {
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    return std::nullopt;
}

const Subcommand* findSubcommand(const QString& name)
{
    const auto found = std::find_if(std::begin(subcommandRows), std::end(subcommandRows),
                                    [&name](const Subcommand& row) { return name == QLatin1String(row.name); });
    return found == std::end(subcommandRows) ? nullptr : found;
}

CommandLine::CommandLine(std::span<const OptionRow> rows, int words) : m_rows(rows), m_words(words)
{
    // Makes "-book" read as --book rather than as the single letters -b -o -o -k.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto add = [this](const OptionRow& row) {
        m_parser.addOption(row.valueName ? QCommandLineOption(row.names, QString::fromUtf8(row.description),
                                                              QString::fromUtf8(row.valueName))
                                         : QCommandLineOption(row.names, QString::fromUtf8(row.description)));
    };
    for (const OptionRow& row : rows)
        add(row);
    if (!hasOwnHelp(rows))
        add(helpRow);
}

bool CommandLine::parse(const QStringList& arguments)
{
    m_mistake = Mistake::None;
    m_mistaken.clear();
    const auto wrong = [this](Mistake mistake, const QString& what) {
        m_mistake = mistake;
        m_mistaken = what;
        return false;
    };
    // The parser takes the first word as the program's name, so one is put in front of the
    // arguments.
    if (!m_parser.parse(QStringList{QStringLiteral("corvane")} + arguments)) {
        if (!m_parser.unknownOptionNames().isEmpty())
            return wrong(Mistake::UnknownOption, dashed(m_parser.unknownOptionNames().constFirst()));
        // The parser takes any next word as a value, so only the last option can lack one.
        const QString last = arguments.isEmpty() ? QString() : arguments.constLast();
        // Strips one or two leading dashes so the word can be compared with the rows' names.
        const QString name = QString(last).remove(QRegularExpression(QStringLiteral("^--?")));
        const bool valued = std::any_of(m_rows.begin(), m_rows.end(), [&name](const OptionRow& row) {
            return row.valueName && row.names.contains(name);
        });
        // For arguments "--window" alone, the name is "window", which takes a value, so this is
        // MissingValue with "--window" at fault. Either way, the raw last word is what is
        // reported.
        return wrong(valued ? Mistake::MissingValue : Mistake::UnknownOption, last);
    }
    // Only the first extra word is reported: the one at index m_words.
    if (m_parser.positionalArguments().size() > m_words)
        return wrong(Mistake::StrayWord, m_parser.positionalArguments().at(m_words));
    for (const OptionRow& row : m_rows) {
        // Only options that take a value are checked: "--book a --book b" is GivenTwice "--book".
        // Repeating a switch is not treated as a mistake.
        if (row.valueName && m_parser.values(row.names.constLast()).size() > 1)
            return wrong(Mistake::GivenTwice, dashed(row.names.constLast()));
    }
    return true;
}

QString CommandLine::optionList(std::span<const OptionRow> rows)
{
    std::vector<OptionRow> listed(rows.begin(), rows.end());
    if (!hasOwnHelp(rows))
        listed.push_back(helpRow);
    QStringList lefts;
    // Each line's left part is followed by at least two spaces. "--window dd|edd|pd|ped" is 22
    // columns wide, which moves the descriptions to column 24.
    int column = 18;   // where the descriptions start, past the longest option
    for (const OptionRow& row : listed) {
        QStringList spelled;
        for (const QString& name : row.names)
            spelled << dashed(name);
        QString left = spelled.join(QStringLiteral(", "));
        if (row.valueName)
            left += QLatin1Char(' ') + QString::fromUtf8(row.valueName);
        column = qMax(column, displayWidth(left) + 2);
        lefts << left;
    }
    QString text;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const QString& left = lefts.at(qsizetype(i));
        // The padding is the column minus the left part's display width, so Han value names stay
        // aligned.
        text += QStringLiteral("  ") + left + QString(column - displayWidth(left), QLatin1Char(' '))
                + QString::fromUtf8(listed[i].description) + QLatin1Char('\n');
    }
    return text;
}

const OptionRow bookOptionRows[] = {
    {{"book"}, "文件", "读这个地址簿文件"},
    {{"server"}, "连接串", "读 PostgreSQL 服务器上共用的地址簿（libpq 连接串，密码写在 ~/.pgpass）"},
};

std::vector<OptionRow> withBookOptions(std::span<const OptionRow> rows)
{
    std::vector<OptionRow> all(rows.begin(), rows.end());
    // The book rows come after the command's own rows, and so they follow them in the help text.
    all.insert(all.end(), std::begin(bookOptionRows), std::end(bookOptionRows));
    return all;
}

QString bookOptionsProblem(const CommandLine& line)
{
    // With no --server, the result is empty: --book alone, or neither option, needs no check.
    if (!line.isSet(QStringLiteral("server")))
        return QString();
    if (line.isSet(QStringLiteral("book")))
        return QStringLiteral("选项 --book 和 --server 只能选一个。");
    // An empty answer from conninfoProblem means the connection string is usable.
    return ServerBackend::conninfoProblem(line.value(QStringLiteral("server")));
}

std::unique_ptr<Connection> openCommandBook(const CommandLine& line, const char* command, bool create)
{
    std::unique_ptr<Connection> connection;
    if (line.isSet(QStringLiteral("server"))) {
        // --server takes precedence; bookOptionsProblem has already refused a line that also sets
        // --book.
        connection = std::make_unique<Connection>(Connection::Server{line.value(QStringLiteral("server"))});
    } else {
        const QString file = line.value(QStringLiteral("book"));
        if (!create) {
            const OpenBook::Choice book = OpenBook::choose(file, QDir::currentPath(), OpenBook::userFolder());
            // Only an unnamed book that is absent gives nullptr. A file named with --book goes on
            // to a Connection whether or not it exists.
            if (file.isEmpty() && !QFileInfo::exists(book.path))
                return nullptr;
            connection = std::make_unique<Connection>(book.path);
        } else {
            const OpenBook::Choice book = OpenBook::prepare(file);
            // When prepare made a new book, a notice naming the command goes to standard error.
            if (book.created)
                std::fprintf(stderr, "corvane %s: %s\n", command,
                             OpenBook::createdNotice(book.path).toLocal8Bit().constData());
            connection = std::make_unique<Connection>(book.path);
        }
    }
    // The connection is never null here. It is opened before it is returned, so callers receive it
    // ready and handle any Error thrown.
    connection->open();
    return connection;
}

}
