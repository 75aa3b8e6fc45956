#pragma once
#include <QString>

#include <optional>

namespace corvane {

// The number pre-printed on a waybill form. A box of forms is numbered in sequence, so knowing
// the first form's number gives every following form's. Two forms of number:
// - S10, as postal couriers use: two letters, eight serial digits, a check digit, two letters
//   (`EA000000014CN`);
// - a serial: letters the courier puts before it (none or up to four) and at least six digits.
class WaybillNumber {
public:
    enum class Form { S10, Serial };

    // What the clerk typed or a scanner sent: blanks around it are dropped and letters taken as
    // capitals. Nothing when it is neither form; `why` then says why, in the clerk's words.
    static std::optional<WaybillNumber> parse(const QString& text, QString* why = nullptr);
    // The check digit of an S10 number's eight serial digits.
    static int s10CheckDigit(const QString& serialDigits);

    Form form() const { return m_form; }
    const QString& text() const { return m_text; }
    // The number `steps` forms further on (a negative count goes back): the serial plus steps,
    // with its check digit for S10. Nothing past the first or last serial of the number's width.
    std::optional<WaybillNumber> advanced(qint64 steps) const;

    bool operator==(const WaybillNumber& other) const = default;

private:
    WaybillNumber(Form form, QString text) : m_form(form), m_text(std::move(text)) {}
    Form m_form;
    QString m_text;
};

}
