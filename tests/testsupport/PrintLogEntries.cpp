/*
 * Builds print-log entries with fixed station, window, printer and sender values, and writes them
 * to a book through PrintLog the way a printed job is logged.
 */
#include "testsupport/PrintLogEntries.h"

namespace corvane::test {

PrintLogEntry loggedSheet(const QString& name, const QString& mobile, const QString& unit, int templateNumber,
                          const QDateTime& at, const QString& job, int sheet)
{
    PrintLogEntry e;
    e.printedAt = at;
    e.host = QStringLiteral("station-a");
    e.window = QStringLiteral("pd");
    e.templateNumber = templateNumber;
    e.caption = QStringLiteral("EMS快递单模板");
    e.printer = QStringLiteral("CorvanePDF");
    e.job = job;
    e.sheet = sheet;
    e.values = {{1, true, "姓名", "寄件人姓名", "王立新"},
                {7, false, "姓名", "收件人姓名", name},
                {8, false, "手机", "收件人手机", mobile},
                {9, false, "收件单位", "收件单位", unit},
                {10, false, "地址", "收件人地址", "南京东路 " + name}};
    return e;
}

void logEntries(Connection& book, QList<PrintLogEntry>& entries)
{
    PrintLog log(book);
    // All entries go over as one parcel; ids come back in entry order, and an entry without a
    // returned id gets 0 from value().
    const QVector<qint64> ids = log.handOver({PrintLog::parcel(entries)});
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].id = ids.value(i);
    log.expandParcels();
}

}
