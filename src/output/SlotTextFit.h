#pragma once
#include <QFont>
#include <QString>
#include <QStringList>

namespace corvane {

struct TextSlot;

// What a slot's print box and view box carry for a value: the lines and the type they are
// printed in. Screen, preview and paper all take this one answer.
struct FittedText {
    QFont font;          // the print box's type (the view box shows `viewFont`)
    QFont viewFont;
    QStringList lines;
    bool shrunk = false; // smaller than the box's own type
    bool whole = true;   // every line ends inside the box (known only where shrinking was asked for)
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

}
