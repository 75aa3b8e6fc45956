#include "printwindows/PrintLogRecorder.h"

#include "book/Connection.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "printlog/PrintLogWriter.h"
#include "templates/WaybillTemplate.h"

#include <QDateTime>
#include <QSysInfo>
#include <QWidget>
#include <exception>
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
    // After the page's own filling: the band then holds what this form prints.
    auto fill = std::move(page.band.beforePrint);
    page.band.beforePrint = [this, fill](DetailBand& band, bool& print) {
        if (fill)
            fill(band, print);
        if (print)
            pageFilled();
    };
    connect(&page, &ReportPage::printStarted, this, [this](PageRun* run, QWidget*) { runStarted(run); });
    // A job that never reached the printer (cancelled, failed) leaves nothing in the log; one the
    // printing system did not accept stays unconfirmed.
    connect(&page, &ReportPage::runEnded, this, [this] {
        m_writer.reset();
        m_lastForm.reset();
        m_pendingSheets = 0;
        if (m_handedOver) {
            // Ended by a fault after the hand-over (the print service refused the job, the file
            // could not be written): the job never reached the printer. A clerk's cancel while
            // it was sent may have printed some of it: that stays, unconfirmed.
            if (std::uncaught_exceptions() > 0 && !(m_run && m_run->cancelled())) {
                m_handedOver->notSent();
                // Waited for: the log holds none of it once the fault is told.
                std::erase_if(m_expanding, [this](const auto& writer) { return writer.get() == m_handedOver; });
            } else {
                m_handedOver->notAccepted();
            }
        }
        m_handedOver = nullptr;
    });
    m_printWithoutLog = [](const QString& question) {
        return Dialogs::current().choose(nullptr, QStringLiteral("打印记录"), question, MessageIcon::Warning,
                                         {QStringLiteral("仍然打印"), QStringLiteral("不打印")})
               == 0;
    };
}

PrintLogRecorder::~PrintLogRecorder() = default;

void PrintLogRecorder::runStarted(PageRun* run)
{
    m_writer.reset();
    std::erase_if(m_expanding, [](const auto& writer) { return writer->expanded(); });
    m_pendingSheets = 0;
    m_forms = 0;
    m_lastForm.reset();
    m_lastSheet = 0;
    m_lastPlace = 0;
    m_handedOver = nullptr;
    m_jobWaybill = std::exchange(m_firstWaybill, std::nullopt);
    m_formsLogged = 0;
    m_run = run;
    m_job = newPrintJobName();
    // Asked once per job, not per form.
    m_host = QSysInfo::machineHostName();
    m_printer.clear();
    // Every form is laid out: the entries' commit starts while the job is finished, and the job
    // reaches the printer only once it is done.
    connect(run, &PageRun::sendingStarted, this, [this] {
        placeLastForm();
        if (m_writer)
            m_writer->startCommit();
    });
    connect(run, &PageRun::handingOver, this, &PrintLogRecorder::write);
    connect(run, &PageRun::jobAccepted, this, [this](const QString& systemJob) {
        m_lastPrinterJob = systemJob;
        if (m_handedOver)
            m_handedOver->accepted(systemJob);
        m_handedOver = nullptr;
    });
}

void PrintLogRecorder::pageFilled()
{
    PageRun* run = m_page.activeRun();
    if (!run || run != m_run || run->destination() != PageRun::Destination::Printer
        || !run->settings().outputFileName.isEmpty())
        return;
    // The form before this one is laid out by now: the sheet it went on is known.
    placeLastForm();
    ++m_forms;
    // The run's printer is the one the page's settings chose, known once the layout began.
    if (m_printer.isEmpty())
        m_printer = run->printerName();
    const WaybillTemplate& t = m_page.waybillTemplate();
    PrintLogEntry e;
    e.printedAt = QDateTime::currentDateTimeUtc();
    e.host = m_host;
    e.window = printWindowKindName(m_window);
    e.templateNumber = t.number;
    e.caption = t.caption;
    e.printer = m_printer;
    e.job = m_job;
    e.reprintOf = m_originalOf ? m_originalOf(m_forms) : 0;
    if (const SlotRows& rows = m_page.rows(); rows.recipient) {
        for (const QString& order : rows.recipient(QStringLiteral("订单号")).split(QLatin1Char(',')))
            if (const QString number = order.trimmed(); !number.isEmpty())
                e.orders << number;
    }
    const auto& elements = m_page.band.elements;
    e.values.reserve(qMin(t.textSlots.size(), elements.size()));
    for (qsizetype i = 0; i < t.textSlots.size() && i < elements.size(); ++i) {
        const TextSlot& slot = t.textSlots.at(i);
        e.values.append(
            {slot.number, slot.role == SlotRole::Sender, slot.column, elements.at(i).field, elements.at(i).value});
    }
    m_lastForm = std::move(e);
}

void PrintLogRecorder::placeLastForm()
{
    if (!m_lastForm || !m_run)
        return;
    PrintLogEntry e = std::move(*m_lastForm);
    m_lastForm.reset();
    // Several forms share a sheet when the printer keeps its own paper (two 127 mm forms on A4).
    const int page = m_run->pageCount();
    const auto& s = m_run->settings();
    if (page < 1 || (s.firstPage > 0 && page < s.firstPage) || (s.lastPage > 0 && page > s.lastPage))
        return;
    e.sheet = page - qMax(0, s.firstPage - 1);
    e.place = e.sheet == m_lastSheet ? m_lastPlace + 1 : 1;
    m_lastSheet = e.sheet;
    m_lastPlace = e.place;
    if (m_jobWaybill) {
        if (const std::optional<WaybillNumber> number = m_jobWaybill->advanced(m_formsLogged))
            e.waybill = number->text();
    }
    ++m_formsLogged;
    // A book that can only be read: write() asks before anything is sent.
    if (!m_writer && !m_book.readOnly())
        m_writer = std::make_unique<PrintLogJobWriter>(m_book);
    if (m_writer)
        m_writer->add(std::move(e));
    ++m_pendingSheets;
}

void PrintLogRecorder::askOrRefuse(int forms, const QString& cause)
{
    m_lastJobIds.clear();
    m_lastFailure = cause;
    const QString book = m_book.bookName();
    const QString question =
        QStringLiteral("打印记录写不进地址簿“%1”：%2\n\n这次的 %3 份快递单照常打印的话，打印记录里不会有它们，"
                       "24 小时内重复打印的提醒和“从第 N 张重打”也不知道它们。\n不记打印记录，仍然打印吗？")
            .arg(book, cause)
            .arg(forms);
    if (m_printWithoutLog && m_printWithoutLog(question))
        return;
    if (m_run) {
        QString refusal =
            QStringLiteral("没有打印：打印记录写不进地址簿“%1”（%2），这次的 %3 份快递单一份也没有送到打印机。")
                .arg(book, cause)
                .arg(forms);
        if (!m_refusalAdvice.isEmpty())
            refusal += m_refusalAdvice;
        m_run->refuseHandOver(refusal);
    }
}

void PrintLogRecorder::write()
{
    placeLastForm();
    const int forms = std::exchange(m_pendingSheets, 0);
    if (!m_writer) {
        if (forms > 0 && m_book.readOnly())
            askOrRefuse(forms, m_book.readOnlyReason());
        return;
    }
    std::unique_ptr<PrintLogJobWriter> writer = std::move(m_writer);
    try {
        m_lastJobIds = writer->commit();
        m_handedOver = writer.get();
        m_expanding.push_back(std::move(writer));
        m_lastFailure.clear();
        Q_EMIT recorded(forms);
    } catch (const Error& e) {
        askOrRefuse(forms, e.message());
    }
}

}
