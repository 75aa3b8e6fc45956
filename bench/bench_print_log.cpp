// The print log at a million sheets: opening the 打印记录 window and searching it, and what
// logging adds to the print of a 2,000-waybill batch, on the file and on a PostgreSQL server.
#include "ProcessMemory.h"
#include "ServerScript.h"
#include "Timing.h"
#include "app/PrintLogWindow.h"
#include "book/Connection.h"
#include "book/List.h"
#include "book/ServerBackend.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFilePrintingSystem.h"
#include "printlog/PrintLog.h"
#include "printlog/WaybillNumber.h"
#include "printwindows/ListDataSet.h"
#include "printwindows/PrintLogRecorder.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <libpq-fe.h>

using namespace corvane;

namespace {

const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");

QString mobileOf(qint64 i)
{
    return QString::number(13000000000LL + i * 7919 % 999999999);
}

PrintLogEntry sheet(qint64 i, const QDateTime& start)
{
    PrintLogEntry e;
    e.printedAt = start.addSecs(i * 60);   // a busy shop: a million sheets in two years
    e.host = QStringLiteral("station-%1").arg(i % 3);
    e.window = QStringLiteral("pd");
    e.templateNumber = int(i % 33) + 1;
    e.caption = QStringLiteral("EMS快递单模板");
    e.printer = QStringLiteral("Office");
    e.job = QStringLiteral("job-%1").arg(i / 2000);
    e.sheet = int(i % 2000) + 1;
    const QString serial = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
    e.waybill = QStringLiteral("EA%1%2CN").arg(serial).arg(WaybillNumber::s10CheckDigit(serial));
    e.orders = {QStringLiteral("TB%1").arg(3000000000LL + i)};
    const QString name = surnames[int(i % surnames.size())] + QStringLiteral("先生%1").arg(i % 9973);
    e.values = {{1, true, "姓名", "寄件人姓名", "王立新"},
                {2, true, "手机", "寄件人手机", "13858123467"},
                {7, false, "姓名", "收件人姓名", name},
                {8, false, "手机", "收件人手机", mobileOf(i)},
                {9, false, "收件单位", "收件单位", QStringLiteral("上海第%1贸易有限公司").arg(i % 1000)},
                {10, false, "地址", "收件人地址",
                 QStringLiteral("上海市浦东新区世纪大道%1号%2楼").arg(i % 300).arg(i % 88)},
                {11, false, "城市", "收件人城市", "上海"}};
    return e;
}

// Seconds of CPU the whole process (every thread), or the calling thread, has used.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct BatchTime {
    double layoutMs = 0;   // every sheet laid out and drawn
    double finishMs = 0;   // the job finished until it is handed to the printer (the log's commit awaited)
    double totalMs = 0;
    double cpuMs = 0;         // of every thread of the process
    double threadCpuMs = 0;   // of the thread that prints
    double keysMs = 0;        // after the hand-over, until the job is expanded into the log
};

// A 2,000-row batch printed with or without the log to a PDF file standing in for a printer.
BatchTime batchTime(Connection& connection, bool logged)
{
    List rows(&connection);
    rows.setStatement("select * from inr");
    rows.open();
    List senders(&connection);
    senders.setStatement("select * from outr");
    senders.open();
    Catalogue catalogue(PrintWindowKind::Pd);
    const auto reader = [](List& list) {
        return [&list](const QString& column) { return list.value(list.currentRow(), list.columnIndex(column)); };
    };
    TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{reader(senders), reader(rows)});
    ListDataSet data(&rows);
    page.dataSet = &data;
    page.showProgress = false;
    QTemporaryDir out;
    PdfFilePrintingSystem pdf(out.filePath("batch.pdf"));
    page.setPrintingSystem(&pdf);
    std::unique_ptr<PrintLogRecorder> recorder;
    if (logged)
        recorder = std::make_unique<PrintLogRecorder>(page, connection, PrintWindowKind::Pd);
    BatchTime time;
    QElapsedTimer t;
    // After the recorder's own: the hand-over is timed once the log is committed.
    QObject::connect(&page, &ReportPage::printStarted, [&](PageRun* run, QWidget*) {
        QObject::connect(run, &PageRun::sendingStarted, [&] { time.layoutMs = double(t.nsecsElapsed()) / 1e6; });
        QObject::connect(run, &PageRun::handingOver,
                         [&] { time.finishMs = double(t.nsecsElapsed()) / 1e6 - time.layoutMs; });
    });
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    t.start();
    page.printJob();
    time.totalMs = double(t.nsecsElapsed()) / 1e6;
    time.cpuMs = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1000;
    time.threadCpuMs = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu) * 1000;
    if (logged && !recorder->lastFailure().isEmpty())
        qFatal("the log was not written: %s", qPrintable(recorder->lastFailure()));
    // Waited for here, so that the next batch does not share the cores with it.
    recorder.reset();
    time.keysMs = double(t.nsecsElapsed()) / 1e6 - time.totalMs;
    return time;
}

// The same batch printed in pairs, with and without the log, which of the two first alternating:
// on a machine whose two cores are shared with others, single runs vary by a tenth and slow
// spells last seconds. The log's share is the median of the pairs' differences.
void printBatchFigures(Connection& connection, const char* book)
{
    const int pairs = qEnvironmentVariableIntValue("CORVANE_BENCH_PAIRS") > 0
                          ? qEnvironmentVariableIntValue("CORVANE_BENCH_PAIRS")
                          : 21;
    std::vector<BatchTime> plain, logged;
    std::vector<double> differences;
    for (int pair = 0; pair < pairs; ++pair) {
        for (const bool withLog : {pair % 2 == 0, pair % 2 != 0})
            (withLog ? logged : plain).push_back(batchTime(connection, withLog));
        differences.push_back(logged.back().totalMs - plain.back().totalMs);
    }
    const auto medianOf = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const auto median = [&](const std::vector<BatchTime>& runs, double BatchTime::*field) {
        std::vector<double> values;
        for (const BatchTime& r : runs)
            values.push_back(r.*field);
        return medianOf(values);
    };
    const double plainMs = median(plain, &BatchTime::totalMs), loggedMs = median(logged, &BatchTime::totalMs);
    std::printf("2,000-waybill batch on the %s: %.0f ms without the log, %.0f ms with it; the log adds %+.1f %% "
                "(median of %d pairs' differences; goal <= 5 %%); laid out in %.0f / %.0f ms, finished and handed "
                "over in %.0f / %.0f ms; CPU of all threads %.0f / %.0f ms, of the printing thread %.0f / %.0f ms "
                "(medians, without / with); then expanded into the log in %.0f ms\n",
                book, plainMs, loggedMs, medianOf(differences) / plainMs * 100, pairs,
                median(plain, &BatchTime::layoutMs), median(logged, &BatchTime::layoutMs),
                median(plain, &BatchTime::finishMs), median(logged, &BatchTime::finishMs),
                median(plain, &BatchTime::cpuMs), median(logged, &BatchTime::cpuMs),
                median(plain, &BatchTime::threadCpuMs), median(logged, &BatchTime::threadCpuMs),
                median(logged, &BatchTime::keysMs));
}

// The batch's 2,000 recipients and their sender.
void addBatchRows(Connection& connection, const QDateTime& start)
{
    connection.execute("INSERT INTO outr (姓名, 城市, 手机) VALUES ('王立新', '杭州', '13858123467')");
    connection.transaction([&] {
        for (int i = 0; i < 2000; ++i)
            connection.execute("INSERT INTO inr (姓名, 城市, 收件单位, 地址, 手机) VALUES (?1, '上海', ?2, ?3, ?4)",
                               {sheet(i, start).recipientName(), QStringLiteral("上海第%1贸易有限公司").arg(i % 1000),
                                QStringLiteral("上海市浦东新区世纪大道%1号").arg(i % 300), mobileOf(i)});
    });
}

// What the writer's thread spends on one job's 2,000 entries, by step, on one thread.
void printWriterSteps(Connection& connection, const QDateTime& start, const char* book)
{
    QList<PrintLogEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        entries.append(sheet(i, start));
        entries.last().job = QStringLiteral("steps-%1").arg(book);
    }
    QElapsedTimer t;
    // What each job's writer does first, on a connection of its own.
    t.start();
    {
        Connection fresh = connection.onServer() ? Connection(Connection::Server{connection.server()})
                                                 : Connection(connection.fileName());
        fresh.open();
        PrintLog(fresh).ensure();
    }
    std::printf("%s: a writer's connection opened and the log's tables checked in %.1f ms\n", book,
                double(t.nsecsElapsed()) / 1e6);
    PrintLog log(connection);
    t.start();
    QList<PrintLogParcel> parcels;
    for (qsizetype at = 0; at < entries.size(); at += 100)
        parcels << PrintLog::parcel(entries.mid(at, 100));
    const double packMs = double(t.nsecsElapsed()) / 1e6;
    double handOverMs = 0;
    t.start();
    connection.transaction([&] {
        log.handOver(parcels);
        handOverMs = double(t.nsecsElapsed()) / 1e6;
    });
    const double commitMs = double(t.nsecsElapsed()) / 1e6 - handOverMs;
    t.start();
    const qsizetype expanded = log.expandParcels();
    std::printf("%s: a job's 2,000 entries on one thread: packed %.1f ms, stored %.1f ms, committed %.1f ms; %lld "
                "expanded into the log with their keys afterwards in %.1f ms\n",
                book, packMs, handOverMs, commitMs, qlonglong(expanded), double(t.nsecsElapsed()) / 1e6);
}

// Fills the log with `count` entries in one transaction, as jobs are logged (handed over, then
// expanded); seconds.
double fillLog(Connection& connection, qint64 count, const QDateTime& start)
{
    PrintLog log(connection);
    log.ensure();
    QElapsedTimer build;
    build.start();
    connection.transaction([&] {
        for (qint64 from = 0; from < count; from += 10000) {
            QList<PrintLogParcel> parcels;
            for (qint64 at = from; at < qMin(count, from + 10000); at += 100) {
                QList<PrintLogEntry> entries;
                for (qint64 i = at; i < qMin(count, at + 100); ++i)
                    entries.append(sheet(i, start));
                parcels << PrintLog::parcel(entries);
            }
            log.handOver(parcels);
            log.expandParcels();
        }
    });
    return double(build.nsecsElapsed()) / 1e9;
}

// Opens the 打印记录 window and runs the searches a clerk makes over a log of `count` entries.
void printSearchFigures(Connection& connection, qint64 count, const QDateTime& start, const char* book)
{
    PrintLog log(connection);
    const double openMs = medianMs(5, [&] { PrintLogWindow window(connection); });
    std::printf("%s: 打印记录 window opened over %lld entries (newest 500 shown): %.1f ms (median of 5; goal <= 150 "
                "ms)\n",
                book, count, openMs);
    struct Search {
        const char* what;
        PrintLogQuery query;
    };
    const qint64 probe = count / 2 + 17;
    const QDateTime probed = start.addSecs(probe * 60);
    PrintLogQuery byName, byTail, byPhone, byUnit, bySurname, byTemplate, byTemplateAndDays, byWeek, bySurnameInWeek,
        byWaybill, byOrder;
    byWaybill.text = sheet(probe, start).waybill;
    byOrder.text = sheet(probe, start).orders.first();
    byName.text = sheet(probe, start).recipientName();
    byTail.text = mobileOf(probe).right(4);
    byPhone.text = mobileOf(probe);
    byUnit.text = QStringLiteral("上海第517贸易");
    bySurname.text = QStringLiteral("王");
    byTemplate.templateNumber = 3;
    byTemplateAndDays.templateNumber = 3;
    byTemplateAndDays.from = probed.addDays(-2);
    byTemplateAndDays.to = probed;
    byWeek.from = probed.addDays(-7);
    byWeek.to = probed;
    bySurnameInWeek = byWeek;
    bySurnameInWeek.text = QStringLiteral("李");
    const Search searches[] = {{"a full name", byName},
                               {"a phone's last 4 digits", byTail},
                               {"a whole phone", byPhone},
                               {"a unit's beginning", byUnit},
                               {"a surname alone (the most matches)", bySurname},
                               {"a template", byTemplate},
                               {"a template over two days", byTemplateAndDays},
                               {"a week long ago", byWeek},
                               {"a surname in a week long ago", bySurnameInWeek},
                               {"a waybill number", byWaybill},
                               {"an order number", byOrder}};
    for (const Search& s : searches) {
        int found = 0;
        const double ms = medianMs(5, [&] { found = int(log.search(s.query).size()); });
        // The window's own search: the query and the table's rows.
        PrintLogWindow window(connection);
        window.searchBox()->setText(s.query.text);
        window.templateBox()->setCurrentIndex(s.query.templateNumber);
        window.setDateRange(s.query.from.date(), s.query.to.date().addDays(-1));
        const double windowMs = medianMs(3, [&] { window.search(); });
        std::printf("%s: search for %s: %.1f ms, %d shown; in the window %.1f ms (goal <= 150 ms)\n", book, s.what, ms,
                    found, windowMs);
    }
}

// A full `corvane log`: every entry read page by page and written as a JSON line (to /dev/null).
void printStreamFigures(Connection& connection, qint64 count, const char* book)
{
    std::FILE* sink = std::fopen("/dev/null", "w");
    bench::resetPeak();
    const long before = bench::statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    qint64 lines = 0;
    PrintLogQuery query;
    query.limit = 2000;   // as the command reads
    PrintLog(connection).stream(query, [&](const QList<PrintLogEntry>& entries) {
        QByteArray page;
        for (const PrintLogEntry& e : entries) {
            page += printLogJsonLine(e);
            page += '\n';
        }
        lines += entries.size();
        return std::fwrite(page.constData(), 1, size_t(page.size()), sink) == size_t(page.size());
    });
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    std::fclose(sink);
    std::printf("%s: a full corvane log of %lld entries: %lld lines in %.1f s (%.0f lines a second), peak memory "
                "%+ld KiB over the %ld KiB before\n",
                book, count, qlonglong(lines), seconds, double(lines) / seconds, bench::statusKb("VmHWM:") - before,
                before);
}

}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as it comes: the fills take minutes
    installFontSubstitutions();
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    const qint64 count = qEnvironmentVariableIntValue("CORVANE_BENCH_LOG_ENTRIES") > 0
                             ? qEnvironmentVariableIntValue("CORVANE_BENCH_LOG_ENTRIES")
                             : 1000000;

    // The file.
    QTemporaryDir dir;
    const QString file = dir.filePath("data.mdb");
    Connection::createDatabase(file);
    Connection connection(file);
    connection.open();
    const double fillSeconds = fillLog(connection, count, start);
    std::printf("file: %lld log entries written in one transaction in %.1f s (%.0f per second)\n", count, fillSeconds,
                double(count) / fillSeconds);
    printSearchFigures(connection, count, start, "file");
    printStreamFigures(connection, count, "file");
    addBatchRows(connection, start);
    // To a PDF file standing in for the printer: nothing of a print service's time is added, so
    // the log's share is the largest it can be (the shared test queue is not flooded with
    // 2,000-page jobs by a benchmark).
    printWriterSteps(connection, start, "file");
    printBatchFigures(connection, "file");

    // A PostgreSQL server of the bench's own, over a local socket, with a log as large as the file's.
    QTemporaryDir serverFolder;   // handed to the server's own user
    const QString admin = serverScript(QStringLiteral("start"), serverFolder.path());
    {
        PGconn* conn = PQconnectdb(admin.toUtf8().constData());
        PQclear(PQexec(conn, "CREATE DATABASE bench"));
        PQfinish(conn);
        const QString conninfo = admin + QStringLiteral(" dbname=bench");
        ServerBackend(conninfo).createBook();
        Connection server(Connection::Server{conninfo});
        server.open();
        const qint64 serverCount = count;
        const double serverFill = fillLog(server, serverCount, start);
        // As a log grown over two years stands: vacuumed and analysed (else the server's own
        // vacuum of the fresh million rows runs during the measurements).
        for (const char* table : {"print_log", "print_log_keys"})
            server.execute(QStringLiteral("VACUUM ANALYZE %1").arg(QLatin1String(table)));
        std::printf("server: %lld log entries written in one transaction in %.1f s (%.0f per second)\n", serverCount,
                    serverFill, double(serverCount) / serverFill);
        printSearchFigures(server, serverCount, start, "server");
        printStreamFigures(server, serverCount, "server");
        addBatchRows(server, start);
        printWriterSteps(server, start, "server");
        printBatchFigures(server, "server");
    }
    serverScript(QStringLiteral("stop"), serverFolder.path());
    return 0;
}
