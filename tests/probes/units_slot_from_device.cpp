/*
 * Stores the device scale's rect of the slot's tenths into rect.
 */
#include "output/DeviceScale.h"
#include "templates/TextSlot.h"
void probe(corvane::TextSlot& slot, const corvane::DeviceScale& scale)
{
    slot.rect = scale.rect(slot.rectTenths());
}
