/*
 * Builds one print window's copy of the template catalogue from the built-in tables, then appends
 * the installed shop templates. The constructor turns template and slot rows into templates and
 * slots, applies the difference entries that carry this window's bit, and records every banner and
 * box corner as built. loadShopTemplates later cuts the lists back to the built-ins and appends
 * the current shop set. Slot numbers resolve through m_slotPlaces, and moveAll and
 * applyOrdinaryType rework places and type from the recorded built places and the stored move and
 * type, so both carry over to each new shop set.
 */
#include "templates/Catalogue.h"

#include "core/Error.h"
#include "templates/CatalogueData.h"
#include "templates/ShopTemplate.h"
#include "typesetting/Fonts.h"

#include <algorithm>
#include <limits>

namespace corvane {

using namespace catalogue_data;

namespace {

// Slot rows at this pixel size are ordinary; any other size marks the slot as large type, which
// setOrdinaryType leaves alone.
constexpr int ordinaryPixelSize = 15;

QString pictureResourceFor(int templateNumber, QSize pixels)
{
    // The template number is padded to two digits and followed by the picture's pixel size, e.g.
    // template 7 at 800x500 gives :/forms/form07_800x500.jpg.
    return QStringLiteral(":/forms/form%1_%2x%3.jpg")
        .arg(templateNumber, 2, 10, QLatin1Char('0'))
        .arg(pixels.width())
        .arg(pixels.height());
}

bool isViewItem(Item item)
{
    return item == Item::ViewX || item == Item::ViewY || item == Item::ViewWidth;
}

void applyToSlot(TextSlot& slot, Item item, TemplatePixels value)
{
    // The view box shares the slot's place, so it moves and resizes with it.
    switch (item) {
    case Item::SlotX:
        slot.rect.x = value;
        slot.viewRect.x = value;
        break;
    case Item::SlotY:
        slot.rect.y = value;
        slot.viewRect.y = value;
        break;
    case Item::SlotWidth:
        slot.rect.width = value;
        slot.viewRect.width = value;
        break;
    case Item::SlotHeight:
        slot.rect.height = value;
        slot.viewRect.height = value;
        break;
    // The value is ignored here; the slot only loses bold, since every slot row is built bold.
    case Item::SlotRegular: slot.font.setBold(false); break;
    case Item::ViewX: slot.viewRect.x = value; break;
    case Item::ViewY: slot.viewRect.y = value; break;
    case Item::ViewWidth: slot.viewRect.width = value; break;
    default: break;
    }
}

void applyToTemplate(WaybillTemplate& t, Item item, double value)
{
    // Pixel items truncate the value toward zero, e.g. 12.7 becomes 12; PageLength alone keeps the
    // fraction, as tenths.
    const TemplatePixels pixels(static_cast<int>(value));
    switch (item) {
    case Item::BandHeight: t.band.height = pixels; break;
    case Item::PageLength: t.pageLength = Tenths(value); break;
    case Item::PictureY: t.pictureRect.y = pixels; break;
    case Item::PictureHeight: t.pictureRect.height = pixels; break;
    case Item::PicturePixelWidth: t.pictureSize.setWidth(pixels.value); break;
    case Item::PicturePixelHeight: t.pictureSize.setHeight(pixels.value); break;
    case Item::ScreenOffset: t.screenOffset = pixels; break;
    case Item::BannerX: t.banner.x = pixels; break;
    case Item::BannerY: t.banner.y = pixels; break;
    default: break;
    }
}

bool isSlotItem(Item item)
{
    // Relies on the Item order: SlotX through ViewWidth come first, so every item up to ViewWidth
    // addresses slots and the rest address templates.
    return item <= Item::ViewWidth;
}

}

Catalogue::Catalogue(PrintWindowKind window) : m_window(window)
{
    // Slots are attached below by templateNumber - 1, so the template rows must list number n at
    // index n - 1.
    for (const TemplateRow& row : templateRows()) {
        WaybillTemplate t;
        t.number = row.number;
        t.company = QString::fromUtf8(row.company);
        t.variant = QString::fromUtf8(row.variant);
        t.caption = QString::fromUtf8(row.caption);
        t.pageWidth = Tenths(row.pageWidth);
        t.pageLength = Tenths(row.pageLength);
        t.band = {TemplatePixels(row.bandWidth), TemplatePixels(row.bandHeight)};
        t.screenOffset = TemplatePixels(row.screenOffset);
        t.pictureRect = TemplateRect(TemplatePixels(row.pictureX), TemplatePixels(row.pictureY),
                                     TemplatePixels(row.pictureWidth), TemplatePixels(row.pictureHeight));
        t.pictureSize = QSize(row.picturePixelWidth, row.picturePixelHeight);
        t.banner = {TemplatePixels(row.bannerX), TemplatePixels(row.bannerY)};
        m_templates.append(t);
    }

    for (const SlotRow& row : slotRows()) {
        TextSlot slot;
        slot.number = row.number;
        slot.templateNumber = row.templateNumber;
        slot.role = row.role == 'S' ? SlotRole::Sender : SlotRole::Recipient;
        slot.column = QString::fromUtf8(row.column);
        slot.rect = TemplateRect(TemplatePixels(row.x), TemplatePixels(row.y), TemplatePixels(row.width),
                                 TemplatePixels(row.height));
        slot.viewRect = slot.rect;
        slot.font = songTi(row.fontPixelSize, true);
        // E.g. a 48-px city box gets largeType true, a 15-px box false.
        slot.largeType = row.fontPixelSize != ordinaryPixelSize;
        m_templates[row.templateNumber - 1].textSlots.append(slot);
    }

    // Index 0 stays unused so a slot number is its own index; slot() checks against size - 1.
    m_slotPlaces.resize(slotCount + 1);
    for (int ti = 0; ti < m_templates.size(); ++ti) {
        auto& list = m_templates[ti].textSlots;
        // Sorting makes each template's slots follow slot order whatever the row order, and the
        // places recorded next point into the sorted lists.
        std::sort(list.begin(), list.end(), [](const TextSlot& a, const TextSlot& b) { return a.number < b.number; });
        for (int si = 0; si < list.size(); ++si)
            m_slotPlaces[list[si].number] = {ti, si};
    }

    // Slot changes first, then the view boxes that differ from their (changed) slot.
    const unsigned bit = windowBit(window);
    for (bool viewPass : {false, true}) {
        for (const Difference& d : differences()) {
            if (!(d.windows & bit) || isViewItem(d.item) != viewPass)
                continue;
            // first..last is inclusive, so one entry covers a run of slots or templates; a number
            // out of range throws from the lookup.
            for (int n = d.first; n <= d.last; ++n) {
                if (isSlotItem(d.item))
                    applyToSlot(slot(n), d.item, TemplatePixels(static_cast<int>(d.value)));
                else
                    applyToTemplate(waybillTemplate(n), d.item, d.value);
            }
        }
    }

    for (WaybillTemplate& t : m_templates) {
        // Derived after the differences, because PicturePixelWidth and PicturePixelHeight entries
        // can change pictureSize.
        t.pictureResource = pictureResourceFor(t.number, t.pictureSize);
        // The order pushed here, banner then each slot's print box and view box, is the order
        // moveAll reads back by index.
        m_builtPlaces.append(t.banner);
        for (const TextSlot& s : t.textSlots)
            m_builtPlaces << s.rect.topLeft() << s.viewRect.topLeft();
    }
    // Everything past this count belongs to shop templates and is dropped on each reload.
    m_builtInPlaces = m_builtPlaces.size();
    // Room for every shop template up front: the built-in templates never move in memory, so
    // report pages that refer to them stay valid when the shop's templates are loaded again.
    m_templates.reserve(templateCount + maxShopTemplates);
    loadShopTemplates();
}

void Catalogue::loadShopTemplates()
{
    // Cutting back to the built-in sizes drops the previous shop templates together with their
    // slot places and built places.
    m_templates.resize(templateCount);
    m_slotPlaces.resize(slotCount + 1);
    m_builtPlaces.resize(m_builtInPlaces);
    const QList<WaybillTemplate>& shops = installedShopWaybills();
    // Templates past maxShopTemplates are not taken, which keeps the list within the capacity
    // reserved in the constructor.
    for (qsizetype i = 0; i < shops.size() && i < maxShopTemplates; ++i) {
        m_templates.append(shops.at(i));
        const WaybillTemplate& t = m_templates.last();
        m_builtPlaces.append(t.banner);
        for (qsizetype si = 0; si < t.textSlots.size(); ++si) {
            const TextSlot& slot = t.textSlots.at(si);
            // Appending here matches slot numbers because installed shop templates are numbered
            // from 34 and their slots from 598 in install order, the same order they land in these
            // lists.
            m_slotPlaces.append({t.number - 1, int(si)});
            m_builtPlaces << slot.rect.topLeft() << slot.viewRect.topLeft();
        }
    }
    // Recorded so shopTemplatesCurrent turns false after a later install.
    m_shopGeneration = shopTemplatesGeneration();
    // The window's moves, type and shrinking apply to them as to the built-in ones.
    // Untouched, they share their slots with the installed ones.
    if (!m_moved.isNull())
        moveAll(TemplateShift());
    if (m_ordinaryType)
        applyOrdinaryType(m_ordinaryType->first, m_ordinaryType->second, templateCount);
    for (qsizetype i = templateCount; i < m_templates.size(); ++i)
        m_templates[i].shrinkToFit = m_templates.first().shrinkToFit;
}

bool Catalogue::shopTemplatesCurrent() const
{
    return m_shopGeneration == shopTemplatesGeneration();
}

namespace {

void checkTemplateNumber(int number, qsizetype count)
{
    if (number < 1 || number > count)
        throw Error(QStringLiteral("模板号 %1 不存在（应为 1 到 %2）").arg(number).arg(count));
}

void checkSlotNumber(int slotNumber, qsizetype count)
{
    if (slotNumber < 1 || slotNumber > count)
        throw Error(QStringLiteral("文本框号 %1 不存在（应为 1 到 %2）").arg(slotNumber).arg(count));
}

}

const WaybillTemplate& Catalogue::waybillTemplate(int number) const
{
    // Numbers are 1-based: template n sits at index n - 1.
    checkTemplateNumber(number, m_templates.size());
    return m_templates[number - 1];
}

WaybillTemplate& Catalogue::waybillTemplate(int number)
{
    checkTemplateNumber(number, m_templates.size());
    return m_templates[number - 1];
}

const TextSlot& Catalogue::slot(int slotNumber) const
{
    checkSlotNumber(slotNumber, m_slotPlaces.size() - 1);
    const SlotPlace place = m_slotPlaces[slotNumber];
    return m_templates[place.templateIndex].textSlots[place.slotIndex];
}

TextSlot& Catalogue::slot(int slotNumber)
{
    checkSlotNumber(slotNumber, m_slotPlaces.size() - 1);
    const SlotPlace place = m_slotPlaces[slotNumber];
    return m_templates[place.templateIndex].textSlots[place.slotIndex];
}

int Catalogue::shopTemplateNumber(const QString& name) const
{
    // Only shop templates are searched and the first match wins; the index turns back into a
    // number, e.g. index 33 gives template 34.
    for (qsizetype i = templateCount; i < m_templates.size(); ++i)
        if (m_templates.at(i).variant == name)
            return int(i) + 1;
    return 0;
}

int Catalogue::templateOfSlot(int slotNumber) const
{
    return slot(slotNumber).templateNumber;
}

namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // On overflow the result clamps toward the sign of b, e.g. max - 1 plus 5 gives max.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// A built coordinate plus the whole move, as far as a place on a page can go; the move itself
// is kept whole, so opposite moves always bring the items back.
TemplatePixels movedCoordinate(TemplatePixels built, qint64 moved)
{
    const qint64 place = saturatingAdd(built.value, moved);
    // E.g. a built x of 100 with a total move of 2^24 gives 16,777,316, clamped to 16,777,216.
    return TemplatePixels(int(std::clamp<qint64>(place, -Catalogue::farthestPlace, Catalogue::farthestPlace)));
}

TemplatePoint movedPoint(TemplatePoint built, TemplateShift moved)
{
    return {movedCoordinate(built.x, moved.x), movedCoordinate(built.y, moved.y)};
}

}

void Catalogue::moveAll(TemplateShift shift)
{
    // The total is kept rather than the last step, because places are recomputed from the built
    // ones instead of shifted from where they now are.
    m_moved = TemplateShift(saturatingAdd(m_moved.x, shift.x), saturatingAdd(m_moved.y, shift.y));
    // i walks m_builtPlaces in the order it was filled, so the templates and their slot counts
    // must match those recorded at build and load time.
    qsizetype i = 0;
    for (WaybillTemplate& t : m_templates) {
        ++t.layoutRevision;
        t.banner = movedPoint(m_builtPlaces.at(i++), m_moved);
        for (TextSlot& s : t.textSlots) {
            // A place set directly on a box after building is replaced here by its built place
            // plus the move.
            s.rect.moveTopLeft(movedPoint(m_builtPlaces.at(i++), m_moved));
            s.viewRect.moveTopLeft(movedPoint(m_builtPlaces.at(i++), m_moved));
        }
    }
}

void Catalogue::setOrdinaryType(const QFont& font, const QColor& colour)
{
    // Stored so loadShopTemplates can give the same type to shop templates taken later.
    m_ordinaryType = std::make_pair(font, colour);
    applyOrdinaryType(font, colour, 0);
}

void Catalogue::applyOrdinaryType(const QFont& font, const QColor& colour, qsizetype firstIndex)
{
    for (qsizetype i = firstIndex; i < m_templates.size(); ++i) {
        WaybillTemplate& t = m_templates[i];
        ++t.layoutRevision;
        for (TextSlot& s : t.textSlots)
            if (!s.largeType) {
                s.font = font;
                s.colour = colour;
            }
    }
}

void Catalogue::setShrinkToFit(bool shrink)
{
    for (WaybillTemplate& t : m_templates)
        t.shrinkToFit = shrink;
}

}
