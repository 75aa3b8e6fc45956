#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

namespace corvane {

struct RecordTable;

// Rows as a list holds them: each row's id in its table and every value in one block of text,
// found through (columns + 1) offsets per row.
struct RowBlock {
    QStringList columns;
    QVector<qint64> ids;
    QVector<quint32> offsets;
    QString text;
};

// Where the book lives: the encrypted file or a PostgreSQL server. Statements use ?1, ?2 … and
// SQL common to both; what differs (row ids, letter case in LIKE, table layout, transactions) is
// asked of the backend. Every failure throws corvane::Error with a Chinese message naming the book.
class Backend {
public:
    virtual ~Backend() = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isServer() const = 0;
    // The file's path, or host, port and database: for captions and messages.
    virtual QString bookName() const = 0;
    virtual QString readOnlyReason() const { return {}; }

    // Runs statements that return no rows; returns the rows the last one changed.
    virtual int exec(const QString& sql, const QVariantList& params) = 0;
    virtual QVector<QVariantList> select(const QString& sql, const QVariantList& params) = 0;
    // Rows of `sql` whose first result column is the row id; the rest are the values, as text.
    virtual RowBlock readRows(const QString& sql, const QVariantList& params) = 0;
    // Adds one row (no columns: every column empty) and returns its id.
    virtual qint64 insert(const QString& table, const QStringList& columns, const QVariantList& values) = 0;
    // Adds the rows in order and returns their ids.
    virtual QVector<qint64> insertRows(const QString& table, const QStringList& columns,
                                       const QVector<QVariantList>& rows) = 0;
    // Adds rows while next() fills one; for imports of many rows.
    virtual int insertMany(const QString& table, const QStringList& columns,
                           const std::function<bool(QStringList&)>& next) = 0;

    virtual bool inTransaction() = 0;
    virtual void begin() = 0;   // a transaction that will write
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    virtual bool hasTable(const QString& table) = 0;
    // The table's columns in table order, without the row id.
    virtual QStringList tableColumns(const QString& table) = 0;
    virtual void createRecordTable(const RecordTable& table) = 0;
    // The record tables the book holds, described from its own catalogue, in name order: every
    // table but the three address tables and the engine's or the book's own bookkeeping.
    virtual QVector<RecordTable> recordTables() = 0;
    // The largest id the record table ever gave (to a row, or drawn by reserveIds); 0 for none.
    virtual qint64 idsGiven(const QString& table) = 0;
    // After rows were added with their ids given: a row added later gets an id above them all and
    // above `given` (another book's idsGiven, where ids drawn may still be added).
    virtual void continueIdsAbove(const QString& table, qint64 given) = 0;
    // Draws `count` ids of the record table, ascending, that no row added later gets; the rows may
    // be added with them afterwards. Inside a transaction.
    virtual QVector<qint64> reserveIds(const QString& table, qsizetype count) = 0;

    // The column that numbers rows in the order they were added.
    virtual QString idColumn() const = 0;
    // True where the quoted column holds the pattern bound to ?parameter (Connection::containsPattern):
    // ASCII letters match either case, nothing else is folded.
    virtual QString likeCondition(const QString& quotedColumn, int parameter) const = 0;
    // Moves on every commit by any connection; none where it cannot be told or inside a transaction.
    virtual std::optional<QString> dataVersion() { return std::nullopt; }
};

}
