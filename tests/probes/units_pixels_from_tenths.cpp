/*
 * Wraps a slot's x in tenths as a TemplatePixels value.
 */
#include "templates/TextSlot.h"
corvane::TemplatePixels probe(const corvane::TextSlot& slot)
{
    return corvane::TemplatePixels(slot.rectTenths().x.value);
}
