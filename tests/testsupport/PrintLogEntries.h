#pragma once
#include "printlog/PrintLog.h"

namespace corvane::test {

// A sheet of template `templateNumber` as station-a logs it from the pd window to CorvanePDF: the
// sender 王立新 and the recipient's name, mobile, unit and an address made from the name.
PrintLogEntry loggedSheet(const QString& name, const QString& mobile, const QString& unit, int templateNumber,
                          const QDateTime& at, const QString& job = QStringLiteral("job-1"), int sheet = 1);

// Logs the entries as a printed job is logged (handed over, then expanded into the log) and sets
// their ids. Throws corvane::Error.
void logEntries(Connection& book, QList<PrintLogEntry>& entries);

}
