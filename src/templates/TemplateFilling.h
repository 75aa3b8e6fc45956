#pragma once
#include "templates/SlotRows.h"
#include "templates/TextSlot.h"
#include "templates/WaybillTemplate.h"

#include <QFont>

class QPaintDevice;
#include <QString>
#include <QStringList>

namespace corvane {

// The value of the slot's column in the row of the slot's role; null gives "".
QString slotText(const TextSlot& slot, const SlotRows& rows);

// A view box is a sunken-bordered text box: 2 px of border and 1 px of text margin each side.
constexpr int viewBoxBorder = 2;
constexpr int viewBoxTextMargin = 1;

// The device view boxes measure text on: a 96-dpi screen, whatever the display in use.
QPaintDevice* viewBoxDevice();

// Width available to text inside a bordered view box of the given outer width, in pixels of
// the 96-dpi measuring device.
int viewBoxTextWidth(TemplatePixels viewBoxWidth);

// The lines a view box shows for a value: the value's own line breaks, plus the breaks
// where a line wraps at the box's width in the box's font (word boundary, else anywhere).
// An empty value gives no lines. Needs a QGuiApplication (font metrics).
QStringList viewBoxLines(const QString& value, const QFont& font, TemplatePixels viewBoxWidth);

// The lines slot's view box shows for these rows.
QStringList viewBoxLines(const TextSlot& slot, const SlotRows& rows);

}
