/*
 * Assigns the slot's rect from a braced list of bare numbers.
 */
#include "templates/TextSlot.h"
void probe(corvane::TextSlot& slot)
{
    slot.rect = {120, 100, 97, 22};
}
