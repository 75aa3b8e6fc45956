/*
 * Connection is the one object the book code talks to. It lazily opens a FileBackend for an
 * encrypted file or a ServerBackend for a server on first use, passes queries, inserts and schema
 * questions to it, and keeps the last insert id and change count. Opening a file registers its
 * path with OutputFile::protect until close; close() bumps a generation counter and emits closed.
 * The free functions here turn SQLite result codes into messages that name the file and bind Qt
 * values to statement parameters, and createDatabase writes a new encrypted file holding the
 * address tables.
 */
#include "book/Connection.h"
#include "book/BookKey.h"
#include "book/FileBackend.h"
#include "book/ServerBackend.h"
#include "book/Table.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <unistd.h>

namespace corvane {

namespace {

QString nativePath(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// Why an existing file could not be opened at all.
QString cannotOpenCause(const QString& fileName)
{
    // The checks run in order: the file exists, is not a folder, is readable, and sits in a
    // writable folder, since the engine writes its rollback journal beside the file.
    const QFileInfo info(fileName);
    if (!info.exists())
        return QStringLiteral("找不到地址簿文件“%1”").arg(nativePath(fileName));
    if (info.isDir())
        return QStringLiteral("“%1”是一个文件夹，不是地址簿文件").arg(nativePath(fileName));
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), R_OK) != 0)
        return QStringLiteral("没有读取地址簿文件“%1”的权限").arg(nativePath(fileName));
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        return QStringLiteral("地址簿“%1”所在的文件夹不能写入").arg(nativePath(fileName));
    return QStringLiteral("无法打开地址簿文件“%1”").arg(nativePath(fileName));
}

}

QString addressBookFailure(const QString& fileName, int rc, const QString& engineText)
{
    // Without a file name, such as a handle with no file, the engine's text is all there is to
    // say.
    if (fileName.isEmpty())
        return engineText;
    const QString file = nativePath(fileName);
    QString cause;
    // The mask turns extended codes into their primary code, so for example SQLITE_IOERR_READ,
    // which is 266, becomes SQLITE_IOERR, which is 10.
    switch (rc & 0xff) {
    case SQLITE_CANTOPEN: cause = cannotOpenCause(fileName); break;
    case SQLITE_NOTADB: cause = QStringLiteral("“%1”不是本程序的地址簿，或者它的密码不对").arg(file); break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = QStringLiteral("地址簿“%1”正被其他程序锁定，等了%2秒仍未解开，请稍后再试")
                    .arg(file)
                    .arg(Connection::BusyTimeoutMs / 1000);
        break;
    case SQLITE_READONLY: cause = QStringLiteral("地址簿“%1”不能写入（只读），记录没有改动").arg(file); break;
    case SQLITE_FULL: cause = QStringLiteral("磁盘已满，地址簿“%1”写不进去，记录没有改动").arg(file); break;
    case SQLITE_IOERR: cause = QStringLiteral("读写地址簿“%1”时磁盘出错").arg(file); break;
    case SQLITE_CORRUPT: cause = QStringLiteral("地址簿“%1”已经损坏").arg(file); break;
    case SQLITE_PERM:
    case SQLITE_AUTH: cause = QStringLiteral("没有访问地址簿“%1”的权限").arg(file); break;
    // Codes not listed above pass the engine's text through unchanged.
    default: return engineText;
    }
    return cause + QStringLiteral("。\n") + engineText;
}

void bindParameters(sqlite3* db, sqlite3_stmt* stmt, const QVariantList& params)
{
    // Parameters are numbered from 1. Null becomes NULL, QByteArray becomes a blob, the integer
    // types and bool become int64, and every other type, doubles included, is bound as its text.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local arrays may go out of scope.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob64(stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
                   || v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        checkSqlite(db, rc);
    }
}

void checkSqlite(sqlite3* db, int rc)
{
    // ROW and DONE are the normal results of a step, so they pass here as successes.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // Without a handle, only the code's generic text is available.
    const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw Error(addressBookFailure(file ? QString::fromUtf8(file) : QString(), rc, engineText));
}

Connection::Connection()
{
    // A server set in OpenBook takes precedence over its file path.
    if (OpenBook::server().isEmpty())
        m_fileName = QFileInfo(OpenBook::path()).absoluteFilePath();
    else
        m_server = OpenBook::server();
}

Connection::Connection(const QString& fileName) : m_fileName(QFileInfo(fileName).absoluteFilePath())
{}

Connection::Connection(const Server& server) : m_server(server.conninfo)
{}

Connection::~Connection()
{
    close();
}

void Connection::setFileName(const QString& fileName)
{
    // The open book is closed first and any server forgotten, so the next use opens the new file.
    close();
    m_server.clear();
    m_fileName = QFileInfo(fileName).absoluteFilePath();
}

QString Connection::bookName() const
{
    return onServer() ? ServerBackend::describe(m_server) : nativePath(m_fileName);
}

void Connection::open()
{
    if (m_open)
        return;
    // The backend is made once and kept across close() and open(); m_file is non-null only for a
    // file book.
    if (!m_backend) {
        if (onServer()) {
            m_backend = std::make_unique<ServerBackend>(m_server);
            m_file = nullptr;
        } else {
            auto file = std::make_unique<FileBackend>(m_fileName);
            m_file = file.get();
            m_backend = std::move(file);
        }
    }
    m_backend->open();
    m_open = true;
    if (m_file) {
        m_protectedPath = QFileInfo(m_fileName).absoluteFilePath();
        OutputFile::protect(m_protectedPath);
    }
}

QString Connection::readOnlyReason() const
{
    // Empty while the book is closed.
    return m_open ? m_backend->readOnlyReason() : QString();
}

QString Connection::readOnlyNotice() const
{
    return QStringLiteral("地址簿“%1”%2，现在只能浏览，不能添加、修改或删除记录。")
        .arg(nativePath(m_fileName), readOnlyReason());
}

void Connection::checkAddressBook()
{
    Backend& book = backend();
    if (auto* server = dynamic_cast<ServerBackend*>(&book)) {
        // The schema version is asked only when the Senders table exists; otherwise -1 marks a
        // server with no book.
        const int version = server->hasTable(tableName(Table::Senders)) ? server->schemaVersion() : -1;
        if (version < 0)
            throw Error(QStringLiteral("%1上没有本程序的地址簿（模式 %2 中缺少表 outr）。"
                                       "请先用 corvane-mkdb --server 建立。")
                            .arg(bookName(), QLatin1String(ServerBackend::Schema)));
        if (version != ServerBackend::SchemaVersion)
            throw Error(QStringLiteral("%1上的地址簿是第 %2 版，与本程序（第 %3 版）不相符，无法使用。")
                            .arg(bookName())
                            .arg(version)
                            .arg(ServerBackend::SchemaVersion));
    }
    for (const Table each : allTables()) {
        const QString table = tableName(each);
        const QStringList present = tableColumns(table);
        if (present.isEmpty())
            throw Error(QStringLiteral("“%1”不是本程序的地址簿：缺少表 %2。").arg(bookName(), table));
        // Every expected column must exist in each table; extra columns are allowed.
        for (const QString& column : corvane::tableColumns(each)) {
            if (!present.contains(column))
                throw Error(QStringLiteral("地址簿“%1”的表 %2 缺少列“%3”，无法使用。").arg(bookName(), table, column));
        }
    }
}

void Connection::close()
{
    if (!m_open)
        return;
    m_backend->close();
    m_open = false;
    // Only a file book set m_protectedPath, so only its path is released.
    if (!m_protectedPath.isEmpty())
        OutputFile::unprotect(m_protectedPath);
    m_protectedPath.clear();
    // Bumped on each close, so code holding something from an earlier opening can tell that the
    // book closed since.
    ++m_generation;
    Q_EMIT closed();
}

Backend& Connection::backend()
{
    open();
    return *m_backend;
}

sqlite3* Connection::handle()
{
    open();
    // A raw SQLite handle exists only for file books.
    if (!m_file)
        throw Error(QStringLiteral("%1不是地址簿文件，这项操作只用于文件。").arg(bookName()));
    return m_file->handle();
}

void Connection::execute(const QString& sql, const QVariantList& params)
{
    m_changes = backend().exec(sql, params);
}

qint64 Connection::lastInsertRowId() const
{
    // A file asks the engine; a server gives the id stored by the last insert() made through this
    // Connection.
    if (m_file)
        return m_file->lastInsertRowId();
    return m_lastInsertId;
}

int Connection::changes() const
{
    return m_changes;
}

QString Connection::insertStatement(const QString& table, const QStringList& columns)
{
    // Names are wrapped in double quotes without doubling inner quotes; ("t", {a, b}) gives INSERT
    // INTO "t" ("a", "b") VALUES (?1, ?2).
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table);
    QStringList quoted, markers;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << QLatin1Char('"') + columns[i] + QLatin1Char('"');
        markers << QStringLiteral("?%1").arg(i + 1);
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(table, quoted.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
}

QString Connection::quotedName(const QString& name)
{
    // Inner quotes are doubled, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString Connection::listStatement(Table table, const QString& searchColumn)
{
    Backend& book = backend();
    const QString name = tableName(table);
    QStringList columns;
    for (const QString& column : book.tableColumns(name))
        columns << quotedName(column);
    // A table that is gone: the engine's own "no such table" says which.
    if (columns.isEmpty())
        columns << QStringLiteral("*");
    // The id column comes first, then the table's columns in their stored order, and rows are
    // sorted by id; a search binds its pattern as parameter 1.
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(book.idColumn(), columns.join(QStringLiteral(", ")), name);
    if (!searchColumn.isEmpty())
        sql += QStringLiteral(" WHERE ") + book.likeCondition(QLatin1Char('"') + searchColumn + QLatin1Char('"'), 1);
    return sql + QStringLiteral(" ORDER BY ") + book.idColumn();
}

RowBlock Connection::readRows(const QString& sql, const QVariantList& params)
{
    return backend().readRows(sql, params);
}

QString Connection::idColumn()
{
    return backend().idColumn();
}

std::optional<QString> Connection::dataVersion()
{
    return backend().dataVersion();
}

int Connection::insertMany(const QString& table, const QStringList& columns, const std::function<bool(QStringList&)>& next)
{
    return backend().insertMany(table, columns, next);
}

void Connection::ensureTable(const RecordTable& table)
{
    // A read-only book is left without the table and without an error, so callers must cope with
    // it missing, as BookSettings::value does.
    if (hasTable(table.name))
        return;
    if (readOnly())
        return;
    transaction([&] { backend().createRecordTable(table); });
}

bool Connection::hasTable(const QString& table)
{
    return backend().hasTable(table);
}

QVector<QVariantList> Connection::select(const QString& sql, const QVariantList& params)
{
    return backend().select(sql, params);
}

qint64 Connection::insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    m_lastInsertId = backend().insert(table, columns, values);
    // A single-row insert always counts as one change.
    m_changes = 1;
    return m_lastInsertId;
}

QVector<qint64> Connection::insert(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows)
{
    QVector<qint64> ids = backend().insertRows(table, columns, rows);
    m_changes = int(ids.size());
    // An empty batch leaves the previous last insert id in place.
    if (!ids.isEmpty())
        m_lastInsertId = ids.last();
    return ids;
}

void Connection::transaction(const std::function<void()>& work)
{
    Backend& book = backend();
    // Inside an open transaction the work simply joins it.
    if (book.inTransaction()) {
        work();
        return;
    }
    book.begin();
    try {
        work();
        book.commit();
    } catch (...) {
        book.rollback();
        throw;
    }
}

QString Connection::containsCondition(const QString& column, int parameter)
{
    // The server's backend folds ASCII letters in exactly this shape, as the file's LIKE does.
    return QStringLiteral("\"%1\" LIKE ?%2 ESCAPE '\\'").arg(column).arg(parameter);
}

QString Connection::containsPattern(const QString& text)
{
    QString literal = text;
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + literal + QLatin1Char('%');
}

QStringList Connection::tableColumns(const QString& table)
{
    return backend().tableColumns(table);
}

const QStringList& Connection::senderColumns()
{
    return corvane::tableColumns(Table::Senders);
}

const QStringList& Connection::recipientColumns()
{
    return corvane::tableColumns(Table::Recipients);
}

void Connection::createDatabase(const QString& fileName)
{
    // An existing file is never overwritten.
    if (QFileInfo::exists(fileName))
        throw Error(QStringLiteral("%1 already exists").arg(fileName));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    try {
        checkSqlite(db, rc);
        // For its owner only, before a byte is written; the journal takes the file's mode.
        QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
        // The shop's own password when one is given, otherwise the program's key.
        const QByteArray key = BookKey::forNewBook();
        checkSqlite(db, sqlite3_key(db, key.constData(), int(key.size())));
        // Written in the 3.x format, which every SQLCipher from 3.4 on reads.
        FileBackend::execPlain(db, "PRAGMA cipher_compatibility = 3");
        // DELETE journal mode keeps a single file and no write-ahead log beside the book.
        FileBackend::execPlain(db, "PRAGMA journal_mode = DELETE");
        for (const Table table : allTables()) {
            QStringList defs;
            for (const QString& c : corvane::tableColumns(table))
                defs << QStringLiteral("\"%1\" TEXT").arg(c);
            FileBackend::execPlain(
                db, QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(table), defs.join(", ")).toUtf8().constData());
        }
    } catch (...) {
        // On any failure the handle is closed and the half-made file removed, so a later try does
        // not hit the already-exists check.
        sqlite3_close(db);
        QFile::remove(fileName);
        throw;
    }
    sqlite3_close(db);
}

}
