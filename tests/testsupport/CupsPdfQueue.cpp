/*
 * Helpers for printing tests that go through a cups-pdf queue. They locate the queue and watch the
 * folder cups-pdf writes into for a new, finished PDF. They also list the queue's jobs through the
 * CUPS API, sorted by id, and filter them by id and title.
 */
#include "testsupport/CupsPdfQueue.h"

#include "testsupport/ExternalTools.h"

#include "output/PrintingSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

namespace corvane::test {

QString cupsPdfQueueName()
{
    return QStringLiteral("CorvanePDF");
}

int findCupsPdfQueue(const PrintingSystem& system)
{
    // The PDF folder is made only when the queue exists.
    const int index = int(system.printerNames().indexOf(cupsPdfQueueName()));
    if (index >= 0)
        QDir().mkpath(cupsPdfDirectory());
    return index;
}

QString cupsPdfDirectory()
{
    const passwd* user = getpwuid(geteuid());
    // Falls back to QDir::homePath() when the password database has no entry or no home directory
    // for the effective user.
    const QString home = user && user->pw_dir ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    return QDir(home).filePath(QStringLiteral("PDF"));
}

QSet<QString> cupsPdfFiles(const QString& title)
{
    // The title is a name prefix, so "Label" also matches Label2.pdf.
    const QStringList names = QDir(cupsPdfDirectory()).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

QString waitForNewCupsPdf(const QString& title, const QSet<QString>& before)
{
    QElapsedTimer timer;
    timer.start();
    qint64 lastSize = -1;
    // Polls every 300 ms. A file is returned only when two polls in a row see the same non-zero
    // size and pdfinfo exits with 0, so a PDF still being written is not handed back.
    while (timer.elapsed() < 30000) {
        const QSet<QString> now = cupsPdfFiles(title) - before;
        if (!now.isEmpty()) {
            const QString path = QDir(cupsPdfDirectory()).filePath(*now.begin());
            const qint64 size = QFileInfo(path).size();
            if (size > 0 && size == lastSize && runToolQuietly(QStringLiteral("pdfinfo"), {path}) == 0)
                return path;
            lastSize = size;
        }
        QThread::msleep(300);
    }
    return {};
}

}

namespace corvane::test {

QList<CupsJob> cupsJobs(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    // myjobs 0 lists every user's jobs, and CUPS_WHICHJOBS_ALL includes completed ones.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<CupsJob> found;
    for (int i = 0; i < count; ++i)
        found.append({jobs[i].id, QString::fromUtf8(jobs[i].title), int(jobs[i].state)});
    // Titles have been copied into QStrings before the array CUPS allocated is freed.
    cupsFreeJobs(count, jobs);
    // Sorted by id so that last() in newestCupsJobId is the newest job.
    std::sort(found.begin(), found.end(), [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
    return found;
}

CupsJob cupsJob(const QString& queue, int id)
{
    for (const CupsJob& job : cupsJobs(queue))
        if (job.id == id)
            return job;
    return {};
}

int newestCupsJobId(const QString& queue)
{
    const QList<CupsJob> jobs = cupsJobs(queue);
    // An empty queue gives 0, so cupsJobsAfter(queue, 0, title) then takes every job with that
    // title.
    return jobs.isEmpty() ? 0 : jobs.last().id;
}

QList<CupsJob> cupsJobsAfter(const QString& queue, int after, const QString& title)
{
    QList<CupsJob> found;
    for (const CupsJob& job : cupsJobs(queue))
        if (job.id > after && job.title == title)
            found.append(job);
    return found;
}
}
