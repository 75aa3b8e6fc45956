/*
 * Runs the `template` subcommand, which lists, copies, exports, imports or deletes the custom
 * templates kept in an address book through ShopTemplateStore. runTemplateCommand checks the
 * options, the action and its exact word count before any book is opened, then hands a filled
 * Arguments to run. Usage mistakes go through usageMistake with this command's help text. An Error
 * thrown while the book is worked on is printed to standard error with the command's prefix and
 * gives exit status 1.
 */
#include "app/CommandLine.h"
#include "app/Commands.h"

#include "book/Connection.h"
#include "book/OpenBook.h"
#include "core/Error.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"
#include "templates/Catalogue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <functional>
#include <optional>

namespace corvane {

namespace {

const OptionRow templateOptionRows[] = {
    {{"name"}, "名称", "import：用这个名称保存模板"},
    {{"replace"}, nullptr, "copy、import：同名模板已存在时覆盖它"},
};
// These rows joined with the shared book options; the same list parses the command line and is
// printed at the end of help().
const std::vector<OptionRow> templateOptions = withBookOptions(templateOptionRows);

QString help()
{
    return QStringLiteral("用法：corvane template list\n"
                          "      corvane template copy 编号 名称 [--replace]\n"
                          "      corvane template export 名称 文件\n"
                          "      corvane template import 文件 [--name 名称] [--replace]\n"
                          "      corvane template delete 名称\n"
                          "      （每种都可加 --book 文件 或 --server 连接串）\n"
                          "管理地址簿里的自定义模板。list 每行写一个 JSON 对象（名称、快递公司、纸张尺寸、框数）；\n"
                          "copy 把第“编号”个内置模板（1 到 33）复制成自定义模板；export 和 import 写出和读入模板文件\n"
                          "（zip，内含 template.json 和底图）。同名模板只有加 --replace 才覆盖。\n选项：\n")
           + CommandLine::optionList(templateOptions);
}

int usage(const QString& mistake)
{
    return usageMistake("template", mistake, help());
}

void printError(const QString& message)
{
    std::fprintf(stderr, "corvane template: %s\n", message.toLocal8Bit().constData());
}

// Writes the bytes as given, with no conversion: list passes compact JSON from QJsonDocument, and
// import passes locally encoded text.
void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// Without --replace a same-named template is refused here, with a message naming the option,
// before the store is touched; with it, the store is told to overwrite.
void save(ShopTemplateStore& store, const ShopTemplate& shop, bool replace)
{
    if (!replace && store.contains(shop.name))
        throw Error(QStringLiteral("模板“%1”已经存在；要覆盖它请加 --replace").arg(shop.name));
    store.save(shop, replace);
}

// What each action takes after its name.
const QHash<QString, int>& wordCounts()
{
    // The counts are exact: runTemplateCommand refuses any other number of words, so run can read
    // words.at(0) and at(1) unchecked. For example, "copy 3" gives one word where copy needs two,
    // and is a usage mistake.
    static const QHash<QString, int> counts{{"list", 0}, {"copy", 2}, {"export", 2}, {"import", 1}, {"delete", 1}};
    return counts;
}

struct Arguments {
    QStringList words;   // after the action
    QString name;
    bool replace = false;
};

// The connection returned by openCommandBook is owned by `opened` and closes when run returns or
// throws.
int run(const QString& action, const Arguments& a, const CommandLine& bookOptions)
{
    const std::unique_ptr<Connection> opened = openCommandBook(bookOptions, "template");
    Connection& connection = *opened;
    ShopTemplateStore store(connection);

    if (action == QLatin1String("list")) {
        for (const ShopTemplate& shop : store.templates()) {
            // One compact JSON object per line, so a script can read the list line by line; boxes
            // is the template's count of boxes, not the boxes themselves.
            const QJsonObject line{{"name", shop.name},
                                   {"company", shop.company},
                                   {"width_mm", shop.widthMm},
                                   {"length_mm", shop.lengthMm},
                                   {"boxes", int(shop.boxes.size())}};
            printLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
        }
    } else if (action == QLatin1String("copy")) {
        bool ok = false;
        const int number = a.words.at(0).toInt(&ok);
        // A word that does not parse as an integer, or one outside 1 to Catalogue::templateCount,
        // is refused; "0" and "abc" both throw here.
        if (!ok || number < 1 || number > Catalogue::templateCount)
            throw Error(QStringLiteral("编号要是内置模板的编号，1 到 %1").arg(Catalogue::templateCount));
        const Catalogue catalogue(PrintWindowKind::Dd);
        // The name word is trimmed before saving, so " 甲 " and "甲" name the same template.
        save(store, shopFromWaybill(catalogue.waybillTemplate(number), a.words.at(1).trimmed()), a.replace);
    } else if (action == QLatin1String("export")) {
        const std::optional<ShopTemplate> shop = store.find(a.words.at(0));
        if (!shop)
            throw Error(QStringLiteral("没有名为“%1”的自定义模板").arg(a.words.at(0)));
        writeTemplateFile(*shop, a.words.at(1));
    } else if (action == QLatin1String("import")) {
        ShopTemplate shop = readTemplateFile(a.words.at(0));
        // An empty --name keeps the name read from the file; any other value replaces it, trimmed.
        if (!a.name.isEmpty())
            shop.name = a.name.trimmed();
        save(store, shop, a.replace);
        printLine(QStringLiteral("导入了模板“%1”（%2 个框）").arg(shop.name).arg(shop.boxes.size()).toLocal8Bit());
    } else if (!store.remove(a.words.at(0))) {
        throw Error(QStringLiteral("没有名为“%1”的自定义模板").arg(a.words.at(0)));
    }
    return 0;
}

}

int runTemplateCommand(const QStringList& args)
{
    CommandLine line(templateOptions, 3);
    // When answerUsage answers the line itself, its status is returned at once and no book is
    // opened.
    if (const std::optional<int> answered = answerUsage(line, args, "template", help()))
        return *answered;
    if (const QString problem = bookOptionsProblem(line); !problem.isEmpty())
        return usage(problem);
    QStringList words = line.words();
    if (words.isEmpty())
        return usage(QStringLiteral("要给出 list、copy、export、import 或 delete"));
    // The first word is the action; what remains must match the count that action takes.
    const QString action = words.takeFirst();
    if (!wordCounts().contains(action))
        return usage(QStringLiteral("不认识的操作“%1”").arg(action));
    if (words.size() != wordCounts().value(action))
        return usage(QStringLiteral("%1 要跟 %2 个参数").arg(action).arg(wordCounts().value(action)));
    const Arguments arguments{words, line.value(QStringLiteral("name")), line.isSet(QStringLiteral("replace"))};
    // Only corvane::Error is turned into a message and status 1.
    try {
        return run(action, arguments, line);
    } catch (const Error& e) {
        printError(e.message());
        return 1;
    }
}

}
