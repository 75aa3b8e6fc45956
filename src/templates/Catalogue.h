#pragma once
// The template catalogue: 33 built-in waybill templates with 597 text slots, then the shop's own
// templates (numbers from 34, slots from 598), one copy per print window.
#include "templates/BannerLabel.h"
#include "templates/PrintWindowKind.h"
#include "templates/ShopTemplate.h"
#include "templates/SlotRole.h"
#include "templates/SlotRows.h"
#include "templates/TemplateFilling.h"
#include "templates/TextSlot.h"
#include "templates/WaybillTemplate.h"
#include "typesetting/PageUnits.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <optional>
#include <utility>

namespace corvane {

class Catalogue {
public:
    static constexpr int templateCount = builtInTemplateCount;
    static constexpr int slotCount = builtInSlotCount;

    // A fresh copy with the built-in type and positions, and the window's own differences.
    explicit Catalogue(PrintWindowKind window);

    PrintWindowKind window() const { return m_window; }

    // At most this many shop templates are taken; the catalogue keeps room for them.
    static constexpr int maxShopTemplates = 1000;
    // Takes the shop templates installed now in place of those it had (a window's report pages of
    // shop templates must be dropped first; built-in templates stay where they are).
    void loadShopTemplates();
    bool shopTemplatesCurrent() const;

    // Built-in and shop templates together, and whether a number is one of the shop's.
    int count() const { return int(m_templates.size()); }
    static bool isShopTemplate(int number) { return number > templateCount; }
    // The number of the shop template of that name, 0 when there is none.
    int shopTemplateNumber(const QString& name) const;

    // Templates 1..count() in order; a number outside them throws corvane::Error.
    const QList<WaybillTemplate>& templates() const { return m_templates; }
    const WaybillTemplate& waybillTemplate(int number) const;
    WaybillTemplate& waybillTemplate(int number);

    // Slots 1..597 and the shop's after them, wherever they lie; a number outside them throws corvane::Error.
    const TextSlot& slot(int slotNumber) const;
    TextSlot& slot(int slotNumber);
    int templateOfSlot(int slotNumber) const;

    // Moves every banner label, view box and print box of all templates (pictures,
    // pages and bands stay). No bounds: items may leave the page. The moves add up exactly in
    // 64 bits; an item's place follows the sum and stops at farthestPlace pixels either way,
    // (16,777,216 px, 4.4 km) far off any page, where device coordinates at any resolution
    // still fit an int.
    void moveAll(TemplateShift shift);
    TemplateShift moved() const { return m_moved; }
    static constexpr int farthestPlace = 1 << 24;
    // Both move every template's layoutRevision on.
    // Gives every slot that is not a large-type slot this type, print and view box alike.
    void setOrdinaryType(const QFont& font, const QColor& colour);
    // Whether every template's boxes shrink their type to fit their text (off in a fresh copy).
    void setShrinkToFit(bool shrink);
    bool shrinkToFit() const { return !m_templates.isEmpty() && m_templates.first().shrinkToFit; }

private:
    struct SlotPlace {
        int templateIndex = -1;
        int slotIndex = -1;
    };

    void applyOrdinaryType(const QFont& font, const QColor& colour, qsizetype firstIndex);

    PrintWindowKind m_window;
    QList<WaybillTemplate> m_templates;
    QList<SlotPlace> m_slotPlaces;   // index: slot number
    // As built, in order: each template's banner, then each slot's print and view box.
    QList<TemplatePoint> m_builtPlaces;
    qsizetype m_builtInPlaces = 0;
    quint64 m_shopGeneration = 0;
    std::optional<std::pair<QFont, QColor>> m_ordinaryType;   // as last set
    TemplateShift m_moved;
};

}
