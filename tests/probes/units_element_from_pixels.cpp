/*
 * Builds a print box straight from the slot's template-pixel rect.
 */
#include "output/BandElement.h"
#include "templates/TextSlot.h"
corvane::BandElement probe(const corvane::TextSlot& slot)
{
    return corvane::BandElement::printBox({}, slot.rect, slot.font);
}
