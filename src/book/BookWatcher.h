#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

typedef struct pg_conn PGconn;
class QSocketNotifier;

namespace corvane {

class ServerConnector;

// Hears on a connection of its own when another station changes the book on the server
// (LISTEN/NOTIFY): the notice comes as soon as that station commits. This station's own changes
// are not told. A lost connection is made again every few seconds, on a thread of its own so that
// the window never waits for it; after it, the book may have changed unheard, which is told too.
class BookWatcher : public QObject {
    Q_OBJECT
public:
    explicit BookWatcher(QString conninfo, QObject* parent = nullptr);
    ~BookWatcher() override;

    // Connects and listens; throws corvane::Error naming the server, and keeps trying afterwards.
    void start();
    bool listening() const { return m_conn != nullptr; }
    bool reconnecting() const;   // an attempt to listen again is under way

Q_SIGNALS:
    // The table another station changed (outr, inr, excel), empty when it cannot be told which.
    void changedElsewhere(const QString& table);

private:
    void readNotices();
    void lost();
    void retry();
    void reconnected();
    // Listens on a connection made and set up; throws corvane::Error naming the server.
    void listenOn(PGconn* conn);

    QString m_conninfo;
    PGconn* m_conn = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_retry;
    ServerConnector* m_connector;
};

}
