#pragma once
#include <QString>

namespace corvane {

// `text` as a JSON string, quotes included: written straight into a larger text where a
// document tree for every value would cost more than the writing.
QString jsonString(const QString& text);
// The same, appended to `out`.
void appendJsonString(QString& out, const QString& text);

}
