#include "app/Commands.h"
#include "app/CommandLine.h"
#include "templates/Catalogue.h"
#include "app/CatalogueJson.h"

#include <cstdio>

namespace corvane {

namespace {

const OptionRow catalogueOptions[] = {
    {{"window"}, "dd|edd|pd|ped", "打印窗口：dd、edd、pd 或 ped"},
};

QString help()
{
    return QStringLiteral("用法：corvane catalogue --window dd|edd|pd|ped\n"
                          "把这个打印窗口的模板目录（模板、栏位、位置）以一个 JSON 对象写到标准输出。\n选项：\n")
           + CommandLine::optionList(catalogueOptions);
}

int usage(const QString& mistake)
{
    std::fputs(qPrintable(QStringLiteral("corvane catalogue：%1\n").arg(mistake) + help()), stderr);
    return 2;
}

}

// `corvane catalogue --window dd|edd|pd|ped`: that window's copy as one JSON object.
int runCatalogueCommand(const QStringList& args)
{
    CommandLine line(catalogueOptions);
    if (!line.parse(args))
        return usage(QStringLiteral("参数“%1”不对").arg(line.mistaken()));
    if (line.helpAsked()) {
        std::fputs(qPrintable(help()), stdout);
        return 0;
    }
    const auto kind = parsePrintWindowKind(line.value(QStringLiteral("window")));
    if (!kind)
        return usage(QStringLiteral("--window 要是 dd、edd、pd 或 ped"));
    const QByteArray json = catalogueJson(Catalogue(*kind)) + '\n';
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
    return 0;
}

}
