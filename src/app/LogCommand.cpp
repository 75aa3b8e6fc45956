#include "app/Commands.h"

#include "addressbook/Connection.h"
#include "addressbook/OpenBook.h"
#include "addressbook/PrintLog.h"
#include "core/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace corvane {

namespace {

const char* const logUsage =
    "usage: corvane log [--since DATE] [--search TEXT] [--book FILE]\n"
    "Prints the book's print log as JSON lines, newest first: one object per sheet sent to a\n"
    "printer (time in UTC, station, window, template, printer, job, sheet, the entry reprinted,\n"
    "and every print box's field and value). --since keeps sheets printed at or after DATE\n"
    "(yyyy-MM-dd, local midnight, or an ISO 8601 time); --search keeps sheets whose recipient's\n"
    "or sender's name, recipient's unit or phone begins with TEXT, or whose phone ends with it.\n";

QJsonObject entryJson(const PrintLogEntry& e)
{
    QJsonArray values;
    for (const PrintedValue& v : e.values)
        values.append(QJsonObject{{"slot", v.slot}, {"field", v.field}, {"column", v.column}, {"value", v.value}});
    return QJsonObject{{"id", double(e.id)},
                       {"time", e.printedAt.toString(Qt::ISODateWithMs)},
                       {"host", e.host},
                       {"window", e.window},
                       {"template", e.templateNumber},
                       {"caption", e.caption},
                       {"printer", e.printer},
                       {"job", e.job},
                       {"sheet", e.sheet},
                       {"reprintOf", double(e.reprintOf)},
                       {"values", values}};
}

QDateTime parseSince(const QString& text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw Error(QStringLiteral("--since needs a date (yyyy-MM-dd) or an ISO 8601 time, not \"%1\"").arg(text));
    return time;
}

}

int runLogCommand(const QStringList& args)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(logUsage, stdout);
        return 0;
    }
    try {
        PrintLogQuery query;
        QString book;
        for (int i = 0; i < args.size(); ++i) {
            const QString& name = args.at(i);
            if (name != "--since" && name != "--search" && name != "--book")
                throw Error(QStringLiteral("unknown argument \"%1\"").arg(name));
            if (i + 1 >= args.size())
                throw Error(QStringLiteral("%1 needs a value").arg(name));
            const QString value = args.at(++i);
            if (name == "--since")
                query.from = parseSince(value);
            else if (name == "--search")
                query.text = value;
            else
                book = value;
        }
        const OpenBook::Choice choice = OpenBook::prepare(book);
        Connection connection(choice.path);
        connection.Open();
        connection.checkAddressBook();
        PrintLog log(connection);
        // In pages, so that a long log never sits in memory whole.
        query.limit = 2000;
        for (;;) {
            const QList<PrintLogEntry> entries = log.search(query);
            for (const PrintLogEntry& e : entries)
                std::printf("%s\n", QJsonDocument(entryJson(e)).toJson(QJsonDocument::Compact).constData());
            if (entries.size() < query.limit)
                break;
            query.beforeId = entries.last().id;
        }
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "corvane log: %s\n", e.message().toLocal8Bit().constData());
        std::fputs(logUsage, stderr);
        return e.message().startsWith(QLatin1String("--")) || e.message().startsWith(QLatin1String("unknown")) ? 2 : 1;
    }
}

}
