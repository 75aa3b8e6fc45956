#include "addressbook/PrintLogWriter.h"

#include "core/Error.h"

#include <memory>

namespace corvane {

namespace {

// The job was dropped before its hand-over: nothing of it is stored.
struct Abandoned {};

// Compressed a hundred at a time, while the job is laid out.
constexpr qsizetype entriesPerParcel = 100;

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
        book = server.isEmpty() ? std::make_unique<Connection>(fileName)
                                : std::make_unique<Connection>(Connection::Server{server});
        book->Open();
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
    if (!committed)
        return;
    // The job is with the printer: now its entries go into the log with their search keys (and
    // whatever a crash left for later).
    try {
        PrintLog log(*book);
        log.expandParcels();
        log.indexPending();
    } catch (...) {
        // They stay pending, found by searches all the same, and the next job's writer adds them.
    }
    const std::lock_guard lock(m_mutex);
    m_expanded = true;
}

}
