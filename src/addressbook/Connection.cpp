/*
 * Wraps one SQLCipher-encrypted address-book file in a Connection that opens lazily on first use
 * through handle(), keys and probes the file, and opens it read-write or read-only depending on
 * what the file system allows. Every query path (ExecSQL, select, insert, tableColumns) passes
 * engine result codes through checkSqlite, which turns a failure into an Error whose text pairs a
 * cause, worked out from the result code and the file's state, with the engine's own message.
 * transaction wraps work in BEGIN IMMEDIATE and COMMIT, or joins a transaction already open. Close
 * releases the handle, bumps a generation counter and emits closed, so lists bound to the
 * connection drop their rows.
 */
#include "addressbook/Connection.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <unistd.h>

namespace corvane {

namespace {

void execPlain(sqlite3* db, const char* sql)
{
    // The engine allocates err only on failure; it must be released with sqlite3_free, which
    // accepts null, and the fallback text comes from the result code alone.
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        const char* file = sqlite3_db_filename(db, "main");
        throw Error(addressBookFailure(file ? QString::fromUtf8(file) : QString(), rc, message));
    }
}

// Absolute path with the platform's separators, so messages show the path the way the user's
// system writes it.
QString nativePath(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// errno is stored only when the check fails, so a caller that tests two paths keeps the error of
// the one that failed.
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
    // Short-circuit matters: if the file is not writable its errno is kept and the folder is not
    // tested; otherwise the errno is the folder's.
    if (!writable(info.absoluteFilePath(), &error) || !writable(info.absolutePath(), &error)) {
        if (error == EROFS)
            return QStringLiteral("所在的文件系统是只读的");
        // Not a filesystem-wide block, so the file is tested again to tell whether the file or
        // only its folder is to blame.
        return writable(info.absoluteFilePath(), &error) ? QStringLiteral("所在的文件夹不能写入")
                                                          : QStringLiteral("是只读文件");
    }
    return QString();
}

// Why an existing file could not be opened at all.
QString cannotOpenCause(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Checks run from the most basic cause down, and the first that applies is reported; the
    // folder check comes last because the engine needs to write there as well.
    if (!info.exists())
        return QStringLiteral("找不到地址簿文件“%1”").arg(nativePath(fileName));
    if (info.isDir())
        return QStringLiteral("“%1”是一个文件夹，不是地址簿文件").arg(nativePath(fileName));
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), R_OK) != 0)
        return QStringLiteral("没有读取地址簿文件“%1”的权限").arg(nativePath(fileName));
    int error = 0;
    if (!writable(info.absolutePath(), &error))
        return QStringLiteral("地址簿“%1”所在的文件夹不能写入").arg(nativePath(fileName));
    return QStringLiteral("无法打开地址簿文件“%1”").arg(nativePath(fileName));
}

}

QString addressBookFailure(const QString& fileName, int rc, const QString& engineText)
{
    // Without a file name, for example when opening failed before a handle existed, there is
    // nothing to describe, so only the engine text is given.
    if (fileName.isEmpty())
        return engineText;
    const QString file = nativePath(fileName);
    QString cause;
    // The low byte is the primary code, so extended codes fall into their family:
    // SQLITE_IOERR_READ (266) & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_CANTOPEN: cause = cannotOpenCause(fileName); break;
    case SQLITE_NOTADB:
        cause = QStringLiteral("“%1”不是本程序的地址簿，或者它的密码不对").arg(file);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Integer division gives whole seconds, so a timeout of 2500 ms would read as 2.
        cause = QStringLiteral("地址簿“%1”正被其他程序锁定，等了%2秒仍未解开，请稍后再试")
                    .arg(file).arg(Connection::BusyTimeoutMs / 1000);
        break;
    case SQLITE_READONLY:
        cause = QStringLiteral("地址簿“%1”不能写入（只读），记录没有改动").arg(file);
        break;
    case SQLITE_FULL: cause = QStringLiteral("磁盘已满，地址簿“%1”写不进去，记录没有改动").arg(file); break;
    case SQLITE_IOERR: cause = QStringLiteral("读写地址簿“%1”时磁盘出错").arg(file); break;
    case SQLITE_CORRUPT: cause = QStringLiteral("地址簿“%1”已经损坏").arg(file); break;
    case SQLITE_PERM:
    case SQLITE_AUTH: cause = QStringLiteral("没有访问地址簿“%1”的权限").arg(file); break;
    // Codes with no cause of their own keep just the engine message, with no extra first line.
    default: return engineText;
    }
    return cause + QStringLiteral("。\n") + engineText;
}

void bindParameters(sqlite3* db, sqlite3_stmt* stmt, const QVariantList& params)
{
    // SQL parameters count from 1, so list entry i binds to ?(i+1).
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes the engine take its own copy, needed because bytes dies at
            // the end of this branch.
            rc = sqlite3_bind_blob64(stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                   || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            // Every other type, doubles and unsigned 64-bit values included, is bound as its
            // string form, so 1.5 is stored as the text "1.5".
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        checkSqlite(db, rc);
    }
}

void checkSqlite(sqlite3* db, int rc)
{
    // ROW and DONE are normal step results, so the step loops can pass their final code here
    // without special cases.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw Error(addressBookFailure(file ? QString::fromUtf8(file) : QString(), rc, engineText));
}

// Made absolute once, so a later change of working directory does not move the book.
Connection::Connection(const QString& fileName) : m_fileName(QFileInfo(fileName).absoluteFilePath()) {}

Connection::~Connection()
{
    Close();
}

void Connection::setFileName(const QString& fileName)
{
    // Closing first detaches the lists opened on the old file before the name changes.
    Close();
    m_fileName = QFileInfo(fileName).absoluteFilePath();
}

void Connection::Open()
{
    if (m_db)
        return;
    // A file that does not exist gets read-write flags but no CREATE flag, so the open fails with
    // CANTOPEN and cannotOpenCause reports it as missing.
    const QString readOnlyBecause = QFileInfo::exists(m_fileName) ? readOnlyCause(m_fileName) : QString();
    sqlite3* db = nullptr;
    // Without create: the address book is supplied, never made here.
    const int flags = (readOnlyBecause.isEmpty() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY)
                      | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(m_fileName).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // The engine may hand back a handle even when opening fails; it is closed so it does not
        // leak.
        sqlite3_close(db);
        throw Error(addressBookFailure(m_fileName, rc, engineText));
    }
    // Before the first statement: another program's write lock is waited for, not failed on.
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    try {
        const QByteArray key(DatabasePassword);
        // The key must be set before anything reads the file, or the first page would be read as
        // plain text.
        checkSqlite(db, sqlite3_key(db, key.constData(), int(key.size())));
        // SQLCipher 4 reads the 3.x format only when told; 3.x ignores the unknown pragma.
        execPlain(db, "PRAGMA cipher_compatibility = 3");
        // Touches the first page, so a wrong key or a foreign file fails here, not later.
        execPlain(db, "SELECT count(*) FROM sqlite_master");
        // The file alone is the whole database: a copy of it is a complete backup.
        if (readOnlyBecause.isEmpty())
            execPlain(db, "PRAGMA journal_mode = DELETE");
        // A negative cache size is in KiB: 65536 KiB is a 64 MiB page cache.
        execPlain(db, "PRAGMA cache_size = -65536");
    } catch (...) {
        // Any failed step closes the handle and leaves m_db null, so the connection stays closed
        // and the next handle() tries again from scratch.
        sqlite3_close(db);
        throw;
    }
    // m_db is set only after every step has succeeded, so a half-opened handle is never visible to
    // callers.
    m_db = db;
    m_readOnlyReason = readOnlyBecause;
    m_protectedPath = QFileInfo(m_fileName).absoluteFilePath();
    // Paired with the unprotect in Close, using the same stored path even if the file name changes
    // in between.
    OutputFile::protect(m_protectedPath);
}

QString Connection::readOnlyNotice() const
{
    return QStringLiteral("地址簿“%1”%2，现在只能浏览，不能添加、修改或删除记录。")
        .arg(nativePath(m_fileName), m_readOnlyReason);
}

void Connection::checkAddressBook()
{
    // Extra tables and columns are allowed; only the first missing table or column is reported.
    for (const auto& [table, columns] : addressBookTables()) {
        const QStringList present = tableColumns(table);
        // table_info returns no rows for a table that does not exist, so an empty list means the
        // table is missing.
        if (present.isEmpty())
            throw Error(QStringLiteral("“%1”不是本程序的地址簿：缺少表 %2。")
                            .arg(nativePath(m_fileName), table));
        for (const QString& column : columns) {
            if (!present.contains(column))
                throw Error(QStringLiteral("地址簿“%1”的表 %2 缺少列“%3”，无法使用。")
                                .arg(nativePath(m_fileName), table, column));
        }
    }
}

void Connection::Close()
{
    if (!m_db)
        return;
    // sqlite3_close_v2 defers the real close until any statements still open are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_readOnlyReason.clear();
    OutputFile::unprotect(m_protectedPath);
    m_protectedPath.clear();
    // Each close gives a new generation, so a list that recorded the value it opened at can tell
    // its rows came from a handle that is gone.
    ++m_generation;
    Q_EMIT closed();
}

sqlite3* Connection::handle()
{
    // Every query goes through here, so the first use opens the file and any open error surfaces
    // at that call.
    Open();
    return m_db;
}

void Connection::ExecSQL(const QString& sql, const QVariantList& params)
{
    sqlite3* db = handle();
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    bool first = true;
    // A string may hold several statements; tail moves past each one as it is prepared.
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        checkSqlite(db, sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &tail));
        // The engine returns no statement for text that holds no SQL, which ends the loop.
        if (!stmt)
            break;   // trailing blanks or a comment
        try {
            // Parameters bind only to the first statement: for "UPDATE t SET a = ?1; DELETE FROM
            // u" the values go to the UPDATE, and the DELETE runs with none.
            if (first)
                bindParameters(db, stmt, params);
            first = false;
            int rc;
            // Rows a statement returns are stepped through and dropped; the loop runs until the
            // final code.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
            checkSqlite(db, rc);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        sqlite3_finalize(stmt);
    }
}

qint64 Connection::lastInsertRowId() const
{
    // -1 and 0 stand for "not open"; the engine is not asked, so nothing is opened just to answer.
    return m_db ? sqlite3_last_insert_rowid(m_db) : -1;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

void Connection::ensureTable(const RecordTable& table)
{
    // An existing table is left as it is even if its columns differ, and a read-only book is never
    // changed.
    if (hasTable(table.name))
        return;
    if (readOnly())
        return;
    // Indexed by the column type's enum value, so the order must match that enum: 0 TEXT, 1
    // INTEGER, 2 BLOB.
    static const char* const typeNames[] = {"TEXT", "INTEGER", "BLOB"};
    QStringList defs{QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const RecordColumn& column : table.columns)
        defs << QStringLiteral("\"%1\" %2").arg(column.name, QLatin1String(typeNames[int(column.type)]));
    transaction([&] {
        ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)").arg(table.name, defs.join(QStringLiteral(", "))));
        for (const QStringList& index : table.indexes) {
            QStringList quoted;
            for (const QString& column : index)
                quoted << QLatin1Char('"') + column + QLatin1Char('"');
            // The index name joins the table and its columns: table t with index {a, b} gives
            // "t_a_b" ON "t" ("a", "b").
            ExecSQL(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_%2\" ON \"%1\" (%3)")
                        .arg(table.name, index.join(QLatin1Char('_')), quoted.join(QStringLiteral(", "))));
        }
    });
}

bool Connection::hasTable(const QString& table)
{
    return !select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"), {table}).isEmpty();
}

QVector<QVariantList> Connection::select(const QString& sql, const QVariantList& params)
{
    sqlite3* db = handle();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    checkSqlite(db, sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr));
    QVector<QVariantList> rows;
    try {
        bindParameters(db, stmt, params);
        int rc;
        // The column count is read once, before stepping, and every row has that many entries.
        const int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL: row << QVariant(); break;
                case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(stmt, c))); break;
                case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(stmt, c)); break;
                case SQLITE_BLOB:
                    row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                               sqlite3_column_bytes(stmt, c)));
                    break;
                default:
                    row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                      sqlite3_column_bytes(stmt, c)));
                }
            }
            rows << row;
        }
        checkSqlite(db, rc);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    sqlite3_finalize(stmt);
    return rows;
}

qint64 Connection::insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList quoted, markers;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << QLatin1Char('"') + columns[i] + QLatin1Char('"');
        // Markers are numbered to match the bind order: columns {a, b} give ("a", "b") VALUES (?1,
        // ?2).
        markers << QStringLiteral("?%1").arg(i + 1);
    }
    ExecSQL(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                .arg(table, quoted.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))),
            values);
    return lastInsertRowId();
}

void Connection::transaction(const std::function<void()>& work)
{
    sqlite3* db = handle();
    // Inside an open transaction the work simply joins it.
    if (!sqlite3_get_autocommit(db)) {
        work();
        return;
    }
    // IMMEDIATE takes the write lock at the start, so a busy book is waited for before any work is
    // done rather than partway through it.
    ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        ExecSQL(QStringLiteral("COMMIT"));
    } catch (...) {
        // Some errors make the engine roll back by itself; a second ROLLBACK would then fail, so
        // it is sent only while a transaction is still open.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QString Connection::containsCondition(const QString& column, int parameter)
{
    return QStringLiteral("\"%1\" LIKE ?%2 ESCAPE '\\'").arg(column).arg(parameter);
}

QString Connection::containsPattern(const QString& text)
{
    QString literal = text;
    // Backslashes are doubled first so the escapes added next are not doubled again: "5%_" becomes
    // "%5\%\_%".
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + literal + QLatin1Char('%');
}

QStringList Connection::tableColumns(const QString& table)
{
    sqlite3* db = handle();
    QStringList columns;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8();
    // A length of -1 reads the statement up to its terminating null byte.
    checkSqlite(db, sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    if (rc != SQLITE_DONE) {
        try {
            checkSqlite(db, rc);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
    }
    sqlite3_finalize(stmt);
    return columns;
}

const QStringList& Connection::senderColumns()
{
    static const QStringList columns{"姓名", "城市", "寄件单位", "邮编", "地址", "手机", "电话",
                                     "签名", "备注", "年", "月", "日"};
    return columns;
}

const QStringList& Connection::recipientColumns()
{
    static const QStringList columns{"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话",
                                     "内件品名", "数量", "备注"};
    return columns;
}

const QVector<QPair<QString, QStringList>>& Connection::addressBookTables()
{
    // inr and excel use the same recipient columns; checkAddressBook requires all three tables.
    static const QVector<QPair<QString, QStringList>> tables{
        {QStringLiteral("outr"), senderColumns()},
        {QStringLiteral("inr"), recipientColumns()},
        {QStringLiteral("excel"), recipientColumns()},
    };
    return tables;
}

void Connection::createDatabase(const QString& fileName)
{
    // Refuses to overwrite, which also means the cleanup below can only ever remove a file this
    // call created.
    if (QFileInfo::exists(fileName))
        throw Error(QStringLiteral("%1 already exists").arg(fileName));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        // The open result is checked inside try, so a failed open still closes its handle and
        // removes the partial file.
        checkSqlite(db, rc);
        const QByteArray key(DatabasePassword);
        checkSqlite(db, sqlite3_key(db, key.constData(), int(key.size())));
        // Written in the 3.x format, which every SQLCipher from 3.4 on reads.
        execPlain(db, "PRAGMA cipher_compatibility = 3");
        execPlain(db, "PRAGMA journal_mode = DELETE");
        auto create = [&](const char* table, const QStringList& columns) {
            QStringList defs;
            for (const QString& c : columns)
                defs << QStringLiteral("\"%1\" TEXT").arg(c);
            execPlain(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table), defs.join(", "))
                              .toUtf8().constData());
        };
        create("outr", senderColumns());
        create("inr", recipientColumns());
        create("excel", recipientColumns());
    } catch (...) {
        sqlite3_close(db);
        // Any failure leaves no half-made book behind.
        QFile::remove(fileName);
        throw;
    }
    sqlite3_close(db);
}

}
