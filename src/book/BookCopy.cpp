/*
 * Copies an address book from one connection to another, file or server, and builds backup and
 * restore on top of that copy. copyBook opens one read snapshot on the source, unless the caller
 * already holds a transaction there. copyRows then does every write inside a single transaction on
 * the target: first the address tables, each read whole as one RowBlock and fed to insertMany,
 * then the record tables, read in id-ordered batches. Each table's count on the target is checked
 * against what was read, and a mismatch throws, which rolls both sides back. backupBook and
 * restoreOntoServer only choose the two ends of that copy.
 */
#include "book/BookCopy.h"
#include "book/Backend.h"
#include "book/Connection.h"
#include "book/OrderImport.h"
#include "book/ServerBackend.h"
#include "book/Table.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace corvane {

namespace {

// Gives the field of `counts` that holds a table's total, so the copy loop can store into it;
// Imported, and any value the switch does not name, falls through to `imported`.
qint64& countOf(BookRowCounts& counts, Table table)
{
    switch (table) {
    case Table::Senders: return counts.senders;
    case Table::Recipients: return counts.recipients;
    case Table::Imported: break;
    }
    return counts.imported;
}

// Counts the table's rows on the given connection as a 64-bit number; quotedName keeps any table
// name a single identifier.
qint64 rowCount(Connection& book, const QString& table)
{
    return book.select(QStringLiteral("SELECT count(*) FROM ") + Connection::quotedName(table)).value(0).value(0).toLongLong();
}

void checkCopied(Connection& to, const QString& table, qint64 copied, qint64 expected)
{
    // Thrown inside the target's transaction, so every table already copied is rolled back too, as
    // the message says.
    if (copied != expected)
        throw Error(QStringLiteral("复制表 %1 后，%2中有 %3 行，原来有 %4 行；什么也没有改动。")
                        .arg(table, to.bookName())
                        .arg(copied)
                        .arg(expected));
}

// Every row of a record table with its id (other tables and the log's reprints refer to rows by
// it), read in id order a batch at a time so that a long log never sits in memory whole.
qint64 copyRecordRows(Connection& from, Connection& to, const RecordTable& table)
{
    // `columns` holds the raw names for the insert and `quoted` the SQL-quoted names for the
    // select; both lists start with id, so each row keeps its id in the copy.
    QStringList columns{QStringLiteral("id")};
    QStringList quoted{QStringLiteral("id")};
    bool pictures = false;
    for (const RecordColumn& column : table.columns) {
        columns << column.name;
        quoted << Connection::quotedName(column.name);
        pictures = pictures || column.type == ColumnType::Blob;
    }
    // A table with any blob column is read 50 rows at a time instead of 10000, so that a batch of
    // pictures stays small in memory.
    const int batch = pictures ? 50 : 10000;
    const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE id > ?1 ORDER BY id LIMIT %3")
                             .arg(quoted.join(QStringLiteral(", ")), Connection::quotedName(table.name))
                             .arg(batch);
    qint64 copied = 0;
    QVector<QVariantList> rows;
    do {
        // Keyset paging: the first query binds the smallest qint64, so `id > ?1` matches every
        // row; each later query starts after the last id of the previous batch. With 25000 rows
        // and a batch of 10000, the third query returns 5000 rows and the loop ends. When the row
        // count is an exact multiple of the batch, one more query returns nothing and an empty
        // list is inserted.
        rows = from.select(read, {copied ? rows.last().first().toLongLong() : std::numeric_limits<qint64>::min()});
        to.insert(table.name, columns, rows);
        copied += rows.size();
    } while (rows.size() == batch);
    // Ids a job handed over drew for its entries stay its own in the copy.
    to.backend().continueIdsAbove(table.name, from.backend().idsGiven(table.name));
    // The number of rows read, which copyRows compares with the count it then takes on the target.
    return copied;
}

BookRowCounts copyRows(Connection& from, Connection& to, bool replace)
{
    BookRowCounts counts;
    // Deletes, drops, creates and inserts all run in this one transaction, so with `replace` the
    // emptied target comes back whole when anything fails.
    to.transaction([&] {
        for (const Table table : allTables()) {
            const QString name = tableName(table);
            QStringList columns = tableColumns(table);
            if (replace)
                to.execute(QStringLiteral("DELETE FROM ") + name);
            // The book's own columns, in the order rows were added.
            const RowBlock rows = from.readRows(from.listStatement(table), {});
            // The parcels' order numbers, a column the import list gains with use, go with its rows.
            if (table == Table::Imported && rows.columns.contains(orderNumbersColumn())) {
                ensureOrderNumbersColumn(to);
                columns << orderNumbersColumn();
            }
            // For each target column, its position among the source RowBlock's columns, looked up
            // by name so that the order of columns in the two books may differ.
            QVector<int> at;
            for (const QString& column : columns)
                at << int(rows.columns.indexOf(column));
            // The RowBlock keeps all text in one string, with one more cell per row than it has
            // named columns. Cell c of row r is cell r*stride + c, and its text runs from
            // offsets[cell] up to offsets[cell+1]; with 3 columns the stride is 4, so row 2,
            // column 1 is cell 9.
            const qsizetype stride = rows.columns.size() + 1;
            qsizetype row = 0;
            // insertMany keeps calling this callback until it returns false; `row` is captured by
            // reference and advances once per row handed over.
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
            // The count is read back from the target rather than taken from insertMany, and is
            // checked against the number of ids the source returned.
            const qint64 copied = rowCount(to, name);
            checkCopied(to, name, copied, rows.ids.size());
            countOf(counts, table) = copied;
        }
        // What the book keeps beside the addresses: the target holds exactly the source's tables.
        const QVector<RecordTable> records = from.backend().recordTables();
        if (replace) {
            for (const RecordTable& table : to.backend().recordTables())
                to.execute(QStringLiteral("DROP TABLE ") + Connection::quotedName(table.name));
        }
        for (const RecordTable& table : records) {
            qint64 copied = 0;
            try {
                // Any Error from creating or filling the table is thrown again with the table and
                // book named; it still leaves through the transaction, which rolls everything
                // back.
                to.backend().createRecordTable(table);
                copied = copyRecordRows(from, to, table);
            } catch (const Error& e) {
                throw Error(QStringLiteral("把表 %1 复制到%2时出错，什么也没有改动。\n%3")
                                .arg(table.name, to.bookName(), e.message()));
            }
            checkCopied(to, table.name, rowCount(to, table.name), copied);
            counts.records.append({table.name, copied});
        }
    });
    return counts;
}

}

BookRowCounts copyBook(Connection& from, Connection& to, bool replace)
{
    // Throws before anything is written when the source lacks an address table or one of its
    // columns.
    from.checkAddressBook();
    // One snapshot of the source for every table, where the caller holds none.
    const bool snapshot = !from.backend().inTransaction();
    // On the server, REPEATABLE READ READ ONLY makes every statement of the copy see one snapshot;
    // on a file, a plain BEGIN keeps all the reads inside one read transaction.
    if (snapshot)
        from.execute(from.onServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                     : QStringLiteral("BEGIN"));
    try {
        BookRowCounts counts = copyRows(from, to, replace);
        // This COMMIT only ends the read snapshot on the source; copyRows has already committed
        // the target.
        if (snapshot)
            from.execute(QStringLiteral("COMMIT"));
        return counts;
    } catch (...) {
        // The snapshot is rolled back only when it was opened here; a transaction the caller holds
        // is left to the caller.
        if (snapshot)
            from.backend().rollback();
        throw;
    }
}

void makeServerBook(Connection& server, const std::function<void()>& fill)
{
    // Only a server backend can make a book, so a file connection is refused before anything runs.
    auto* backend = dynamic_cast<ServerBackend*>(&server.backend());
    if (!backend)
        throw Error(QStringLiteral("“%1”不是服务器上的地址簿。").arg(server.bookName()));
    // The schema and whatever `fill` writes share one transaction, so an exception from `fill`
    // also takes back the schema.
    server.transaction([&] {
        backend->createBook();
        if (fill)
            fill();
    });
}

void backupBook(Connection& book, const QString& backupFile)
{
    // A file book is backed up by backupDatabase; only a server book goes through the row copy
    // below.
    if (!book.onServer()) {
        backupDatabase(book.fileName(), backupFile);
        return;
    }
    const QString target = QFileInfo(backupFile).absoluteFilePath();
    QString temporaryName;
    {
        // The temporary name is reserved in the target's own folder, so the later rename stays on
        // one file system. The QTemporaryFile deletes its file when the block ends, which frees
        // the name for createDatabase, since createDatabase refuses a name that exists.
        QTemporaryFile reserve(target + QStringLiteral(".XXXXXX"));
        if (!reserve.open())
            throw Error(QStringLiteral("无法在“%1”所在的文件夹中写入：%2")
                            .arg(QDir::toNativeSeparators(target), reserve.errorString()));
        temporaryName = reserve.fileName();
    }
    try {
        // A fresh encrypted file with empty address tables, so the copy needs no `replace`.
        Connection::createDatabase(temporaryName);
        {
            // Scoped so that the copy's connection is closed before the file is renamed.
            Connection copy(temporaryName);
            copyBook(book, copy, false);
        }
        // std::rename puts the finished file in place of the target in one step; its errno goes
        // into the error text.
        if (std::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(target).constData()) != 0)
            throw Error(OutputFile::writeFailure(target, errno));
    } catch (...) {
        // On any failure the temporary file is removed and the target stays as it was.
        QFile::remove(temporaryName);
        throw;
    }
}

BookRowCounts restoreOntoServer(const QString& sourceFile, Connection& server)
{
    // The backup file is checked before the server book is touched; copyBook with `replace` then
    // makes the server hold exactly what the file holds.
    checkAddressBookFile(sourceFile);
    Connection source(sourceFile);
    return copyBook(source, server, true);
}

}
