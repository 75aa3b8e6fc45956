#pragma once
#include <QObject>
#include <QString>

#include <memory>

typedef struct pg_conn PGconn;

namespace corvane {

// How long one attempt at reaching the book's server may take where the connection string sets
// no connect_timeout of its own: an unreachable host otherwise holds the station for the
// network's own time-out, minutes on some networks.
constexpr int ServerConnectSeconds = 5;

// The seconds an attempt may take: the string's connect_timeout, else PGCONNECT_TIMEOUT, else
// ServerConnectSeconds; 0 where the string asks to wait without end.
int serverConnectBound(const QString& conninfo);

// One attempt at connecting, made on a thread of its own so that the thread that asked keeps
// handling its events; finished() comes on that thread. An attempt given up (the connector
// destroyed, or abandon()) closes its connection when it is made.
class ServerConnector : public QObject {
    Q_OBJECT
public:
    explicit ServerConnector(QObject* parent = nullptr);
    ~ServerConnector() override;

    // Starts an attempt; one at a time (a second start while one runs gives that one up).
    void start(const QString& conninfo);
    bool running() const;
    void abandon();
    // After finished(): the connection, to be checked with PQstatus; the caller owns it.
    PGconn* take();

Q_SIGNALS:
    void finished();

private:
    struct Attempt;
    std::shared_ptr<Attempt> m_attempt;
};

// Connects within serverConnectBound(); on the program's main thread the wait goes on while the
// thread's events are handled (windows repaint, timers run; the user's input waits until it is
// over). Returns the connection to be checked with PQstatus; throws the Chinese fault naming the
// server when the time runs out, or when an attempt is already being waited for on this thread.
PGconn* connectWithinBound(const QString& conninfo);

}
