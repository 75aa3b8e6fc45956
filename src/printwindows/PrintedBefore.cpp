/*
 * Finds rows of a batch whose recipient already had a sheet from the same template in the last 24
 * hours. It matches print log entries to rows on a key built from name, mobile, phone and address.
 * printedWithinDay gives one line per matching row. printedWithinDayNotice turns those lines into
 * a notice: it counts the unconfirmed lines by their ending and lists at most 20.
 */
#include "printwindows/PrintedBefore.h"

#include "book/List.h"
#include "printlog/PrintLog.h"

#include <QHash>

#include <algorithm>

namespace corvane {

namespace {

QString unconfirmedPrint()
{
    // The lines are written with this text and recognised again by it in the notice's count, so
    // the two uses must stay identical.
    return QStringLiteral("送打印机，未确认");
}

}

QStringList printedWithinDay(Connection& book, int templateNumber, const List& recipients, const QDateTime& now)
{
    if (!recipients.isActive())
        return {};
    struct Printed {
        QDateTime at;
        bool confirmed = false;
    };
    QHash<QString, Printed> printed;
    // Newest first: the last print the printing system confirmed, else the last one sent.
    for (const PrintLogEntry& e : PrintLog(book).printedSince(templateNumber, now.addSecs(-24 * 3600))) {
        const auto found = printed.find(e.recipientKey());
        if (found == printed.end())
            printed.insert(e.recipientKey(), {e.printedAt, e.confirmed});
        else if (!found->confirmed && e.confirmed)
            *found = {e.printedAt, true};
    }
    QStringList lines;
    if (printed.isEmpty())
        return lines;
    QList<int> columns;
    for (const char* column : {"姓名", "手机", "电话", "地址"})
        columns << recipients.columnIndex(QString::fromUtf8(column));
    for (int row = 0; row < recipients.rowCount(); ++row) {
        QStringList parts;
        for (int c : columns)
            parts << (c < 0 ? QString() : recipients.value(row, c).simplified());
        // The row's key is its four simplified values joined by U+001F. A row is listed only when
        // this key equals an entry's recipientKey().
        const auto found = printed.constFind(parts.join(QChar(0x1f)));
        if (found == printed.constEnd())
            continue;
        const QDateTime at = found->at.toLocalTime();
        // Within the 24-hour window, any local date other than today's is the day before. The
        // contact shown is the mobile number, or the phone when the mobile is empty.
        const QString day = at.date() == now.toLocalTime().date() ? QStringLiteral("今天") : QStringLiteral("昨天");
        // A job the printing system never confirmed may not be on paper: said as it is.
        lines << QStringLiteral("第 %1 张 %2 %3（%4 %5 %6）")
                     .arg(row + 1)
                     .arg(parts.at(0), parts.at(1).isEmpty() ? parts.at(2) : parts.at(1), day,
                          at.toString(QStringLiteral("HH:mm")),
                          found->confirmed ? QStringLiteral("打印") : unconfirmedPrint());
    }
    return lines;
}

QString printedWithinDayNotice(const QStringList& lines)
{
    if (lines.isEmpty())
        return QString();
    const int shown = 20;
    const qsizetype unconfirmed = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        // An unconfirmed line ends with the marker followed by the full-width closing parenthesis
        // of the line format.
        return line.endsWith(unconfirmedPrint() + QChar(0xff09));
    });
    QString text =
        unconfirmed == 0
            ? QStringLiteral("其中 %1 张 24 小时内已打印过（同一模板）：\n").arg(lines.size())
            : QStringLiteral("其中 %1 张 24 小时内已打印过或送过打印机（同一模板；%2 张打印系统未确认收到）：\n")
                  .arg(lines.size())
                  .arg(unconfirmed);
    // Example: with 25 lines, the first 20 are listed, followed by a line for the other 5.
    text += QStringList(lines.mid(0, shown)).join(QLatin1Char('\n'));
    if (lines.size() > shown)
        text += QStringLiteral("\n……另有 %1 张").arg(lines.size() - shown);
    return text + QStringLiteral("\n照常预览和打印；不要重复的，可以在预览里选择打印的页码。");
}

}
