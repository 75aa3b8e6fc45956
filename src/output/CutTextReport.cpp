/*
 * Builds the texts shown about print boxes whose text was cut: a summary of distinct pages and
 * cuts, one line per cut, the lost part under it, and a question that combines them and caps the
 * list.
 */
#include "output/CutTextReport.h"

#include <QSet>

namespace corvane {

QString cutTextSummary(const QList<PageRun::CutText>& cuts)
{
    if (cuts.isEmpty())
        return {};
    // A page is counted once however many cuts it has; cuts on pages 2, 2 and 5 give "2 页共 3 处".
    QSet<int> pages;
    for (const PageRun::CutText& cut : cuts)
        pages.insert(cut.page);
    return QStringLiteral("%1 页共 %2 处文字未能完整打印").arg(pages.size()).arg(cuts.size());
}

QStringList cutTextLines(const QList<PageRun::CutText>& cuts)
{
    QStringList lines;
    lines.reserve(cuts.size());
    for (const PageRun::CutText& cut : cuts) {
        // A value with line breaks of its own is shown on one line.
        QString value = cut.value;
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << QStringLiteral("第 %1 页  %2：%3").arg(cut.page).arg(cut.field, value);
    }
    return lines;
}

QString cutTextLossLine(const PageRun::CutText& cut)
{
    if (cut.lost.isEmpty())
        return {};
    QString lost = cut.lost;
    lost.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("    印不下：") + lost;
}

QString cutTextQuestion(const QList<PageRun::CutText>& cuts)
{
    // With 45 cuts, the first 30 are listed, followed by "另有 15 处".
    constexpr int shown = 30;
    const QStringList lines = cutTextLines(cuts);
    QString text = cutTextSummary(cuts) + QStringLiteral("，打印出来会缺字：\n");
    for (qsizetype i = 0; i < lines.size() && i < shown; ++i) {
        text += QLatin1Char('\n') + lines.at(i);
        // cutTextLines makes exactly one line per cut, so index i names the same cut in both
        // lists.
        if (const QString loss = cutTextLossLine(cuts.at(i)); !loss.isEmpty())
            text += QLatin1Char('\n') + loss;
    }
    if (lines.size() > shown)
        text += QStringLiteral("\n…… 另有 %1 处").arg(lines.size() - shown);
    return text + QStringLiteral("\n\n“继续打印”照样打印；“返回修改”不打印，回去修改文字或字号。");
}

}
