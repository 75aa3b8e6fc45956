/*
 * Parses typed waybill numbers into one of two forms and steps them along a box's sequence.
 * parse() trims the text and makes it upper case. It then tries the S10 pattern, checking its
 * check digit, and otherwise the serial pattern. advanced() matches the stored text against its
 * form's pattern again, shifts the digit run while keeping its width, and recomputes the check
 * digit for S10.
 */
#include "printlog/WaybillNumber.h"

#include <QRegularExpression>

namespace corvane {

namespace {

const QRegularExpression& s10Pattern()
{
    // Groups: leading letters, eight serial digits, the check digit, trailing letters.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]{2})([0-9]{8})([0-9])([A-Z]{2})$"));
    return pattern;
}

const QRegularExpression& serialPattern()
{
    // At most 18 digits, so both the value and 10 to the power of the width fit in qint64.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]{0,4})([0-9]{6,18})$"));
    return pattern;
}

// The serial `steps` further on, in the same number of digits; nothing past either end.
std::optional<QString> advancedDigits(const QString& digits, qint64 steps)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // The limit is 10 to the power of the width. For "000123" that is 1000000, so steps run from
    // -123 to 999876. The bounds subtract rather than add, so the test itself cannot overflow.
    qint64 limit = 1;
    for (qsizetype i = 0; i < digits.size(); ++i)
        limit *= 10;
    if (!ok || steps > limit - 1 - value || steps < -value)
        return std::nullopt;
    // Padded back to the same width: "000123" plus 5 gives "000128".
    return QStringLiteral("%1").arg(value + steps, int(digits.size()), 10, QLatin1Char('0'));
}

}

int WaybillNumber::s10CheckDigit(const QString& serialDigits)
{
    // For serial 00000001 the sum is 7, and 11 minus 7 gives check digit 4, as in EA000000014CN. A
    // sum divisible by 11 gives 11, mapped to 5. A remainder of 1 gives 10, mapped to 0.
    static constexpr int weights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += weights[i] * serialDigits.at(i).digitValue();
    const int check = 11 - sum % 11;
    return check == 10 ? 0 : check == 11 ? 5 : check;
}

std::optional<WaybillNumber> WaybillNumber::parse(const QString& text, QString* why)
{
    const QString number = text.trimmed().toUpper();
    const auto refuse = [&](const QString& reason) -> std::optional<WaybillNumber> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (number.isEmpty())
        return refuse(QStringLiteral("没有填写单号"));
    if (const auto s10 = s10Pattern().match(number); s10.hasMatch()) {
        const int check = s10CheckDigit(s10.captured(2));
        if (s10.captured(3).toInt() != check)
            return refuse(QStringLiteral("单号 %1 的校验位应为 %2，请核对").arg(number).arg(check));
        return WaybillNumber(Form::S10, number);
    }
    if (serialPattern().match(number).hasMatch())
        return WaybillNumber(Form::Serial, number);
    // At most 40 characters of the trimmed input are echoed, as typed rather than in upper case.
    return refuse(QStringLiteral("“%1”不是单号：单号应为两个字母、九位数字、两个字母（如 EA000000014CN），"
                                 "或六位以上的数字（前面可有至多四个字母）")
                      .arg(text.trimmed().left(40)));
}

std::optional<WaybillNumber> WaybillNumber::advanced(qint64 steps) const
{
    if (m_form == Form::S10) {
        // The constructor is private and only parse() and advanced() build numbers, so m_text
        // always matches its form's pattern here.
        const auto parts = s10Pattern().match(m_text);
        const auto serial = advancedDigits(parts.captured(2), steps);
        if (!serial)
            return std::nullopt;
        return WaybillNumber(Form::S10,
                             parts.captured(1) + *serial + QString::number(s10CheckDigit(*serial)) + parts.captured(4));
    }
    const auto parts = serialPattern().match(m_text);
    const auto serial = advancedDigits(parts.captured(2), steps);
    if (!serial)
        return std::nullopt;
    return WaybillNumber(Form::Serial, parts.captured(1) + *serial);
}

}
