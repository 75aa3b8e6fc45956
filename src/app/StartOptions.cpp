/*
 * Parses the main program's command line into StartOptions. The result holds the exit status and
 * text to print, or the book file or server connection string to open. One option table drives
 * both the parser and usage(). The subcommand synopses are listed in usage() as well. Errors give
 * status 2 with the message followed by the usage text. --help and --version give status 0.
 */
#include "app/StartOptions.h"
#include "book/ServerBackend.h"

#include "app/CommandLine.h"

#include <QCommandLineParser>

namespace corvane {

namespace {

// A row with a null valueName is a flag; all other rows take a value.
const OptionRow optionRows[] = {
    {{"book"}, "文件", "打开这个地址簿文件"},
    {{"server"}, "连接串", "打开 PostgreSQL 服务器上共用的地址簿"},
    {{"v", "version"}, nullptr, "显示版本号后退出"},
    {{"h", "help"}, nullptr, "显示本说明后退出"},
};

QString usage()
{
    QString text = QStringLiteral("用法：corvane [--book 文件 | --server 连接串]\n");
    for (const Subcommand& command : subcommands())
        text +=
            QStringLiteral("      corvane %1 %2\n").arg(QLatin1String(command.name), QString::fromUtf8(command.synopsis));
    text += QStringLiteral("选项：\n") + CommandLine::optionList(optionRows);
    text += QStringLiteral("不加 --book 时，程序打开启动文件夹里的 data.mdb；那里没有时，打开用户自己的地址簿\n"
                           "$XDG_DATA_HOME/corvane/data.mdb（默认 ~/.local/share/corvane/data.mdb），第一次启动时新建。\n"
                           "--server 的连接串如 \"host=192.168.1.10 dbname=shop user=clerk\" 或 service=corvane；\n"
                           "密码写在 ~/.pgpass 或服务文件中，不写在命令行上。\n");
    return text;
}

}

QString programVersion()
{
    return QStringLiteral(CORVANE_VERSION);
}

StartOptions parseStartOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With this mode, a single-dash word such as -book is read as --book.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : optionRows) {
        parser.addOption(row.valueName ? QCommandLineOption(row.names, QString::fromUtf8(row.description),
                                                            QString::fromUtf8(row.valueName))
                                       : QCommandLineOption(row.names, QString::fromUtf8(row.description)));
    }
    StartOptions options;
    // Every mistake gives status 2 and text made of the message followed by the usage. It returns
    // a copy of options so the callers can return it directly.
    const auto mistake = [&options](const QString& message) {
        options.exitStatus = 2;
        options.text = QStringLiteral("corvane：%1\n").arg(message) + usage();
        return options;
    };
    // The parser treats its first entry as the program name, so one is put in front of the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("corvane")} + arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return mistake(QStringLiteral("没有“%1”这个选项。").arg(parser.unknownOptionNames().constFirst()));
        // The only other parse failure handled is a value missing after the last option. If that
        // option ends in "-server", conninfoProblem on an empty string supplies the message; any
        // other case is taken to be --book.
        if (arguments.constLast().endsWith(QLatin1String("-server")))
            return mistake(ServerBackend::conninfoProblem(QString()));
        return mistake(QStringLiteral("选项 --book 后面要跟地址簿的文件名。"));
    }
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("多余的参数“%1”。").arg(parser.positionalArguments().constFirst()));
    // A repeated --book is refused before --help is looked at, as are unknown options and
    // positional arguments.
    if (parser.values(QStringLiteral("book")).size() > 1)
        return mistake(QStringLiteral("选项 --book 只能给一次。"));
    // --help is checked before --version, so it wins when both are given.
    if (parser.isSet(QStringLiteral("help"))) {
        options.exitStatus = 0;
        options.text = usage();
        return options;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.exitStatus = 0;
        options.text = QStringLiteral("corvane %1\n").arg(programVersion());
        return options;
    }
    if (parser.values(QStringLiteral("server")).size() > 1)
        return mistake(QStringLiteral("选项 --server 只能给一次。"));
    // The server branch returns with options.book left empty, so a book and a server are never
    // both set.
    if (parser.isSet(QStringLiteral("server"))) {
        if (parser.isSet(QStringLiteral("book")))
            return mistake(QStringLiteral("选项 --book 和 --server 只能选一个。"));
        const QString server = parser.value(QStringLiteral("server"));
        if (const QString problem = ServerBackend::conninfoProblem(server); !problem.isEmpty())
            return mistake(problem);
        options.server = server;
        return options;
    }
    options.book = parser.value(QStringLiteral("book"));
    // Catches a value given empty, such as --book=. With no --book at all, an empty book is
    // returned without complaint.
    if (parser.isSet(QStringLiteral("book")) && options.book.isEmpty())
        return mistake(QStringLiteral("选项 --book 后面要跟地址簿的文件名。"));
    return options;
}

}
