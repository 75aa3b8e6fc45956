/*
 * Keeps a sender row's date in its 年, 月, 日 columns as text. It builds zero-padded parts from a
 * QDate, reads and writes the three columns, decides shown or hidden, and picks the date button's
 * caption. All the page's date paths pass parts lists in column order.
 */
#include "app/SenderPageDate.h"
#include "book/Connection.h"
#include "book/List.h"

namespace corvane {

const QStringList& SenderPageDate::columns()
{
    static const QStringList names{QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    return names;
}

QStringList SenderPageDate::partsOf(const QDate& day)
{
    // Padded with '0': 9 May 2024 gives "2024", "05", "09".
    return {QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'))};
}

QStringList SenderPageDate::hiddenParts()
{
    return {QString(), QString(), QString()};
}

QStringList SenderPageDate::currentParts(List& senders)
{
    QStringList parts;
    for (const QString& column : columns())
        parts << senders.field(column).text();
    return parts;
}

bool SenderPageDate::isShown(const QStringList& parts)
{
    // A single non-empty part is enough; {"", "05", ""} counts as shown.
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) { return !part.isEmpty(); });
}

QString SenderPageDate::buttonCaption(bool shown)
{
    return shown ? QStringLiteral("隐藏日期") : QStringLiteral("显示日期");
}

void SenderPageDate::write(List& senders, const QStringList& parts)
{
    senders.edit();
    for (int i = 0; i < columns().size(); ++i)
        senders.field(columns()[i]).setText(parts.value(i));
    senders.post();
}

QStringList SenderPageDate::startUp(List& senders, const QDate& today)
{
    // A hidden date stays hidden and nothing is written.
    if (!isShown(currentParts(senders)))
        return hiddenParts();
    const QStringList parts = partsOf(today);
    // A read-only book shows today's date without storing it.
    if (!senders.connection()->readOnly())
        write(senders, parts);
    return parts;
}

}
