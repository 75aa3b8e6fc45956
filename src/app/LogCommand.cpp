/*
 * Runs the log subcommand. It parses --since and --search plus the book options, opens the chosen
 * address book, checks it, and writes its print log to standard output as one JSON line per entry.
 * PrintLog::stream hands over pages of entries with query.limit set to 2000; each page is
 * formatted and written before the next is read. A failed write stops the run. Bad options return
 * the usage code; any Error after that prints "corvane log: …" to stderr and returns 1.
 */
#include "app/CommandLine.h"
#include "app/Commands.h"

#include "book/Connection.h"
#include "book/OpenBook.h"
#include "core/Error.h"
#include "printlog/PrintLog.h"

#include <cstdio>
#include <optional>

namespace corvane {

namespace {

const OptionRow filterOptions[] = {
    {{"since"}, "日期", "只列这个日期（yyyy-MM-dd，当地零点）或 ISO 8601 时间以后打印的"},
    {{"search"}, "文字", "只列收件人或寄件人姓名、收件单位、电话、运单号或订单号以它开头（或电话以它结尾）的"},
};
// The two filter options plus the shared book options that the usage line lists as --book and
// --server.
const std::vector<OptionRow> logOptions = withBookOptions(filterOptions);

QString help()
{
    return QStringLiteral("用法：corvane log [--since 日期] [--search 文字] [--book 文件 | --server 连接串]\n"
                          "把地址簿的打印记录按 JSON 行写到标准输出，最新的在前：每张送到打印机的快递单一行\n"
                          "（UTC 时间、电脑、窗口、模板、打印机、作业、第几张纸、张内第几份、重打的是哪一条、\n"
                          "打印系统是否确认收到（未确认的 status 为“未确认”）、快递单上印好的运单号（waybill）、\n"
                          "这份快递寄出的订单号（orders）以及每个打印框的栏位和内容）。\n"
                          "选项：\n")
           + CommandLine::optionList(logOptions);
}

int usage(const QString& mistake)
{
    return usageMistake("log", mistake, help());
}

QDateTime parseSince(const QString& text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // Only a text of exactly ten characters counts as a bare date and starts at local midnight.
    // Anything longer, such as a date with a time, falls through to the ISO 8601 date-time parse.
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw Error(QStringLiteral("--since 要给日期（yyyy-MM-dd）或 ISO 8601 时间，“%1”不是").arg(text));
    return time;
}

}

int runLogCommand(const QStringList& args)
{
    CommandLine line(logOptions);
    // answerUsage gives a value only when it has already answered the command line itself;
    // otherwise the command goes on.
    if (const std::optional<int> answered = answerUsage(line, args, "log", help()))
        return *answered;
    if (const QString problem = bookOptionsProblem(line); !problem.isEmpty())
        return usage(problem);
    PrintLogQuery query;
    try {
        if (line.isSet(QStringLiteral("since")))
            query.from = parseSince(line.value(QStringLiteral("since")));
    } catch (const Error& e) {
        return usage(e.message());
    }
    query.text = line.value(QStringLiteral("search"));
    try {
        const std::unique_ptr<Connection> connection = openCommandBook(line, "log");
        connection->checkAddressBook();
        PrintLog log(*connection);
        // Page by page, each written as it is read: a long log never sits in memory whole.
        query.limit = 2000;
        bool written = true;
        log.stream(query, [&written](const QList<PrintLogEntry>& entries) {
            QByteArray page;
            for (const PrintLogEntry& e : entries) {
                page += printLogJsonLine(e);
                page += '\n';
            }
            // written turns false on a short write, and the same value is returned to stream; the
            // check after the loop reports it.
            written = std::fwrite(page.constData(), 1, size_t(page.size()), stdout) == size_t(page.size());
            return written;
        });
        // fflush catches output that was still buffered and could not be written, e.g. to a closed
        // pipe.
        if (!written || std::fflush(stdout) != 0)
            throw Error(QStringLiteral("打印记录未能全部写到标准输出"));
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "corvane log: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

}
