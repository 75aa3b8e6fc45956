#include "book/DatabaseBackup.h"
#include "book/BookKey.h"
#include "book/Connection.h"
#include "book/Table.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace corvane {

namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// A failure of the engine on a named file, with the engine's code kept for bookFault().
class EngineFailure : public Error {
public:
    EngineFailure(const QString& fileName, sqlite3* db, int rc)
        : Error(addressBookFailure(fileName, rc, engineText(db, rc))
                + ((rc & 0xff) == SQLITE_NOTADB ? BookKey::wrongKeyHint() : QString())),
          code(rc & 0xff)
    {}
    static QString engineText(sqlite3* db, int rc)
    {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        return text.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : text;
    }
    int code;
};

QString native(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// Opens an encrypted database with the book's key and reads its first page, so a foreign
// file or another key fails here. Another program's lock is waited for as by every connection.
Database openKeyed(const QString& fileName, int flags)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &raw, flags, nullptr);
    Database db(raw, sqlite3_close);
    if (rc != SQLITE_OK)
        throw EngineFailure(fileName, raw, rc);
    sqlite3_busy_timeout(raw, Connection::BusyTimeoutMs);
    const int step = BookKey::apply(raw, fileName);
    if (step != SQLITE_OK)
        throw EngineFailure(fileName, raw, step);
    return db;
}

// Runs a query of one column and gives its rows as text.
QStringList queryColumn(sqlite3* db, const QString& fileName, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw EngineFailure(fileName, db, rc);
    QStringList values;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw EngineFailure(fileName, db, rc);
    return values;
}

// Column names of a table; empty when there is no such table.
QStringList columnsOf(sqlite3* db, const QString& fileName, const QString& table)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8();
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw EngineFailure(fileName, db, rc);
    QStringList columns;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw EngineFailure(fileName, db, rc);
    return columns;
}

// Empty when the three tables are there with all their columns, else what is missing.
QString missingTables(sqlite3* db, const QString& fileName)
{
    for (const Table each : allTables()) {
        const QString table = tableName(each);
        const QStringList& columns = tableColumns(each);
        const QStringList present = columnsOf(db, fileName, table);
        if (present.isEmpty())
            return QStringLiteral("“%1”中没有表 %2").arg(native(fileName), table);
        QStringList missing;
        for (const QString& c : columns) {
            if (!present.contains(c))
                missing << c;
        }
        if (!missing.isEmpty())
            return QStringLiteral("“%1”的表 %2 缺少列：%3").arg(native(fileName), table, missing.join(QStringLiteral("、")));
    }
    return QString();
}

void syncFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        throw Error(QStringLiteral("无法将“%1”写入磁盘").arg(native(fileName)));
}

// After a rename, the folder's entry must reach the disk too.
void syncFolder(const QString& fileName)
{
    QFile folder(QFileInfo(fileName).absolutePath());
    if (folder.open(QIODevice::ReadOnly))
        ::fsync(folder.handle());
}

// Copies every byte of `source` into `target`, which is open for writing; throws naming the file
// that failed.
void copyBytes(const QString& sourceFile, QFile& target, const QString& targetName)
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开“%1”：%2").arg(native(sourceFile), source.errorString()));
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("无法读取“%1”：%2").arg(native(sourceFile), source.errorString()));
            break;
        }
        if (target.write(chunk) != chunk.size())
            throw Error(OutputFile::writeFailure(targetName, errno ? errno : EIO));
    }
    if (!target.flush() || ::fsync(target.handle()) != 0)
        throw Error(OutputFile::writeFailure(targetName, errno ? errno : EIO));
}

}

void backupDatabase(const QString& databaseFile, const QString& backupFile)
{
    Database source = openKeyed(databaseFile, SQLITE_OPEN_READONLY);

    QTemporaryFile temporary(QFileInfo(backupFile).absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw Error(QStringLiteral("无法在“%1”所在的文件夹中写入：%2").arg(native(backupFile), temporary.errorString()));
    const QString temporaryName = temporary.fileName();
    temporary.close();   // kept on disk until the rename or until it goes out of scope
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(temporaryName).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Database target(raw, sqlite3_close);
        // The backup keeps the book's own password, or the program's.
        const QByteArray key = BookKey::keyThatOpened(databaseFile);
        if (rc == SQLITE_OK)
            rc = sqlite3_key(raw, key.constData(), int(key.size()));
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(raw, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw EngineFailure(backupFile, raw, rc);
        // One step under one read lock: the snapshot cannot mix two states of the file.
        sqlite3_backup* backup = sqlite3_backup_init(raw, "main", source.get(), "main");
        if (!backup)
            throw EngineFailure(backupFile, raw, sqlite3_errcode(raw));
        // A source locked by a writer is retried for as long as any statement waits for a lock.
        QDeadlineTimer patience(Connection::BusyTimeoutMs);
        while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (patience.hasExpired())
                break;
            sqlite3_sleep(50);
        }
        const int finish = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            throw EngineFailure(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? databaseFile : backupFile, nullptr, rc);
        if (finish != SQLITE_OK)
            throw EngineFailure(backupFile, raw, finish);
        if (sqlite3_close(target.release()) != SQLITE_OK)
            throw Error(QStringLiteral("无法关闭备份文件“%1”").arg(native(backupFile)));
    }
    syncFile(temporaryName);
    // rename() replaces an earlier backup of the same name in one step.
    if (::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(backupFile).constData()) != 0)
        throw Error(OutputFile::writeFailure(backupFile, errno));
    temporary.setAutoRemove(false);
    syncFolder(backupFile);
}

BookRowCounts checkAddressBookFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(native(fileName)));
    Database db = openKeyed(fileName, SQLITE_OPEN_READONLY);
    // Every page, not only the first: a damaged page late in the file fails here, before the
    // file replaces anything.
    QStringList problems;
    try {
        problems = queryColumn(db.get(), fileName, QStringLiteral("PRAGMA integrity_check(5)"));
    } catch (const EngineFailure& e) {
        // A page that does not decrypt reads as "not a database": past the first page it is damage.
        if (e.code != SQLITE_NOTADB && e.code != SQLITE_CORRUPT && e.code != SQLITE_IOERR)
            throw;
        problems << EngineFailure::engineText(db.get(), e.code);
    }
    if (problems != QStringList{QStringLiteral("ok")})
        throw Error(
            QStringLiteral("“%1”已经损坏，不能使用。\n%2").arg(native(fileName), problems.join(QLatin1Char('\n'))));
    const QString missing = missingTables(db.get(), fileName);
    if (!missing.isEmpty())
        throw Error(missing);
    auto count = [&](const char* table) {
        return queryColumn(db.get(), fileName, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
            .value(0)
            .toLongLong();
    };
    return {count("outr"), count("inr"), count("excel"), {}};
}

BookFault bookFault(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return BookFault::Missing;
    if (!info.isFile() || ::access(QFile::encodeName(info.absoluteFilePath()).constData(), R_OK) != 0)
        return BookFault::Unreachable;
    try {
        Database db = openKeyed(fileName, SQLITE_OPEN_READONLY);
        return missingTables(db.get(), fileName).isEmpty() ? BookFault::None : BookFault::Damaged;
    } catch (const EngineFailure& e) {
        return e.code == SQLITE_NOTADB || e.code == SQLITE_CORRUPT || e.code == SQLITE_FORMAT ? BookFault::Damaged
                                                                                              : BookFault::Unreachable;
    }
}

QString keepBeside(const QString& fileName, const QString& reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString base = QFileInfo(fileName).absoluteFilePath() + QLatin1Char('.') + reason + QLatin1Char('-') + stamp;
    QString kept = base + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = base + QStringLiteral("-%1.bak").arg(n);
    OutputFile output(kept);
    try {
        QFile target(output.temporaryPath());
        if (!target.open(QIODevice::WriteOnly))
            throw Error(OutputFile::writeFailure(kept, errno));
        copyBytes(fileName, target, kept);
        target.close();
        output.commit();
    } catch (const Error& e) {
        throw Error(QStringLiteral("无法把“%1”另存为“%2”。\n%3").arg(native(fileName), native(kept), e.message()));
    }
    return kept;
}

QString restoreDatabase(const QString& sourceFile, const QString& databaseFile)
{
    if (!QFileInfo(sourceFile).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(native(sourceFile)));
    // The copy that will become the book is what is checked, so a file changed since the
    // question was asked cannot slip through.
    QTemporaryFile copy(QFileInfo(databaseFile).absoluteFilePath() + QStringLiteral(".restore-XXXXXX"));
    if (!copy.open())
        throw Error(
            QStringLiteral("无法在地址簿“%1”所在的文件夹中写入：%2").arg(native(databaseFile), copy.errorString()));
    if (QFileInfo::exists(databaseFile))
        copy.setPermissions(QFile::permissions(databaseFile));
    copyBytes(sourceFile, copy, databaseFile);
    copy.close();
    try {
        checkAddressBookFile(copy.fileName());
    } catch (const Error&) {
        // Told by the chosen file's name, not the temporary copy's.
        checkAddressBookFile(sourceFile);
        throw;
    }
    const QString kept = QFileInfo::exists(databaseFile) ? keepBeside(databaseFile, QStringLiteral("恢复前")) : QString();
    if (::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(databaseFile).constData()) != 0)
        throw Error(OutputFile::writeFailure(databaseFile, errno));
    copy.setAutoRemove(false);
    syncFolder(databaseFile);
    return kept;
}

}
