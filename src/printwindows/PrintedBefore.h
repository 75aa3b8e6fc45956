#pragma once
#include <QDateTime>
#include <QStringList>

namespace corvane {

class Connection;
class List;

// The rows of a batch whose recipient was printed on the same template in the 24 hours before
// `now` (on any station sharing the book): one line per such row, "王立新 13800000000（今天 09:12）".
QStringList printedWithinDay(Connection& book, int templateNumber, const List& recipients, const QDateTime& now);

// "其中 12 张 24 小时内已打印过", followed by the list.
QString printedWithinDayNotice(const QStringList& lines);

}
