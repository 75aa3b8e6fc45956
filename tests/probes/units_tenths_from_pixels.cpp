/*
 * Wraps the slot's template-pixel x as a Tenths value.
 */
#include "templates/TextSlot.h"
corvane::Tenths probe(const corvane::TextSlot& slot)
{
    return corvane::Tenths(slot.rect.x);
}
