/*
 * Declares FileBackend, the Backend over one SQLCipher file: it keeps the file name, the open
 * handle and the read-only cause found at open. Most calls open the book on demand and then run
 * SQL on that handle; the transaction calls map to BEGIN IMMEDIATE, COMMIT and ROLLBACK on it, and
 * dataVersion gives nothing while a transaction is open.
 */
#pragma once
#include "book/Backend.h"

struct sqlite3;

namespace corvane {

// The encrypted address book file (SQLCipher). It never creates the file: a missing, unreadable
// or wrongly keyed file fails open() with a message naming the file and the cause.
class FileBackend : public Backend {
public:
    explicit FileBackend(QString fileName);
    ~FileBackend() override;

    // Null until open() succeeds and again after close(); this object closes it, so a caller must
    // not.
    sqlite3* handle() const { return m_db; }
    qint64 lastInsertRowId() const;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }
    bool isServer() const override { return false; }
    QString bookName() const override;
    QString readOnlyReason() const override { return m_readOnlyReason; }

    int exec(const QString& sql, const QVariantList& params) override;
    QVector<QVariantList> select(const QString& sql, const QVariantList& params) override;
    RowBlock readRows(const QString& sql, const QVariantList& params) override;
    qint64 insert(const QString& table, const QStringList& columns, const QVariantList& values) override;
    QVector<qint64> insertRows(const QString& table, const QStringList& columns,
                               const QVector<QVariantList>& rows) override;
    int insertMany(const QString& table, const QStringList& columns,
                   const std::function<bool(QStringList&)>& next) override;

    bool inTransaction() override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;

    bool hasTable(const QString& table) override;
    QStringList tableColumns(const QString& table) override;
    void createRecordTable(const RecordTable& table) override;
    QVector<RecordTable> recordTables() override;
    qint64 idsGiven(const QString& table) override;
    void continueIdsAbove(const QString& table, qint64 given) override;
    QVector<qint64> reserveIds(const QString& table, qsizetype count) override;

    // The engine's implicit rowid, which for a table with an INTEGER PRIMARY KEY is that same
    // column.
    QString idColumn() const override { return QStringLiteral("rowid"); }
    QString likeCondition(const QString& quotedColumn, int parameter) const override;
    std::optional<QString> dataVersion() override;

    // Runs plain statements on a handle; throws the file's failure.
    static void execPlain(sqlite3* db, const char* sql);

private:
    QString m_fileName;
    // Empty when the book opened read-write or is closed; otherwise why it opened read-only.
    QString m_readOnlyReason;
    sqlite3* m_db = nullptr;
};

}
