#pragma once
#include "book/OpenBook.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

// What the book keeps beside the three address tables (settings, print log, the shop's templates).
// Their owners declare them and reach them only through Connection's record calls (ensureTable,
// select, insert, transaction, containsCondition), so they work on every backend a book may live on:
// statements use ?1, ?2 … and SQL common to SQLite and PostgreSQL.
enum class ColumnType { Text, Integer, Blob };   // Integer is 64-bit
struct RecordColumn {
    QString name;
    ColumnType type = ColumnType::Text;
};
struct RecordTable {
    QString name;
    QVector<RecordColumn> columns;   // beside "id": 64-bit, increasing in the order rows are added
    QVector<QStringList> indexes;    // ordered indexes, each over these columns
};

class Backend;
class FileBackend;
enum class Table;
struct RowBlock;

// One connection to the address book: the encrypted file, or the book on a PostgreSQL server
// (Server). Nothing above this module needs to know which. It never creates the file: a missing,
// unreadable or wrongly keyed file fails open() with a message that names the file and the cause,
// followed by the engine's own text; an unreachable server, with its host, port and database.
class Connection : public QObject {
    Q_OBJECT
public:
    static constexpr const char* DatabasePassword = "460139275830";
    static constexpr const char* DefaultFileName = "data.mdb";
    // How long a statement waits for another program's lock before it fails.
    static constexpr int BusyTimeoutMs = 5000;

    // A libpq connection string or URI; the password comes from ~/.pgpass or a service file.
    struct Server {
        QString conninfo;
    };

    // The book chosen for this run: the server when one was chosen, otherwise the file.
    Connection();
    explicit Connection(const QString& fileName);
    explicit Connection(const Server& server);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Absolute: a relative name is resolved against the working directory when it is given, so
    // the connection stays on one book wherever the program goes afterwards.
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);   // closes first
    // The connection string when the book is on a server, empty for the file.
    const QString& server() const { return m_server; }
    bool onServer() const { return !m_server.isEmpty(); }
    // What a caption or message names: the file's path, or the server's host, port and database.
    QString bookName() const;

    // Opens read-write; a file that cannot be written (file, folder or file system read-only)
    // opens read-only for browsing, and readOnlyReason() says why. Throws corvane::Error.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    bool readOnly() const { return m_open && !readOnlyReason().isEmpty(); }
    QString readOnlyReason() const;
    // The one notice a read-only book gets when it is opened.
    QString readOnlyNotice() const;

    // The three tables with their columns must be there (further columns are allowed);
    // throws corvane::Error naming the file and the missing table or column.
    void checkAddressBook();

    // Runs a statement that returns no rows; parameters bind to ?1, ?2, ...
    void execute(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowId() const;
    int changes() const;   // rows changed by the last statement
    sqlite3* handle();     // the file's engine, opened on demand; throws on a server book
    Backend& backend();    // opens on demand

    // The statement a list over `table` reads: the row id first, then every column, in the order
    // rows were added; with a search column, only rows where it holds the pattern bound to ?1
    // (containsPattern).
    QString listStatement(Table table, const QString& searchColumn = QString());
    RowBlock readRows(const QString& sql, const QVariantList& params);
    // Where a list's row still holds what it read: the row id and every value.
    QString idColumn();
    // Something that moves with every commit to the book; none where it cannot be told.
    std::optional<QString> dataVersion();
    // Adds rows while next() fills one, in one statement stream (the caller holds the transaction).
    int insertMany(const QString& table, const QStringList& columns, const std::function<bool(QStringList&)>& next);
    static QString insertStatement(const QString& table, const QStringList& columns);
    // A table's or column's name in double quotes, quotes inside it doubled: SQL to both backends.
    static QString quotedName(const QString& name);

    // Record tables. ensureTable creates a missing table and its indexes (a book from before the
    // table opens and gains it); on a read-only book it leaves a missing table missing.
    void ensureTable(const RecordTable& table);
    bool hasTable(const QString& table);
    // Rows of a query: NULL as an invalid QVariant, integers as qint64, text as QString, blobs as
    // QByteArray. Parameters: QByteArray binds as a blob, integer types as integers, the rest as text.
    QVector<QVariantList> select(const QString& sql, const QVariantList& params = {});
    // Adds one row and returns its id.
    qint64 insert(const QString& table, const QStringList& columns, const QVariantList& values);
    // Adds the rows in order, in one statement stream, and returns their ids (the caller holds the
    // transaction when they must go in together).
    QVector<qint64> insert(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows);
    // Runs work in one transaction: committed when it returns, rolled back when it throws.
    void transaction(const std::function<void()>& work);
    // A condition true where column holds text literally (letter case as the address search has it,
    // '%' and '_' not wildcards), with containsPattern(text) bound to ?parameter.
    static QString containsCondition(const QString& column, int parameter);
    static QString containsPattern(const QString& text);

    // Column names of a table, in table order.
    QStringList tableColumns(const QString& table);

    // Raised on every close(); a list opened under an older generation is closed.
    quint64 generation() const { return m_generation; }

    // Creates a new, empty database with the three tables (refuses an existing file).
    static void createDatabase(const QString& fileName);
    // The columns of Table::Senders and of Table::Recipients (and Imported), as Table lists them.
    static const QStringList& senderColumns();
    static const QStringList& recipientColumns();

Q_SIGNALS:
    // After close(): every list on the connection closes, so its grid empties.
    void closed();

private:
    QString m_fileName;
    QString m_server;
    QString m_protectedPath;
    std::unique_ptr<Backend> m_backend;
    FileBackend* m_file = nullptr;   // m_backend on the file
    bool m_open = false;
    int m_changes = 0;
    qint64 m_lastInsertId = -1;
    quint64 m_generation = 0;
};

// Throws corvane::Error when rc is not OK. Failures of the file itself (missing, locked, read-only,
// full disk, not an address book) are told in Chinese with the file's name, the engine's text after.
void checkSqlite(sqlite3* db, int rc);
// Binds params to ?1, ?2, ...: a null variant as NULL, anything else as its text.
void bindParameters(sqlite3* db, sqlite3_stmt* stmt, const QVariantList& params);

// The message for an engine failure `rc` on the address book `fileName`: the cause in Chinese,
// then the engine's text. Failures that are not about the file give the engine's text alone.
QString addressBookFailure(const QString& fileName, int rc, const QString& engineText);

}
