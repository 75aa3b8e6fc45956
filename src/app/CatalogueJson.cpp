/*
 * Turns a Catalogue into one compact UTF-8 JSON object: the window's name, then each template with
 * its page, band, picture, banner and text slots. JsonWriter builds the text by appending and
 * tracks only whether a comma is due before the next member or element. It does not check that
 * brackets balance, so each open must be matched by a close in nesting order. catalogueJson walks
 * the templates through writeTemplate, which walks each template's slots through writeSlot.
 */
#include "app/CatalogueJson.h"

#include "core/JsonText.h"

namespace corvane {

namespace {

// Up to three decimals, without trailing zeros: 2300, 2299.229, 1505.479.
QString jsonNumber(double value)
{
    // Rounds to three decimals, then trims: 2300.0 gives "2300.000", the zeros go, then the dot,
    // leaving "2300". A value such as -0.0004 ends as "-0" and is returned as "0".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// The object is written by appending, member after member: a text of the shop's (a template's name,
// a fixed box's text) only ever passes through appendJsonString, never through a format string
// whose placeholders it could fill.
class JsonWriter {
public:
    void key(const char* name)
    {
        if (m_needsComma)
            m_out += QLatin1Char(',');
        m_out += QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":");
        // A value comes right after its key, so no comma is due yet; an object or array opened
        // here sees the same false flag.
        m_needsComma = false;
    }
    void number(const char* name, qint64 value)
    {
        key(name);
        m_out += QString::number(value);
        m_needsComma = true;
    }
    void decimal(const char* name, double value)
    {
        key(name);
        m_out += jsonNumber(value);
        m_needsComma = true;
    }
    void boolean(const char* name, bool value)
    {
        key(name);
        m_out += value ? QLatin1String("true") : QLatin1String("false");
        m_needsComma = true;
    }
    void string(const char* name, const QString& value)
    {
        key(name);
        appendJsonString(m_out, value);
        m_needsComma = true;
    }
    void open(QChar bracket)
    {
        // Inside an array, a second object opened after a closed one gets its separating comma
        // here.
        if (m_needsComma)
            m_out += QLatin1Char(',');
        m_out += bracket;
        m_needsComma = false;
    }
    void close(QChar bracket)
    {
        m_out += bracket;
        // Setting the flag after a bracket makes the next sibling member or element get its comma.
        m_needsComma = true;
    }
    void rect(const TemplateRect& r)
    {
        number("x", r.x.value);
        number("y", r.y.value);
        number("w", r.width.value);
        number("h", r.height.value);
    }
    QByteArray utf8() const { return m_out.toUtf8(); }

private:
    QString m_out;
    bool m_needsComma = false;
};

QString roleLetter(SlotRole role)
{
    switch (role) {
    case SlotRole::Sender: return QStringLiteral("S");
    case SlotRole::Recipient: return QStringLiteral("R");
    case SlotRole::Fixed: break;
    }
    // Fixed, and any value the switch does not name, is written as "F".
    return QStringLiteral("F");
}

void writeSlot(JsonWriter& json, const TextSlot& s)
{
    json.open(QLatin1Char('{'));
    json.number("number", s.number);
    json.string("role", roleLetter(s.role));
    json.string("column", s.column);
    json.rect(s.rect);
    json.number("fontPx", s.fontPixelSize());
    json.boolean("bold", s.font.bold());
    json.key("view");
    json.open(QLatin1Char('{'));
    json.rect(s.viewRect);
    json.close(QLatin1Char('}'));
    json.close(QLatin1Char('}'));
}

void writeTemplate(JsonWriter& json, const WaybillTemplate& t)
{
    json.open(QLatin1Char('{'));
    json.number("number", t.number);
    json.string("company", t.company);
    json.string("variant", t.variant);
    json.string("caption", t.caption);
    // Page sizes go through decimal because they may be fractional; the other lengths are written
    // as integers.
    json.decimal("pageWidth", t.pageWidth.value);
    json.decimal("pageLength", t.pageLength.value);
    json.number("bandWidth", t.band.width.value);
    json.number("bandHeight", t.band.height.value);
    json.number("screenOffset", t.screenOffset.value);
    json.key("picture");
    json.open(QLatin1Char('{'));
    json.rect(t.pictureRect);
    json.number("pixelWidth", t.pictureSize.width());
    json.number("pixelHeight", t.pictureSize.height());
    json.close(QLatin1Char('}'));
    json.key("banner");
    json.open(QLatin1Char('{'));
    json.number("x", t.banner.x.value);
    json.number("y", t.banner.y.value);
    json.close(QLatin1Char('}'));
    json.key("slots");
    json.open(QLatin1Char('['));
    for (const TextSlot& s : t.textSlots)
        writeSlot(json, s);
    json.close(QLatin1Char(']'));
    json.close(QLatin1Char('}'));
}

}

QByteArray catalogueJson(const Catalogue& catalogue)
{
    JsonWriter json;
    json.open(QLatin1Char('{'));
    json.string("window", printWindowKindName(catalogue.window()));
    json.key("templates");
    json.open(QLatin1Char('['));
    for (const WaybillTemplate& t : catalogue.templates())
        writeTemplate(json, t);
    json.close(QLatin1Char(']'));
    json.close(QLatin1Char('}'));
    return json.utf8();
}

}
