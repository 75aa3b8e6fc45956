#include "printwindows/PrintLogRecorder.h"

#include "addressbook/Connection.h"
#include "addressbook/PrintLogWriter.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "output/TPageRun.h"
#include "output/TemplateReportPage.h"
#include "templates/WaybillTemplate.h"

#include <QDateTime>
#include <QSysInfo>
#include <QWidget>
#include <utility>

namespace corvane {

QString newPrintJobName()
{
    static int sequence = 0;
    return QStringLiteral("%1-%2-%3")
        .arg(QSysInfo::machineHostName(), QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
        .arg(++sequence);
}

PrintLogRecorder::PrintLogRecorder(TemplateReportPage& page, Connection& book, PrintWindowKind window, QObject* parent)
    : QObject(parent), m_page(page), m_book(book), m_window(window)
{
    // After the page's own filling: the band then holds what this sheet prints.
    auto fill = std::move(page.band.BeforePrint);
    page.band.BeforePrint = [this, fill](DetailBand& band, bool& print) {
        if (fill)
            fill(band, print);
        if (print)
            pageFilled();
    };
    connect(&page, &ReportPage::printStarted, this, [this](TPageRun* run, QWidget*) { runStarted(run); });
    // A job that never reached the printer (cancelled, failed) leaves nothing in the log.
    connect(&page, &ReportPage::runEnded, this, [this] {
        m_writer.reset();
        m_pendingSheets = 0;
    });
}

PrintLogRecorder::~PrintLogRecorder() = default;

void PrintLogRecorder::runStarted(TPageRun* run)
{
    m_writer.reset();
    std::erase_if(m_expanding, [](const auto& writer) { return writer->expanded(); });
    m_pendingSheets = 0;
    m_run = run;
    m_job = newPrintJobName();
    // Asked once per job, not per sheet.
    m_host = QSysInfo::machineHostName();
    m_printer = run->printerName();
    // Every sheet is laid out: the entries' commit starts while the job is finished, and the job
    // reaches the printer only once it is done.
    connect(run, &TPageRun::sendingStarted, this, [this] {
        if (m_writer)
            m_writer->startCommit();
    });
    connect(run, &TPageRun::handingOver, this, &PrintLogRecorder::write);
}

void PrintLogRecorder::pageFilled()
{
    TPageRun* run = m_page.activeRun();
    if (!run || run != m_run || run->destination() != TPageRun::Destination::Printer
        || !run->settings().outputFileName.isEmpty())
        return;
    // Called before the page begins: this is page pageCount() + 1 of the run.
    const int page = run->pageCount() + 1;
    const auto& s = run->settings();
    if ((s.firstPage > 0 && page < s.firstPage) || (s.lastPage > 0 && page > s.lastPage))
        return;
    const WaybillTemplate& t = m_page.waybillTemplate();
    PrintLogEntry e;
    e.printedAt = QDateTime::currentDateTimeUtc();
    e.host = m_host;
    e.window = printWindowKindName(m_window);
    e.templateNumber = t.number;
    e.caption = t.caption;
    e.printer = m_printer;
    e.job = m_job;
    e.sheet = page - qMax(0, s.firstPage - 1);
    e.reprintOf = m_originalOf ? m_originalOf(page) : 0;
    const auto& elements = m_page.band.elements;
    e.values.reserve(qMin(t.textSlots.size(), elements.size()));
    for (qsizetype i = 0; i < t.textSlots.size() && i < elements.size(); ++i) {
        const TextSlot& slot = t.textSlots.at(i);
        e.values.append(
            {slot.number, slot.role == SlotRole::Sender, slot.column, elements.at(i).field, elements.at(i).value});
    }
    // A book that can only be read still prints; write() says why the log did not take the job.
    if (!m_writer && !m_book.readOnly())
        m_writer = std::make_unique<PrintLogJobWriter>(m_book);
    if (m_writer)
        m_writer->add(std::move(e));
    ++m_pendingSheets;
}

void PrintLogRecorder::write()
{
    const int sheets = std::exchange(m_pendingSheets, 0);
    if (!m_writer) {
        if (sheets > 0 && m_book.readOnly()) {
            m_lastFailure = m_book.readOnlyReason();
            Dialogs::showError(nullptr, QStringLiteral("这次打印的 %1 张没有记入打印记录：地址簿“%2”%3。")
                                            .arg(sheets)
                                            .arg(m_book.bookName(), m_lastFailure));
        }
        return;
    }
    std::unique_ptr<PrintLogJobWriter> writer = std::move(m_writer);
    try {
        m_lastJobIds = writer->commit();
        m_expanding.push_back(std::move(writer));
        m_lastFailure.clear();
        Q_EMIT recorded(sheets);
    } catch (const Error& e) {
        // The sheets still go to the printer; the clerk learns that they are not in the log.
        m_lastJobIds.clear();
        m_lastFailure = e.message();
        Dialogs::showError(nullptr, QStringLiteral("这次打印的 %1 张未能写入打印记录（地址簿“%2”）：%3")
                                        .arg(sheets)
                                        .arg(m_book.fileName(), e.message()));
    }
}

}
