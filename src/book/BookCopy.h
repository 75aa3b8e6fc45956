#pragma once
#include "book/DatabaseBackup.h"

#include <QString>
#include <functional>

namespace corvane {

class Connection;

// Copies every row of outr, inr and excel from one book to another, each table in the order its
// rows were added, and every record table the source holds (settings, the print log, the shop's
// templates and whatever else its owners keep) with its columns, indexes and rows, ids kept. All
// of it is read from one snapshot of the source and written inside one transaction on the target;
// when `replace`, the target's address tables are emptied and its record tables dropped first, so
// it then holds exactly what the source does. The counts are checked afterwards; any failure
// leaves the target as it was. Throws corvane::Error naming the book.
BookRowCounts copyBook(Connection& from, Connection& to, bool replace);

// Makes the book on the server (its schema, as corvane-mkdb does) and fills it with `fill` in the
// same transaction: a copy that fails or is killed part-way leaves no schema behind, and the same
// command succeeds when tried again. Throws corvane::Error; refuses where the server has a book.
void makeServerBook(Connection& server, const std::function<void()>& fill);

// A backup of the book the connection is on, as an encrypted book file (so a backup from the
// server opens as data.mdb anywhere), written beside `backupFile` and renamed over it.
void backupBook(Connection& book, const QString& backupFile);

// Makes the server book what the checked backup file holds (copyBook with replace), in one
// transaction: a record table the backup lacks is dropped, and its owner makes it again, empty.
// Throws corvane::Error; the book is untouched then.
BookRowCounts restoreOntoServer(const QString& sourceFile, Connection& server);

}
