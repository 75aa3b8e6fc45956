/*
 * Writes the fuzz input to a temporary file and reads it with OrderReportReader three times, each
 * with a fresh reader and its own try block. A corvane::Error only ends that pass. check() aborts
 * the process on any report whose parcels do not add up to its order count.
 */
#include "ReadOrderBytes.h"

#include "core/Error.h"
#include "orders/OrderReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <cstdlib>

namespace corvane::fuzz {

namespace {

// The rules it aborts on: a parcel must hold parts, and order numbers must be non-empty and
// distinct across all parcels. The parts summed over parcels must equal report.orders, which may
// not exceed MaxOrders.
void check(const OrderReport& report)
{
    int parts = 0;
    QSet<QString> numbers;
    for (const Parcel& p : report.parcels) {
        if (p.parts.isEmpty())
            std::abort();
        parts += int(p.parts.size());
        for (const QString& n : p.orders) {
            if (n.isEmpty() || numbers.contains(n))
                std::abort();
            numbers.insert(n);
        }
    }
    if (parts != report.orders || report.orders > OrderReportLimits::MaxOrders)
        std::abort();
}

}

void readOrderBytes(const uint8_t* data, size_t size)
{
    // The path is static and carries the process id, so parallel fuzz processes each keep their
    // own file, and each run truncates it.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("corvane-fuzz-orders-%1.bin").arg(QCoreApplication::applicationPid()));
    {
        // The inner scope closes the file before any reader opens the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            qFatal("cannot write %s", qPrintable(path));
    }
    try {
        OrderReportReader(path).firstRows(10);
    } catch (const Error&) {}
    try {
        OrderReportReader reader(path);
        check(reader.read(recognizeOrderColumns(reader.header())));
    } catch (const Error&) {}
    try {
        OrderReportReader reader(path);
        OrderColumns every;
        const QVector<OrderField>& fields = orderFields();
        // Field 0 is skipped and the rest are cycled. With four fields, header columns 0, 1, 2, 3
        // get fields 1, 2, 3, 1.
        for (qsizetype i = 0; i < reader.header().size(); ++i)
            every << fields[1 + i % (fields.size() - 1)];
        check(reader.read(every));
    } catch (const Error&) {}
}

}
