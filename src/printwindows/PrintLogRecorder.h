#pragma once
#include "printlog/PrintLog.h"
#include "printlog/WaybillNumber.h"
#include "templates/PrintWindowKind.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class Connection;
class PrintLogJobWriter;
class PageRun;
class TemplateReportPage;

// Logs every form a template's report page sends to a printer: not the preview, not a print to
// a file. Each form's entry, with its paper sheet and its place on the sheet, is packed in the
// background while the job is laid out, and the job's entries are committed together just before
// the job is handed to the printing system, so the printer does not wait for the log and after a
// crash the log holds every form that reached the printer and no half entry. When the log cannot
// take the job, nothing is sent unless printWithoutLog says so. The printing system's id for the
// job, once it has accepted it, confirms the entries; a job it never answered for stays
// unconfirmed, and one that failed before it reached the printer leaves nothing. Each entry names
// the orders of its recipient row (its 订单号) and, when the first form's number was given, the
// number of the form it was printed on.
class PrintLogRecorder : public QObject {
    Q_OBJECT
public:
    PrintLogRecorder(TemplateReportPage& page, Connection& book, PrintWindowKind window, QObject* parent = nullptr);
    ~PrintLogRecorder() override;

    // A reprint: the log entry the n-th form of the run (1-based) reprints; 0 for none.
    void setReprintSource(std::function<qint64(int form)> originalOf) { m_originalOf = std::move(originalOf); }
    // The number of the first form in the printer for the next job: form n (0-based, in the order
    // printed) is logged with first->advanced(n). Used by that job only.
    void setFirstWaybill(std::optional<WaybillNumber> first) { m_firstWaybill = std::move(first); }
    // Asked when the log cannot take a job: true sends it all the same. By default the clerk is
    // asked; `advice` follows the message of a job not sent.
    using PrintWithoutLog = std::function<bool(const QString& question)>;
    void setPrintWithoutLog(PrintWithoutLog ask, const QString& advice = QString())
    {
        m_printWithoutLog = std::move(ask);
        m_refusalAdvice = advice;
    }

    // The log's ids of the last job's forms, in the order printed, and why the last write failed
    // ("" when it did not).
    const QVector<qint64>& lastJobIds() const { return m_lastJobIds; }
    const QString& lastFailure() const { return m_lastFailure; }
    // The printing system's id of the last job it accepted.
    const QString& lastPrinterJob() const { return m_lastPrinterJob; }

Q_SIGNALS:
    void recorded(int sheets);

private:
    void runStarted(PageRun* run);
    void pageFilled();
    // The form laid out last is placed: its sheet and place are known, and it is logged.
    void placeLastForm();
    void write();
    // Nothing of the job is sent unless the clerk (or the caller) chooses to print without the log.
    void askOrRefuse(int forms, const QString& cause);

    TemplateReportPage& m_page;
    Connection& m_book;
    PrintWindowKind m_window;
    std::function<qint64(int)> m_originalOf;
    std::optional<WaybillNumber> m_firstWaybill;   // for the next job
    std::optional<WaybillNumber> m_jobWaybill;     // the job's first form's
    int m_formsLogged = 0;                         // forms of the job logged so far
    PrintWithoutLog m_printWithoutLog;
    QString m_refusalAdvice;
    QPointer<PageRun> m_run;
    QString m_job;
    QString m_host;
    QString m_printer;
    int m_pendingSheets = 0;                   // forms of the job being laid out
    int m_forms = 0;                           // forms filled in the run
    std::optional<PrintLogEntry> m_lastForm;   // filled, its sheet not yet known
    int m_lastSheet = 0;                       // the sheet and place of the form logged last
    int m_lastPlace = 0;
    PrintLogJobWriter* m_handedOver = nullptr;     // the job at the printing system, not yet accepted
    std::unique_ptr<PrintLogJobWriter> m_writer;   // the job's entries, on their way into the book
    // Jobs handed over that are still being expanded into the log; waited for when the recorder goes.
    std::vector<std::unique_ptr<PrintLogJobWriter>> m_expanding;
    QVector<qint64> m_lastJobIds;
    QString m_lastFailure;
    QString m_lastPrinterJob;
};

// A job's name in the log: the station and the moment, unique on the station.
QString newPrintJobName();

}
