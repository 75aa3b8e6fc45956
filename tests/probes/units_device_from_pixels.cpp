/*
 * Gives the device scale a slot's template-pixel rect without converting it.
 */
#include "output/DeviceScale.h"
#include "templates/TextSlot.h"
QRect probe(const corvane::TextSlot& slot, const corvane::DeviceScale& scale)
{
    return scale.rect(slot.rect);
}
