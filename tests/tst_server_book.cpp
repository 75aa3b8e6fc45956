// The book on either backend: the encrypted file and the PostgreSQL server behave alike, and
// stations sharing one server see each other's changes and cannot overwrite them unseen.
#include "app/DataGrid.h"
#include "app/MainWindow.h"
#include "book/BookCopy.h"
#include "book/BookSettings.h"
#include "book/BookWatcher.h"
#include "book/Connection.h"
#include "book/DemoData.h"
#include "book/List.h"
#include "book/ListExport.h"
#include "book/OpenBook.h"
#include "book/ServerBackend.h"
#include "book/ServerConnect.h"
#include "book/SpreadsheetImport.h"
#include "core/Error.h"
#include "printlog/PrintLog.h"
#include "printlog/PrintLogWriter.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "templates/Catalogue.h"
#include "templates/ShopTemplate.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/PrintLogEntries.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"
#include "testsupport/WorkbookReadBack.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Appends one recipient through the list's edit cycle: append starts a new row, the fields are
// set, and post writes it. An empty mobile leaves the 手机 field as the new row has it.
void addRecipient(List& list, const QString& name, const QString& mobile = QString())
{
    list.append();
    list.field(QStringLiteral("姓名")).setText(name);
    if (!mobile.isEmpty())
        list.field(QStringLiteral("手机")).setText(mobile);
    list.post();
}

// Opens a fresh List on the connection, so it reads the table as stored now rather than what any
// open list still shows. It returns the 姓名 column in the list's order, optionally narrowed by a
// search, from the recipients unless another table is named.
QStringList names(Connection& connection, const std::optional<Search>& search = std::nullopt,
                  Table table = Table::Recipients)
{
    List list(&connection);
    list.setTable(table, search);
    list.open();
    QStringList values;
    // Walks every row with first, atEnd and next, collecting each row's 姓名 text.
    for (list.first(); !list.atEnd(); list.next())
        values << list.field(QStringLiteral("姓名")).text();
    return values;
}

// What another station does on the server: a connection of its own, its station's name in the
// session, so its commits are told to every station listening.
void asOtherStation(const QString& conninfo, const QString& sql)
{
    // A raw libpq connection of its own, apart from any Connection, so the server sees a separate
    // session.
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    // A failed QVERIFY2 here records the failure and returns from this helper only; the calling
    // test carries on.
    QVERIFY2(PQstatus(conn) == CONNECTION_OK, PQerrorMessage(conn));
    // The statements go to the corvane schema with this session's station set, then the given SQL
    // follows in the same PQexec. That SQL must be a command: a trailing query would report
    // PGRES_TUPLES_OK and count as a failure below.
    const QString script = QStringLiteral("SET search_path = corvane; SET corvane.station = 'elsewhere:1'; ") + sql;
    PGresult* result = PQexec(conn, script.toUtf8().constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // The error text is copied before PQfinish frees the connection that owns it.
    const QByteArray text = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    // Checked only after the result and the connection are released, so a failure here leaks
    // neither.
    QVERIFY2(ok, text.constData());
}

// A record table as text: its columns with their kinds, then its indexes in any order.
QString described(const RecordTable& table)
{
    // Indexed by the column type's integer value, so these names must follow ColumnType's order:
    // Text, Integer, Blob.
    static const char* const kinds[] = {"text", "integer", "blob"};
    QStringList columns;
    for (const RecordColumn& column : table.columns)
        columns << column.name + QLatin1Char(' ') + QLatin1String(kinds[int(column.type)]);
    QStringList indexes;
    for (const QStringList& index : table.indexes)
        indexes << QLatin1Char('(') + index.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Index order is sorted away, but column order is kept, so two tables differing only in column
    // order describe differently. Example: the keys table reads "order [entry integer, key text]
    // (entry) (key, entry)", since "(e" sorts before "(k".
    indexes.sort();
    return QStringLiteral("%1 [%2] %3").arg(table.name, columns.join(QStringLiteral(", ")), indexes.join(QLatin1Char(' ')));
}

// Everything a book keeps beside its addresses: each record table described, and its rows, the
// id first, in id order.
struct KeptTables {
    // One description per record table, in the order the backend lists them.
    QStringList tables;
    // Rows per table name, each row the id followed by the declared columns in declaration order.
    QMap<QString, QVector<QVariantList>> rows;
};

KeptTables keptTables(Connection& book)
{
    KeptTables kept;
    // Only the tables the backend reports as record tables are read; the address tables are not
    // among them.
    for (const RecordTable& table : book.backend().recordTables()) {
        kept.tables << described(table);
        // The id leads every row unquoted. Declared names are quoted because names such as "order"
        // and "key" are reserved words in SQL.
        QStringList columns{QStringLiteral("id")};
        for (const RecordColumn& column : table.columns)
            columns << Connection::quotedName(column.name);
        // Ordered by id, so difference can compare rows by position.
        kept.rows[table.name] =
            book.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY id")
                            .arg(columns.join(QStringLiteral(", ")), Connection::quotedName(table.name)));
    }
    return kept;
}

// Where two books' kept tables first differ; empty when they hold the same.
QString difference(const KeptTables& expected, const KeptTables& actual)
{
    // The table descriptions come first and must match in the same order, so a table present on
    // one side only is reported here and not by the row checks.
    if (actual.tables != expected.tables)
        return QStringLiteral("tables:\n  %1\nexpected:\n  %2")
            .arg(actual.tables.join(QStringLiteral("\n  ")), expected.tables.join(QStringLiteral("\n  ")));
    // Walks the expected tables; a name missing from actual reads as an empty vector through
    // value() and fails on the row count.
    for (auto table = expected.rows.cbegin(); table != expected.rows.cend(); ++table) {
        const QVector<QVariantList>& rows = actual.rows.value(table.key());
        if (rows.size() != table->size())
            return QStringLiteral("%1: %2 rows, expected %3").arg(table.key()).arg(rows.size()).arg(table->size());
        for (qsizetype row = 0; row < rows.size(); ++row) {
            // Columns are counted on the actual row. A shorter expected row yields an invalid
            // QVariant from value(), which never equals a real value.
            for (qsizetype column = 0; column < rows[row].size(); ++column) {
                const QVariant& want = table->at(row).value(column);
                const QVariant& got = rows[row][column];
                // The type is compared as well as the value, so an integer 2 and the text "2"
                // differ even where QVariant would call them equal.
                if (got != want || got.typeId() != want.typeId())
                    return QStringLiteral("%1 row %2 column %3: %4 (%5), expected %6 (%7)")
                        .arg(table.key())
                        .arg(row)
                        .arg(column)
                        .arg(got.toString(), QLatin1String(got.typeName()), want.toString(),
                             QLatin1String(want.typeName()));
            }
        }
    }
    return QString();
}

// Every kept table numbers its next row above the rows it holds.
QStringList recipientsOf(const QList<PrintLogEntry>& entries)
{
    // The recipient names of the given entries, in the order the entries come.
    QStringList out;
    for (const PrintLogEntry& e : entries)
        out << e.recipientName();
    return out;
}

// For each kept table it inserts a row of defaults and checks that the new id lies above the
// largest id kept. A copy that brought rows but not the counter would hand out an id already used.
// This leaves one extra row in every table it checks.
void nextIdsFollow(Connection& book, const KeptTables& kept)
{
    for (auto table = kept.rows.cbegin(); table != kept.rows.cend(); ++table) {
        // Rows are in id order, so the largest id is the first value of the last row; an empty
        // table counts as 0.
        const qint64 largest = table->isEmpty() ? 0 : table->last().first().toLongLong();
        const qint64 next = book.insert(table.key(), QStringList(), QVariantList());
        QVERIFY2(next > largest, qPrintable(QStringLiteral("%1: %2 after %3").arg(table.key()).arg(next).arg(largest)));
    }
}

// A table its owner declares and the copy knows nothing of: a reserved word for a name, keyed by
// the log's ids, with more rows than one batch of a copy reads, and one with pictures.
const RecordTable& keysTable()
{
    // Two indexes, (key, entry) and (entry), so described() has more than one index to sort. The
    // static object keeps the returned reference valid.
    static const RecordTable keys{QStringLiteral("order"),
                                  {{QStringLiteral("entry"), ColumnType::Integer},
                                   {QStringLiteral("key"), ColumnType::Text}},
                                  {{QStringLiteral("key"), QStringLiteral("entry")}, {QStringLiteral("entry")}}};
    return keys;
}

const RecordTable& picturesTable()
{
    // One blob column and no index, so nulls and byte strings of every length cross a copy alone.
    static const RecordTable pictures{QStringLiteral("pending_pictures"),
                                      {{QStringLiteral("shape"), ColumnType::Blob}},
                                      {}};
    return pictures;
}

// What a shop's book keeps beside its addresses: the remembered sender and a saved calibration,
// a print log with gaps in its ids and sheets that reprint earlier ones, a shop template with its
// picture, and the two tables above.
void keepThings(Connection& book)
{
    // Settings, log, templates and the two tables are all written through the same connection, so
    // whatever copies this book must carry every kind.
    BookSettings settings(book);
    settings.setValue(QStringLiteral("sender"), QStringLiteral("王立新 13858123467"));
    // A value with a newline, a tab, quotes and doubled backslashes, characters a copy or restore
    // must not alter.
    settings.setValue(QStringLiteral("calibration/pd"),
                      QStringLiteral("{\"x\": 1.5,\n\t\"y\": -2, \"dir\": \"c:\\\\\"}"));

    PrintLog log(book);
    QList<PrintLogEntry> entries;
    // Five sheets of one job, numbered 1 to 5, each on a different day. The times carry
    // milliseconds, so a copy that drops them shows up in difference().
    for (int sheet = 1; sheet <= 5; ++sheet)
        entries.append(loggedSheet(QStringLiteral("收件人%1").arg(sheet), QStringLiteral("1391034567%1").arg(sheet),
                                   QString(), 2, QDateTime(QDate(2026, 3, sheet), QTime(9, 30, 0, 125), Qt::UTC),
                                   QStringLiteral("job-1"), sheet));
    // logEntries fills in each entry's id; the reprints and the deletion below rely on those ids.
    logEntries(book, entries);
    // The second and fourth sheets are logged again under a new job. Each points back through
    // reprintOf to the id it had before being logged anew.
    QList<PrintLogEntry> reprints{entries[1], entries[3]};
    for (PrintLogEntry& e : reprints) {
        e.reprintOf = e.id;
        e.job = QStringLiteral("job-2");
    }
    logEntries(book, reprints);
    // Deleting the third sheet leaves a gap in the log's ids. The ?1 placeholder is the numbered
    // form the server backend rewrites as $1.
    book.execute(QStringLiteral("DELETE FROM print_log WHERE id = ?1"), {entries[2].id});
    // A job handed to the printer and not yet expanded into the log: its ids are drawn already.
    QList<PrintLogEntry> handedOver;
    for (int sheet = 1; sheet <= 2; ++sheet)
        handedOver << loggedSheet(QStringLiteral("在途%1").arg(sheet), QStringLiteral("1370000000%1").arg(sheet),
                                  QString(), 3, QDateTime(QDate(2026, 3, 9), QTime(8, 0), Qt::UTC),
                                  QStringLiteral("job-3"), sheet);
    // The handed-over job goes in as one parcel; its entries are not yet rows of the log.
    log.handOver({PrintLog::parcel(handedOver)});

    ShopTemplateStore store(book);
    ShopTemplate shop = shopFromWaybill(Catalogue(PrintWindowKind::Dd).waybillTemplate(1), QStringLiteral("本店EMS"));
    // The explicit length of 14 keeps the embedded zero byte and all that follows it.
    QByteArray picture("\x89PNG\r\n\x1a\n\0\xff\\x00", 14);
    // 70000 more bytes, wrapping through every byte value, for a picture of 70014 bytes in all;
    // the server backup test checks that size.
    for (int i = 0; i < 70000; ++i)
        picture += char(i * 7);
    shop.picture = picture;
    // Saved with replace set, so a second keepThings on the same book overwrites the template
    // instead of failing.
    store.save(shop, true);

    book.ensureTable(keysTable());
    book.ensureTable(picturesTable());
    QVector<QVariantList> keys;
    // 10001 rows, i from 0 to 10000 inclusive. They cycle over the five first sheets' ids, one of
    // them deleted above, with keys holding a tab and a backslash.
    for (int i = 0; i <= 10000; ++i)
        keys << QVariantList{entries[i % 5].id, QStringLiteral("键\t%1\\").arg(i)};
    QVector<QVariantList> pictures;
    // 51 pictures: row i holds i bytes of value 0xff − i, so row 0 is an empty byte string, while
    // row 7 is NULL. A copy must keep the two apart.
    for (int i = 0; i < 51; ++i)
        pictures << QVariantList{i == 7 ? QVariant() : QVariant(QByteArray(i, char(0xff - i)))};
    // Both bulk inserts go in one transaction, so either both tables are filled or neither is.
    book.transaction([&] {
        book.insert(keysTable().name, {QStringLiteral("entry"), QStringLiteral("key")}, keys);
        book.insert(picturesTable().name, {QStringLiteral("shape")}, pictures);
    });
}

// Hears every notice on the book's channel, whichever station sent it.
class NoticeListener {
public:
    // The constructor does not check the connection; listening() reports whether it opened.
    explicit NoticeListener(const QString& conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        // The LISTEN result is cleared unchecked. A failed LISTEN shows later as heard() ending in
        // its timeout text.
        PQclear(PQexec(m_conn, (QByteArray("LISTEN ") + ServerBackend::Channel).constData()));
    }
    ~NoticeListener() { PQfinish(m_conn); }
    bool listening() const { return PQstatus(m_conn) == CONNECTION_OK; }

    // The notices told since the last call: a marker is sent last, and notices arrive in the order
    // their transactions committed, so everything before the marker is in when it comes.
    QStringList heard()
    {
        // Each call sends a marker with a new number, so a marker left from an earlier call is
        // never mistaken for this one.
        const QByteArray marker = "marker " + QByteArray::number(++m_markers);
        // Sent from this same listening session. PostgreSQL delivers a notice to its sender too,
        // so the marker arrives here after every notice committed before it.
        PQclear(PQexec(m_conn, "SELECT pg_notify('" + QByteArray(ServerBackend::Channel) + "', '" + marker + "')"));
        QStringList notices;
        QElapsedTimer waited;
        waited.start();
        // Gives up after ten seconds of waiting for the marker.
        while (waited.elapsed() < 10000) {
            // Waits at most 100 ms for the socket to become readable, then reads whatever arrived,
            // so the loop rechecks the clock at least ten times a second.
            pollfd socket{PQsocket(m_conn), POLLIN, 0};
            ::poll(&socket, 1, 100);
            PQconsumeInput(m_conn);
            // Drains every notice queued so far. Each payload is copied before PQfreemem releases
            // it.
            while (PGnotify* notice = PQnotifies(m_conn)) {
                const QString payload = QString::fromUtf8(notice->extra);
                PQfreemem(notice);
                if (payload == QLatin1String(marker))
                    return notices;
                notices << payload;
            }
        }
        // The timeout adds a line no real notice holds, so any comparison with the expected list
        // fails and shows why.
        return notices << QStringLiteral("(the marker never came)");
    }

private:
    PGconn* m_conn;
    int m_markers = 0;
};

// A loopback port that takes connections and never answers: the kernel completes the handshake,
// nobody reads the start-up packet. What an unreachable server looks like to the station.
class SilentPort {
public:
    // The address has port 0, so bind takes a free port chosen by the kernel, and getsockname
    // reads which one it was.
    SilentPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Listen has a backlog of 16 and accept is never called: the kernel completes a client's
        // handshake, and nothing is ever read or answered. If any step fails, port() stays 0,
        // which the test checks.
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_socket, 16) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// The longest time the event loop went without running a 20 ms timer, while it lives.
class LoopGaps : public QObject {
public:
    // Measures only while the event loop runs. A 3 s call blocking the loop shows as one tick
    // about 3000 ms after the one before.
    LoopGaps()
    {
        m_sinceTick.start();
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // restart() returns the time since the previous tick and starts the count again.
            m_longest = qMax(m_longest, m_sinceTick.restart());
            ++ticks;
        });
        m_timer.start();
    }
    // Includes the time since the last tick, so a stall still going on when asked counts too.
    qint64 longestMs() const { return qMax(m_longest, m_sinceTick.elapsed()); }
    // Ticks so far; a loop that ran freely for a second gives about fifty.
    int ticks = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

}

// Each _data slot calling TestBook::addBackendRows supplies the backend rows that its test fetches
// under the name "backend".
class ServerBookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statementParametersAreNumberedForTheServer();
    void searchMatchesAsOnTheFile_data();
    void searchMatchesAsOnTheFile();
    void aNewBookHasTheTablesColumns_data() { TestBook::addBackendRows(); }
    void aNewBookHasTheTablesColumns();
    void rowsKeepTheOrderTheyWereAdded_data() { TestBook::addBackendRows(); }
    void rowsKeepTheOrderTheyWereAdded();
    void staleChangesAreRefused_data() { TestBook::addBackendRows(); }
    void staleChangesAreRefused();
    void importIsAllOrNothing_data() { TestBook::addBackendRows(); }
    void importIsAllOrNothing();
    void exportsComeOutAlike_data() { TestBook::addBackendRows(); }
    void exportsComeOutAlike();
    void recordTablesWork_data() { TestBook::addBackendRows(); }
    void recordTablesWork();
    void settingsLogAndShopTemplatesWork_data() { TestBook::addBackendRows(); }
    void settingsLogAndShopTemplatesWork();
    void anotherStationsChangesAreHeard();
    void importWhileAnotherStationSearches();
    void faultsNameTheServerAndTheCause();
    void makingTheBookAgainIsRefused();
    void aLostServerFailsOneActionAndTheNextReconnects();
    void renderPrintsTheSameFromEitherBackend();
    void mkdbMakesCopiesAndRefuses();
    void backupAndRestoreOnTheServer();
    void recordTablesAreReadAsDeclared_data() { TestBook::addBackendRows(); }
    void recordTablesAreReadAsDeclared();
    void aServerBackupKeepsEverything();
    void restoreMakesTheServerWhatTheBackupHolds_data();
    void restoreMakesTheServerWhatTheBackupHolds();
    void aFailingRestoreLeavesTheServerAsItWas_data();
    void aFailingRestoreLeavesTheServerAsItWas();
    void theMainWindowTellsOfOtherStations();
    void onlyRealChangesAreTold();
    void aSearchCutOffKeepsTheList_data();
    void aSearchCutOffKeepsTheList();
    void anUnansweringServerHoldsNothingUp();
};

void ServerBookTest::statementParametersAreNumberedForTheServer()
{
    // A ?N outside quotes becomes $N, and the number is read whole, so ?12 becomes $12. Inside a
    // single-quoted literal or a double-quoted identifier it is left as it stands.
    QCOMPARE(ServerBackend::numbered(QStringLiteral("SELECT '?1', \"a?2\" FROM t WHERE x = ?1 AND y = ?12")),
             QStringLiteral("SELECT '?1', \"a?2\" FROM t WHERE x = $1 AND y = $12"));
    // containsCondition's shape folds ASCII letters on both sides, as the file's LIKE does.
    const QString folded = ServerBackend::numberedParameters(Connection::containsCondition(QStringLiteral("名"), 3));
    QVERIFY2(folded.startsWith(QStringLiteral("translate(\"名\", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'")), qPrintable(folded));
    QVERIFY2(folded.contains(QStringLiteral("translate($3::text")), qPrintable(folded));
    QVERIFY2(folded.endsWith(QStringLiteral("ESCAPE '\\'")), qPrintable(folded));
}

void ServerBookTest::searchMatchesAsOnTheFile_data()
{
    // Each case runs once per backend, in a row named after the backend and the search text.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QList<QPair<const char*, QStringList>> cases{
        {"abc", {"Abc", "aBC"}},   // ASCII letters match either case
        {"äbc", {"äbc"}},          // other letters only as typed
        {"50%", {"50%折"}},        // '%' typed is a percent sign
        {"a_b", {"a_b"}},          // '_' typed is an underscore
        {"\\", {"c:\\d"}},         // and the escape character itself
        {"张", {"张三", "老张"}},
        {"", {"Abc", "aBC", "äbc", "Äbc", "50%折", "50折", "a_b", "axb", "c:\\d", "张三", "老张"}},
    };
    // The same cases on both backends; expected names are in the order they were added.
    for (const char* backend : {"file", "server"}) {
        for (const auto& [text, expected] : cases)
            QTest::addRow("%s %s", backend, text) << QString::fromLatin1(backend) << QString::fromUtf8(text) << expected;
    }
}

void ServerBookTest::searchMatchesAsOnTheFile()
{
    QFETCH(QString, backend);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // A new book of the given backend, filled with the eleven names below in this order.
    TestBook book(backend);
    auto connection = book.connect();
    List list(connection.get());
    list.setTable(Table::Recipients);
    list.open();
    // Names chosen against the cases: mixed-case ASCII, a non-ASCII letter in both cases, and the
    // LIKE wildcards and escape written as plain text.
    for (const char* name : {"Abc", "aBC", "äbc", "Äbc", "50%折", "50折", "a_b", "axb", "c:\\d", "张三", "老张"})
        addRecipient(list, QString::fromUtf8(name));
    // An empty search text matches every row, so the last case lists all eleven in the order
    // added.
    QCOMPARE(names(*connection, Search{QStringLiteral("姓名"), text}), expected);
}

// Either backend makes the three tables from the one list of their columns, in its order.
void ServerBookTest::aNewBookHasTheTablesColumns()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto connection = book.connect();
    // Each table's columns as the backend reports them must equal the shared list, in its order.
    for (const Table table : allTables())
        QCOMPARE(connection->tableColumns(tableName(table)), tableColumns(table));
    QCOMPARE(tableColumns(Table::Senders).size(), 12);
    // The imported table carries the same columns as the recipients.
    QCOMPARE(tableColumns(Table::Imported), tableColumns(Table::Recipients));
}

void ServerBookTest::rowsKeepTheOrderTheyWereAdded()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    // Two connections on one book, standing for two programs.
    auto station = book.connect();
    auto other = book.connect();
    List list(station.get());
    list.setTable(Table::Recipients);
    list.open();
    for (const char* name : {"一", "二", "三", "四", "五"})
        addRecipient(list, QString::fromUtf8(name));
    // Another program deletes two and adds one; this one changes the first row, which a server
    // stores anew elsewhere: none of it may move a row.
    other->execute(QStringLiteral("DELETE FROM inr WHERE 姓名 IN ('二', '四')"));
    other->execute(QStringLiteral("INSERT INTO inr (姓名) VALUES ('六')"));
    // Reopened, so the list shows the other connection's changes before it edits row 0.
    list.open();
    list.setCurrentRow(0);
    list.edit();
    list.field(QStringLiteral("手机")).setText(QStringLiteral("13900000000"));
    list.post();
    // The edited first row stays first and the new row comes last: rows keep the order they were
    // added, whatever was deleted or changed.
    QCOMPARE(names(*other), (QStringList{"一", "三", "五", "六"}));
    QCOMPARE(list.columns(), Connection::recipientColumns());
}

void ServerBookTest::staleChangesAreRefused()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto stationA = book.connect();
    auto stationB = book.connect();
    // Each list sits on its own connection, standing for a station.
    List a(stationA.get()), b(stationB.get());
    a.setTable(Table::Recipients);
    a.open();
    for (const char* name : {"甲", "乙", "丙"})
        addRecipient(a, QString::fromUtf8(name));
    b.setTable(Table::Recipients);
    b.open();
    QCOMPARE(b.rowCount(), 3);

    // A deletes what B shows: B's change is refused and writes nothing.
    a.setCurrentRow(0);
    // Row 0 is 甲; A removes it while B still shows it.
    a.remove();
    b.setCurrentRow(0);
    b.edit();
    b.field(QStringLiteral("姓名")).setText(QStringLiteral("改过的甲"));
    // Posting on a row deleted elsewhere throws StaleRowError and writes nothing; A still sees
    // only 乙 and 丙.
    QVERIFY_THROWS_EXCEPTION(StaleRowError, b.post());
    QCOMPARE(names(*stationA), (QStringList{"乙", "丙"}));
    QCOMPARE(b.rowCount(), 2);   // read again

    // A changes one of two rows B deletes together: neither goes.
    a.setCurrentRow(1);
    a.edit();
    a.field(QStringLiteral("手机")).setText(QStringLiteral("13800000000"));
    a.post();
    // B still has 丙 as it was before A's change. Deleting 乙 and 丙 together is refused, and 乙 is
    // kept as well.
    QVERIFY_THROWS_EXCEPTION(StaleRowError, b.deleteRows({0, 1}));
    QCOMPARE(names(*stationA), (QStringList{"乙", "丙"}));
}

void ServerBookTest::importIsAllOrNothing()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto connection = book.connect();
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("收件人.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header is the recipients' column list, so each field lands in the column of the same
    // position.
    file.write(Connection::recipientColumns().join(QLatin1Char(',')).toUtf8() + "\n");
    // Text with the characters a bulk load must carry through untouched.
    file.write(QStringLiteral("王一,杭州,\"青禾\tA\\B\",310012,\"文三路1号\",13900000001,,茶,1,\n").toUtf8());
    file.write(QStringLiteral("王二,北京,,100080,中关村,13900000002,,书,2,备注\n").toUtf8());
    file.write(QStringLiteral("王三,上海,,200120,世纪大道,13900000003,,衣,3,\n").toUtf8());
    file.close();
    // The import reports three rows and fills the imported table, which the SQL below calls excel.
    QCOMPARE(importWorkbookIntoExcel(*connection, csv), 3);
    QCOMPARE(names(*connection, std::nullopt, Table::Imported), (QStringList{"王一", "王二", "王三"}));
    List imported(connection.get());
    imported.setTable(Table::Imported);
    imported.open();
    // The first row's third field comes back exactly as written.
    QCOMPARE(imported.field(QStringLiteral("收件单位")).text(), QStringLiteral("青禾\tA\\B"));

    // A failure after some rows were sent leaves the table as it was.
    int sent = 0;
    // One transaction deletes the whole table, then streams rows. The callback fills a row and
    // returns true to go on, and the third call throws after two rows were given. The DELETE and
    // both rows are undone, and the error is rethrown.
    QVERIFY_THROWS_EXCEPTION(Error, connection->transaction([&] {
        connection->execute(QStringLiteral("DELETE FROM excel"));
        connection->insertMany(QStringLiteral("excel"), {QStringLiteral("姓名")}, [&](QStringList& row) {
            if (++sent > 2)
                throw Error(QStringLiteral("第 3 行读不出来"));
            row = QStringList{QStringLiteral("半途")};
            return true;
        });
    }));
    QCOMPARE(names(*connection, std::nullopt, Table::Imported), (QStringList{"王一", "王二", "王三"}));
}

void ServerBookTest::exportsComeOutAlike()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto connection = book.connect();
    // The demo rows; the six recipients all match the search below, so the export holds all of
    // them.
    addDemoRows(*connection);
    connection->execute(QStringLiteral("UPDATE inr SET 备注 = '改过' WHERE 姓名 = '张伟'"));   // stays first
    List list(connection.get());
    // The export writes the rows this list shows, searched on 地址.
    list.setTable(Table::Recipients, Search{QStringLiteral("地址"), QStringLiteral("市")});
    list.open();
    QTemporaryDir folder;
    const QString xls = folder.filePath(QStringLiteral("导出.xls"));
    exportListToXls(list, xls);
    QString problem;
    // Read back with freexl, an independent reader; an empty result leaves its reason in problem.
    const Sheets sheets = readWithFreexl(xls, &problem);
    QVERIFY2(!sheets.isEmpty(), qPrintable(problem));
    const SheetRows& rows = sheets.first().second;
    // Seven rows: the header and the six recipients, in the list's order.
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows[0], Connection::recipientColumns());
    QCOMPARE(rows[1].first(), QStringLiteral("张伟"));
    // The last column is 备注, so the update above must appear in the export.
    QCOMPARE(rows[1].last(), QStringLiteral("改过"));
    QCOMPARE(rows[6].first(), QStringLiteral("吴静"));
}

void ServerBookTest::recordTablesWork()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto connection = book.connect();
    // An ad hoc table with one column of each kind and an index on copies; its name matches the
    // log's, but its columns are its own.
    const RecordTable log{QStringLiteral("print_log"),
                          {{QStringLiteral("text"), ColumnType::Text},
                           {QStringLiteral("copies"), ColumnType::Integer},
                           {QStringLiteral("page"), ColumnType::Blob}},
                          {{QStringLiteral("copies")}}};
    QVERIFY(!connection->hasTable(log.name));
    // The second call must find the table and neither fail nor make it again.
    connection->ensureTable(log);
    connection->ensureTable(log);   // a second time finds it
    QVERIFY(connection->hasTable(log.name));
    // Five bytes, including a zero byte and a backslash, that must come back unchanged.
    const QByteArray blob("\0\x01\xff\\x", 5);
    // insert returns the new row's id; the second insert leaves page out.
    const qint64 first = connection->insert(log.name, {"text", "copies", "page"}, {QStringLiteral("Abc 50%"), 2, blob});
    const qint64 second = connection->insert(log.name, {"text", "copies"}, {QStringLiteral("abc 50折"), 5});
    QVERIFY(second > first);
    // The throw inside the transaction undoes the insert and is passed on to the caller.
    QVERIFY_THROWS_EXCEPTION(Error, connection->transaction([&] {
        connection->insert(log.name, {"text"}, {QStringLiteral("rolled back")});
        throw Error(QStringLiteral("stop"));
    }));
    // A search for "ABC 50%" matches "Abc 50%", since ASCII letters fold and % is a plain
    // character here, but not "abc 50折", which has no percent sign.
    const auto rows =
        connection->select(QStringLiteral("SELECT id, text, copies, page FROM print_log WHERE %1 ORDER BY id")
                               .arg(Connection::containsCondition(QStringLiteral("text"), 1)),
                           {Connection::containsPattern(QStringLiteral("ABC 50%"))});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toLongLong(), first);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Abc 50%"));
    QCOMPARE(rows[0][2].toLongLong(), 2);
    QCOMPARE(rows[0][3].toByteArray(), blob);
    // Two rows: the one inserted inside the failed transaction left nothing.
    QCOMPARE(connection->select(QStringLiteral("SELECT count(*) FROM print_log"))[0][0].toLongLong(), 2);
}

// What the book keeps beside the addresses, through the same calls on either backend.
void ServerBookTest::settingsLogAndShopTemplatesWork()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto connection = book.connect();

    BookSettings settings(*connection);
    // A setting never written reads as an empty string.
    QCOMPARE(settings.value("sender"), QString());
    settings.setValue("sender", QStringLiteral("王立新 13858123467"));
    settings.setValue("sender", QStringLiteral("李四"));
    // Writing a name again replaces its value.
    QCOMPARE(settings.value("sender"), QStringLiteral("李四"));
    settings.setValue("sender", QString());
    // Writing an empty value reads back as empty.
    QCOMPARE(settings.value("sender"), QString());

    PrintLog log(*connection);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<PrintLogEntry> entries;
    // Three sheets of one job, numbered 1 to 3 in this order, printed 30, 2 and 1 hours ago.
    for (const auto& [name, phone, hoursAgo] :
         {std::tuple{"张三", "13910345678", 30}, std::tuple{"李明", "13761234590", 2}, std::tuple{"Abc", "021-5047", 1}})
        entries.append(loggedSheet(QString::fromUtf8(name), QString::fromUtf8(phone), QString(), 1,
                                   now.addSecs(-3600 * hoursAgo), QStringLiteral("job-1"), int(entries.size()) + 1));
    logEntries(*connection, entries);
    // logEntries filled in rising ids.
    QVERIFY(entries.at(0).id < entries.at(1).id && entries.at(1).id < entries.at(2).id);
    const auto names = [](const QList<PrintLogEntry>& found) {
        QStringList list;
        for (const PrintLogEntry& e : found)
            list << e.value(false, QStringLiteral("姓名"));
        return list;
    };
    QCOMPARE(names(log.search({})), (QStringList{"Abc", "李明", "张三"}));   // newest first
    PrintLogQuery byName;
    byName.text = QStringLiteral("李");
    QCOMPARE(names(log.search(byName)), QStringList{"李明"});
    // The digits match the end of 张三's number, 13910345678.
    PrintLogQuery byPhoneEnd;
    byPhoneEnd.text = QStringLiteral("5678");
    QCOMPARE(names(log.search(byPhoneEnd)), QStringList{"张三"});
    // Only the two sheets printed less than 24 hours ago, newest first.
    QCOMPARE(names(log.printedSince(1, now.addSecs(-24 * 3600))), (QStringList{"Abc", "李明"}));
    // From sheet 2 on, in sheet order: sheets 2 and 3.
    QCOMPARE(names(log.jobFrom("job-1", 2)), (QStringList{"李明", "Abc"}));

    ShopTemplateStore store(*connection);
    ShopTemplate shop = shopFromWaybill(Catalogue(PrintWindowKind::Dd).waybillTemplate(1), QStringLiteral("本店EMS"));
    // Ten bytes, including a zero byte, given with their length so none is cut off.
    shop.picture = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10);
    store.save(shop, false);
    QVERIFY_THROWS_EXCEPTION(Error, store.save(shop, false));   // a name that exists needs replace
    // Exactly one template is kept, and its boxes and picture survive the save.
    const QList<ShopTemplate> kept = store.templates();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().name, QStringLiteral("本店EMS"));
    QCOMPARE(kept.first().boxes.size(), shop.boxes.size());
    QCOMPARE(store.picture(QStringLiteral("本店EMS")), shop.picture);
    // remove reports true when it removed a template; the store is empty afterwards.
    QVERIFY(store.remove(QStringLiteral("本店EMS")));
    QVERIFY(store.templates().isEmpty());
}

void ServerBookTest::anotherStationsChangesAreHeard()
{
    TestBook book(QStringLiteral("server"));
    auto connection = book.connect();
    // The watcher opens its own server session from the conninfo and reports changes that other
    // stations commit.
    BookWatcher watcher(book.conninfo());
    watcher.start();
    QSignalSpy heard(&watcher, &BookWatcher::changedElsewhere);
    List list(connection.get());
    list.setTable(Table::Recipients);
    list.open();
    addRecipient(list, QStringLiteral("本站加的"));   // this station's own change is not told
    asOtherStation(book.conninfo(), QStringLiteral("INSERT INTO inr (姓名) VALUES ('别的电脑加的')"));
    QVERIFY(heard.wait(2000));
    // Exactly one notice arrives, the other station's. Its first argument names the table changed,
    // inr.
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard[0][0].toString(), QStringLiteral("inr"));
    QCOMPARE(list.rowCount(), 1);   // the list keeps what it shows until it is read again
    list.open();
    QCOMPARE(names(*connection), (QStringList{"本站加的", "别的电脑加的"}));
}

void ServerBookTest::importWhileAnotherStationSearches()
{
    TestBook book(QStringLiteral("server"));
    auto importing = book.connect();
    auto searching = book.connect();
    // The callback gives rows 人0 to 人999 with numbers 13900000000 to 13900000999, and stops by
    // returning false when sent reaches 1000.
    int sent = 0;
    QStringList seenDuring;
    importing->transaction([&] {
        importing->insertMany(
            QStringLiteral("excel"), {QStringLiteral("姓名"), QStringLiteral("手机")}, [&](QStringList& row) {
                // At row 500 a search from the other connection runs while the transaction is open
                // and uncommitted.
                if (sent == 500)   // half-way: the other station sees none of it yet
                    seenDuring = names(*searching, Search{QStringLiteral("手机"), "139"}, Table::Imported);
                if (sent == 1000)
                    return false;
                row = QStringList{QStringLiteral("人%1").arg(sent),
                                  QStringLiteral("1390000%1").arg(sent, 4, 10, QLatin1Char('0'))};
                ++sent;
                return true;
            });
        // Even with every row sent, nothing is visible to the other connection before the commit.
        seenDuring += names(*searching, std::nullopt, Table::Imported);
    });
    QCOMPARE(seenDuring, QStringList());
    // Only 13900000990 to 13900000999 contain 1390000099: the padded numbers of 人0 to 人989 do not,
    // so ten names match.
    const QStringList after = names(*searching, Search{QStringLiteral("手机"), "1390000099"}, Table::Imported);
    QCOMPARE(after,
             (QStringList{"人990", "人991", "人992", "人993", "人994", "人995", "人996", "人997", "人998", "人999"}));
}

void ServerBookTest::faultsNameTheServerAndTheCause()
{
    // A socket directory that does not exist, and a database the test server lacks. Each message
    // must name the server, port and database, give a cause, and carry libpq's own words.
    const QList<QPair<QString, QStringList>> faults{
        {QStringLiteral("host=/nonexistent/corvane port=5999 dbname=shop user=clerk connect_timeout=3"),
         {"/nonexistent/corvane", "5999", "shop", "服务器没有运行，或者网络不通", "No such file"}},
        {testServer() + QStringLiteral(" dbname=no_such_book"),
         {"no_such_book", "服务器上没有这个数据库", "does not exist"}},
    };
    for (const auto& [conninfo, expected] : faults) {
        Connection connection(Connection::Server{conninfo});
        try {
            connection.open();
            QFAIL(qPrintable(conninfo + QStringLiteral(" opened")));
        } catch (const Error& e) {
            for (const QString& part : expected)
                QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        }
        // A failed open leaves the connection closed.
        QVERIFY(!connection.isOpen());
    }
    // A database without the book, and a book of another version.
    Connection bare(Connection::Server{testServer()});
    try {
        bare.checkAddressBook();
        QFAIL("a database without the book passed");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("corvane-mkdb --server")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("数据库 postgres")), qPrintable(e.message()));
    }
    TestBook book(QStringLiteral("server"));
    auto connection = book.connect();
    connection->checkAddressBook();
    // Version 0 is not this program's book version, so the check refuses it and names the version
    // found.
    connection->execute(QStringLiteral("UPDATE schema_version SET version = 0"));
    try {
        connection->checkAddressBook();
        QFAIL("a book of another version passed");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("第 0 版")), qPrintable(e.message()));
    }
}

void ServerBookTest::makingTheBookAgainIsRefused()
{
    TestBook book(QStringLiteral("server"));
    auto connection = book.connect();
    // A sender in outr, to show that the failed second creation leaves the book's rows alone.
    connection->execute(QStringLiteral("INSERT INTO outr (姓名) VALUES ('王立新')"));
    // A second backend on the same database, so createBook runs against a book already made.
    ServerBackend again(book.conninfo());
    try {
        again.createBook();
        QFAIL("the book was made twice");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("已经有本程序的地址簿")), qPrintable(e.message()));
    }
    QCOMPARE(names(*connection, std::nullopt, Table::Senders), QStringList{"王立新"});
}

void ServerBookTest::aLostServerFailsOneActionAndTheNextReconnects()
{
    // A server this test can stop and start again.
    OwnTestServer server;
    TestBook book(QStringLiteral("server"), server.conninfo());
    auto connection = book.connect();
    BookWatcher watcher(book.conninfo());
    watcher.start();
    QSignalSpy heard(&watcher, &BookWatcher::changedElsewhere);
    List list(connection.get());
    list.setTable(Table::Recipients);
    list.open();
    addRecipient(list, QStringLiteral("停机前"));
    // A print job's log is written on a connection the next job takes over.
    const auto logJob = [&](const QString& recipient) {
        PrintLogJobWriter writer(*connection);
        writer.add(loggedSheet(recipient, QStringLiteral("13800001111"), QString(), 1, QDateTime::currentDateTimeUtc(),
                               recipient, 1));
        writer.commit();
    };
    logJob(QStringLiteral("停机前"));
    server.stop();
    QString message;
    // The add fails while the server is down. Its message is kept for the check after the restart;
    // without a throw it stays empty and that check fails.
    try {
        addRecipient(list, QStringLiteral("停机时"));
    } catch (const Error& e) {
        message = e.message();
    }
    // Drops the row the failed add left pending.
    list.cancel();
    // 刷新 while the server is away fails too, and the list keeps what it showed.
    QVERIFY_THROWS_EXCEPTION(Error, list.open());
    QCOMPARE(list.rowCount(), 1);
    server.start();
    // The text after the last dbname= is the database name when dbname comes last in the conninfo.
    QVERIFY2(message.contains(QStringLiteral("数据库 ") + book.conninfo().section(QStringLiteral("dbname="), -1)),
             qPrintable(message));
    QCOMPARE(list.rowCount(), 1);   // what the station showed stays shown
    // The first action after the restart connects again and succeeds.
    addRecipient(list, QStringLiteral("重启后"));
    QCOMPARE(names(*connection), (QStringList{"停机前", "重启后"}));
    // The first job after the restart is logged, not refused for the connection the restart cut.
    logJob(QStringLiteral("重启后"));
    // Newest first: the job after the restart, then the one before it.
    QCOMPARE(recipientsOf(PrintLog(*connection).search({})), (QStringList{"重启后", "停机前"}));
    // The watcher listens again and says the book may have changed while it was away.
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 15000);
    // An empty table name: the watcher cannot tell what changed while it was away.
    QCOMPARE(heard.first().first().toString(), QString());
    QVERIFY(watcher.listening());
}

void ServerBookTest::renderPrintsTheSameFromEitherBackend()
{
    QTemporaryDir folder;
    QStringList texts;
    // The same demo rows on each backend, rendered in process to a PDF. pdftotext turns each PDF
    // into text for comparison.
    for (const QString backend : {"file", "server"}) {
        TestBook book(backend);
        auto connection = book.connect();
        addDemoRows(*connection);
        const QString pdf = folder.filePath(backend + QStringLiteral(".pdf"));
        QStringList args{"--window", "pd", "--template", "1", "--pdf", pdf};
        // A server book is named by its conninfo, a file book by its path.
        args << (book.onServer() ? QStringList{"--server", book.conninfo()} : QStringList{"--book", book.file()});
        const RenderRun run = runRenderInProcess(args);
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        texts << toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    }
    QVERIFY(texts[0].contains(QStringLiteral("张伟")));
    // The two renders must give the same text.
    QCOMPARE(texts[1], texts[0]);

    // With a server that cannot be reached, the check run exits with status 1, naming the server,
    // port and database.
    const RenderRun unreachable = runRenderInProcess({"--window", "dd", "--template", "1", "--check", "--server",
                                                      "host=/nonexistent/corvane port=5999 dbname=shop"});
    QCOMPARE(unreachable.status, 1);
    QVERIFY2(unreachable.errors.contains(QStringLiteral("服务器 /nonexistent/corvane（端口 5999）上的数据库 shop")),
             qPrintable(unreachable.errors));
}

void ServerBookTest::mkdbMakesCopiesAndRefuses()
{
    // The tool is looked for in the folder above the test binary's own.
    const QString mkdb = QCoreApplication::applicationDirPath() + QStringLiteral("/../corvane-mkdb");
    auto run = [&](const QStringList& args, QString* errors = nullptr) {
        QProcess process;
        process.start(mkdb, args);
        // QVERIFY returns void, so it sits in a lambda called at once. After a timeout the failure
        // is recorded and run still returns the exit code.
        [&] { QVERIFY(process.waitForFinished(120000)); }();
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };
    TestBook source(QStringLiteral("file"));
    {
        auto file = source.connect();
        addDemoRows(*file);
        // With 李娜 deleted, five recipients remain and their ids have a gap.
        file->execute(QStringLiteral("DELETE FROM inr WHERE 姓名 = '李娜'"));   // a gap in the rowids
        file->execute(QStringLiteral("INSERT INTO excel (姓名) VALUES ('导入的')"));
        keepThings(*file);
    }
    TestBook copy(QStringLiteral("bare server"));
    // The bare server database is made into a book from the file.
    QCOMPARE(run({"--server", copy.conninfo(), "--from", source.file()}), 0);
    auto file = source.connect();
    auto server = copy.connect();
    server->checkAddressBook();
    // What the shop's book keeps beside the addresses comes along, ids and all.
    const KeptTables kept = keptTables(*file);
    const QString differs = difference(kept, keptTables(*server));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // Every address table, compared row by row and value by value.
    for (const Table table : allTables()) {
        List from(file.get()), to(server.get());
        from.setTable(table);
        to.setTable(table);
        from.open();
        to.open();
        QCOMPARE(to.rowCount(), from.rowCount());
        for (int row = 0; row < from.rowCount(); ++row) {
            for (int column = 0; column < from.columns().size(); ++column)
                QCOMPARE(to.value(row, column), from.value(row, column));
        }
    }
    QString errors;
    // Making the book again on a server that has one exits with 1 and the refusal message.
    QCOMPARE(run({"--server", copy.conninfo(), "--demo"}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("已经有本程序的地址簿")), qPrintable(errors));
    // Still the five recipients copied from the file.
    QCOMPARE(names(*server).size(), 5);   // nothing changed
    // Ids drawn on the server continue above every copied id.
    nextIdsFollow(*server, kept);

    TestBook demo(QStringLiteral("bare server"));
    // A demo book holds the six demo recipients.
    QCOMPARE(run({"--server", demo.conninfo(), "--demo"}), 0);
    auto demoBook = demo.connect();
    QCOMPARE(names(*demoBook).size(), 6);
    // A password written in the conninfo is refused with exit code 2.
    QCOMPARE(run({"--server", demo.conninfo() + QStringLiteral(" password=x")}, &errors), 2);
    QVERIFY2(errors.contains(QStringLiteral("不要写密码")), qPrintable(errors));
}

void ServerBookTest::backupAndRestoreOnTheServer()
{
    TestBook book(QStringLiteral("server"));
    auto server = book.connect();
    addDemoRows(*server);
    const QStringList before = names(*server);
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("店.bak"));
    // The server's book is written to a file.
    backupBook(*server, backup);
    // The backup is an encrypted book like any other.
    const BookRowCounts counts = checkAddressBookFile(backup);
    QCOMPARE(counts.senders, 3);
    QCOMPARE(counts.recipients, 6);
    Connection file(backup);
    QCOMPARE(names(file), before);
    file.close();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"店.bak"});   // no temporary left

    // After this the server holds five recipients: six, less two, plus one.
    server->execute(QStringLiteral("DELETE FROM inr WHERE 姓名 IN ('张伟', '赵磊')"));
    server->execute(QStringLiteral("INSERT INTO inr (姓名) VALUES ('备份后加的')"));
    // A file that is no book is refused and the server keeps what it has.
    const QString broken = folder.filePath(QStringLiteral("坏.bak"));
    QFile bad(broken);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // 4096 bytes of one letter, which no book file begins with.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    // The broken file is refused before anything on the server changes; five rows remain.
    QVERIFY_THROWS_EXCEPTION(Error, restoreOntoServer(broken, *server));
    QCOMPARE(names(*server).size(), 5);
    // The good backup brings the server back to the six names it held.
    restoreOntoServer(backup, *server);
    QCOMPARE(names(*server), before);
}

// Each backend describes the tables it keeps from its own catalogue, as their owners declared them,
// and nothing else: neither the addresses nor the engine's or the book's bookkeeping.
void ServerBookTest::recordTablesAreReadAsDeclared()
{
    QFETCH(QString, backend);
    TestBook book(backend);
    auto connection = book.connect();
    // A new book reports no record tables.
    QCOMPARE(connection->backend().recordTables().size(), 0);
    QStringList declared;
    // The three owners' tables and the two test tables. Each gets a row of defaults after it is
    // made.
    for (const RecordTable* table :
         {&PrintLog::table(), &BookSettings::table(), &ShopTemplateStore::table(), &keysTable(), &picturesTable()}) {
        connection->ensureTable(*table);
        connection->insert(table->name, QStringList(),
                           QVariantList());   // the file's AUTOINCREMENT keeps its sqlite_sequence
        declared << described(*table);
    }
    // Only declared is sorted, so recordTables must itself list the tables in that order. The
    // descriptions begin with the table names.
    declared.sort();
    QStringList found;
    for (const RecordTable& table : connection->backend().recordTables())
        found << described(table);
    QCOMPARE(found, declared);
}

void ServerBookTest::aServerBackupKeepsEverything()
{
    TestBook book(QStringLiteral("server"));
    auto server = book.connect();
    addDemoRows(*server);
    keepThings(*server);
    // A snapshot of the server's kept tables, to compare with the backup's.
    const KeptTables kept = keptTables(*server);
    QCOMPARE(kept.tables.size(), 8);   // the log's search keys, parcels and accepted jobs among them
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("店.bak"));
    backupBook(*server, backup);
    checkAddressBookFile(backup);

    Connection file(backup);
    const QString differs = difference(kept, keptTables(file));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // The owners find what they kept: the reprints still name the sheets they reprint.
    QCOMPARE(BookSettings(file).value(QStringLiteral("sender")), QStringLiteral("王立新 13858123467"));
    // The two reprints of job-2, from sheet 1 on.
    const QList<PrintLogEntry> reprints = PrintLog(file).jobFrom(QStringLiteral("job-2"), 1);
    QCOMPARE(reprints.size(), 2);
    for (const PrintLogEntry& reprint : reprints) {
        // Each reprint's reprintOf must find exactly one sheet of job-1 for the same recipient.
        const QList<PrintLogEntry> original = PrintLog(file).entries({reprint.reprintOf});
        QCOMPARE(original.size(), 1);
        QCOMPARE(original.first().job, QStringLiteral("job-1"));
        QCOMPARE(original.first().recipientName(), reprint.recipientName());
    }
    // 14 header bytes plus 70000 generated ones.
    QCOMPARE(ShopTemplateStore(file).picture(QStringLiteral("本店EMS")).size(), 70014);
    // The handed-over job's sheets are listed though they are still a parcel.
    QCOMPARE(recipientsOf(PrintLog(file).jobFrom(QStringLiteral("job-3"), 1)), (QStringList{"在途1", "在途2"}));
    // The ids the parcels drew stay theirs in the copy: an entry added later is numbered above them.
    const qint64 drawn = PrintLog(file).jobFrom(QStringLiteral("job-3"), 1).last().id;
    QVERIFY(file.insert(PrintLog::table().name, QStringList(), QVariantList()) > drawn);
    // Expanding writes the two parcelled sheets into the log, and listing them afterwards shows no
    // duplicate.
    QCOMPARE(PrintLog(file).expandParcels(), 2);
    QCOMPARE(recipientsOf(PrintLog(file).jobFrom(QStringLiteral("job-3"), 1)), (QStringList{"在途1", "在途2"}));
    nextIdsFollow(file, kept);
}

void ServerBookTest::restoreMakesTheServerWhatTheBackupHolds_data()
{
    // Without kept tables the backup is a new file book holding only the demo rows.
    QTest::addColumn<bool>("backupKeeps");   // else a backup from before the book kept anything
    QTest::addColumn<bool>("serverKeeps");   // else a new book on the server
    QTest::newRow("kept tables onto a book that changed since") << true << true;
    QTest::newRow("kept tables onto a new book") << true << false;
    QTest::newRow("a backup from before them") << false << true;
}

void ServerBookTest::restoreMakesTheServerWhatTheBackupHolds()
{
    QFETCH(bool, backupKeeps);
    QFETCH(bool, serverKeeps);
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("店.bak"));
    // A backup taken from a server book holding the kept tables.
    if (backupKeeps) {
        TestBook earlier(QStringLiteral("server"));
        auto book = earlier.connect();
        addDemoRows(*book);
        keepThings(*book);
        backupBook(*book, backup);
    } else {
        Connection::createDatabase(backup);
        Connection file(backup);
        addDemoRows(file);
    }
    // Expected is read back from the backup file itself, so each row is judged against what the
    // backup holds.
    KeptTables expected;
    {
        Connection file(backup);
        expected = keptTables(file);
    }

    TestBook book(QStringLiteral("server"));
    auto server = book.connect();
    if (serverKeeps) {
        // Since the backup: more printed, a setting changed, a template gone, a new kind of table.
        keepThings(*server);
        keepThings(*server);
        BookSettings(*server).setValue(QStringLiteral("sender"), QStringLiteral("李四"));
        ShopTemplateStore(*server).remove(QStringLiteral("本店EMS"));
        // A table the backup lacks; the table list in difference() shows it if the restore leaves
        // it.
        server->ensureTable({QStringLiteral("later"), {{QStringLiteral("note"), ColumnType::Text}}, {}});
        server->insert(QStringLiteral("later"), {QStringLiteral("note")}, {QStringLiteral("备份之后才有")});
    }
    restoreOntoServer(backup, *server);
    const QString differs = difference(expected, keptTables(*server));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // The six demo recipients the backup holds.
    QCOMPARE(names(*server).size(), 6);
    nextIdsFollow(*server, expected);
    // A backup without kept tables leaves the server with none of them, not even the ones it had.
    if (!backupKeeps) {
        // Their owners read them as empty and make them again, empty, at their first write.
        QCOMPARE(BookSettings(*server).value(QStringLiteral("sender")), QString());
        PrintLog log(*server);
        // ensure makes the log's table; a search then finds nothing.
        log.ensure();
        QVERIFY(log.search({}).isEmpty());
        QVERIFY(ShopTemplateStore(*server).templates().isEmpty());
        // Reading the templates does not make their table; only the save below does.
        QVERIFY(!server->hasTable(QStringLiteral("shop_templates")));
        ShopTemplate shop;
        shop.name = QStringLiteral("恢复之后");
        // The smallest template, a name and a size, is enough to save.
        shop.widthMm = 230;
        shop.lengthMm = 127;
        ShopTemplateStore(*server).save(shop, false);
        QCOMPARE(ShopTemplateStore(*server).templates().size(), 1);
        QVERIFY(server->hasTable(QStringLiteral("print_log")) && server->hasTable(QStringLiteral("shop_templates")));
    }
}

void ServerBookTest::aFailingRestoreLeavesTheServerAsItWas_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("damage");
    // Rows the file took but no server will: text in a number column, bytes that are no text.
    QTest::newRow("text for a number") << "print_log"
                                       << "UPDATE print_log SET reprint_of = 'abc' WHERE id = (SELECT max(id) FROM print_log)";
    QTest::newRow("bytes for text") << "settings"
                                    << "UPDATE settings SET value = x'fffe00' WHERE name = 'sender'";
}

void ServerBookTest::aFailingRestoreLeavesTheServerAsItWas()
{
    QFETCH(QString, table);
    QFETCH(QString, damage);
    TestBook book(QStringLiteral("server"));
    auto server = book.connect();
    addDemoRows(*server);
    keepThings(*server);
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("店.bak"));
    backupBook(*server, backup);
    {
        Connection file(backup);
        // The damage goes into the backup file, which took it, so the failure comes only while the
        // restore writes to the server.
        file.execute(damage);
    }
    // Changed since the backup, so that any part of it restored would show.
    server->execute(QStringLiteral("DELETE FROM inr WHERE 姓名 = '张伟'"));
    BookSettings(*server).setValue(QStringLiteral("sender"), QStringLiteral("李四"));
    // The newest entry, logged once more as a new entry.
    QList<PrintLogEntry> printedSince = PrintLog(*server).search({});
    printedSince.resize(1);
    logEntries(*server, printedSince);
    const QStringList addresses = names(*server);
    const KeptTables before = keptTables(*server);
    try {
        restoreOntoServer(backup, *server);
        QFAIL("the damaged backup was restored");
    } catch (const Error& e) {
        const QString database = book.conninfo().section(QStringLiteral("dbname="), -1);
        // The message names the table that failed and the database.
        QVERIFY2(e.message().contains(table) && e.message().contains(database), qPrintable(e.message()));
    }
    // Neither the addresses nor the kept tables changed: the restore is all or nothing.
    QCOMPARE(names(*server), addresses);
    const QString differs = difference(before, keptTables(*server));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void ServerBookTest::theMainWindowTellsOfOtherStations()
{
    TestBook book(QStringLiteral("server"));
    addDemoRows(*book.connect());
    // Clears the program-wide open book and points it at this server before the window opens.
    OpenBook::reset();
    OpenBook::setServer(book.conninfo());
    MainWindowFixture window;
    const QString database = book.conninfo().section(QStringLiteral("dbname="), -1);
    QVERIFY2(window.form().windowTitle().contains(database), qPrintable(window.form().windowTitle()));
    auto* status = window.find<QLabel>(QStringLiteral("StatusPanel1"));
    QVERIFY2(status->text().contains(QStringLiteral("数据库 ") + database), qPrintable(status->text()));
    List* recipients = window.form().recipients();
    QCOMPARE(recipients->rowCount(), 6);
    // Selects row 2, to check that a change elsewhere does not move the selection.
    window.clickRow(QStringLiteral("DBGridEh2"), 2);
    const int current = recipients->currentRow();

    asOtherStation(book.conninfo(), QStringLiteral("INSERT INTO inr (姓名) VALUES ('别的电脑加的')"));
    // Within two seconds the status panel says another computer changed the book.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("已被其他电脑修改")), 2000);
    QCOMPARE(recipients->rowCount(), 6);   // nothing moves under the clerk until 刷新
    QCOMPARE(recipients->currentRow(), current);
    // SpeedButton20 is the button the cut-off test names 刷新; pressing it reads the rows again, now
    // seven, and clears the notice.
    window.click(QStringLiteral("SpeedButton20"));
    QCOMPARE(recipients->rowCount(), 7);
    QVERIFY2(!status->text().contains(QStringLiteral("已被其他电脑修改")), qPrintable(status->text()));
    // Reset so that later tests start without this open book.
    OpenBook::reset();
}

// Other stations hear of rows that changed, not of a refused change, of a value written as it
// was, or of a station starting on a day its sender's date already holds.
void ServerBookTest::onlyRealChangesAreTold()
{
    TestBook book(QStringLiteral("server"));
    {
        auto connection = book.connect();
        addDemoRows(*connection);
        // The first sender's date set to the day the first window below starts on.
        connection->execute(QStringLiteral("UPDATE outr SET 年 = '2024', 月 = '05', 日 = '09' "
                                           "WHERE id = (SELECT min(id) FROM outr)"));
    }
    // The listener is made before the window, so it hears anything the window's start writes.
    NoticeListener listener(book.conninfo());
    QVERIFY(listener.listening());
    OpenBook::reset();
    OpenBook::setServer(book.conninfo());
    {
        MainWindowFixture window({}, {}, QDate(2024, 5, 9));   // the first sender's date is today's
        QCOMPARE(window.form().senders()->field(QStringLiteral("年")).text(), QStringLiteral("2024"));
        // The date the window would write is already there, so nothing is told.
        const QStringList atStart = listener.heard();
        QVERIFY2(atStart.isEmpty(), qPrintable(atStart.join(' ')));

        // 修改 with nothing changed, and with a box typed back to what it held.
        window.doubleClickRow(QStringLiteral("DBGridEh2"), 1);
        window.click(QStringLiteral("SpeedButton16"));
        window.doubleClickRow(QStringLiteral("DBGridEh2"), 1);
        const QString name = window.find<QLineEdit>(QStringLiteral("Edit10"))->text();
        window.type(QStringLiteral("Edit10"), name);
        window.click(QStringLiteral("SpeedButton16"));
        QCOMPARE(window.dialogs.texts(), (QStringList{"修改记录成功！", "修改记录成功！"}));
        QCOMPARE(listener.heard(), QStringList());

        // A change refused because another station changed the row first.
        window.doubleClickRow(QStringLiteral("DBGridEh2"), 2);
        // The other station changes the third row by id, while this station has it open. That
        // change alone is told.
        asOtherStation(book.conninfo(), QStringLiteral("UPDATE inr SET 备注 = '别处改的' WHERE id = (SELECT id FROM inr "
                                                       "ORDER BY id OFFSET 2 LIMIT 1)"));
        QCOMPARE(listener.heard().size(), 1);
        window.type(QStringLiteral("Edit19"), QStringLiteral("本站改的"));
        window.dialogs.clear();
        // The save is refused for the row changed elsewhere, and nothing is told for it.
        window.click(QStringLiteral("SpeedButton16"));
        QVERIFY2(window.dialogs.texts().join(' ').contains(QStringLiteral("这条记录已被其他程序修改或删除")),
                 qPrintable(window.dialogs.texts().join(' ')));
        QCOMPARE(listener.heard(), QStringList());

        // A real change is told, once.
        window.type(QStringLiteral("Edit19"), QStringLiteral("本站改的"));
        window.click(QStringLiteral("SpeedButton16"));
        const QStringList told = listener.heard();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("inr ")), qPrintable(told.first()));
    }
    // A station starting on a new day writes its sender's date: that is a change.
    {
        // A window starting a day later writes the sender's date, and that one write is told.
        MainWindowFixture window({}, {}, QDate(2024, 5, 10));
        QCOMPARE(listener.heard().size(), 1);
    }
    OpenBook::reset();
}

void ServerBookTest::aSearchCutOffKeepsTheList_data()
{
    // Each row names the button pressed and the words its failure message must hold.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("failed");
    QTest::newRow("查询") << QStringLiteral("SpeedButton19") << QStringLiteral("查询没有完成");
    QTest::newRow("刷新") << QStringLiteral("SpeedButton20") << QStringLiteral("刷新没有完成");
}

// The connection is cut between two presses (the server restarted, a cable pulled): the press
// that meets it says so, naming the server, and the list keeps what it showed.
void ServerBookTest::aSearchCutOffKeepsTheList()
{
    QFETCH(QString, button);
    QFETCH(QString, failed);

    TestBook book(QStringLiteral("server"));
    addDemoRows(*book.connect());
    OpenBook::reset();
    OpenBook::setServer(book.conninfo());
    MainWindowFixture window;
    List* recipients = window.form().recipients();
    QCOMPARE(recipients->rowCount(), 6);
    // The first row's name; its first character is typed into the search box Edit20.
    const QString first = recipients->value(0, 0);
    const QString surname = first.left(1);
    window.type(QStringLiteral("Edit20"), surname);
    const QString database = book.conninfo().section(QStringLiteral("dbname="), -1);
    {
        // An admin session on the test server's default database ends every other session on the
        // book's database. A count above zero shows the window's connection was among them.
        PGconn* admin = PQconnectdb(testServer().toUtf8().constData());
        const QString cut = QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                           "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                                .arg(database);
        PGresult* result = PQexec(admin, cut.toUtf8().constData());
        const bool cutOff = PQresultStatus(result) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(result, 0, 0)).toInt() > 0;
        PQclear(result);
        PQfinish(admin);
        QVERIFY(cutOff);
    }
    // The press meets the cut connection: one message, naming the failed action and the database.
    window.click(button);
    QCOMPARE(window.dialogs.messages.size(), 1);
    const QString message = window.dialogs.messages.first().text;
    QVERIFY2(message.contains(failed), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("数据库 ") + database), qPrintable(message));
    QCOMPARE(recipients->rowCount(), 6);
    QCOMPARE(recipients->value(0, 0), first);
    // The list keeps its rows, its first row and its statement, and the grid still shows six rows.
    QCOMPARE(recipients->statement(), QStringLiteral("select * from inr"));
    QCOMPARE(window.find<DataGrid>(QStringLiteral("DBGridEh2"))->model()->rowCount(), 6);

    // The next press connects again.
    window.dialogs.clear();
    // The search text is typed again, and this press reconnects without a message.
    window.type(QStringLiteral("Edit20"), surname);
    window.click(button);
    QVERIFY2(window.dialogs.messages.isEmpty(), qPrintable(window.dialogs.texts().join('\n')));
    auto other = book.connect();
    // A search must show what a fresh connection finds for the same text; 刷新 shows all six.
    const int expected = button == QLatin1String("SpeedButton19")
                             ? int(names(*other, Search{QStringLiteral("姓名"), surname}).size())
                             : 6;
    // The search must leave out some rows, or the search case would not tell it apart from 刷新.
    QVERIFY(button != QLatin1String("SpeedButton19") || expected < 6);
    QCOMPARE(recipients->rowCount(), expected);
    OpenBook::reset();
}

// A server that takes the connection and never answers: opening the book gives up within the
// bound with a message naming the server, and the window's events run all the while; the
// watcher's attempts to listen again cost the window nothing either.
void ServerBookTest::anUnansweringServerHoldsNothingUp()
{
    SilentPort port;
    QVERIFY(port.port() > 0);
    // No connect_timeout, so the default bound applies.
    const QString conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=shop user=clerk").arg(port.port());
    QCOMPARE(serverConnectBound(conninfo), ServerConnectSeconds);
    // An explicit connect_timeout sets the bound instead.
    QCOMPARE(serverConnectBound(conninfo + QStringLiteral(" connect_timeout=3")), 3);
    {
        // Ticks while open() waits, so a wait that blocks the event loop shows as one long gap.
        LoopGaps loop;
        QElapsedTimer took;
        took.start();
        Connection connection(Connection::Server{conninfo});
        try {
            connection.open();
            QFAIL("a server that never answers opened");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("服务器 127.0.0.1（端口 %1）").arg(port.port())),
                     qPrintable(e.message()));
        }
        // It waited for the server (it did not fail at once), then gave up in time.
        QVERIFY2(took.elapsed() >= (ServerConnectSeconds - 1) * 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(took.elapsed() <= (ServerConnectSeconds + 3) * 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(loop.longestMs() < 1000, qPrintable(QString::number(loop.longestMs())));
        // Over 50 ticks at 20 ms shows the loop kept running for at least about a second.
        QVERIFY(loop.ticks > 50);
    }
    {
        BookWatcher watcher(conninfo);
        // Starting the watcher fails at once, yet it goes on trying.
        QVERIFY_THROWS_EXCEPTION(Error, watcher.start());
        // It keeps trying, each attempt on a thread of its own.
        LoopGaps loop;
        // Waits for an attempt to begin, then times it until it ends within the bound plus five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.reconnecting(), 10000);
        QElapsedTimer attempt;
        attempt.start();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.reconnecting(), (ServerConnectSeconds + 5) * 1000);
        // The attempt waited out about the bound, and the loop never paused a second meanwhile.
        QVERIFY2(attempt.elapsed() >= (ServerConnectSeconds - 2) * 1000, qPrintable(QString::number(attempt.elapsed())));
        QVERIFY2(loop.longestMs() < 1000, qPrintable(QString::number(loop.longestMs())));
        // Every attempt failed, so it is not listening.
        QVERIFY(!watcher.listening());
    }
}

// Runs every private slot in order, once per row of its _data slot where it has one.
QTEST_MAIN(ServerBookTest)
#include "tst_server_book.moc"
