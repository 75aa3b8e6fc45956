#pragma once
#include "book/Backend.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace corvane {

// The book on a PostgreSQL server, in the schema "corvane" that corvane-mkdb makes. Many stations
// share it; each tells the others of its changes (NOTIFY on the channel below, the payload being
// the table and the station). A connection lost between statements is made again by the next one.
class ServerBackend : public Backend {
public:
    static constexpr const char* Schema = "corvane";
    static constexpr const char* Channel = "corvane_book";
    static constexpr int SchemaVersion = 1;

    explicit ServerBackend(QString conninfo);
    ~ServerBackend() override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_conn != nullptr; }
    bool isServer() const override { return true; }
    QString bookName() const override;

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

    QString idColumn() const override { return QStringLiteral("id"); }
    // The server's snapshot of committed transactions: the same text means nothing was committed
    // in between, by any station (a commit elsewhere on the server moves it too).
    std::optional<QString> dataVersion() override;
    QString likeCondition(const QString& quotedColumn, int parameter) const override;

    // The version corvane-mkdb wrote, 0 when the book has none.
    int schemaVersion();
    // Makes the schema, its three tables, indexes and notices; refuses where the tables exist. In an
    // open transaction it joins it.
    void createBook();

    // Why a connection string given on the command line cannot be used (not one libpq reads, or
    // holding a password, which belongs in ~/.pgpass or a service file); empty when it can.
    static QString conninfoProblem(const QString& conninfo);
    // A warning when the string reaches a host that is not this computer without requiring TLS
    // (sslmode require, verify-ca or verify-full, from the string or PGSSLMODE); empty otherwise, and
    // for a service, whose file says where it goes.
    static QString clearTextWarning(const QString& conninfo);
    // "服务器 host（端口 p）上的数据库 db", from a connection string.
    static QString describe(const QString& conninfo);
    // ?1, ?2 … as $1, $2 … outside quoted text and names, and containsCondition's LIKE folded.
    static QString numberedParameters(const QString& sql);
    static QString numbered(const QString& sql);
    // The expression a search compares and the server indexes: ASCII letters folded to lower case.
    static QString foldedAscii(const QString& expression);
    // This process among the stations: the payload of its notices ends with it.
    static QString station();
    // Connects (throws the Chinese fault naming the server) with the session set up for the book,
    // within a bound of a few seconds and without stopping the window (ServerConnect.h).
    static PGconn* connect(const QString& conninfo);
    // A connection just made (by connect or a ServerConnector): checked and set up for the book;
    // closed and the Chinese fault thrown when it cannot be used.
    static PGconn* ready(PGconn* conn, const QString& conninfo);

private:
    PGconn* connection();
    // Runs one statement; throws on failure, telling a lost connection apart.
    PGresult* run(const QString& sql, const QVariantList& params, bool binaryResults = false);
    [[noreturn]] void fail(PGresult* result);

    QString m_conninfo;
    PGconn* m_conn = nullptr;
};

}
