#pragma once
#include "printlog/PrintLog.h"

#include <QList>

class QWidget;

namespace corvane {

class Connection;

// Reprints logged sheets with the values as they were printed (not as the book holds them now),
// each on the template it was printed on, laid out with its window's saved defaults, through the
// preview as every print goes; what is then printed is logged again as reprints of the entries.
// Sheets of several templates preview one template after another. The preview belongs to
// `owner` when a modal window opens it. Throws corvane::Error.
void reprintEntries(Connection& book, const QList<PrintLogEntry>& entries, QWidget* owner = nullptr);

}
