#include "app/StartOptions.h"

#include <QCommandLineParser>

namespace corvane {

namespace {

struct OptionRow {
    QStringList names;
    const char* valueName;   // null: a switch
    const char* description;
};

const OptionRow optionRows[] = {
    {{"book"}, "文件", "打开这个地址簿文件"},
    {{"v", "version"}, nullptr, "显示版本号后退出"},
    {{"h", "help"}, nullptr, "显示本说明后退出"},
};

// Columns a terminal gives the text: Han characters take two.
int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString usage()
{
    QString text = QStringLiteral(
        "用法：corvane [--book 文件]\n"
        "      corvane catalogue --window dd|edd|pd|ped [--book 文件]\n"
        "      corvane render --window dd|edd|pd|ped --template N|名称 ...（详见 corvane render --help）\n"
        "      corvane template list|copy|export|import|delete ...（详见 corvane template --help）\n"
        "选项：\n");
    for (const OptionRow& row : optionRows) {
        QStringList spelled;
        for (const QString& name : row.names)
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = spelled.join(QStringLiteral(", "));
        if (row.valueName)
            left += QLatin1Char(' ') + QString::fromUtf8(row.valueName);
        text += QStringLiteral("  ") + left + QString(qMax(2, 18 - displayWidth(left)), QLatin1Char(' '))
                + QString::fromUtf8(row.description) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "不加 --book 时，程序打开启动文件夹里的 data.mdb；那里没有时，打开用户自己的地址簿\n"
        "$XDG_DATA_HOME/corvane/data.mdb（默认 ~/.local/share/corvane/data.mdb），第一次启动时新建。\n");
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
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : optionRows) {
        parser.addOption(row.valueName ? QCommandLineOption(row.names, QString::fromUtf8(row.description),
                                                            QString::fromUtf8(row.valueName))
                                       : QCommandLineOption(row.names, QString::fromUtf8(row.description)));
    }
    StartOptions options;
    const auto mistake = [&options](const QString& message) {
        options.exitStatus = 2;
        options.text = QStringLiteral("corvane：%1\n").arg(message) + usage();
        return options;
    };
    if (!parser.parse(QStringList{QStringLiteral("corvane")} + arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return mistake(QStringLiteral("没有“%1”这个选项。").arg(parser.unknownOptionNames().constFirst()));
        return mistake(QStringLiteral("选项 --book 后面要跟地址簿的文件名。"));
    }
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("多余的参数“%1”。").arg(parser.positionalArguments().constFirst()));
    if (parser.values(QStringLiteral("book")).size() > 1)
        return mistake(QStringLiteral("选项 --book 只能给一次。"));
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
    options.book = parser.value(QStringLiteral("book"));
    if (parser.isSet(QStringLiteral("book")) && options.book.isEmpty())
        return mistake(QStringLiteral("选项 --book 后面要跟地址簿的文件名。"));
    return options;
}

}
