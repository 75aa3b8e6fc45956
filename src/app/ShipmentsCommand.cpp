/*
 * Runs the shipments subcommand: it writes a shipment list of printed forms to a CSV or .xlsx
 * file. The arguments are checked first, in this order: usage answers, the book options, --since,
 * exactly one of --csv or --xlsx, the dates, and a target name. A failed check returns usage()'s
 * status. Only after that is the book opened and the print log read. The list is read by days,
 * then written, and its summary goes to standard output. An Error thrown on the way is printed to
 * stderr and gives status 1.
 */
#include "app/CommandLine.h"
#include "app/Commands.h"

#include "book/Connection.h"
#include "core/Error.h"
#include "printlog/PrintLog.h"
#include "printlog/Shipments.h"

#include <QDate>
#include <QDir>
#include <cstdio>
#include <optional>

namespace corvane {

namespace {

const OptionRow shipmentOptions[] = {
    {{"since"}, "日期", "从这一天（yyyy-MM-dd）起打印的快递单"},
    {{"until"}, "日期", "到这一天（含当天）为止；不给则到现在"},
    {{"csv"}, "文件", "写成 CSV 文件（GBK 编码，电商平台批量发货用）"},
    {{"xlsx"}, "文件", "写成 Excel 工作簿（.xlsx）"},
};
// Extends the rows above with withBookOptions; the usage line lists --book and --server.
const std::vector<OptionRow> shipmentsOptions = withBookOptions(shipmentOptions);

QString help()
{
    return QStringLiteral("用法：corvane shipments --since 日期 [--until 日期] --csv 文件 | --xlsx 文件\n"
                          "                        [--book 文件 | --server 连接串]\n"
                          "按打印记录写出发货单：这段日期内打印的快递单，每个订单一行：订单号、物流公司、运单号。\n"
                          "合并成一件的几个订单各占一行，运单号相同；同一订单打印过几次的，以最新一次为准；\n"
                          "没有运单号或没有订单号的快递单不列入，张数写在标准输出的小结里。\n"
                          "选项：\n")
           + CommandLine::optionList(shipmentsOptions);
}

int usage(const QString& mistake)
{
    return usageMistake("shipments", mistake, help());
}

// Writes the message into *mistake and returns nullopt when the text is not a valid date in
// yyyy-MM-dd form.
std::optional<QDate> parseDay(const QString& option, const QString& text, QString* mistake)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        *mistake = QStringLiteral("%1 要给日期（yyyy-MM-dd），“%2”不是").arg(option, text);
        return std::nullopt;
    }
    return day;
}

}

int runShipmentsCommand(const QStringList& args)
{
    CommandLine line(shipmentsOptions);
    // answerUsage returns a status when it has handled the arguments itself, and the command then
    // stops with that status.
    if (const std::optional<int> answered = answerUsage(line, args, "shipments", help()))
        return *answered;
    if (const QString problem = bookOptionsProblem(line); !problem.isEmpty())
        return usage(problem);
    if (!line.isSet(QStringLiteral("since")))
        return usage(QStringLiteral("要用 --since 给出从哪一天起"));
    const bool csv = line.isSet(QStringLiteral("csv"));
    // Equal means both were given or neither was, and both cases are refused.
    if (csv == line.isSet(QStringLiteral("xlsx")))
        return usage(QStringLiteral("--csv 和 --xlsx 要给一个，只给一个"));
    QString mistake;
    const std::optional<QDate> since = parseDay(QStringLiteral("--since"), line.value(QStringLiteral("since")), &mistake);
    if (!since)
        return usage(mistake);
    std::optional<QDate> until;
    if (line.isSet(QStringLiteral("until"))) {
        until = parseDay(QStringLiteral("--until"), line.value(QStringLiteral("until")), &mistake);
        if (!until)
            return usage(mistake);
        // An --until equal to --since is allowed and covers that single day.
        if (*until < *since)
            return usage(QStringLiteral("--until 的日期早于 --since 的日期"));
    }
    const QString target = line.value(csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    // A --csv or --xlsx given an empty value leaves nothing to write to.
    if (target.isEmpty())
        return usage(QStringLiteral("要给出写到哪个文件"));
    try {
        const std::unique_ptr<Connection> connection = openCommandBook(line, "shipments");
        connection->checkAddressBook();
        PrintLog log(*connection);
        const ShipmentList list =
            ShipmentList::printedBetween(log, since->startOfDay(), until ? until->addDays(1).startOfDay() : QDateTime());
        if (csv)
            list.writeCsv(target);
        else
            list.writeXlsx(target);
        const QString told = QStringLiteral("已写入“%1”：%2\n").arg(QDir::toNativeSeparators(target), list.summary());
        std::fputs(told.toLocal8Bit().constData(), stdout);
        // A failed flush of standard output turns into exit status 1, even though the file has
        // been written.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const Error& e) {
        std::fprintf(stderr, "corvane shipments: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

}
