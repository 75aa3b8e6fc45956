/*
 * Builds and refills the report page of one waybill template. The constructor names the page and
 * band after the template's number, hooks the band's before-print step to fillBand and builds the
 * elements once through applyTemplate. applyTemplate makes one print box per text slot, in the
 * slots' order, and appends the banner label last. fillBand fits every slot's value through the
 * page's own fit memory and copies the lines, value, type and print decisions into the boxes by
 * index. That index match is the invariant the rest relies on.
 */
#include "output/TemplateReportPage.h"

#include "output/SlotTextFit.h"
#include "templates/BannerLabel.h"
#include "templates/TemplateFilling.h"
#include "templates/WaybillTemplate.h"

namespace corvane {

// Face and style stay as the slot has them; only the size is replaced, by fontWholePoints of the
// slot's type.
QFont outputFont(const QFont& font)
{
    QFont output(font);
    output.setPointSize(fontWholePoints(font));
    return output;
}

// A slot of any role other than Fixed and Sender takes the recipient prefix. A column already
// starting with either prefix is kept as it is, so a recipient slot on "城市" gives "收件人城市" while
// "寄件单位" stays unchanged.
QString printBoxFieldName(const TextSlot& slot)
{
    if (slot.role == SlotRole::Fixed)
        return QStringLiteral("固定文字");
    QString name = slot.column;
    if (!name.startsWith(QStringLiteral("寄件")) && !name.startsWith(QStringLiteral("收件")))
        name.prepend(slot.role == SlotRole::Sender ? QStringLiteral("寄件人") : QStringLiteral("收件人"));
    if (slot.largeType)
        name += QStringLiteral("（大字）");
    return name;
}

// The banner's size is measured here, once per page, and reused by every rebuild.
TemplateReportPage::TemplateReportPage(WaybillTemplate& waybillTemplate, SlotRows rows, QObject* parent)
    : ReportPage(QStringLiteral("QuickRep%1").arg(waybillTemplate.number), parent), m_template(waybillTemplate),
      m_rows(std::move(rows)), m_bannerLabelSize(bannerLabelSize())
{
    page.paperSize = PaperKind::UserDefined;
    page.orientation = PageOrientation::Portrait;
    band.name = QStringLiteral("QRBand%1").arg(waybillTemplate.number);
    // The handler captures `this`, so each print of the band fills from whatever rows setRows last
    // gave the page.
    band.beforePrint = [this](DetailBand&, bool&) { fillBand(); };
    applyTemplate();
}

void TemplateReportPage::fillBand()
{
    // The layout run's wrap cache answers the values that repeat on every page of a batch, and
    // the fit memory the sender's fitting.
    const QList<FittedText> filled = fillTemplate(m_template, m_rows, &m_fitMemory);
    // The band holds one box per slot plus the banner label, so a 12-slot template expects 13
    // elements. Any other count, or a layoutRevision moved since the last build, rebuilds the
    // elements before the index-based copy below.
    if (m_builtRevision != m_template.layoutRevision || band.elements.size() != filled.size() + 1)
        applyTemplate();
    // The elements keep their place; text and type follow the values.
    for (qsizetype i = 0; i < filled.size(); ++i) {
        BandElement& box = band.elements[i];
        box.lines = filled.at(i).lines;
        box.value = filled.at(i).value;
        box.font = filled.at(i).font;
        box.printLines = filled.at(i).printLines;
        box.printedLines = filled.at(i).printedLines;
        box.lost = filled.at(i).lost;
    }
}

void TemplateReportPage::applyTemplate()
{
    page.width = m_template.pageWidth;
    page.length = m_template.pageLength;
    band.width = m_template.bandWidthTenths();
    band.height = m_template.bandHeightTenths();

    // Recorded before building, so fillBand's check passes until the template's layoutRevision
    // moves again.
    m_builtRevision = m_template.layoutRevision;
    QList<BandElement> elements;
    elements.reserve(m_template.textSlots.size() + 1);
    for (const TextSlot& slot : m_template.textSlots) {
        BandElement box = BandElement::printBox(QStringLiteral("QRRichText%1").arg(slot.number), slot.rectTenths(),
                                                outputFont(slot.font));
        box.colour = slot.colour;
        box.alignment = slot.alignment;
        box.field = printBoxFieldName(slot);
        // The value is set here so a freshly built box carries it. Its lines and print decisions
        // come only from fillBand.
        box.value = slotText(slot, m_rows);
        elements.append(box);
    }
    QFont labelFont = bannerFont();
    // The banner prints at 12 pt whatever size bannerFont gives.
    labelFont.setPointSize(12);
    elements.append(BandElement::bannerLabel(QStringLiteral("QRLabel%1").arg(m_template.number),
                                             m_template.bannerTenths(m_bannerLabelSize), labelFont, bannerText()));
    // fillBand never sets this flag, so it only changes when the band is rebuilt.
    for (BandElement& e : elements)
        e.printing = !available();
    band.elements = std::move(elements);
}

}
