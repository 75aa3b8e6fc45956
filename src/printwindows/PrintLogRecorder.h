#pragma once
#include "addressbook/PrintLog.h"
#include "templates/PrintWindowKind.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class Connection;
class PrintLogJobWriter;
class TPageRun;
class TemplateReportPage;

// Logs every sheet a template's report page sends to a printer: not the preview, not a print to
// a file. Each sheet's entry is packed in the background while the job is laid out, and the
// job's entries are committed together just before the job is handed to the printing system, so
// the printer does not wait for the log and after a crash the log holds every sheet that reached
// the printer and no half entry.
class PrintLogRecorder : public QObject {
    Q_OBJECT
public:
    PrintLogRecorder(TemplateReportPage& page, Connection& book, PrintWindowKind window, QObject* parent = nullptr);
    ~PrintLogRecorder() override;

    // A reprint: the log entry page n (1-based, in the run) reprints; 0 for none.
    void setReprintSource(std::function<qint64(int page)> originalOf) { m_originalOf = std::move(originalOf); }

    // The log's ids of the last job's sheets, in sheet order, and why the last write failed (""
    // when it did not).
    const QVector<qint64>& lastJobIds() const { return m_lastJobIds; }
    const QString& lastFailure() const { return m_lastFailure; }

Q_SIGNALS:
    void recorded(int sheets);

private:
    void runStarted(TPageRun* run);
    void pageFilled();
    void write();

    TemplateReportPage& m_page;
    Connection& m_book;
    PrintWindowKind m_window;
    std::function<qint64(int)> m_originalOf;
    QPointer<TPageRun> m_run;
    QString m_job;
    QString m_host;
    QString m_printer;
    int m_pendingSheets = 0;   // of the job being laid out
    std::unique_ptr<PrintLogJobWriter> m_writer;   // the job's entries, on their way into the book
    // Jobs handed over that are still being expanded into the log; waited for when the recorder goes.
    std::vector<std::unique_ptr<PrintLogJobWriter>> m_expanding;
    QVector<qint64> m_lastJobIds;
    QString m_lastFailure;
};

// A job's name in the log: the station and the moment, unique on the station.
QString newPrintJobName();

}
