/*
 * Assigns the slot's rect in tenths to its template-pixel rect.
 */
#include "templates/TextSlot.h"
void probe(corvane::TextSlot& slot)
{
    slot.rect = slot.rectTenths();
}
