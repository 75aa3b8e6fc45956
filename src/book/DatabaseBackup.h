#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace corvane {

// Backup: a consistent snapshot of the address book taken through the database engine (a write in
// progress cannot tear it), written to a temporary file beside `backupFile` and renamed over it,
// so a failed backup never destroys an earlier one of that name. A book another program holds
// locked is waited for as long as any statement waits, then told as in use. Throws corvane::Error
// naming the file.
void backupDatabase(const QString& databaseFile, const QString& backupFile);

// The rows of the three tables of a checked book, shown before it replaces another.
struct BookRowCounts {
    qint64 senders = 0;      // outr
    qint64 recipients = 0;   // inr
    qint64 imported = 0;     // excel
    // A copy's record tables (what the book keeps beside the addresses), with their rows.
    QList<QPair<QString, qint64>> records;
};

// Throws corvane::Error naming the file unless it opens with the program's key, passes the
// engine's integrity check over every page and holds the tables outr, inr and excel with all
// their columns.
BookRowCounts checkAddressBookFile(const QString& fileName);

// Whether a book that failed to open can be mended by a restore or a new book: it is missing, or
// it is there but no usable book (foreign, damaged, tables missing). A book that is merely locked,
// unreadable for its permissions or a folder is none of these.
enum class BookFault { None, Missing, Damaged, Unreachable };
BookFault bookFault(const QString& fileName);

// Copies `fileName` beside itself as "<name>.<reason>-yyyy-MM-dd-HHmmss.bak" (never over another
// file) and returns the copy's path. Throws corvane::Error naming both files.
QString keepBeside(const QString& fileName, const QString& reason);

// Restore: copies the chosen file to a temporary file beside `databaseFile`, checks that copy as
// above, keeps the current book beside itself (keepBeside, "恢复前") and renames the copy over
// `databaseFile` in one step. On any failure the book is untouched. Returns the kept copy's path,
// empty when there was no book to keep. Throws corvane::Error.
QString restoreDatabase(const QString& sourceFile, const QString& databaseFile);

}
