/*
 * Builds a report page the size of the template's page. Its one band holds, for each text slot,
 * four thin rules framing the slot and a small label with its field name. It also holds the banner
 * at 12 points and millimetre scales along the band's top and left edges. Every coordinate is in
 * tenths of a millimetre.
 */
#include "printwindows/AlignmentSheet.h"

#include "output/TemplateReportPage.h"
#include "templates/BannerLabel.h"
#include "templates/WaybillTemplate.h"

namespace corvane {

namespace {

QFont labelType(int points)
{
    // A fixed face at the given size, used for both the field names and the scale numbers.
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(points);
    return font;
}

const QColor frameColour(0x20, 0x40, 0xa0);

}

AlignmentSheetPage::AlignmentSheetPage(const WaybillTemplate& t, QObject* parent)
    : ReportPage(QStringLiteral("AlignmentSheet%1").arg(t.number), parent)
{
    page.paperSize = PaperKind::UserDefined;
    page.orientation = PageOrientation::Portrait;
    page.width = t.pageWidth;
    page.length = t.pageLength;
    band.name = QStringLiteral("AlignmentBand%1").arg(t.number);
    band.width = t.bandWidthTenths();
    band.height = t.bandHeightTenths();
    reportTitle = QStringLiteral("校准页 · %1").arg(t.caption);

    QList<BandElement> elements;
    // Every print box: a thin frame, its field name inside the top-left corner.
    for (const TextSlot& slot : t.textSlots) {
        // The rules lie inside the slot's rectangle. For a box with left edge 100 and width 300,
        // the left rule covers 100 to 102 and the right rule covers 398 to 400.
        const QRectF r = slot.rectTenths().asQRectF();
        elements << BandElement::rule(TenthsRect(QRectF(r.left(), r.top(), r.width(), lineWidth)), frameColour)
                 << BandElement::rule(TenthsRect(QRectF(r.left(), r.bottom() - lineWidth, r.width(), lineWidth)),
                                      frameColour)
                 << BandElement::rule(TenthsRect(QRectF(r.left(), r.top(), lineWidth, r.height())), frameColour)
                 << BandElement::rule(TenthsRect(QRectF(r.right() - lineWidth, r.top(), lineWidth, r.height())),
                                      frameColour);
        // Inset past the frame, plus 3 on the left and 2 at the top, so the name clears the rules.
        BandElement name =
            BandElement::printBox(QStringLiteral("QRRichText%1").arg(slot.number),
                                  TenthsRect(r.adjusted(lineWidth + 3, lineWidth + 2, -lineWidth, -lineWidth)),
                                  labelType(6));
        name.colour = frameColour;
        name.lines = {printBoxFieldName(slot)};
        name.field = name.lines.first();
        name.value = name.field;
        elements << name;
    }
    QFont bannerType = bannerFont();
    bannerType.setPointSize(12);
    elements << BandElement::bannerLabel(QStringLiteral("QRLabel%1").arg(t.number), t.bannerTenths(bannerLabelSize()),
                                         bannerType, bannerText());
    // The scales: a tick every millimetre, longer every 5 and 10, numbered every 10 (centimetres).
    const auto scale = [&](bool top, double length) {
        // Ticks run from 0 up to the band length inclusive: a band width of 2005 gives ticks at 0
        // to 200 mm. Every tenth tick is 50 long, every fifth 35 long, and the rest 20.
        for (int mm = 0; mm * 10 <= length; ++mm) {
            const double reach = mm % 10 == 0 ? longTick : mm % 5 == 0 ? halfTick : tick;
            const double at = mm * 10.0;
            elements << BandElement::rule(
                TenthsRect(top ? QRectF(at, 0, lineWidth, reach) : QRectF(0, at, reach, lineWidth)));
            // Only whole centimetres past zero are numbered. The tick at 30 mm is labelled 3.
            if (mm % 10 != 0 || mm == 0)
                continue;
            BandElement number = BandElement::printBox(QStringLiteral("Scale%1%2").arg(top ? 'X' : 'Y').arg(mm),
                                                       TenthsRect(top ? QRectF(at + 5, longTick - 15, 60, 35)
                                                                      : QRectF(longTick - 10, at + 3, 60, 35)),
                                                       labelType(6));
            number.lines = {QString::number(mm / 10)};
            elements << number;
        }
    };
    // The scales follow the band's size, not the page's.
    scale(true, t.bandWidthTenths().value);
    scale(false, t.bandHeightTenths().value);
    band.elements = elements;
}

}
