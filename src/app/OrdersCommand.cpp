/*
 * Runs "corvane orders import file": it checks the arguments, opens the book, imports the report
 * into the import list, and writes each resulting parcel as one JSON line on standard output.
 * Notes from the import's unsplit list go to standard error afterwards, so standard output carries
 * only parcel lines. Any corvane::Error, from the book, the import or the write, becomes a message
 * on standard error and exit code 1.
 */
#include "app/CommandLine.h"
#include "app/Commands.h"

#include "book/Connection.h"
#include "book/OrderImport.h"
#include "core/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>

namespace corvane {

namespace {

const std::vector<OptionRow> ordersOptions = withBookOptions({});

QString help()
{
    return QStringLiteral("用法：corvane orders import 文件 [--book 文件 | --server 连接串]\n"
                          "把网店后台导出的订单报表（.csv、.xlsx、.xls）读成包裹放进导入列表，替换原来的导入列表；\n"
                          "同一收货人（姓名、手机、地址相同）的订单合成一个包裹。每个包裹在标准输出写一行 JSON：\n"
                          "订单号（列表）、姓名、手机、电话、城市、地址、邮编、内件品名、数量、备注。\n"
                          "选项：\n")
           + CommandLine::optionList(ordersOptions);
}

QByteArray jsonLine(const Parcel& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("订单号"), QJsonArray::fromStringList(p.orders));
    o.insert(QStringLiteral("姓名"), p.name);
    o.insert(QStringLiteral("手机"), p.mobile);
    o.insert(QStringLiteral("电话"), p.phone);
    o.insert(QStringLiteral("城市"), p.city);
    o.insert(QStringLiteral("地址"), p.address);
    o.insert(QStringLiteral("邮编"), p.postcode);
    o.insert(QStringLiteral("内件品名"), p.goods);
    o.insert(QStringLiteral("数量"), p.quantity);
    o.insert(QStringLiteral("备注"), p.remarks);
    // Compact output plus the newline puts exactly one object on each line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

}

int runOrdersCommand(const QStringList& args)
{
    CommandLine line(ordersOptions, 2);
    // A returned value means the usage request was already answered, and the run ends with that
    // code.
    if (const std::optional<int> answered = answerUsage(line, args, "orders", help()))
        return *answered;
    if (const QString problem = bookOptionsProblem(line); !problem.isEmpty())
        return usageMistake("orders", problem, help());
    const QStringList words = line.words();
    // Exactly two words are accepted: "import" and the report's file name.
    if (words.size() != 2 || words.first() != QLatin1String("import"))
        return usageMistake("orders", QStringLiteral("要写成 corvane orders import 文件"), help());
    try {
        const std::unique_ptr<Connection> connection = openCommandBook(line, "orders");
        connection->checkAddressBook();
        const OrderReport report = importOrderReport(*connection, words.at(1));
        QByteArray out;
        for (const Parcel& p : report.parcels)
            out += jsonLine(p);
        // All lines are built first and written in one call. A short write or a failed flush is
        // turned into an Error, so the exit code is 1 and not 0.
        const bool written = std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size());
        if (!written || std::fflush(stdout) != 0)
            throw Error(QStringLiteral("包裹未能全部写到标准输出"));
        for (const QString& note : report.unsplit)
            std::fprintf(stderr, "corvane orders: %s\n", note.toLocal8Bit().constData());
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "corvane orders: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

}
