/*
 * Reads word boxes from pdftotext -bbox output with regular expressions: wordLeft joins touching
 * words of one page into runs and searches them, while placedWords lists every word of the
 * document with its box as text.
 */
#include "testsupport/PdfWords.h"

#include "testsupport/ExternalTools.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace corvane::test {

double wordLeft(const QString& pdf, int page, const QString& text)
{
    const QString html =
        toolOutput("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    struct Run {
        double left = -1, top = -1, right = -1;
        QString text;
    };
    QList<Run> runs;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double left = m.captured(1).toDouble(), top = m.captured(2).toDouble(), right = m.captured(3).toDouble();
        // A word joins the previous run when its top is exactly equal and its left edge is within
        // 0.5 pt of the run's right, e.g. "inr" ending at 100.2 and "收件1" starting at 100.4 become
        // one run "inr收件1" keeping the first left edge.
        if (!runs.isEmpty() && runs.last().top == top && qAbs(runs.last().right - left) < 0.5) {
            runs.last().right = right;
            runs.last().text += m.captured(4);
        } else {
            runs.append({left, top, right, m.captured(4)});
        }
    }
    // Runs are searched in output order, so the first one containing the text wins; -1 when none
    // does.
    for (const Run& r : runs) {
        if (r.text.contains(text))
            return r.left;
    }
    return -1;
}

QStringList placedWords(const QString& pdf)
{
    const QString html = toolOutput("pdftotext", {"-bbox", pdf, "-"});
    // This pattern matches only word elements whose attributes are exactly the four box values.
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words << QStringLiteral("%1 @ %2,%3,%4,%5")
                     .arg(m.captured(5), m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    }
    return words;
}

}
