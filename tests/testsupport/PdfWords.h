#pragma once
#include <QString>
#include <QStringList>

namespace corvane::test {

// The left edge (points) of the first run of touching words on page `page` that contains
// `text`, or -1. pdftotext may split a run where Latin meets Han ("inr" "收件1").
double wordLeft(const QString& pdf, int page, const QString& text);

// Every word of every page as pdftotext places it: "text @ xMin,yMin,xMax,yMax" in points.
QStringList placedWords(const QString& pdf);

}
