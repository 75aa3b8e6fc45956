#include "printwindows/PrintedBefore.h"

#include "addressbook/List.h"
#include "addressbook/PrintLog.h"

#include <QHash>

namespace corvane {

QStringList printedWithinDay(Connection& book, int templateNumber, const List& recipients, const QDateTime& now)
{
    if (!recipients.Active())
        return {};
    QHash<QString, QDateTime> printed;
    for (const PrintLogEntry& e : PrintLog(book).printedSince(templateNumber, now.addSecs(-24 * 3600)))
        if (!printed.contains(e.recipientKey()))
            printed.insert(e.recipientKey(), e.printedAt);   // newest first: the last print
    QStringList lines;
    if (printed.isEmpty())
        return lines;
    QList<int> columns;
    for (const char* column : {"姓名", "手机", "电话", "地址"})
        columns << recipients.columnIndex(QString::fromUtf8(column));
    for (int row = 0; row < recipients.RecordCount(); ++row) {
        QStringList parts;
        for (int c : columns)
            parts << (c < 0 ? QString() : recipients.value(row, c).simplified());
        const auto found = printed.constFind(parts.join(QChar(0x1f)));
        if (found == printed.constEnd())
            continue;
        const QDateTime at = found.value().toLocalTime();
        const QString day = at.date() == now.toLocalTime().date() ? QStringLiteral("今天") : QStringLiteral("昨天");
        lines << QStringLiteral("第 %1 张 %2 %3（%4 %5 打印）")
                     .arg(row + 1)
                     .arg(parts.at(0), parts.at(1).isEmpty() ? parts.at(2) : parts.at(1), day,
                          at.toString(QStringLiteral("HH:mm")));
    }
    return lines;
}

QString printedWithinDayNotice(const QStringList& lines)
{
    if (lines.isEmpty())
        return QString();
    const int shown = 20;
    QString text = QStringLiteral("其中 %1 张 24 小时内已打印过（同一模板）：\n").arg(lines.size());
    text += QStringList(lines.mid(0, shown)).join(QLatin1Char('\n'));
    if (lines.size() > shown)
        text += QStringLiteral("\n……另有 %1 张").arg(lines.size() - shown);
    return text + QStringLiteral("\n照常预览和打印；不要重复的，可以在预览里选择打印的页码。");
}

}
