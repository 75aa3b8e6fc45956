/*
 * Copies every table listed by allTables() from one address book to another inside a single
 * transaction on the target, checking each table's row count once it has been inserted. backupBook
 * copies a file-based book as a database file. For a server book it copies one read-only snapshot
 * into a new database under a reserved temporary name, then renames that file over the target.
 * restoreOntoServer checks a book file and copies it onto the server, replacing what is there.
 */
#include "addressbook/BookCopy.h"
#include "addressbook/Backend.h"
#include "addressbook/Connection.h"
#include "addressbook/Table.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace corvane {

namespace {

qint64& countOf(BookRowCounts& counts, Table table)
{
    // Table::Imported, and any value not named in the switch, falls through to counts.imported.
    switch (table) {
    case Table::Senders: return counts.senders;
    case Table::Recipients: return counts.recipients;
    case Table::Imported: break;
    }
    return counts.imported;
}

qint64 rowCount(Connection& book, Table table)
{
    return book.select(QStringLiteral("SELECT count(*) FROM ") + tableName(table)).value(0).value(0).toLongLong();
}

}

BookRowCounts copyBook(Connection& from, Connection& to, bool replace)
{
    from.checkAddressBook();
    BookRowCounts counts;
    to.transaction([&] {
        for (const Table table : allTables()) {
            const QString name = tableName(table);
            const QStringList& columns = tableColumns(table);
            // With replace, the old rows go first, so the count check compares exactly against the
            // source. Without it, a target that already holds rows ends up with more than the
            // source and throws.
            if (replace)
                to.ExecSQL(QStringLiteral("DELETE FROM ") + name);
            // The book's own columns, in the order rows were added.
            const RowBlock rows = from.readRows(from.listStatement(table), {});
            QVector<int> at;
            for (const QString& column : columns)
                at << int(rows.columns.indexOf(column));
            // Each row takes columns + 1 offset entries. With 10 columns the stride is 11, so row
            // 2, column 3 is cell 25, and its text runs from offsets[25] up to offsets[26].
            const qsizetype stride = rows.columns.size() + 1;
            qsizetype row = 0;
            // insertMany keeps calling back until the callback returns false, which happens after
            // the last source id.
            to.insertMany(name, columns, [&](QStringList& values) {
                if (row >= rows.ids.size())
                    return false;
                values.clear();
                for (const int c : at) {
                    const qsizetype cell = row * stride + c;
                    values << rows.text.mid(rows.offsets[cell], rows.offsets[cell + 1] - rows.offsets[cell]);
                }
                ++row;
                return true;
            });
            const qint64 copied = rowCount(to, table);
            if (copied != rows.ids.size())
                throw Error(QStringLiteral("复制表 %1 后，%2中有 %3 行，原来有 %4 行；什么也没有改动。")
                                .arg(name, to.bookName())
                                .arg(copied)
                                .arg(rows.ids.size()));
            countOf(counts, table) = copied;
        }
    });
    return counts;
}

void backupBook(Connection& book, const QString& backupFile)
{
    if (!book.onServer()) {
        backupDatabase(book.fileName(), backupFile);
        return;
    }
    const QString target = QFileInfo(backupFile).absoluteFilePath();
    QString temporaryName;
    {
        // The temporary name sits beside the target so the final rename stays within one folder.
        // QTemporaryFile deletes its file on destruction, which leaves only the reserved name for
        // createDatabase.
        QTemporaryFile reserve(target + QStringLiteral(".XXXXXX"));
        if (!reserve.open())
            throw Error(QStringLiteral("无法在“%1”所在的文件夹中写入：%2")
                            .arg(QDir::toNativeSeparators(target), reserve.errorString()));
        temporaryName = reserve.fileName();
    }
    try {
        Connection::createDatabase(temporaryName);
        {
            Connection copy(temporaryName);
            // One snapshot of the server for all three tables.
            book.ExecSQL(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            try {
                copyBook(book, copy, false);
                book.ExecSQL(QStringLiteral("COMMIT"));
            } catch (...) {
                book.backend().rollback();
                throw;
            }
        }
        // The rename runs only after the copy connection has gone out of scope, so the target is
        // never a half-written book.
        if (std::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(target).constData()) != 0)
            throw Error(OutputFile::writeFailure(target, errno));
    } catch (...) {
        // Any failure, from creating the database through the rename, deletes the temporary file
        // and rethrows.
        QFile::remove(temporaryName);
        throw;
    }
}

BookRowCounts restoreOntoServer(const QString& sourceFile, Connection& server)
{
    // The source file is checked before it is opened. Restoring passes replace, so the server's
    // tables are emptied first.
    checkAddressBookFile(sourceFile);
    Connection source(sourceFile);
    return copyBook(source, server, true);
}

}
