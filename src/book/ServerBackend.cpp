/*
 * Backs the book with a PostgreSQL server through libpq. A ServerBackend holds one connection,
 * opened on first use and opened again when found broken, and every statement goes through run: it
 * turns the program's ?n markers into $n, folds ASCII case in LIKE searches, sends the parameters
 * and hands any failure to fail, which always throws. select, readRows and exec turn results into
 * Qt values, insertRows and insertMany add rows in batches or through COPY, and the id helpers
 * work on each table's identity sequence. Static helpers check, describe and warn about a
 * connection string before any connection is made, and createBook lays out the schema, its trigram
 * indexes and the triggers that announce each change.
 */
#include "book/ServerBackend.h"
#include "book/Connection.h"
#include "book/ServerConnect.h"
#include "book/Table.h"
#include "core/Dialogs.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>

#include <memory>

namespace corvane {

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Ties a result to PQclear, so every path out of the caller frees it, a throw included.
Result owned(PGresult* result)
{
    return Result(result, PQclear);
}

// Why libpq could not connect, in the clerk's words; its own text follows in the message.
QString connectCause(PGconn* conn, const QString& text)
{
    // Checked in this order and the first match wins; libpq's own message, matched by its English
    // wording, still follows this cause in the error.
    if (conn && PQconnectionNeedsPassword(conn))
        return QStringLiteral("服务器要求密码，但没有找到（密码请写在 ~/.pgpass 或服务文件中）");
    if (text.contains(QLatin1String("password authentication failed")))
        return QStringLiteral("用户名或密码不对");
    if (text.contains(QLatin1String("database")) && text.contains(QLatin1String("does not exist")))
        return QStringLiteral("服务器上没有这个数据库");
    if (text.contains(QLatin1String("role")) && text.contains(QLatin1String("does not exist")))
        return QStringLiteral("服务器上没有这个用户");
    if (text.contains(QLatin1String("SSL")))
        return QStringLiteral("没有建立加密连接（SSL）");
    if (text.contains(QLatin1String("no pg_hba.conf entry")))
        return QStringLiteral("服务器不允许这台电脑连接");
    if (text.contains(QLatin1String("Connection refused")) || text.contains(QLatin1String("No such file"))
        || text.contains(QLatin1String("timeout")) || text.contains(QLatin1String("could not translate host name"))
        || text.contains(QLatin1String("No route to host")))
        return QStringLiteral("服务器没有运行，或者网络不通");
    return QStringLiteral("连接失败");
}

// PQconnectdb and its kin return null only when memory runs out, so a null connection has no
// message of its own to read.
QString libpqText(PGconn* conn)
{
    return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
}

// Makes an SQL string literal by doubling each single quote: O'Neil becomes 'O''Neil'.
QString literal(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The address tables are the ones tableNamed knows; any other table in the schema is treated as a
// record table.
bool isAddressTable(const QString& table)
{
    return tableNamed(table).has_value();
}

// A record table's column kind from its information_schema data_type.
ColumnType columnKind(const QString& dataType)
{
    // Any type not listed, numeric or timestamp for instance, is read as text.
    static const QStringList integers{"bigint", "integer", "smallint"};
    if (dataType == QLatin1String("bytea"))
        return ColumnType::Blob;
    return integers.contains(dataType) ? ColumnType::Integer : ColumnType::Text;
}

// COPY's text format: backslash, tab and line ends escaped.
void appendCopyValue(QByteArray& out, const QString& value)
{
    // Works on the UTF-8 bytes: no byte of a multi-byte character equals one of these four ASCII
    // characters, so such characters pass through untouched. "a<tab>b" becomes a, backslash, t, b.
    // An empty value is written as an empty field, not \N, so COPY stores an empty string rather
    // than NULL.
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

}

namespace {

bool localHost(const QString& host)
{
    // No host: the Unix socket; a path (or an abstract socket's @name) is a socket too.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return true;
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QByteArray text = name.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    // Any other name, an ordinary host name included, counts as remote.
    return false;
}

// Told once a run for each string: on standard error for a command, as a notice in the window.
void warnOnceOfClearText(const QString& conninfo)
{
    // Shared by every backend in the process and guarded by the mutex; keyed by the whole
    // connection string, so a string warns once however many backends are made from it.
    static QMutex mutex;
    static QSet<QString> warned;
    const QString warning = ServerBackend::clearTextWarning(conninfo);
    if (warning.isEmpty())
        return;
    // The notice is a box in the window: only its own thread shows one.
    const QCoreApplication* app = QCoreApplication::instance();
    // Returns before recording the string, so a later call from the window's thread still warns;
    // with no application object at all, the notice goes ahead.
    if (app && QThread::currentThread() != app->thread())
        return;
    {
        const QMutexLocker lock(&mutex);
        if (warned.contains(conninfo))
            return;
        warned.insert(conninfo);
    }
    Dialogs::hint(nullptr, warning, MessageIcon::Warning);
}

}

ServerBackend::ServerBackend(QString conninfo) : m_conninfo(std::move(conninfo))
{
    // The warning comes when the backend is made, before any connection is tried.
    warnOnceOfClearText(m_conninfo);
}

ServerBackend::~ServerBackend()
{
    close();
}

// Returns an empty string when the connection string is usable, else a message for the clerk.
QString ServerBackend::conninfoProblem(const QString& conninfo)
{
    if (conninfo.trimmed().isEmpty())
        return QStringLiteral("选项 --server 后面要跟服务器的连接串，例如 \"host=192.168.1.10 dbname=shop user=clerk\"。");
    // PQconninfoParse reports a syntax fault with a null result and a message it allocates, freed
    // here whether or not it was set.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return QStringLiteral("服务器的连接串“%1”写得不对。\n%2").arg(conninfo, text);
    }
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        // Only a non-empty password value is refused; an empty password= passes.
        if (QByteArray(o->keyword) == "password" && o->val && *o->val)
            password = true;
    }
    PQconninfoFree(options);
    if (password)
        return QStringLiteral("连接串里不要写密码：密码请写在 ~/.pgpass（或 PGPASSFILE 指定的文件、服务文件）中，"
                              "程序不会把它写到任何地方。");
    return QString();
}

// Empty means no warning: the string does not parse, names a service whose settings cannot be seen
// here, reaches only local hosts, or asks for require, verify-ca or verify-full.
QString ServerBackend::clearTextWarning(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options)
        return QString();
    QHash<QByteArray, QString> given;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val && *o->val)
            given.insert(QByteArray(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    if (given.contains("service"))
        return QString();
    // Settings missing from the string are read from the environment variables libpq itself falls
    // back on.
    const auto orEnvironment = [&](const char* key, const char* variable) {
        return given.contains(key) ? given.value(key) : qEnvironmentVariable(variable);
    };
    // hostaddr, where given, is what is connected to; host then only names it.
    const QString hostaddr = orEnvironment("hostaddr", "PGHOSTADDR");
    const QString host = orEnvironment("host", "PGHOST");
    // A comma-separated list names hosts tried in turn; one remote host among them is enough:
    // "host=db1,localhost sslmode=prefer" warns about db1 alone.
    const QStringList hosts = (hostaddr.isEmpty() ? host : hostaddr).split(QLatin1Char(','));
    QStringList remote;
    for (const QString& h : hosts) {
        if (!localHost(h.trimmed()))
            remote << h.trimmed();
    }
    if (remote.isEmpty())
        return QString();
    QString mode = orEnvironment("sslmode", "PGSSLMODE");
    // The older requiressl=1 counts as require only when neither the string nor PGSSLMODE gives a
    // mode.
    if (mode.isEmpty() && given.value("requiressl") == QLatin1String("1"))
        mode = QStringLiteral("require");
    if (mode == QLatin1String("require") || mode == QLatin1String("verify-ca") || mode == QLatin1String("verify-full"))
        return QString();
    return QStringLiteral("警告：到服务器 %1 的连接没有要求加密（连接串中没有 sslmode=require 或 verify-full），"
                          "地址簿里的姓名、电话和地址可能以明文在网络上传送。请在连接串中加上 sslmode=verify-full 和 "
                          "sslrootcert=服务器证书（至少 sslmode=require），并在服务器的 pg_hba.conf 中只允许 hostssl。")
        .arg(remote.join(QStringLiteral("、")));
}

// Gives a one-line name for the book, without the password, and works on strings that do not parse
// too: options is then null, the loop does nothing and every part comes from the environment or
// libpq's defaults.
QString ServerBackend::describe(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    QString host, port, dbname, user, service;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        const QString value = o->val ? QString::fromUtf8(o->val) : QString();
        const QByteArray key(o->keyword);
        // hostaddr fills host only while host has given nothing yet.
        if (key == "host" || (key == "hostaddr" && host.isEmpty()))
            host = value;
        else if (key == "port")
            port = value;
        else if (key == "dbname")
            dbname = value;
        else if (key == "user")
            user = value;
        else if (key == "service")
            service = value;
    }
    PQconninfoFree(options);
    // What libpq would take where the string is silent.
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    if (port.isEmpty())
        port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    // With no dbname anywhere libpq uses the user name: user=clerk gives database clerk, and with
    // no user either, the login name in USER.
    if (dbname.isEmpty())
        dbname = qEnvironmentVariable("PGDATABASE", user.isEmpty() ? qEnvironmentVariable("USER") : user);
    QString text = QStringLiteral("服务器 %1（端口 %2）上的数据库 %3").arg(host, port, dbname);
    if (!service.isEmpty())
        text += QStringLiteral("（服务 %1）").arg(service);
    return text;
}

// Made once per process from the host name and process id, so two copies of the program on one
// computer differ; ready sends it to the server as corvane.station, and createBook's trigger puts
// it in every notice.
QString ServerBackend::station()
{
    static const QString name =
        QSysInfo::machineHostName() + QLatin1Char(':') + QString::number(QCoreApplication::applicationPid());
    return name;
}

PGconn* ServerBackend::connect(const QString& conninfo)
{
    // ready checks whatever connectWithinBound returns, null included, and either returns it set
    // up or throws.
    return ready(connectWithinBound(conninfo), conninfo);
}

PGconn* ServerBackend::ready(PGconn* conn, const QString& conninfo)
{
    // PQfinish accepts a null connection, so the failed one is released on both paths before the
    // throw.
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString text = libpqText(conn);
        const QString cause = connectCause(conn, text);
        PQfinish(conn);
        throw Error(QStringLiteral("无法连接地址簿%1：%2。\n%3").arg(describe(conninfo), cause, text));
    }
    PQsetClientEncoding(conn, "UTF8");
    // Both settings last for the session: unqualified table names resolve in Schema before public,
    // and corvane.station is what book_changed reads. PQexec runs the two statements and returns
    // the last one's result.
    const QString setup = QStringLiteral("SET search_path = %1, public; SET corvane.station = %2")
                              .arg(QLatin1String(Schema), literal(station()));
    Result result = owned(PQexec(conn, setup.toUtf8().constData()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        const QString text = libpqText(conn);
        PQfinish(conn);
        throw Error(QStringLiteral("无法使用地址簿%1。\n%2").arg(describe(conninfo), text));
    }
    return conn;
}

void ServerBackend::open()
{
    // Does nothing while a connection is held, so it may be called before every statement.
    if (!m_conn)
        m_conn = connect(m_conninfo);
}

void ServerBackend::close()
{
    // m_conn ends null even when nothing was open, so a second close does nothing more.
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

QString ServerBackend::bookName() const
{
    return describe(m_conninfo);
}

PGconn* ServerBackend::connection()
{
    // A connection lost since the last statement (server restarted, cable pulled) is made again.
    if (m_conn && PQstatus(m_conn) != CONNECTION_OK)
        close();
    open();
    return m_conn;
}

QString ServerBackend::numberedParameters(const QString& sql)
{
    // Connection::containsCondition's shape, "column" LIKE ?n ESCAPE '\', folds ASCII letters as the
    // file's LIKE does.
    static const QRegularExpression contains(QStringLiteral("(\"(?:[^\"]|\"\")+\") LIKE (\\?\\d+) ESCAPE '\\\\'"));
    QString folded = sql;
    // Only statements containing " LIKE " pay for the regular expression. "Name" LIKE ?3 ESCAPE
    // '\' becomes translate("Name", …) LIKE translate($3::text, …) ESCAPE '\', so both sides lose
    // ASCII case before comparing.
    if (folded.contains(QLatin1String(" LIKE "))) {
        folded.replace(contains, QStringLiteral("%1 LIKE %2 ESCAPE '\\'")
                                     .arg(foldedAscii(QStringLiteral("\\1")), foldedAscii(QStringLiteral("\\2::text"))));
    }
    return numbered(folded);
}

// Rewrites each ?n outside quotes as libpq's $n, keeping the digits: a = ?1 AND b = '?2' becomes a
// = $1 AND b = '?2'. A doubled quote inside a literal closes and reopens it at once, so the quote
// state stays right; a ? not followed by a digit is kept as it is.
QString ServerBackend::numbered(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?') && i + 1 < sql.size() && sql[i + 1].isDigit()) {
            out += QLatin1Char('$');
            continue;
        }
        out += c;
    }
    return out;
}

// Only A to Z are mapped, so letters outside ASCII keep their case.
QString ServerBackend::foldedAscii(const QString& expression)
{
    return QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')").arg(expression);
}

// Builds the shape numberedParameters recognises and createBook indexes: column "Phone" with
// parameter 2 gives translate("Phone", …) LIKE translate(?2::text, …) ESCAPE '\'. The ::text cast
// gives the parameter a type the server need not infer.
QString ServerBackend::likeCondition(const QString& quotedColumn, int parameter) const
{
    return QStringLiteral("%1 LIKE %2 ESCAPE '\\'")
        .arg(foldedAscii(quotedColumn), foldedAscii(QStringLiteral("?%1::text").arg(parameter)));
}

// Always throws, choosing among three messages; the text is the statement's error when there is a
// result, else the connection's.
void ServerBackend::fail(PGresult* result)
{
    const QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    // A dropped connection is closed here so that the next statement's connection() opens a fresh
    // one.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        close();
        throw Error(QStringLiteral("与地址簿%1的连接断开了，这次操作没有完成，什么也没有写入。"
                                   "下一次操作会重新连接。\n%2")
                        .arg(describe(m_conninfo), text));
    }
    // query_canceled: the connection's statement_timeout struck (a lock held elsewhere, a server
    // too busy to answer).
    if (result && qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "57014") == 0)
        throw Error(QStringLiteral("地址簿%1在限定的时间内没有完成这次操作（服务器太忙，或者数据被别的连接锁住），"
                                   "这次操作什么也没有写入。\n%2")
                        .arg(describe(m_conninfo), text));
    throw Error(QStringLiteral("地址簿%1报告了错误。\n%2").arg(describe(m_conninfo), text));
}

// Returns a result the caller must free; on failure it frees the result itself before fail throws.
PGresult* ServerBackend::run(const QString& sql, const QVariantList& params, bool binaryResults)
{
    PGconn* conn = connection();
    const QByteArray statement = numberedParameters(sql).toUtf8();
    PGresult* result;
    // PQexec is kept for statements with no parameters because, unlike PQexecParams, it accepts
    // several statements in one string, which createBook's schema_version statement needs.
    if (params.isEmpty() && !binaryResults) {
        result = PQexec(conn, statement.constData());
    } else {
        QVector<QByteArray> values(params.size());
        QVector<const char*> pointers(params.size());
        QVector<int> lengths(params.size());
        QVector<int> formats(params.size());
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            // A null pointer is how libpq receives SQL NULL; its length and format stay zero.
            if (v.isNull()) {
                pointers[i] = nullptr;
                continue;
            }
            // Byte arrays go in binary format (1), so bytea receives them unescaped; other values
            // go as text and, with no types given, the server infers each from its use.
            if (v.typeId() == QMetaType::QByteArray) {
                values[i] = v.toByteArray();
                formats[i] = 1;
            } else if (v.typeId() == QMetaType::Bool) {
                // PostgreSQL reads "1" and "0" as boolean true and false.
                values[i] = v.toBool() ? "1" : "0";
            } else {
                values[i] = v.toString().toUtf8();
            }
            pointers[i] = values[i].constData();
            lengths[i] = int(values[i].size());
        }
        result = PQexecParams(conn, statement.constData(), int(params.size()), nullptr, pointers.constData(),
                              lengths.constData(), formats.constData(), binaryResults ? 1 : 0);
    }
    const ExecStatusType status = PQresultStatus(result);
    // PGRES_COPY_IN counts as success for the COPY … FROM STDIN that insertMany starts.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN) {
        Result failed = owned(result);
        fail(failed.get());
    }
    return result;
}

int ServerBackend::exec(const QString& sql, const QVariantList& params)
{
    Result result = owned(run(sql, params));
    // PQcmdTuples gives the affected row count as text, and an empty string for commands with
    // none, such as BEGIN, which reads as 0.
    const char* tuples = PQcmdTuples(result.get());
    return tuples && *tuples ? QByteArray(tuples).toInt() : 0;
}

QVector<QVariantList> ServerBackend::select(const QString& sql, const QVariantList& params)
{
    Result result = owned(run(sql, params));
    PGresult* r = result.get();
    QVector<QVariantList> rows;
    const int columns = PQnfields(r);
    rows.reserve(PQntuples(r));
    for (int row = 0; row < PQntuples(r); ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(r, row, c)) {
                values << QVariant();
                continue;
            }
            const char* text = PQgetvalue(r, row, c);
            // Chosen by the column's type OID: the integers become qint64, float4 and float8
            // double, bytea bytes, and everything else, numeric and boolean among them, the UTF-8
            // text the server sent. A NULL becomes an invalid QVariant.
            switch (PQftype(r, c)) {
            case 20:
            case 21:
            case 23:   // int8, int2, int4
                values << QVariant(QByteArray(text).toLongLong());
                break;
            case 700:
            case 701: values << QVariant(QByteArray(text).toDouble()); break;
            case 17: {   // bytea, in its text form
                size_t length = 0;
                unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
                values << QVariant(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length)));
                PQfreemem(bytes);
                break;
            }
            default: values << QVariant(QString::fromUtf8(text, PQgetlength(r, row, c)));
            }
        }
        rows << values;
    }
    return rows;
}

RowBlock ServerBackend::readRows(const QString& sql, const QVariantList& params)
{
    Result result = owned(run(sql, params));
    PGresult* r = result.get();
    RowBlock block;
    // The first column must be the id; every other column is read as text.
    const int columnCount = PQnfields(r) - 1;
    for (int c = 1; c <= columnCount; ++c)
        block.columns << QString::fromUtf8(PQfname(r, c));
    const int rows = PQntuples(r);
    block.ids.reserve(rows);
    // Each row adds one offset per cell's start plus one past its last cell, so with n columns
    // cell c of row r runs from offsets[r*(n+1)+c] to the next offset. Cells "Ann" and "Li" add
    // offsets 0, 3, 5 and text "AnnLi"; a NULL cell reads as empty, since PQgetvalue gives an
    // empty string for it.
    block.offsets.reserve(qsizetype(rows) * (columnCount + 1));
    for (int row = 0; row < rows; ++row) {
        block.ids.append(QByteArray(PQgetvalue(r, row, 0)).toLongLong());
        for (int c = 1; c <= columnCount; ++c) {
            block.offsets.append(quint32(block.text.size()));
            block.text.append(QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)));
        }
        block.offsets.append(quint32(block.text.size()));
    }
    return block;
}

qint64 ServerBackend::insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    const QVector<QVariantList> rows =
        select(Connection::insertStatement(table, columns) + QStringLiteral(" RETURNING id"), values);
    // -1 when the statement returns no row.
    return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
}

QVector<qint64> ServerBackend::insertRows(const QString& table, const QStringList& columns,
                                          const QVector<QVariantList>& rows)
{
    // Many rows a statement: one round trip to the server for each hundred rows, not each row.
    constexpr qsizetype rowsPerStatement = 100;
    QStringList names;
    for (const QString& column : columns)
        names << Connection::quotedName(column);
    QVector<qint64> ids;
    ids.reserve(rows.size());
    // 250 rows make three statements of 100, 100 and 50 rows; the ids come back in the order of
    // rows.
    for (qsizetype at = 0; at < rows.size(); at += rowsPerStatement) {
        const qsizetype count = qMin(rowsPerStatement, rows.size() - at);
        QStringList tuples;
        QVariantList params;
        for (qsizetype r = at; r < at + count; ++r) {
            QStringList markers;
            for (const QVariant& value : rows.at(r)) {
                params << value;
                // Markers are numbered through the whole statement, not per row: with three
                // columns the second row takes ?4, ?5 and ?6.
                markers << QStringLiteral("?%1").arg(params.size());
            }
            tuples << QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // One session draws its ids in the order of the VALUES list: sorted, they follow the rows.
        for (const QVariantList& row :
             select(QStringLiteral("WITH added AS (INSERT INTO %1 (%2) VALUES %3 RETURNING id) "
                                   "SELECT id FROM added ORDER BY id")
                        .arg(Connection::quotedName(table), names.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))),
                    params))
            ids.append(row.value(0).toLongLong());
    }
    return ids;
}

int ServerBackend::insertMany(const QString& table, const QStringList& columns,
                              const std::function<bool(QStringList&)>& next)
{
    QStringList names;
    for (const QString& column : columns)
        names << Connection::quotedName(column);
    // next fills row and returns false when none are left; a shorter row gets empty strings for
    // its missing cells, a longer row's extras are ignored. Returns the number of rows sent.
    Result started = owned(
        run(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(Connection::quotedName(table), names.join(QLatin1Char(','))),
            {}));
    int added = 0;
    QByteArray chunk;
    QStringList row;
    auto send = [&] {
        // Uses m_conn, which run has just opened for the COPY.
        if (PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1)
            fail(nullptr);
        chunk.clear();
    };
    try {
        while (next(row)) {
            for (int i = 0; i < columns.size(); ++i) {
                if (i)
                    chunk += '\t';
                appendCopyValue(chunk, row.value(i));
            }
            chunk += '\n';
            ++added;
            // Data goes out in pieces of about a megabyte (1 << 20 bytes), so a large import is
            // never held in memory whole.
            if (chunk.size() > (1 << 20))
                send();
        }
        send();
    } catch (const Error& e) {
        // Ending the copy with a message makes the server abort it, so no row already sent is
        // kept; the remaining results are read so the connection can take the next statement.
        PQputCopyEnd(m_conn, e.message().toUtf8().constData());
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        throw;
    }
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail(nullptr);
    // The copy's outcome comes as one more result after PQputCopyEnd; the loop then reads until
    // null, as libpq needs before the next command.
    Result finished = owned(PQgetResult(m_conn));
    const bool ok = PQresultStatus(finished.get()) == PGRES_COMMAND_OK;
    while (PGresult* r = PQgetResult(m_conn))
        PQclear(r);
    if (!ok)
        fail(finished.get());
    return added;
}

std::optional<QString> ServerBackend::dataVersion()
{
    // nullopt while this connection is inside a transaction, or when no row comes back.
    if (inTransaction())
        return std::nullopt;
    const QVector<QVariantList> rows = select(QStringLiteral("SELECT txid_current_snapshot()::text"), {});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0).toString();
}

bool ServerBackend::inTransaction()
{
    // False with no connection or a broken one, so rollback and createBook never send to a dead
    // connection.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void ServerBackend::begin()
{
    exec(QStringLiteral("BEGIN"), {});
}

void ServerBackend::commit()
{
    exec(QStringLiteral("COMMIT"), {});
}

void ServerBackend::rollback() noexcept
{
    // Uses PQexec and frees its result directly, not exec, so a failing ROLLBACK cannot throw from
    // this noexcept method; when idle there is nothing to undo.
    if (inTransaction())
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

bool ServerBackend::hasTable(const QString& table)
{
    // Looks only in Schema.
    return !select(QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ?1 AND tablename = ?2"),
                   {QLatin1String(Schema), table})
                .isEmpty();
}

QStringList ServerBackend::tableColumns(const QString& table)
{
    QStringList columns;
    const auto rows = select(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                            "WHERE table_schema = ?1 AND table_name = ?2 ORDER BY ordinal_position"),
                             {QLatin1String(Schema), table});
    // The three tables number their rows in "id", which the file keeps out of sight as its rowid.
    for (const QVariantList& row : rows) {
        const QString name = row.value(0).toString();
        // id is hidden only for the address tables; record tables keep it in their column list.
        if (!(name == QLatin1String("id") && isAddressTable(table)))
            columns << name;
    }
    return columns;
}

void ServerBackend::createRecordTable(const RecordTable& table)
{
    // Text in code-point order, as on the file: a search's prefix range holds under any language
    // the database was made in.
    static const char* const typeNames[] = {"TEXT COLLATE \"C\"", "BIGINT", "BYTEA"};
    // typeNames is indexed by int(column.type), so it relies on Text, Integer and Blob being 0, 1
    // and 2.
    QStringList defs{QStringLiteral("id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")};
    for (const RecordColumn& column : table.columns)
        defs << QStringLiteral("%1 %2").arg(Connection::quotedName(column.name),
                                            QLatin1String(typeNames[int(column.type)]));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (%3)")
             .arg(QLatin1String(Schema), Connection::quotedName(table.name), defs.join(QStringLiteral(", "))),
         {});
    // Each index is named after the table and its columns joined by "_": columns city and zip on
    // table sent give sent_city_zip. IF NOT EXISTS makes a second call for the same table change
    // nothing.
    for (const QStringList& index : table.indexes) {
        QStringList quoted;
        for (const QString& column : index)
            quoted << Connection::quotedName(column);
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2.%3 (%4)")
                 .arg(Connection::quotedName(table.name + QLatin1Char('_') + index.join(QLatin1Char('_'))),
                      QLatin1String(Schema), Connection::quotedName(table.name), quoted.join(QStringLiteral(", "))),
             {});
    }
}

QVector<RecordTable> ServerBackend::recordTables()
{
    // schema_version is the book's own bookkeeping (corvane-mkdb).
    const auto names = select(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = ?1 "
                                             "AND tablename <> 'schema_version' ORDER BY tablename"),
                              {QLatin1String(Schema)});
    QVector<RecordTable> tables;
    for (const QVariantList& row : names) {
        RecordTable table{row.value(0).toString(), {}, {}};
        // Address tables are left out here, and below so are tables with no id column.
        if (isAddressTable(table.name))
            continue;
        bool numbered = false;
        const auto columns =
            select(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = ?1 AND table_name = ?2 ORDER BY ordinal_position"),
                   {QLatin1String(Schema), table.name});
        for (const QVariantList& column : columns) {
            const QString name = column.value(0).toString();
            if (name == QLatin1String("id"))
                numbered = true;
            else
                table.columns.append({name, columnKind(column.value(1).toString())});
        }
        if (!numbered)
            continue;
        // Each ordered index over plain columns, its columns in key order; the primary key is the id's.
        const auto parts =
            select(QStringLiteral("SELECT index_class.relname, a.attname FROM pg_index i "
                                  "JOIN pg_class index_class ON index_class.oid = i.indexrelid "
                                  "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, position) "
                                  "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                                  "WHERE i.indrelid = ?1::regclass AND NOT i.indisprimary "
                                  "AND i.indexprs IS NULL AND i.indpred IS NULL "
                                  "ORDER BY i.indexrelid, k.position"),
                   {QLatin1String(Schema) + QLatin1Char('.') + Connection::quotedName(table.name)});
        QString index;
        // A new list starts whenever the index name changes, the rows being ordered by index:
        // (t_a_b, a), (t_a_b, b), (t_c, c) give [a, b] and [c].
        for (const QVariantList& part : parts) {
            if (part.value(0).toString() != index || table.indexes.isEmpty()) {
                index = part.value(0).toString();
                table.indexes.append(QStringList());
            }
            table.indexes.last() << part.value(1).toString();
        }
        tables << table;
    }
    return tables;
}

qint64 ServerBackend::idsGiven(const QString& table)
{
    // The sequence is not rolled back: its last value covers ids drawn by reserveIds as well.
    const QString name = QLatin1String(Schema) + QLatin1Char('.') + Connection::quotedName(table);
    const auto rows =
        select(QStringLiteral("SELECT greatest(pg_sequence_last_value(pg_get_serial_sequence(?1, 'id')::regclass), "
                              "(SELECT max(id) FROM %1))")
                   .arg(name),
               {name});
    // pg_sequence_last_value is NULL before the first draw and max(id) is NULL on an empty table;
    // greatest skips NULLs, and when both are NULL the invalid QVariant reads as 0.
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

void ServerBackend::continueIdsAbove(const QString& table, qint64 given)
{
    const QString name = QLatin1String(Schema) + QLatin1Char('.') + Connection::quotedName(table);
    // Sets the sequence so the next id is above both the largest id and given: max 25 with given
    // 40 makes the next id 41. With no GROUP BY the query yields one row, which HAVING drops when
    // the value is not positive, so an empty table given 0 leaves the sequence untouched.
    select(QStringLiteral("SELECT setval(pg_get_serial_sequence(?1, 'id'), greatest(max(id), ?2)) FROM %1 "
                          "HAVING greatest(max(id), ?2) > 0")
               .arg(name),
           {name, given});
}

QVector<qint64> ServerBackend::reserveIds(const QString& table, qsizetype count)
{
    // The identity's sequence never gives a value twice, whoever draws and whether or not the
    // transaction commits.
    const QString name = QLatin1String(Schema) + QLatin1Char('.') + Connection::quotedName(table);
    QVector<qint64> ids;
    ids.reserve(count);
    // A count of 0 gives an empty series and no ids; the ids are sorted so they rise.
    for (const QVariantList& row :
         select(QStringLiteral("SELECT nextval(pg_get_serial_sequence(?1, 'id')) AS id FROM generate_series(1, ?2) "
                               "ORDER BY id"),
                {name, count}))
        ids.append(row.value(0).toLongLong());
    return ids;
}

int ServerBackend::schemaVersion()
{
    if (!hasTable(QStringLiteral("schema_version")))
        return 0;
    const auto rows = select(QStringLiteral("SELECT max(version) FROM schema_version"), {});
    // 0 when the table is missing or empty, max then being NULL.
    return rows.isEmpty() ? 0 : int(rows.first().value(0).toLongLong());
}

void ServerBackend::createBook()
{
    // Every table is checked before anything is made, so an existing book is refused unchanged.
    for (const Table table : allTables()) {
        if (hasTable(tableName(table)))
            throw Error(QStringLiteral("%1已经有本程序的地址簿（模式 %2 中已有表 %3），没有做任何改动。")
                            .arg(bookName(), QLatin1String(Schema), tableName(table)));
    }
    // Inside the caller's transaction it joins it: a book filled in the same transaction is made
    // whole or not at all.
    const bool own = !inTransaction();
    if (own)
        begin();
    try {
        // Unqualified names below land in Schema through the search path set in ready.
        exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QLatin1String(Schema)), {});
        // The trigram index serves LIKE '%…%' on a large book.
        exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"), {});
        // schema_version is emptied and given one row, so schemaVersion reads exactly this
        // version; the three statements go through PQexec in one string.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
                            "DELETE FROM schema_version; INSERT INTO schema_version VALUES (%1)")
                 .arg(SchemaVersion),
             {});
        // Every other station hears of each statement that changes the book.
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION book_changed() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                            "BEGIN PERFORM pg_notify(%1, TG_TABLE_NAME || ' ' || "
                            "coalesce(current_setting('corvane.station', true), '')); RETURN NULL; END $body$")
                 .arg(literal(QLatin1String(Channel))),
             {});
        for (const Table table : allTables()) {
            const QString name = tableName(table);
            QStringList defs;
            for (const QString& column : corvane::tableColumns(table))
                defs << Connection::quotedName(column) + QStringLiteral(" TEXT");
            // Rows keep the order they were added in, as the file's rowid keeps it.
            defs << QStringLiteral("id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", "))), {});
            // One notice per statement, carrying the table name and the station that changed it;
            // current_setting with missing_ok gives NULL, turned into '', when corvane.station was
            // never set.
            exec(QStringLiteral("CREATE TRIGGER book_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                                "FOR EACH STATEMENT EXECUTE FUNCTION book_changed()")
                     .arg(name),
                 {});
            for (const QString& column : searchedColumns()) {
                if (!corvane::tableColumns(table).contains(column))
                    continue;
                // Built on the same translate expression likeCondition produces, so the server can
                // use it for those searches; searched columns the table lacks are skipped.
                exec(QStringLiteral("CREATE INDEX %1 ON %2 USING gin (%3 gin_trgm_ops)")
                         .arg(Connection::quotedName(name + QStringLiteral("_") + column + QStringLiteral("_trgm")),
                              name, foldedAscii(Connection::quotedName(column))),
                     {});
            }
        }
        if (own)
            commit();
    } catch (...) {
        // Rolls back only what was begun here; a caller's transaction is left for the caller to
        // roll back.
        if (own)
            rollback();
        throw;
    }
}

}
