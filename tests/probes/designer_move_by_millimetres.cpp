#include "designer/DesignDocument.h"
#include "shoptemplates/FormPhoto.h"

// Millimetres made on purpose build (the probe beside it passes bare numbers).
QSize probe(corvane::DesignDocument& document)
{
    using namespace corvane;
    document.moveSelection(Millimetres(1), Millimetres(0));
    return storedPictureSize(Millimetres(230), Millimetres(127), QSize(900, 497));
}
