// The print log at a million sheets: opening the 打印记录 window and searching it, and what
// logging adds to the print of a 2,000-waybill batch.
#include "Timing.h"
#include "addressbook/Connection.h"
#include "addressbook/List.h"
#include "addressbook/PrintLog.h"
#include "app/PrintLogWindow.h"
#include "core/Fonts.h"
#include "output/ListDataSet.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFilePrintingSystem.h"
#include "printwindows/PrintLogRecorder.h"
#include "templates/Catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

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
    e.printedAt = start.addSecs(i * 2);
    e.host = QStringLiteral("station-%1").arg(i % 3);
    e.window = QStringLiteral("pd");
    e.templateNumber = int(i % 33) + 1;
    e.caption = QStringLiteral("EMS快递单模板");
    e.printer = QStringLiteral("Office");
    e.job = QStringLiteral("job-%1").arg(i / 2000);
    e.sheet = int(i % 2000) + 1;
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

// A 2,000-row batch printed with or without the log to a PDF file standing in for a printer; seconds.
double batchSeconds(Connection& connection, bool logged)
{
    List rows(&connection);
    rows.setSQL("select * from inr");
    rows.Open();
    List senders(&connection);
    senders.setSQL("select * from outr");
    senders.Open();
    Catalogue catalogue(PrintWindowKind::Pd);
    const auto reader = [](List& list) {
        return [&list](const QString& column) { return list.value(list.RecNo(), list.columnIndex(column)); };
    };
    TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{reader(senders), reader(rows)});
    ListDataSet data(&rows);
    page.DataSet = &data;
    page.ShowProgress = false;
    QTemporaryDir out;
    PdfFilePrintingSystem pdf(out.filePath("batch.pdf"));
    page.setPrintingSystem(&pdf);
    std::unique_ptr<PrintLogRecorder> recorder;
    if (logged)
        recorder = std::make_unique<PrintLogRecorder>(page, connection, PrintWindowKind::Pd);
    QElapsedTimer t;
    t.start();
    page.printJob();
    return t.nsecsElapsed() / 1e9;
}

}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    QTemporaryDir dir;
    const QString file = dir.filePath("data.mdb");
    Connection::createDatabase(file);
    Connection connection(file);
    connection.Open();
    PrintLog log(connection);

    const qint64 count = qEnvironmentVariableIntValue("CORVANE_BENCH_LOG_ENTRIES") > 0
                             ? qEnvironmentVariableIntValue("CORVANE_BENCH_LOG_ENTRIES")
                             : 1000000;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    QElapsedTimer build;
    build.start();
    for (qint64 from = 0; from < count; from += 10000) {
        QList<PrintLogEntry> chunk;
        for (qint64 i = from; i < qMin(count, from + 10000); ++i)
            chunk.append(sheet(i, start));
        log.record(chunk);
    }
    std::printf("print log: %lld entries written in %.1f s (%.0f per second)\n", count, build.nsecsElapsed() / 1e9,
                count / (build.nsecsElapsed() / 1e9));

    const double openMs = medianMs(5, [&] { PrintLogWindow window(connection); });
    std::printf("打印记录 window opened over %lld entries (newest 500 shown): %.1f ms (median of 5; goal <= 150 ms)\n",
                count, openMs);
    struct Search {
        const char* what;
        PrintLogQuery query;
    };
    const qint64 probe = count / 2 + 17;
    PrintLogQuery byName, byTail, byPhone, byUnit, bySurname, byTemplateAndDays;
    byName.text = sheet(probe, start).recipientName();
    byTail.text = mobileOf(probe).right(4);
    byPhone.text = mobileOf(probe);
    byUnit.text = QStringLiteral("上海第517贸易");
    bySurname.text = QStringLiteral("王");
    byTemplateAndDays.templateNumber = 3;
    byTemplateAndDays.from = start.addSecs(probe * 2).addDays(-2);
    byTemplateAndDays.to = start.addSecs(probe * 2);
    const Search searches[] = {{"a full name", byName},
                               {"a phone's last 4 digits", byTail},
                               {"a whole phone", byPhone},
                               {"a unit's beginning", byUnit},
                               {"a surname alone (the most matches)", bySurname},
                               {"a template over two days", byTemplateAndDays}};
    for (const Search& s : searches) {
        int found = 0;
        const double ms = medianMs(5, [&] { found = int(log.search(s.query).size()); });
        // The window's own search: the query and the table's rows.
        PrintLogWindow window(connection);
        window.searchBox()->setText(s.query.text);
        const double windowMs = medianMs(3, [&] { window.search(); });
        std::printf("search for %s: %.1f ms, %d shown; in the window %.1f ms (goal <= 150 ms)\n", s.what, ms, found,
                    windowMs);
    }

    // Logging a 2,000-waybill batch: the same print with and without the log.
    connection.ExecSQL("INSERT INTO outr (姓名, 城市, 手机) VALUES ('王立新', '杭州', '13858123467')");
    connection.transaction([&] {
        for (int i = 0; i < 2000; ++i)
            connection.ExecSQL("INSERT INTO inr (姓名, 城市, 收件单位, 地址, 手机) VALUES (?1, '上海', ?2, ?3, ?4)",
                               {sheet(i, start).recipientName(), QStringLiteral("上海第%1贸易有限公司").arg(i % 1000),
                                QStringLiteral("上海市浦东新区世纪大道%1号").arg(i % 300), mobileOf(i)});
    });
    QList<PrintLogEntry> batch;
    for (int i = 0; i < 2000; ++i)
        batch.append(sheet(count + i, start));
    QList<PrintLogEntry> one{sheet(count + 5000, start)};
    QElapsedTimer write;
    write.start();
    log.record(one);
    const double oneMs = write.nsecsElapsed() / 1e6;
    write.restart();
    log.record(batch);
    std::printf("writing 1 entry: %.1f ms; 2,000 entries in one transaction: %.1f ms (the commit's disk syncs are "
                "paid once per job)\n",
                oneMs, write.nsecsElapsed() / 1e6);
    // To a PDF file standing in for the printer: nothing of a print service's time is added, so
    // the log's share is the largest it can be (the shared test queue is not flooded with
    // 2,000-page jobs by a benchmark).
    std::vector<double> plainRuns, loggedRuns;
    for (int run = 0; run < 3; ++run) {   // alternated, the median of three each
        loggedRuns.push_back(batchSeconds(connection, true));
        plainRuns.push_back(batchSeconds(connection, false));
    }
    std::sort(plainRuns.begin(), plainRuns.end());
    std::sort(loggedRuns.begin(), loggedRuns.end());
    std::printf("2,000-waybill batch laid out and sent: %.2f s without the log, %.2f s with it: %+.1f %% (goal <= 5 %%)\n",
                plainRuns[1], loggedRuns[1], (loggedRuns[1] - plainRuns[1]) / plainRuns[1] * 100);
    return 0;
}
