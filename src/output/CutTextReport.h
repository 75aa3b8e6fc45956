#pragma once
#include "output/PageRun.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// "3 页共 4 处文字未能完整打印", or empty when every text fitted.
QString cutTextSummary(const QList<PageRun::CutText>& cuts);

// One line per cut text: "第 2 页  收件人城市（大字）：乌鲁木齐".
QStringList cutTextLines(const QList<PageRun::CutText>& cuts);

// What a cut text loses, under its line: "    印不下：齐" (empty when nothing is known of it).
QString cutTextLossLine(const PageRun::CutText& cut);

// The question before printing: the summary, then each cut with what it loses (the first 30,
// and how many more).
QString cutTextQuestion(const QList<PageRun::CutText>& cuts);

}
