#include "app/Commands.h"

#include "addressbook/Connection.h"
#include "addressbook/OpenBook.h"
#include "core/Error.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"
#include "templates/Catalogue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <functional>

namespace corvane {

namespace {

const char* const usage =
    "usage: corvane template list [--book FILE]\n"
    "       corvane template copy NUMBER NAME [--replace] [--book FILE]\n"
    "       corvane template export NAME FILE [--book FILE]\n"
    "       corvane template import FILE [--name NAME] [--replace] [--book FILE]\n"
    "       corvane template delete NAME [--book FILE]\n"
    "The shop's own templates, kept in the address book FILE, else data.mdb in the working directory,\n"
    "else the user's own book. list prints one JSON object a line (name, company, page size, number of\n"
    "boxes); copy makes built-in template NUMBER (1 to 33) a template of the shop; export and import\n"
    "write and read a template file (a zip with template.json and the picture). A name that exists is\n"
    "replaced only with --replace.\n";

void printError(const QString& message)
{
    std::fprintf(stderr, "corvane template: %s\n", message.toLocal8Bit().constData());
}

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

struct Arguments {
    QStringList words;     // after the action
    QString book;
    QString name;
    bool replace = false;
};

Arguments parse(QStringList args)
{
    Arguments a;
    a.replace = args.removeAll(QStringLiteral("--replace")) > 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& word = args.at(i);
        if (word == QLatin1String("--book") || word == QLatin1String("--name")) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                throw Error(QStringLiteral("%1 needs a value").arg(word));
            (word == QLatin1String("--book") ? a.book : a.name) = args.at(++i);
        } else if (word.startsWith(QLatin1String("--"))) {
            throw Error(QStringLiteral("unknown argument \"%1\"").arg(word));
        } else {
            a.words << word;
        }
    }
    return a;
}

void save(ShopTemplateStore& store, const ShopTemplate& shop, bool replace)
{
    if (!replace && store.contains(shop.name))
        throw Error(QStringLiteral("模板“%1”已经存在；要覆盖它请加 --replace").arg(shop.name));
    store.save(shop, replace);
}

int run(const QString& action, const Arguments& a)
{
    const QHash<QString, int> wordCounts{{"list", 0}, {"copy", 2}, {"export", 2}, {"import", 1}, {"delete", 1}};
    if (!wordCounts.contains(action))
        throw Error(QStringLiteral("unknown action \"%1\"").arg(action));
    if (a.words.size() != wordCounts.value(action))
        throw Error(QStringLiteral("%1 takes %2 argument(s)").arg(action).arg(wordCounts.value(action)));

    const OpenBook::Choice book = OpenBook::prepare(a.book);
    if (book.created)
        printError(OpenBook::createdNotice(book.path));
    Connection connection(book.path);
    connection.Open();
    ShopTemplateStore store(connection);

    if (action == QLatin1String("list")) {
        for (const ShopTemplate& shop : store.templates()) {
            const QJsonObject line{{"name", shop.name}, {"company", shop.company}, {"width_mm", shop.widthMm},
                                   {"length_mm", shop.lengthMm}, {"boxes", int(shop.boxes.size())}};
            printLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
        }
    } else if (action == QLatin1String("copy")) {
        bool ok = false;
        const int number = a.words.at(0).toInt(&ok);
        if (!ok || number < 1 || number > Catalogue::templateCount)
            throw Error(QStringLiteral("NUMBER must be a built-in template, 1 to %1").arg(Catalogue::templateCount));
        const Catalogue catalogue(PrintWindowKind::Dd);
        save(store, shopFromWaybill(catalogue.waybillTemplate(number), a.words.at(1).trimmed()), a.replace);
    } else if (action == QLatin1String("export")) {
        const std::optional<ShopTemplate> shop = store.find(a.words.at(0));
        if (!shop)
            throw Error(QStringLiteral("没有名为“%1”的自定义模板").arg(a.words.at(0)));
        writeTemplateFile(*shop, a.words.at(1));
    } else if (action == QLatin1String("import")) {
        ShopTemplate shop = readTemplateFile(a.words.at(0));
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
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    Arguments arguments;
    try {
        arguments = parse(args.mid(1));
        if (!QStringList{"list", "copy", "export", "import", "delete"}.contains(args.first()))
            throw Error(QStringLiteral("unknown action \"%1\"").arg(args.first()));
    } catch (const Error& e) {
        printError(e.message());
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        return run(args.first(), arguments);
    } catch (const Error& e) {
        printError(e.message());
        return 1;
    }
}

}
