#include "app/CatalogueJson.h"
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "book/Connection.h"
#include "book/OpenBook.h"
#include "core/Error.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "templates/Catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <optional>

#include <cstdio>

namespace corvane {

namespace {

const OptionRow windowOption[] = {
    {{"window"}, "dd|edd|pd|ped", "打印窗口：dd、edd、pd 或 ped"},
};
const std::vector<OptionRow> catalogueOptions = withBookOptions(windowOption);

int printCatalogue(PrintWindowKind kind)
{
    const QByteArray json = catalogueJson(Catalogue(kind)) + '\n';
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
    return 0;
}

QString help()
{
    return QStringLiteral("用法：corvane catalogue --window dd|edd|pd|ped [--book 文件 | --server 连接串]\n"
                          "把这个打印窗口的模板目录（模板、栏位、位置）以一个 JSON 对象写到标准输出，\n"
                          "地址簿里的自定义模板排在内置模板之后。\n选项：\n")
           + CommandLine::optionList(catalogueOptions);
}

int usage(const QString& mistake)
{
    return usageMistake("catalogue", mistake, help());
}

}

// `corvane catalogue --window dd|edd|pd|ped [--book FILE | --server CONNINFO]`: that window's copy as one JSON object,
// the book's templates of the shop after the built-in ones.
int runCatalogueCommand(const QStringList& args)
{
    CommandLine line(catalogueOptions);
    if (const std::optional<int> answered = answerUsage(line, args, "catalogue", help()))
        return *answered;
    const auto kind = parsePrintWindowKind(line.value(QStringLiteral("window")));
    if (!kind)
        return usage(QStringLiteral("--window 要是 dd、edd、pd 或 ped"));
    if (const QString problem = bookOptionsProblem(line); !problem.isEmpty())
        return usage(problem);
    // The book's own templates, from a book that is there: the catalogue never makes one.
    std::unique_ptr<Connection> connection;   // open while the catalogue is written
    try {
        connection = openCommandBook(line, "catalogue", false);
        if (connection)
            installBookTemplates(*connection);
    } catch (const Error& e) {
        std::fprintf(stderr, "corvane catalogue: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return printCatalogue(*kind);
}

}
