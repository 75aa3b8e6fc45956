/*
 * Converts between shop templates, kept in millimetres, and the catalogue's templates, kept in
 * 96-dpi pixels, and holds the process-wide set of installed shop templates. installShopTemplates
 * converts each shop template once, numbering templates from 34 and slots from 598 in order, and
 * replaces the whole registry with a raised generation. Catalogues take the converted list and
 * compare generations to tell when theirs is out of date. Picture bytes come from the template
 * itself, else from the registry's source by name, else from a resource file.
 */
#include "templates/ShopTemplate.h"

#include "templates/TextSlot.h"
#include "typesetting/Fonts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cmath>

namespace corvane {

namespace {

// A template without a banner keeps it far off its page, where it never prints.
constexpr TemplatePoint noBanner{TemplatePixels(-4096), TemplatePixels(-4096)};

// Replaced whole by each install, so its templates, picture source, generation and converted list
// belong to the same install.
struct Registry {
    QList<ShopTemplate> templates;
    ShopPictureSource pictures;
    quint64 generation = 0;
    QList<WaybillTemplate> waybills;   // as the catalogue takes them, made once per install
};

Registry& registry()
{
    static Registry installed;
    return installed;
}

QSize pictureSizeOf(const QByteArray& bytes)
{
    // Empty bytes give an invalid size; otherwise QImageReader reports the size, where the format
    // allows, without decoding the whole picture.
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

}

QByteArray waybillPictureBytes(const WaybillTemplate& waybill)
{
    // Own bytes come first; an empty resource then means a shop picture fetched by name; an
    // unreadable resource file gives empty bytes.
    if (!waybill.pictureData.isEmpty())
        return waybill.pictureData;
    if (waybill.pictureResource.isEmpty())
        return installedShopPicture(waybill.variant);
    QFile file(waybill.pictureResource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

Qt::Alignment alignmentOf(BoxAlign align)
{
    switch (align) {
    // Only the horizontal part is kept, which alignOf reads back, so the three alignments convert
    // both ways unchanged.
    case BoxAlign::Center: return Qt::AlignHCenter;
    case BoxAlign::Right: return Qt::AlignRight;
    case BoxAlign::Left: break;
    }
    return Qt::AlignLeft;
}

BoxAlign alignOf(Qt::Alignment alignment)
{
    // Checked before AlignRight, so a value holding both reads as Center; vertical flags are
    // ignored.
    if (alignment & Qt::AlignHCenter)
        return BoxAlign::Center;
    if (alignment & Qt::AlignRight)
        return BoxAlign::Right;
    return BoxAlign::Left;
}

}

double mmFromPixels(TemplatePixels pixels)
{
    // E.g. 1 px is 0.264583 mm, kept as 0.265; pixelsFromMm(0.265) rounds 1.0016 back to 1.
    return std::round(pixels.value * 25.4 / 96.0 * 1000.0) / 1000.0;
}

TemplatePixels pixelsFromMm(double mm)
{
    // Rounds to the nearest whole pixel, halves away from zero.
    return TemplatePixels(int(std::lround(mm * 96.0 / 25.4)));
}

WaybillTemplate waybillFromShop(const ShopTemplate& shop, int number, int firstSlot)
{
    WaybillTemplate t;
    t.number = number;
    t.company = shop.company;
    t.variant = shop.name;
    t.caption = shop.name;
    t.pageWidth = Tenths(shop.widthMm * 10.0);
    t.pageLength = Tenths(shop.lengthMm * 10.0);
    // The band and the picture area cover the whole page in pixels, e.g. 230 x 127 mm gives 869 x
    // 480.
    t.band = {pixelsFromMm(shop.widthMm), pixelsFromMm(shop.lengthMm)};
    t.pictureRect = TemplateRect({}, t.band);
    t.pictureData = shop.picture;
    t.pictureSize = pictureSizeOf(shop.picture);
    t.banner =
        shop.bannerMm ? TemplatePoint{pixelsFromMm(shop.bannerMm->x()), pixelsFromMm(shop.bannerMm->y())} : noBanner;
    // Slots are numbered on from firstSlot in box order, which installShopTemplates relies on to
    // keep numbers consecutive across templates.
    int slotNumber = firstSlot;
    for (const ShopBox& box : shop.boxes) {
        TextSlot slot;
        slot.number = slotNumber++;
        slot.templateNumber = number;
        slot.role = box.row == BoxRow::Sender      ? SlotRole::Sender
                    : box.row == BoxRow::Recipient ? SlotRole::Recipient
                                                   : SlotRole::Fixed;
        // A fixed box keeps its own text in column, which slotText returns as it stands.
        slot.column = box.row == BoxRow::Fixed ? box.text : box.column;
        slot.rect = TemplateRect(pixelsFromMm(box.xMm), pixelsFromMm(box.yMm), pixelsFromMm(box.widthMm),
                                 pixelsFromMm(box.heightMm));
        slot.viewRect = slot.rect;
        // Only the view box is widened, so lines break wider than the print box while its place
        // and height match it.
        slot.viewRect.width = TemplatePixels(slot.rect.width.value + pixelsFromMm(box.wrapExtraMm).value);
        slot.font = songTi(box.sizePx, box.bold);
        // The face is replaced only when the box names a family other than the one songTi gave.
        if (box.face != slot.font.family())
            slot.font.setFamily(box.face);
        slot.font.setItalic(box.italic);
        slot.largeType = box.largeType;
        slot.alignment = alignmentOf(box.align);
        slot.wrap = box.wrap;
        t.textSlots.append(slot);
    }
    return t;
}

ShopTemplate shopFromWaybill(const WaybillTemplate& waybill, const QString& name)
{
    ShopTemplate shop;
    shop.name = name;
    shop.company = waybill.company;
    // Tenths back to millimetres, e.g. 2300 tenths gives 230 mm.
    shop.widthMm = waybill.pageWidth.value / 10.0;
    shop.lengthMm = waybill.pageLength.value / 10.0;
    shop.picture = waybillPictureBytes(waybill);
    // A banner at the noBanner place is saved as none, so converting back keeps it off the page.
    if (waybill.banner != noBanner)
        shop.bannerMm = QPointF(mmFromPixels(waybill.banner.x), mmFromPixels(waybill.banner.y));
    for (const TextSlot& slot : waybill.textSlots) {
        ShopBox box;
        box.xMm = mmFromPixels(slot.rect.x);
        box.yMm = mmFromPixels(slot.rect.y);
        box.widthMm = mmFromPixels(slot.rect.width);
        box.heightMm = mmFromPixels(slot.rect.height);
        box.row = slot.role == SlotRole::Sender      ? BoxRow::Sender
                  : slot.role == SlotRole::Recipient ? BoxRow::Recipient
                                                     : BoxRow::Fixed;
        (box.row == BoxRow::Fixed ? box.text : box.column) = slot.column;
        box.sizePx = slot.fontPixelSize();
        box.face = slot.font.family();
        box.bold = slot.font.bold();
        box.italic = slot.font.italic();
        // Only the width tells where lines break; the view box's other differences are for the screen.
        if (slot.viewRect.width.value > slot.rect.width.value)
            box.wrapExtraMm = mmFromPixels(TemplatePixels(slot.viewRect.width.value - slot.rect.width.value));
        box.align = alignOf(slot.alignment);
        box.wrap = slot.wrap;
        box.largeType = slot.largeType;
        shop.boxes.append(box);
    }
    return shop;
}

void installShopTemplates(const QList<ShopTemplate>& templates, ShopPictureSource pictures)
{
    // Built aside and moved in at the end, so the registry changes in one assignment; the
    // generation is one past the previous install's.
    Registry installed{templates, std::move(pictures), registry().generation + 1, {}};
    int number = builtInTemplateCount + 1;
    int slot = builtInSlotCount + 1;
    for (const ShopTemplate& shop : templates) {
        installed.waybills.append(waybillFromShop(shop, number++, slot));
        // Each template's slots follow the previous one's, e.g. templates with 3 and 4 boxes get
        // slots 598-600 and 601-604.
        slot += int(shop.boxes.size());
    }
    registry() = std::move(installed);
}

const QList<WaybillTemplate>& installedShopWaybills()
{
    return registry().waybills;
}

quint64 shopTemplatesGeneration()
{
    return registry().generation;
}

const QList<ShopTemplate>& installedShopTemplates()
{
    return registry().templates;
}

QByteArray installedShopPicture(const QString& name)
{
    for (const ShopTemplate& shop : registry().templates)
        if (shop.name == name)
            return !shop.picture.isEmpty() || !registry().pictures ? shop.picture : registry().pictures(name);
    return {};
}

}
