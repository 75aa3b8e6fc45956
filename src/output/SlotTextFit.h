#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

struct SlotRows;
struct TextSlot;
struct WaybillTemplate;

// What a slot's print box and view box carry for a value: the lines and the type they are
// printed in. Screen, preview and paper all take this one answer.
struct FittedText {
    QFont font;   // the print box's type (the view box shows `viewFont`)
    QFont viewFont;
    QStringList lines;
    bool shrunk = false;   // smaller than the box's own type
    bool whole = true;     // every line ends inside the box
    QString value;         // the whole value the lines were made from
    // What the print box prints, decided once on the measuring device in the box's own size: the
    // lines as it sets them (each wrapped again at its width), how many of them end inside it,
    // and the text of the rest. Every device draws exactly these and reports `lost` as cut.
    QStringList printLines;
    int printedLines = 0;
    QString lost;
};

// The smallest type a box shrinks to, in pixels at 96 dpi: 9 px, and for the large-type city
// boxes 60 % of their own size.
double shrinkFloorPixels(const TextSlot& slot);

// The value laid out in the slot's box. Without shrinking, or where the value fits, the box's own
// type and the view box's lines. Otherwise the largest type in steps of half a pixel, down to the
// floor, at which every line ends inside the box; a value that does not fit even at the floor
// takes the floor and is cut as it would be at the box's type.
FittedText fitSlotText(const TextSlot& slot, const QString& value, bool shrink);
// The same with the box's print type made already (outputFont of the slot's type).
FittedText fitSlotText(const TextSlot& slot, const QString& value, bool shrink, const QFont& printFont);

// What a report page keeps of its template's fillings: each slot's measures of its box and type,
// and the values it was given (the sender's repeat on every page of a batch, and a column such as
// the contents or the remark holds a few values over and over), answered again without fitting
// while the template's layoutRevision and shrinking stay. One memory serves one template.
class FitMemory {
public:
    FitMemory();
    ~FitMemory();
    FitMemory(const FitMemory&) = delete;
    FitMemory& operator=(const FitMemory&) = delete;

    const FittedText& fit(const WaybillTemplate& waybillTemplate, qsizetype slotIndex, const QString& value);

private:
    struct Slot;
    std::optional<quint64> m_revision;   // of the template the entries were made for
    bool m_shrink = false;
    std::vector<std::unique_ptr<Slot>> m_slots;   // by slot index
};

// A template filled from rows: for every slot, in the template's order, its value and the lines
// and type it is printed in (fitted as fitSlotText does, shrinking where the template shrinks).
// The view boxes, the report page's band and anything else that shows a filled template take
// this one answer. With a memory, what stayed since its last filling is not fitted again.
QList<FittedText> fillTemplate(const WaybillTemplate& waybillTemplate, const SlotRows& rows, FitMemory* memory = nullptr);
// The one slot of fillTemplate (a view box shows one).
FittedText fillSlot(const WaybillTemplate& waybillTemplate, const TextSlot& slot, const SlotRows& rows);

}
