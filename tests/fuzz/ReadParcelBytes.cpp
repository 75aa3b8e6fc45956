/*
 * Splits the input at its first newline into comma-separated ids and parcel bytes, and passes them
 * to PrintLog::entriesOf. Any entries it yields are compared with the ids in order.
 */
#include "ReadParcelBytes.h"

#include "printlog/PrintLog.h"

#include <QByteArray>
#include <cstdlib>

namespace corvane::fuzz {

void readParcelBytes(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // With no newline, end is -1: qMax makes the ids empty, and mid(0) gives the whole input as
    // the parcel.
    const qsizetype end = input.indexOf('\n');
    const QString ids = QString::fromUtf8(input.left(qMax<qsizetype>(end, 0)));
    QByteArray parcel = input.mid(end + 1);
    if (parcel.startsWith("json:"))
        parcel = qCompress(parcel.mid(5), 1);
    const auto entries = PrintLog::entriesOf(ids, parcel);
    // One entry for each id stored, each with its own.
    if (entries) {
        const QStringList numbers = ids.split(QLatin1Char(','));
        if (entries->size() != numbers.size())
            std::abort();
        for (qsizetype i = 0; i < numbers.size(); ++i)
            if (entries->at(i).id != numbers.at(i).toLongLong())
                std::abort();
    }
}

}
