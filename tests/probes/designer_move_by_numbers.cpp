/*
 * Passes bare doubles to moveSelection instead of Millimetres values.
 */
#include "designer/DesignDocument.h"

void probe(corvane::DesignDocument& document)
{
    document.moveSelection(1.0, 0.0);
}
