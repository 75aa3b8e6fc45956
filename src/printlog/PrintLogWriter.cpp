#include "printlog/PrintLogWriter.h"

#include "book/Backend.h"
#include "core/Error.h"

#include <atomic>
#include <memory>

namespace corvane {

namespace {

// The job was dropped before its hand-over: nothing of it is stored.
struct Abandoned {};

// Compressed a hundred at a time, while the job is laid out.
constexpr qsizetype entriesPerParcel = 100;

std::atomic<qint64> statementMs{30000};

// The server connection of the last writer that finished, for the next job's writer: a new one
// makes the server start a process of its own, on cores the layout may share. A file opens in a
// fraction of a millisecond and is opened for each job, so a file restored over the book is never
// written through a connection to the one it replaced.
struct IdleServerConnection {
    std::mutex mutex;
    std::unique_ptr<Connection> connection;
};

IdleServerConnection& idleServerConnection()
{
    static IdleServerConnection idle;
    return idle;
}

std::unique_ptr<Connection> serverConnection(const QString& server)
{
    std::unique_ptr<Connection> kept;
    {
        IdleServerConnection& idle = idleServerConnection();
        const std::lock_guard lock(idle.mutex);
        if (idle.connection && idle.connection->server() == server)
            kept = std::move(idle.connection);
    }
    if (kept) {
        try {
            // A server restarted since is found out here, not by the job's hand-over.
            kept->select(QStringLiteral("SELECT 1"));
            return kept;
        } catch (const Error&) {}
    }
    auto fresh = std::make_unique<Connection>(Connection::Server{server});
    fresh->open();
    // Connecting is bounded by the book's own connect_timeout; each statement here.
    fresh->execute(QStringLiteral("SET statement_timeout = %1").arg(statementMs.load()));
    return fresh;
}

void keepServerConnection(std::unique_ptr<Connection> connection)
{
    if (!connection->onServer() || connection->backend().inTransaction())
        return;
    IdleServerConnection& idle = idleServerConnection();
    const std::lock_guard lock(idle.mutex);
    idle.connection = std::move(connection);
}

}

void PrintLogJobWriter::setStatementTimeout(std::chrono::milliseconds timeout)
{
    statementMs = timeout.count();
    // The kept connection was set up with the old bound.
    IdleServerConnection& idle = idleServerConnection();
    const std::lock_guard lock(idle.mutex);
    idle.connection.reset();
}

std::chrono::milliseconds PrintLogJobWriter::statementTimeout()
{
    return std::chrono::milliseconds(statementMs.load());
}

PrintLogJobWriter::PrintLogJobWriter(const Connection& book)
    : m_thread(&PrintLogJobWriter::work, this, book.onServer() ? QString() : book.fileName(), book.server())
{}

PrintLogJobWriter::~PrintLogJobWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending == Ending::None)
            m_ending = Ending::Abandon;
        if (m_acceptance == Acceptance::Unknown)
            m_acceptance = Acceptance::NotAccepted;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PrintLogJobWriter::add(PrintLogEntry entry)
{
    bool batchReady = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_settled)
            return;   // failed already: commit() tells why
        if (m_job.isEmpty())
            m_job = entry.job;
        m_queue.append(std::move(entry));
        batchReady = m_queue.size() >= entriesPerParcel;
    }
    if (batchReady)
        m_wake.notify_all();
}

void PrintLogJobWriter::startCommit()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending == Ending::None)
            m_ending = Ending::Commit;
    }
    m_wake.notify_all();
}

void PrintLogJobWriter::accepted(const QString& printerJob)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_acceptance != Acceptance::Unknown)
            return;
        m_printerJob = printerJob;
        m_acceptance = Acceptance::Accepted;
    }
    m_wake.notify_all();
}

void PrintLogJobWriter::notAccepted()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_acceptance == Acceptance::Unknown)
            m_acceptance = Acceptance::NotAccepted;
    }
    m_wake.notify_all();
}

void PrintLogJobWriter::notSent()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_acceptance == Acceptance::Unknown)
            m_acceptance = Acceptance::NotSent;
    }
    m_wake.notify_all();
}

bool PrintLogJobWriter::expanded()
{
    const std::lock_guard lock(m_mutex);
    return m_expanded;
}

QVector<qint64> PrintLogJobWriter::commit()
{
    startCommit();
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_settled; });
    if (m_failure)
        throw Error(*m_failure);
    return m_ids;
}

void PrintLogJobWriter::work(const QString& fileName, const QString& server)
{
    QVector<qint64> ids;
    std::optional<QString> failure;
    std::unique_ptr<Connection> book;
    try {
        if (server.isEmpty()) {
            book = std::make_unique<Connection>(fileName);
            book->open();
        } else {
            book = serverConnection(server);
        }
        PrintLog log(*book);
        // Made while the job is laid out; the book is written to once, at the hand-over.
        QList<PrintLogParcel> parcels;
        for (bool last = false; !last;) {
            QList<PrintLogEntry> batch;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_queue.size() >= entriesPerParcel || m_ending != Ending::None; });
                if (m_ending == Ending::Abandon)
                    throw Abandoned();
                batch.swap(m_queue);
                // Nothing is added once commit() is asked: this batch is the rest of the job.
                last = m_ending == Ending::Commit;
            }
            if (!batch.isEmpty())
                parcels << PrintLog::parcel(batch);
        }
        ids = log.handOver(parcels);
    } catch (const Error& e) {
        failure = e.message();
    } catch (const Abandoned&) {
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    bool committed = false;
    {
        const std::lock_guard lock(m_mutex);
        committed = !failure && m_ending == Ending::Commit;
        m_ids = std::move(ids);
        m_failure = std::move(failure);
        m_settled = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (!committed) {
        if (book)
            keepServerConnection(std::move(book));
        return;
    }
    // The confirmation first: until it is stored the entries read as unconfirmed.
    QString printerJob;
    QString job;
    bool sent = true;
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_acceptance != Acceptance::Unknown; });
        if (m_acceptance == Acceptance::Accepted)
            printerJob = m_printerJob;
        sent = m_acceptance != Acceptance::NotSent;
        job = m_job;
    }
    if (!sent) {
        try {
            PrintLog(*book).abandon(job);
        } catch (...) {
            // Left unconfirmed: the log keeps what it could not take out, and says so.
        }
    } else if (!printerJob.isEmpty()) {
        try {
            PrintLog(*book).confirm(job, printerJob);
        } catch (...) {
            // The entries stay unconfirmed: the log does not claim what it could not store.
        }
    }
    // Now its entries go into the log with their search keys (and whatever a crash left for later).
    try {
        PrintLog log(*book);
        log.expandParcels();
    } catch (...) {
        // They stay parcels, read by every reader all the same, and the next job's writer expands them.
    }
    keepServerConnection(std::move(book));
    const std::lock_guard lock(m_mutex);
    m_expanded = true;
}

}
