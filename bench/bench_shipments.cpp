// 发货单 of a busy day: 10,000 forms (every fourth a merged parcel of two orders) read from the
// print log of the file book and written as GBK CSV and as .xlsx.
#include "ProcessMemory.h"
#include "Timing.h"
#include "book/Connection.h"
#include "printlog/PrintLog.h"
#include "printlog/Shipments.h"
#include "printlog/WaybillNumber.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace corvane;

namespace {

// 10,000 forms handed over in jobs of 2,000, which makes five jobs.
constexpr int forms = 10000;
constexpr int formsPerJob = 2000;

// Form i is printed i*3 seconds after start, so the last form comes 29,997 s after 08:00, the same
// day. Its job is i / 2000, its sheet runs 1 to 2000 within the job, and its waybill is the i-th
// after first. It gets one order, 33 followed by 1000000000000000 + 2i; when i is divisible by 4
// it also gets that number plus one.
PrintLogEntry form(int i, const QDateTime& start, const WaybillNumber& first)
{
    PrintLogEntry e;
    e.printedAt = start.addSecs(i * 3);
    e.host = QStringLiteral("station-1");
    e.window = QStringLiteral("pd");
    e.templateNumber = 1;
    e.caption = QStringLiteral("EMS快递单模板");
    e.printer = QStringLiteral("Office");
    e.job = QStringLiteral("job-%1").arg(i / formsPerJob);
    e.sheet = i % formsPerJob + 1;
    e.waybill = first.advanced(i)->text();
    e.orders << QStringLiteral("33%1").arg(1000000000000000LL + i * 2);
    if (i % 4 == 0)
        e.orders << QStringLiteral("33%1").arg(1000000000000000LL + i * 2 + 1);
    e.values = {{1, true, "姓名", "寄件人姓名", "王立新"},
                {7, false, "姓名", "收件人姓名", QStringLiteral("收件人%1").arg(i)},
                {8, false, "手机", "收件人手机", QString::number(13800000000LL + i)},
                {10, false, "地址", "收件人地址", QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(i % 500)}};
    return e;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(database);
    Connection connection(database);
    connection.open();
    PrintLog log(connection);

    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    const WaybillNumber first = *WaybillNumber::parse(QStringLiteral("EA000000014CN"));
    // Each job's 2,000 entries are handed over together as one parcel.
    for (int job = 0; job < forms / formsPerJob; ++job) {
        QList<PrintLogEntry> entries;
        for (int i = job * formsPerJob; i < (job + 1) * formsPerJob; ++i)
            entries << form(i, start, first);
        log.handOver({PrintLog::parcel(entries)});
    }
    log.expandParcels();

    // The window runs from midnight of start's day to the next midnight, which covers every form.
    const QDateTime from = start.date().startOfDay();
    const QDateTime to = from.addDays(1);
    ShipmentList list;
    // The peak is reset before reading. The printed figure is the VmHWM peak over all three reads
    // minus the VmRSS level just before them.
    bench::resetPeak();
    const long before = bench::statusKb("VmRSS:");
    const double readMs = medianMs(3, [&] { list = ShipmentList::printedBetween(log, from, to); });
    const long peak = bench::statusKb("VmHWM:");
    const QString csv = dir.filePath(QStringLiteral("发货单.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("发货单.xlsx"));
    const double csvMs = medianMs(3, [&] { list.writeCsv(csv); });
    const double xlsxMs = medianMs(3, [&] { list.writeXlsx(xlsx); });
    std::printf("发货单 of %d forms (%lld orders) from the file book's print log: read %.1f ms (peak +%ld KiB), "
                "GBK CSV %.1f ms (%lld KiB), .xlsx %.1f ms (%lld KiB) (median of 3)\n",
                forms, qint64(list.lines.size()), readMs, peak - before, csvMs, QFileInfo(csv).size() / 1024, xlsxMs,
                QFileInfo(xlsx).size() / 1024);
    // Exits 0 only when the list holds 12,500 lines, one per order: 10,000 forms plus the 2,500
    // second orders.
    return list.lines.size() == forms + forms / 4 ? 0 : 1;
}
