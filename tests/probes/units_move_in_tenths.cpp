/*
 * Shifts every slot by a TemplateShift built from Tenths, including 26.5.
 */
#include "templates/Catalogue.h"
void probe(corvane::Catalogue& catalogue)
{
    catalogue.moveAll(corvane::TemplateShift(corvane::Tenths(26.5), corvane::Tenths(0)));
}
