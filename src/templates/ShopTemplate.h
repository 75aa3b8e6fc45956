#pragma once
#include "templates/WaybillTemplate.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace corvane {

// What a box of a shop's template prints: a column of the sender's or the recipient's row, or a
// text of its own.
enum class BoxRow { Sender, Recipient, Fixed };
enum class BoxAlign { Left, Center, Right };

// One box, in millimetres from the page's top-left corner.
struct ShopBox {
    double xMm = 0;
    double yMm = 0;
    double widthMm = 20;
    double heightMm = 6;
    BoxRow row = BoxRow::Recipient;
    QString column;    // Sender / Recipient: a column of that row's table
    QString text;      // Fixed: printed as it stands
    int sizePx = 15;   // character height at 96 dpi
    QString face = QStringLiteral("宋体");
    bool bold = true;
    bool italic = false;
    BoxAlign align = BoxAlign::Left;
    bool wrap = true;
    bool largeType = false;   // keeps its type when the print window sets the type
    // Its lines break this much wider than it prints, as a built-in template whose view box is
    // wider than its print box breaks them.
    double wrapExtraMm = 0;

    bool operator==(const ShopBox&) const = default;
};

// A template a shop laid out itself over a picture of its blank form.
struct ShopTemplate {
    QString name;   // unique among the shop's templates
    QString company;
    double widthMm = 230;
    double lengthMm = 127;
    QByteArray picture;   // JPEG or PNG bytes; may be empty
    std::optional<QPointF> bannerMm;
    QList<ShopBox> boxes;

    bool operator==(const ShopTemplate&) const = default;
};

// Millimetres and template pixels (96 per inch). Lengths are kept to a thousandth of a millimetre,
// so that pixels turned into millimetres and back come out whole and unchanged.
double mmFromPixels(TemplatePixels pixels);
TemplatePixels pixelsFromMm(double mm);

// The template as the catalogue holds it: number `number`, its slots numbered from `firstSlot`.
WaybillTemplate waybillFromShop(const ShopTemplate& shop, int number, int firstSlot);
// A built-in (or shop) template as a shop template of the given name, picture included.
ShopTemplate shopFromWaybill(const WaybillTemplate& waybill, const QString& name);

// The bytes of a template's picture, wherever it is kept.
QByteArray waybillPictureBytes(const WaybillTemplate& waybill);

// The shop's templates this process knows, which every catalogue made afterwards appends to the
// built-in ones, in this order. Their pictures may be left out and fetched from `pictures` by
// name when a window first shows one, so that many templates cost start-up little.
using ShopPictureSource = std::function<QByteArray(const QString& name)>;
void installShopTemplates(const QList<ShopTemplate>& templates, ShopPictureSource pictures = {});
const QList<ShopTemplate>& installedShopTemplates();
// The same as the catalogue takes them: numbers from 34, slots from 598.
const QList<WaybillTemplate>& installedShopWaybills();
constexpr int builtInTemplateCount = 33;
constexpr int builtInSlotCount = 597;
// Raised by every install, so a catalogue can tell it holds an older set.
quint64 shopTemplatesGeneration();
// The picture of an installed template: its own bytes, else what the source gives.
QByteArray installedShopPicture(const QString& name);

}
