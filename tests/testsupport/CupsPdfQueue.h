#pragma once
#include <QList>
#include <QSet>
#include <QString>

namespace corvane {
class PrintingSystem;
}

namespace corvane::test {

// The cups-pdf queue scripts/cups-test-printer.sh adds for the printing tests.
QString cupsPdfQueueName();

// The test queue's index among `system`'s printers, with the folder its PDFs land in made
// ready; -1 when the machine has no such queue.
int findCupsPdfQueue(const PrintingSystem& system);

// Where cups-pdf writes: the submitting user's home from the password database, whatever
// $HOME says.
QString cupsPdfDirectory();

// The PDFs cups-pdf has written for jobs titled `title` (it names its files after the title).
QSet<QString> cupsPdfFiles(const QString& title);

// Waits (30 s at most) for a PDF for `title` that is not among `before` and whose size has
// settled into a file pdfinfo reads; its path, or empty.
QString waitForNewCupsPdf(const QString& title, const QSet<QString>& before = {});

}

namespace corvane::test {

struct CupsJob {
    int id = 0;
    QString title;
    int state = 0;   // ipp_jstate_t
};

// Every job the print service knows on `queue`, finished ones included, oldest first.
QList<CupsJob> cupsJobs(const QString& queue);
// Job `id` on `queue`; an empty one (id 0) when the service does not know it.
CupsJob cupsJob(const QString& queue, int id);
// The newest job's id on `queue`, 0 when it has none: the service numbers jobs upward, so a job
// made later has a larger id.
int newestCupsJobId(const QString& queue);
// The jobs titled `title` on `queue` made after job `after`, finished and cancelled ones included.
// The program hands a job over before its print call returns: a job missing here was never made.
QList<CupsJob> cupsJobsAfter(const QString& queue, int after, const QString& title);
}
