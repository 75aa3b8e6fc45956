#include "app/Commands.h"
#include "templates/Catalogue.h"
#include "app/CatalogueJson.h"
#include "addressbook/Connection.h"
#include "addressbook/OpenBook.h"
#include "core/Error.h"
#include "shoptemplates/ShopTemplateStore.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <optional>

#include <cstdio>

namespace corvane {

namespace {

int printCatalogue(PrintWindowKind kind)
{
    const QByteArray json = catalogueJson(Catalogue(kind)) + '\n';
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
    return 0;
}

int usage()
{
    std::fputs("usage: corvane catalogue --window dd|edd|pd|ped [--book FILE]\n", stderr);
    return 2;
}

}

// `corvane catalogue --window dd|edd|pd|ped [--book FILE]`: that window's copy as one JSON object,
// the book's templates of the shop after the built-in ones.
int runCatalogueCommand(const QStringList& args)
{
    QString windowName;
    std::optional<QString> bookOption;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--window") && i + 1 < args.size())
            windowName = args[++i];
        else if (args[i] == QLatin1String("--book") && i + 1 < args.size() && !args[i + 1].isEmpty())
            bookOption = args[++i];
        else if (args[i].startsWith(QLatin1String("--window=")))
            windowName = args[i].mid(9);
        else
            return usage();
    }
    const auto kind = parsePrintWindowKind(windowName);
    if (!kind)
        return usage();
    // The book's own templates, from a book that is there: the catalogue never makes one.
    std::unique_ptr<Connection> connection;
    try {
        const OpenBook::Choice book =
            OpenBook::choose(bookOption.value_or(QString()), QDir::currentPath(), OpenBook::userFolder());
        if (!bookOption && !QFileInfo::exists(book.path))
            return printCatalogue(*kind);
        connection = std::make_unique<Connection>(book.path);
        connection->Open();
        installBookTemplates(*connection);
    } catch (const Error& e) {
        std::fprintf(stderr, "corvane catalogue: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return printCatalogue(*kind);
}

}
