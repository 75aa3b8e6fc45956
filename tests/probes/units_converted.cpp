#include "output/BandElement.h"
#include "output/DeviceScale.h"
#include "templates/Catalogue.h"

// Each unit made and converted on purpose builds (the probes beside it make the same mistakes).
QRect probe(corvane::Catalogue& catalogue, const corvane::DeviceScale& scale)
{
    using namespace corvane;
    catalogue.slot(1).rect =
        TemplateRect(TemplatePixels(120), TemplatePixels(100), TemplatePixels(97), TemplatePixels(22));
    catalogue.moveAll(TemplateShift(0, 3));
    return scale.rect(BandElement::printBox({}, catalogue.slot(1).rectTenths(), {}).rect);
}
