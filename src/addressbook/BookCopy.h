#pragma once
#include "addressbook/DatabaseBackup.h"

#include <QString>

namespace corvane {

class Connection;

// Copies every row of outr, inr and excel from one book to another, each table in the order its
// rows were added, inside one transaction on the target; the target's tables are emptied first
// when `replace`. The counts are checked afterwards; any failure leaves the target as it was.
// Throws corvane::Error naming the book.
BookRowCounts copyBook(Connection& from, Connection& to, bool replace);

// A backup of the book the connection is on, as an encrypted book file (so a backup from the
// server opens as data.mdb anywhere), written beside `backupFile` and renamed over it.
void backupBook(Connection& book, const QString& backupFile);

// Replaces the three tables of the server book with those of the checked backup file, in one
// transaction. Throws corvane::Error; the book is untouched then.
BookRowCounts restoreOntoServer(const QString& sourceFile, Connection& server);

}
