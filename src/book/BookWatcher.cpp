/*
 * Keeps a libpq connection of its own listening on the server's change channel and turns each
 * notice into a changedElsewhere signal. A QSocketNotifier on that connection's socket runs
 * readNotices from the event loop. When reading fails or the connection drops, lost() tears
 * everything down and starts a three-second timer. Each tick asks the ServerConnector for one
 * connection attempt; its finished signal leads to reconnected(), which listens again, stops the
 * timer and reports that any table may have changed.
 */
#include "book/BookWatcher.h"
#include "book/ServerBackend.h"
#include "book/ServerConnect.h"
#include "core/Error.h"

#include <QSocketNotifier>
#include <libpq-fe.h>

namespace corvane {

namespace {
constexpr int RetryMs = 3000;
constexpr int WatcherStatementMs = 10000;
}

BookWatcher::BookWatcher(QString conninfo, QObject* parent)
    : QObject(parent), m_conninfo(std::move(conninfo)), m_connector(new ServerConnector(this))
{
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &BookWatcher::retry);
    // The connector is a child of the watcher, so it is deleted with it.
    connect(m_connector, &ServerConnector::finished, this, &BookWatcher::reconnected);
}

BookWatcher::~BookWatcher()
{
    // The notifier goes before PQfinish closes the socket it watches.
    delete m_notifier;
    if (m_conn)
        PQfinish(m_conn);
}

void BookWatcher::start()
{
    // Calling start() again while listening does nothing.
    if (m_conn)
        return;
    try {
        listenOn(ServerBackend::connect(m_conninfo));
    } catch (const Error&) {
        m_retry.start();   // the server may come; the window never waits for it
        throw;
    }
}

bool BookWatcher::reconnecting() const
{
    return m_connector->running();
}

void BookWatcher::listenOn(PGconn* conn)
{
    // Connecting is bounded (connect_timeout); a server that takes a statement and never answers
    // is bounded here, so that the watcher's thread is never held.
    const QByteArray listen = QByteArray("SET statement_timeout = ") + QByteArray::number(WatcherStatementMs)
                              + "; LISTEN " + ServerBackend::Channel;
    PGresult* result = PQexec(conn, listen.constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // This SQLSTATE chooses the timeout message; PQresultErrorField gives null when there is none,
    // and qstrcmp treats null as unequal.
    const bool timedOut = qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "57014") == 0;
    PQclear(result);
    if (!ok) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        // The connection is finished here on failure, so the caller never owns it after a throw.
        PQfinish(conn);
        if (timedOut)
            throw Error(QStringLiteral("地址簿%1在 %2 秒内没有答应收听改动通知（服务器太忙或没有应答）。\n%3")
                            .arg(ServerBackend::describe(m_conninfo))
                            .arg(WatcherStatementMs / 1000)
                            .arg(text));
        throw Error(QStringLiteral("无法收听地址簿%1的改动通知。\n%2").arg(ServerBackend::describe(m_conninfo), text));
    }
    m_conn = conn;
    m_notifier = new QSocketNotifier(qintptr(PQsocket(m_conn)), QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &BookWatcher::readNotices);
}

void BookWatcher::readNotices()
{
    // PQconsumeInput returning false means the connection broke.
    if (!PQconsumeInput(m_conn)) {
        lost();
        return;
    }
    const QString own = ServerBackend::station();
    while (PGnotify* notice = PQnotifies(m_conn)) {
        const QString payload = QString::fromUtf8(notice->extra);
        PQfreemem(notice);
        // The payload is the table, then optionally a space and a station: "outr st2" gives table
        // outr and station st2, while "outr" alone gives an empty station, which is reported
        // unless this station's own name is empty.
        const qsizetype space = payload.indexOf(QLatin1Char(' '));
        const QString table = space < 0 ? payload : payload.left(space);
        const QString station = space < 0 ? QString() : payload.mid(space + 1);
        if (station != own)
            Q_EMIT changedElsewhere(table);
    }
    // A notice can arrive just before the connection fails, so the status is checked again once
    // the queue is drained.
    if (PQstatus(m_conn) != CONNECTION_OK)
        lost();
}

void BookWatcher::lost()
{
    delete m_notifier;
    m_notifier = nullptr;
    PQfinish(m_conn);
    m_conn = nullptr;
    // The timer then calls retry() every three seconds until reconnected() stops it.
    m_retry.start();
}

void BookWatcher::retry()
{
    // One attempt at a time; a server that does not answer costs the window nothing.
    if (m_conn || m_connector->running())
        return;
    m_connector->start(m_conninfo);
}

void BookWatcher::reconnected()
{
    try {
        // take() hands over the connection the connector made; when listening fails, the timer
        // keeps running and tries again.
        listenOn(ServerBackend::ready(m_connector->take(), m_conninfo));
    } catch (const Error&) {
        return;   // still away; the timer tries again
    }
    m_retry.stop();
    // Notices may have been missed while the connection was away, so an empty table name says that
    // any table may have changed.
    Q_EMIT changedElsewhere(QString());
}

}
