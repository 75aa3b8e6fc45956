#include "book/ServerConnect.h"
#include "book/ServerBackend.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <libpq-fe.h>

#include <mutex>
#include <string>
#include <thread>

namespace corvane {

namespace {

// The string's own value of `keyword`, empty when it sets none.
QString conninfoValue(const QString& conninfo, const char* keyword)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    QString value;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            value = QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    return value;
}

// libpq takes the bound for each host of a list in turn.
int hostCount(const QString& conninfo)
{
    QString hosts = conninfoValue(conninfo, "host");
    if (hosts.isEmpty())
        hosts = conninfoValue(conninfo, "hostaddr");
    return qMax(1, int(hosts.count(QLatin1Char(','))) + 1);
}

PGconn* connectNow(const std::string& conninfo, const std::string& seconds)
{
    // The bound first: a connect_timeout in the string, which comes after it, wins.
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {seconds.c_str(), conninfo.c_str(), nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

thread_local bool waitingHere = false;

}

int serverConnectBound(const QString& conninfo)
{
    QString value = conninfoValue(conninfo, "connect_timeout");
    if (value.isEmpty())
        value = qEnvironmentVariable("PGCONNECT_TIMEOUT");
    bool ok = false;
    const int seconds = value.trimmed().toInt(&ok);
    if (!ok || seconds < 0)
        return ServerConnectSeconds;
    // As libpq reads it: 0 waits without end, and less than 2 s is taken as 2 s.
    return seconds == 0 ? 0 : qMax(2, seconds);
}

struct ServerConnector::Attempt {
    std::mutex mutex;
    ServerConnector* owner = nullptr;   // null once the attempt is given up
    PGconn* conn = nullptr;
    bool done = false;
};

ServerConnector::ServerConnector(QObject* parent) : QObject(parent)
{}

ServerConnector::~ServerConnector()
{
    abandon();
}

void ServerConnector::start(const QString& conninfo)
{
    abandon();
    auto attempt = std::make_shared<Attempt>();
    attempt->owner = this;
    m_attempt = attempt;
    std::thread([attempt, conninfo = conninfo.toStdString(), seconds = std::to_string(serverConnectBound(conninfo))] {
        PGconn* conn = connectNow(conninfo, seconds);
        const std::lock_guard<std::mutex> lock(attempt->mutex);
        if (!attempt->owner) {
            PQfinish(conn);
            return;
        }
        attempt->conn = conn;
        attempt->done = true;
        // Queued to the owner's thread; dropped if the owner is gone by then.
        ServerConnector* owner = attempt->owner;
        QMetaObject::invokeMethod(
            owner, [owner] { Q_EMIT owner->finished(); }, Qt::QueuedConnection);
    }).detach();
}

bool ServerConnector::running() const
{
    if (!m_attempt)
        return false;
    const std::lock_guard<std::mutex> lock(m_attempt->mutex);
    return !m_attempt->done;
}

void ServerConnector::abandon()
{
    if (!m_attempt)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_attempt->mutex);
        m_attempt->owner = nullptr;
        if (m_attempt->done)
            PQfinish(m_attempt->conn);
        m_attempt->conn = nullptr;
    }
    m_attempt.reset();
}

PGconn* ServerConnector::take()
{
    if (!m_attempt)
        return nullptr;
    PGconn* conn = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_attempt->mutex);
        if (!m_attempt->done)
            return nullptr;
        conn = m_attempt->conn;
        m_attempt->conn = nullptr;
        m_attempt->owner = nullptr;
    }
    m_attempt.reset();
    return conn;
}

PGconn* connectWithinBound(const QString& conninfo)
{
    const int seconds = serverConnectBound(conninfo);
    const QCoreApplication* app = QCoreApplication::instance();
    // Off the main thread (the print log's writer) nothing waits for events: libpq's bound serves.
    if (!app || QThread::currentThread() != app->thread())
        return connectNow(conninfo.toStdString(), std::to_string(seconds));
    // A timer's or a repaint's work that needs the book while an attempt is waited for.
    if (waitingHere)
        throw Error(QStringLiteral("正在连接地址簿%1，请稍候再试。").arg(ServerBackend::describe(conninfo)));
    waitingHere = true;
    struct Waited {
        ~Waited() { waitingHere = false; }
    } waited;
    ServerConnector connector;
    QEventLoop loop;
    QObject::connect(&connector, &ServerConnector::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connector.start(conninfo);
    // libpq keeps the bound itself; this one also covers a name lookup that hangs.
    if (seconds > 0)
        deadline.start((seconds * hostCount(conninfo) + 2) * 1000);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (PGconn* conn = connector.take())
        return conn;
    throw Error(QStringLiteral("无法连接地址簿%1：服务器在 %2 秒内没有应答，或者网络不通。")
                    .arg(ServerBackend::describe(conninfo))
                    .arg(seconds));
}

}
