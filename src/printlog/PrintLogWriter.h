#pragma once
#include "printlog/PrintLog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane {

// The entries of one print job, kept while its sheets are laid out: a thread of its own packs them
// into parcels (PrintLog::parcel) and, on a connection of its own to the same book, stores them in
// one transaction, so the layout never waits for the disk or the server. commit() makes them
// durable together at the moment the sheets are handed to the printer; dropped without it,
// nothing of the job is kept. After the commit the entries wait for the printing system's word:
// accepted(id) confirms them, notSent() takes them out again (the job failed before it reached
// the printer), notAccepted() (or the destructor) leaves them unconfirmed. Then the thread expands
// the parcels into the log; the destructor waits for that. On a server every statement is bounded
// (statementTimeout), so a book held by a lock or a lost network never holds the print.
class PrintLogJobWriter {
public:
    explicit PrintLogJobWriter(const Connection& book);
    ~PrintLogJobWriter();
    PrintLogJobWriter(const PrintLogJobWriter&) = delete;
    PrintLogJobWriter& operator=(const PrintLogJobWriter&) = delete;

    // Returns at once; the entry is packed in the background.
    void add(PrintLogEntry entry);
    // No more entries: the parcels are stored and committed in the background (the disk's syncs
    // then overlap whatever the job still does before it reaches the printer).
    void startCommit();
    // Waits until every entry added is written and committed, and gives their ids in the order
    // added. Throws corvane::Error when any of them could not be written (then none is kept).
    QVector<qint64> commit();
    // The printing system accepted the committed job as `printerJob` / did not (or cannot be asked).
    void accepted(const QString& printerJob);
    void notAccepted();
    // The job failed before it reached the printer: its committed entries are taken out again.
    void notSent();
    // How long one of the writer's statements may take on a server (30 s unless set).
    static void setStatementTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds statementTimeout();
    // The committed job is confirmed or not, and expanded into the log (or could not be, and waits
    // for the next job).
    bool expanded();

private:
    enum class Ending { None, Commit, Abandon };
    enum class Acceptance { Unknown, Accepted, NotAccepted, NotSent };
    void work(const QString& fileName, const QString& server);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<PrintLogEntry> m_queue;
    Ending m_ending = Ending::None;
    bool m_settled = false;   // committed, rolled back or failed
    bool m_expanded = false;
    Acceptance m_acceptance = Acceptance::Unknown;
    QString m_printerJob;
    QString m_job;   // the entries' job
    std::optional<QString> m_failure;
    QVector<qint64> m_ids;
    std::thread m_thread;
};

}
