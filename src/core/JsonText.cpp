/*
 * Writes a QString as a quoted JSON literal. It scans the UTF-16 units and copies each run that
 * needs no escape in one append.
 */
#include "core/JsonText.h"

namespace corvane {

void appendJsonString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    // What needs no escape goes in a run at a time: most text has nothing to escape.
    const QChar* run = text.constData();
    const QChar* const end = run + text.size();
    for (const QChar* c = run; c != end; ++c) {
        const char16_t u = c->unicode();
        // Every unit at or above 0x20, except the quote and the backslash, passes through
        // unchanged, non-ASCII text included.
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(run, c - run);
        run = c + 1;
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        }
    }
    out.append(run, end - run);
    out += QLatin1Char('"');
}

QString jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text);
    return out;
}

}
