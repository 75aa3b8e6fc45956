#include "app/CatalogueJson.h"

#include "core/JsonText.h"

namespace corvane {

namespace {

// Up to three decimals, without trailing zeros: 2300, 2299.229, 1505.479.
QString jsonNumber(double value)
{
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString rectMembers(const TemplateRect& r)
{
    return QStringLiteral("\"x\":%1,\"y\":%2,\"w\":%3,\"h\":%4")
        .arg(r.x.value)
        .arg(r.y.value)
        .arg(r.width.value)
        .arg(r.height.value);
}

QString slotJson(const TextSlot& s)
{
    return QStringLiteral("{\"number\":%1,\"role\":%2,\"column\":%3,%4,\"fontPx\":%5,\"bold\":%6,\"view\":{%7}}")
        .arg(s.number)
        .arg(jsonString(s.role == SlotRole::Sender      ? QStringLiteral("S")
                        : s.role == SlotRole::Recipient ? QStringLiteral("R")
                                                        : QStringLiteral("F")),
             jsonString(s.column), rectMembers(s.rect))
        .arg(s.fontPixelSize())
        .arg(s.font.bold() ? QLatin1String("true") : QLatin1String("false"), rectMembers(s.viewRect));
}

QString templateJson(const WaybillTemplate& t)
{
    QStringList slotObjects;
    for (const TextSlot& s : t.textSlots)
        slotObjects << slotJson(s);
    const TemplateRect& p = t.pictureRect;
    return QStringLiteral("{\"number\":%1,\"company\":%2,\"variant\":%3,\"caption\":%4,")
               .arg(t.number)
               .arg(jsonString(t.company), jsonString(t.variant), jsonString(t.caption))
           + QStringLiteral("\"pageWidth\":%1,\"pageLength\":%2,\"bandWidth\":%3,\"bandHeight\":%4,\"screenOffset\":%5,")
                 .arg(jsonNumber(t.pageWidth.value), jsonNumber(t.pageLength.value))
                 .arg(t.band.width.value)
                 .arg(t.band.height.value)
                 .arg(t.screenOffset.value)
           + QStringLiteral("\"picture\":{%1,\"pixelWidth\":%2,\"pixelHeight\":%3},")
                 .arg(rectMembers(p))
                 .arg(t.pictureSize.width())
                 .arg(t.pictureSize.height())
           + QStringLiteral("\"banner\":{\"x\":%1,\"y\":%2},").arg(t.banner.x.value).arg(t.banner.y.value)
           + QStringLiteral("\"slots\":[%1]}").arg(slotObjects.join(QLatin1Char(',')));
}

}

QByteArray catalogueJson(const Catalogue& catalogue)
{
    QStringList templates;
    for (const WaybillTemplate& t : catalogue.templates())
        templates << templateJson(t);
    return QStringLiteral("{\"window\":%1,\"templates\":[%2]}")
        .arg(jsonString(printWindowKindName(catalogue.window())), templates.join(QLatin1Char(',')))
        .toUtf8();
}

}
