/*
 * Runs the address book on one SQLCipher handle that open() makes on demand: each data call opens
 * first, so the key and the read-only decision are settled before the first statement. Statements
 * are prepared, bound and stepped, with result codes handed to checkSqlite, and failures of the
 * file itself become an Error naming it. Reads come back as typed QVariant rows or as a packed
 * RowBlock of UTF-16 text with offsets. Record-table ids are drawn through the engine's
 * sqlite_sequence counter, and dataVersion builds a change token from the handle's counters.
 */
#include "book/FileBackend.h"
#include "book/BookKey.h"
#include "book/Connection.h"
#include "book/Table.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace corvane {

// Prefers the engine's own message, else the generic text for the code; the message is freed
// before the throw, and the file name is read from the handle, since a static caller has no
// m_fileName.
void FileBackend::execPlain(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        const char* file = sqlite3_db_filename(db, "main");
        throw Error(addressBookFailure(file ? QString::fromUtf8(file) : QString(), rc, message));
    }
}

namespace {

bool writable(const QString& path, int* error)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return true;
    *error = errno;
    return false;
}

// Why an existing book can only be read, or empty when it can be written: the file itself, and
// its folder, where the engine makes its journal while it writes.
QString readOnlyCause(const QString& fileName)
{
    const QFileInfo info(fileName);
    int error = 0;
    // The file is checked first; when it fails, the folder is not checked and the file's errno
    // decides the cause.
    if (!writable(info.absoluteFilePath(), &error) || !writable(info.absolutePath(), &error)) {
        if (error == EROFS)
            return QStringLiteral("所在的文件系统是只读的");
        return writable(info.absoluteFilePath(), &error) ? QStringLiteral("所在的文件夹不能写入")
                                                         : QStringLiteral("是只读文件");
    }
    return QString();
}

// A record table's column kind from its declared type, as the engine's type affinity reads it.
ColumnType columnKind(const QString& declared)
{
    // INTEGER or BIGINT give Integer, BLOB or no declared type give Blob, anything else, such as
    // TEXT or VARCHAR, gives Text.
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return ColumnType::Integer;
    return type.contains(QLatin1String("BLOB")) || type.isEmpty() ? ColumnType::Blob : ColumnType::Text;
}

// Owns one prepared statement for its scope and finalizes it on destruction, so a throw mid-loop
// still frees it; copying is deleted so two owners never finalize one handle.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        // Text holding only blanks or a comment prepares with SQLITE_OK and a null handle, which
        // the next check turns into an error.
        checkSqlite(db, sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr));
        if (!m_stmt)
            throw Error(QStringLiteral("empty statement"));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(const QVariantList& params) { bindParameters(m_db, m_stmt, params); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        checkSqlite(m_db, rc);
        return false;
    }
    // Returns the statement to its start so it can be stepped again with new bindings, as
    // insertRows and insertMany do.
    void reset() { sqlite3_reset(m_stmt); }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};
}

FileBackend::FileBackend(QString fileName) : m_fileName(std::move(fileName))
{}

FileBackend::~FileBackend()
{
    close();
}

void FileBackend::open()
{
    if (m_db)
        return;
    // A file that does not exist gets no read-only cause and is tried read-write; without the
    // create flag the open then fails.
    const QString readOnlyBecause = QFileInfo::exists(m_fileName) ? readOnlyCause(m_fileName) : QString();
    sqlite3* db = nullptr;
    // Without create: the address book is supplied, never made here.
    const int flags = (readOnlyBecause.isEmpty() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(m_fileName).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle that carries the message; it is closed here
        // either way.
        const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(addressBookFailure(m_fileName, rc, engineText));
    }
    // Before the first statement: another program's write lock is waited for, not failed on.
    sqlite3_busy_timeout(db, Connection::BusyTimeoutMs);
    try {
        // Reads the first page, so a wrong key or a foreign file fails here, not later.
        rc = BookKey::apply(db, m_fileName);
        if (rc != SQLITE_OK) {
            QString message = addressBookFailure(m_fileName, rc, QString::fromUtf8(sqlite3_errmsg(db)));
            // The mask keeps the primary code of an extended result code, so every kind of NOTADB
            // gets the key hint.
            if ((rc & 0xff) == SQLITE_NOTADB)
                message += BookKey::wrongKeyHint();
            throw Error(message);
        }
        // The file alone is the whole database: a copy of it is a complete backup.
        if (readOnlyBecause.isEmpty())
            execPlain(db, "PRAGMA journal_mode = DELETE");
        // A negative size counts KiB, so this asks for 64 MiB of page cache, on read-only books
        // too.
        execPlain(db, "PRAGMA cache_size = -65536");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    m_db = db;
    m_readOnlyReason = readOnlyBecause;
}

void FileBackend::close()
{
    if (!m_db)
        return;
    // The v2 close defers the real close while statements are still unfinalized instead of
    // failing.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_readOnlyReason.clear();
}

QString FileBackend::bookName() const
{
    return QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath());
}

qint64 FileBackend::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : -1;
}

int FileBackend::exec(const QString& sql, const QVariantList& params)
{
    open();
    const QByteArray utf8 = sql.toUtf8();
    // tail walks the UTF-8 text: each prepare moves it to the start of the next statement, so a
    // script of several statements runs in order.
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    bool first = true;
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        checkSqlite(m_db, sqlite3_prepare_v2(m_db, tail, int(end - tail), &stmt, &tail));
        if (!stmt)
            break;   // trailing blanks or a comment
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
        // Only the first statement gets the parameters; later statements in the same text run
        // unbound.
        if (first)
            bindParameters(m_db, stmt, params);
        first = false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        checkSqlite(m_db, rc);
    }
    // Counts the rows changed by the last statement that ran, not by the whole script.
    return sqlite3_changes(m_db);
}

QVector<QVariantList> FileBackend::select(const QString& sql, const QVariantList& params)
{
    open();
    Statement stmt(m_db, sql);
    stmt.bind(params);
    QVector<QVariantList> rows;
    const int columns = sqlite3_column_count(stmt.get());
    while (stmt.step()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            sqlite3_stmt* s = stmt.get();
            // Each cell is mapped by its stored type, not the declared one: integers as qint64,
            // reals as double, blobs as bytes, NULL as an invalid QVariant and text from UTF-8.
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_NULL: row << QVariant(); break;
            case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(s, c))); break;
            case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(s, c)); break;
            case SQLITE_BLOB:
                row << QVariant(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)));
                break;
            default:
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                  sqlite3_column_bytes(s, c)));
            }
        }
        rows << row;
    }
    return rows;
}

RowBlock FileBackend::readRows(const QString& sql, const QVariantList& params)
{
    open();
    Statement stmt(m_db, sql);
    stmt.bind(params);
    RowBlock block;
    // Minus the id in result column 0: a statement of id plus three columns gives columnCount 3
    // and the names of result columns 1 to 3.
    const int columnCount = sqlite3_column_count(stmt.get()) - 1;
    for (int c = 0; c < columnCount; ++c)
        block.columns << QString::fromUtf8(sqlite3_column_name(stmt.get(), c + 1));
    while (stmt.step()) {
        block.ids.append(sqlite3_column_int64(stmt.get(), 0));
        for (int c = 1; c <= columnCount; ++c) {
            // Each row adds one start offset per column and one closing offset, so a row spans
            // columnCount + 1 entries and cell c runs from entry c to c + 1; with 3 columns, row 2
            // starts at entry 8.
            block.offsets.append(quint32(block.text.size()));
            const auto* chars = static_cast<const QChar*>(sqlite3_column_text16(stmt.get(), c));
            // A NULL cell gives no pointer and adds nothing, so it reads back as an empty span;
            // the byte count halved is the number of UTF-16 units.
            if (chars)
                block.text.append(chars, sqlite3_column_bytes16(stmt.get(), c) / 2);
        }
        block.offsets.append(quint32(block.text.size()));
    }
    return block;
}

qint64 FileBackend::insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    exec(Connection::insertStatement(table, columns), values);
    return lastInsertRowId();
}

QVector<qint64> FileBackend::insertRows(const QString& table, const QStringList& columns,
                                        const QVector<QVariantList>& rows)
{
    open();
    // Prepared once for all the rows.
    Statement insert(m_db, Connection::insertStatement(table, columns));
    QVector<qint64> ids;
    ids.reserve(rows.size());
    for (const QVariantList& row : rows) {
        insert.bind(row);
        insert.step();
        insert.reset();
        ids.append(sqlite3_last_insert_rowid(m_db));
    }
    return ids;
}

int FileBackend::insertMany(const QString& table, const QStringList& columns,
                            const std::function<bool(QStringList&)>& next)
{
    open();
    Statement insert(m_db, Connection::insertStatement(table, columns));
    int added = 0;
    QStringList row;
    // Holds each row's UTF-8 bytes until the next row rebinds: SQLITE_STATIC tells the engine not
    // to copy them, so they must outlive the step.
    QVector<QByteArray> values(columns.size());
    while (next(row)) {
        for (int i = 0; i < columns.size(); ++i) {
            // A row with fewer cells than columns fills the rest with empty text, not NULL.
            values[i] = row.value(i).toUtf8();
            checkSqlite(m_db, sqlite3_bind_text(insert.get(), i + 1, values[i].constData(), int(values[i].size()),
                                                SQLITE_STATIC));
        }
        insert.step();
        insert.reset();
        ++added;
    }
    return added;
}

bool FileBackend::inTransaction()
{
    open();
    return !sqlite3_get_autocommit(m_db);
}

void FileBackend::begin()
{
    // IMMEDIATE takes the write lock at BEGIN, so a clash with another writer shows here, under
    // the busy timeout, rather than at the first write.
    exec(QStringLiteral("BEGIN IMMEDIATE"), {});
}

void FileBackend::commit()
{
    exec(QStringLiteral("COMMIT"), {});
}

void FileBackend::rollback() noexcept
{
    // Does nothing without a handle or outside a transaction, and ignores the engine's result,
    // keeping the noexcept promise.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool FileBackend::hasTable(const QString& table)
{
    return !select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"), {table}).isEmpty();
}

QStringList FileBackend::tableColumns(const QString& table)
{
    QStringList columns;
    for (const QVariantList& row : select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), {}))
        columns << row.value(1).toString();
    return columns;
}

void FileBackend::createRecordTable(const RecordTable& table)
{
    // Indexed by the ColumnType value, so the enum's order must stay Text, Integer, Blob.
    static const char* const typeNames[] = {"TEXT", "INTEGER", "BLOB"};
    QStringList defs{QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const RecordColumn& column : table.columns)
        defs << QStringLiteral("\"%1\" %2").arg(column.name, QLatin1String(typeNames[int(column.type)]));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)").arg(table.name, defs.join(QStringLiteral(", "))), {});
    for (const QStringList& index : table.indexes) {
        QStringList quoted;
        for (const QString& column : index)
            quoted << QLatin1Char('"') + column + QLatin1Char('"');
        // The index is named after the table and its columns joined by underscores, e.g. an index
        // on 姓名 and 城市 of table t becomes t_姓名_城市, so the same index is never made twice.
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_%2\" ON \"%1\" (%3)")
                 .arg(table.name, index.join(QLatin1Char('_')), quoted.join(QStringLiteral(", "))),
             {});
    }
}

QString FileBackend::likeCondition(const QString& quotedColumn, int parameter) const
{
    // The engine's LIKE folds ASCII letters and nothing else.
    return QStringLiteral("%1 LIKE ?%2 ESCAPE '\\'").arg(quotedColumn).arg(parameter);
}

QVector<RecordTable> FileBackend::recordTables()
{
    QVector<RecordTable> tables;
    // sqlite_sequence and the like are the engine's own.
    const auto names = select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
                              {});
    for (const QVariantList& row : names) {
        RecordTable table{row.value(0).toString(), {}, {}};
        if (tableNamed(table.name))
            continue;
        bool numbered = false;
        // cid, name, declared type, …
        for (const QVariantList& column :
             select(QStringLiteral("PRAGMA table_info(%1)").arg(Connection::quotedName(table.name)), {})) {
            const QString name = column.value(1).toString();
            if (name == QLatin1String("id"))
                numbered = true;
            else
                table.columns.append({name, columnKind(column.value(2).toString())});
        }
        // A table without an id column is left out, since id allocation works on that column.
        if (!numbered)
            continue;
        // seq, name, unique, origin: "c" for an index made by CREATE INDEX, not the engine's own.
        for (const QVariantList& index :
             select(QStringLiteral("PRAGMA index_list(%1)").arg(Connection::quotedName(table.name)), {})) {
            if (index.value(3).toString() != QLatin1String("c"))
                continue;
            QStringList columns;
            for (const QVariantList& part :
                 select(QStringLiteral("PRAGMA index_info(%1)").arg(Connection::quotedName(index.value(1).toString())),
                        {}))
                columns << part.value(2).toString();
            table.indexes.prepend(columns);   // listed newest first
        }
        tables << table;
    }
    return tables;
}

qint64 FileBackend::idsGiven(const QString& table)
{
    // AUTOINCREMENT keeps the largest id ever given in its counter, or drawn by reserveIds.
    const auto counter = select(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table});
    const auto largest = select(QStringLiteral("SELECT max(id) FROM %1").arg(Connection::quotedName(table)), {});
    // An empty table gives NULL for max(id), read as 0; a counter of 7 with a largest id of 5
    // gives 7.
    return qMax(counter.isEmpty() ? 0 : counter.first().value(0).toLongLong(),
                largest.isEmpty() ? 0 : largest.first().value(0).toLongLong());
}

void FileBackend::continueIdsAbove(const QString& table, qint64 given)
{
    // AUTOINCREMENT draws above both the table's largest id and its counter.
    const qint64 last = qMax(idsGiven(table), given);
    if (select(QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE name = ?1"), {table}).isEmpty())
        exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"), {table, last});
    else
        exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1"), {table, last});
}

QVector<qint64> FileBackend::reserveIds(const QString& table, qsizetype count)
{
    const qint64 last = idsGiven(table);
    // With 10 ids given and a count of 3, the counter moves to 13 and ids 11, 12 and 13 come back;
    // a count of 0 returns none and leaves the counter as it was.
    continueIdsAbove(table, last + count);
    QVector<qint64> ids;
    ids.reserve(count);
    for (qsizetype i = 1; i <= count; ++i)
        ids.append(last + i);
    return ids;
}

// What the connection sees of the file: the rows it changed so far, the version other connections'
// commits move on and the version of the tables' layout; none inside a transaction, where it sees
// its own uncommitted changes.
std::optional<QString> FileBackend::dataVersion()
{
    // A closed book gives no token rather than being opened here.
    if (!m_db || !sqlite3_get_autocommit(m_db))
        return std::nullopt;
    Statement data(m_db, QStringLiteral("PRAGMA data_version"));
    Statement schema(m_db, QStringLiteral("PRAGMA schema_version"));
    if (!data.step() || !schema.step())
        return std::nullopt;
    // Space-joined, e.g. "42 7 3": a change in any of the three numbers makes the token differ.
    return QStringLiteral("%1 %2 %3")
        .arg(sqlite3_total_changes(m_db))
        .arg(sqlite3_column_int64(data.get(), 0))
        .arg(sqlite3_column_int64(schema.get(), 0));
}

}
