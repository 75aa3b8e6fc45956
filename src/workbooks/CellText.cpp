/*
 * Turns numeric, date and text cell values into the text a sheet shows. numberCellText prints
 * whole numbers as plain digits and rounds other values to 15 significant digits, and dateCellText
 * falls back to it outside its range. isDateFormatCode and isBuiltInDateFormat decide which cells
 * get date text. removeNoncharacters strips noncharacters and lone surrogates, and copies the
 * string only when it finds one.
 */
#include "workbooks/CellText.h"

#include <QLocale>
#include <cmath>

namespace corvane {

QString numberCellText(double value)
{
    // NaN and the infinities give an empty cell.
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");   // also for -0
    // Below 1e15 every whole double converts to qint64 exactly, so 13800138000.0 prints as
    // "13800138000" with no point.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // Spreadsheets keep 15 significant digits; rounding there first turns 0.1 + 0.2 into "0.3".
    bool ok = false;
    const double kept = QString::number(value, 'g', 15).toDouble(&ok);
    return QString::number(ok ? kept : value, 'f', QLocale::FloatingPointShortest);
}

}

#include <QDateTime>

namespace corvane {

QString dateCellText(double serial, bool date1904)
{
    // Outside 0..2958466, or when not finite, the serial is shown as a plain number.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return numberCellText(serial);
    qint64 days = qint64(std::floor(serial));
    // Rounding can reach a whole day: 0.999999999 gives 86400 seconds, which carry into the next
    // day at 00:00:00.
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (days == 0 && !date1904)
        return time.toString(QStringLiteral("HH:mm:ss"));
    // The 1900 system counts a 29 February 1900 that never was: serials from 61 on are one too high.
    QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    // Serial 45421.5625 is 45421 days after 30 December 1899, which is 9 May 2024, plus 0.5625 ×
    // 86400 = 48600 seconds, which is 13:30:00. Serial 1 counts from 31 December 1899 and gives 1
    // January 1900.
    const QString date = base.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    return seconds ? date + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss")) : date;
}

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDateFormatCode(const QString& code)
{
    // Quoted text, escaped characters and [colour]/[$-804] sections do not count; [h] does.
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // These characters take the next character with them, so "\d" is a literal d and not a
            // day.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // Elapsed-time sections such as [h] or [mm] make a time format. Any other bracketed
            // section is skipped whole.
            if (inside == QLatin1String("h") || inside == QLatin1String("hh") || inside == QLatin1String("m")
                || inside == QLatin1String("mm") || inside == QLatin1String("s") || inside == QLatin1String("ss"))
                return true;
            if (end < 0)
                return false;
            i = end;
        } else if (QStringLiteral("yYmMdDhHsS").contains(c)) {
            return true;
        } else if (c == QLatin1Char(';')) {
            return false;   // only the first section decides
        }
    }
    return false;
}

}

namespace corvane {

bool isNoncharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || (c >= 0xD800 && c <= 0xDFFF);
}

void removeNoncharacters(QString& text)
{
    // The usual text has none: look before copying.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto unitAt = [&](qsizetype k) { return text.at(k).unicode(); };
    auto codePointAt = [&](qsizetype k, int* units) -> char32_t {
        const char16_t u = unitAt(k);
        if (QChar::isHighSurrogate(u) && k + 1 < n && QChar::isLowSurrogate(unitAt(k + 1))) {
            *units = 2;
            return QChar::surrogateToUcs4(u, unitAt(k + 1));
        }
        *units = 1;
        return u;   // a lone surrogate stays one, and is a noncharacter above
    };
    int units = 1;
    for (; i < n; i += units) {
        if (isNoncharacter(codePointAt(i, &units)))
            break;
    }
    if (i == n)
        return;
    QString kept;
    kept.reserve(n);
    kept.append(QStringView(text).left(i));
    for (; i < n; i += units) {
        if (!isNoncharacter(codePointAt(i, &units)))
            kept.append(QStringView(text).mid(i, units));
    }
    text = kept;
}

QString textWithoutNoncharacters(QString text)
{
    removeNoncharacters(text);
    return text;
}

}
