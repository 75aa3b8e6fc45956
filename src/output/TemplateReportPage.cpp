#include "output/TemplateReportPage.h"

#include "output/SlotTextFit.h"
#include "templates/BannerLabel.h"
#include "templates/TemplateFilling.h"
#include "templates/WaybillTemplate.h"

namespace corvane {

QFont outputFont(const QFont& font)
{
    QFont output(font);
    output.setPointSize(fontWholePoints(font));
    return output;
}

namespace {

// A print box as a clerk names it: "收件人城市", "寄件单位", "收件人城市（大字）".
QString fieldName(const TextSlot& slot)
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

}

TemplateReportPage::TemplateReportPage(WaybillTemplate& waybillTemplate, SlotRows rows, QObject* parent)
    : ReportPage(QStringLiteral("QuickRep%1").arg(waybillTemplate.number), parent),
      m_template(waybillTemplate), m_rows(std::move(rows)), m_bannerLabelSize(bannerLabelSize())
{
    Page.PaperSize = PaperKind::UserDefined;
    Page.Orientation = PageOrientation::Portrait;
    band.name = QStringLiteral("QRBand%1").arg(waybillTemplate.number);
    band.BeforePrint = [this](DetailBand&, bool&) { fillBand(); };
    takeTemplate();
}

void TemplateReportPage::fillBand()
{
    // The same filling as fillTemplate, each value in the type it fits; the layout run's wrap
    // cache answers the values that repeat on every page of a batch.
    auto& textSlots = m_template.textSlots;
    QStringList values;
    QList<FittedText> fitted;
    values.reserve(textSlots.size());
    fitted.reserve(textSlots.size());
    for (TextSlot& slot : textSlots) {
        values.append(slotText(slot, m_rows));
        fitted.append(fitSlot(fitted.size(), slot, values.last()));
        slot.lines = fitted.last().lines;
    }
    if (!bandMatchesTemplate())
        takeTemplate();
    // The elements keep their place; text and type follow the values.
    for (qsizetype i = 0; i < textSlots.size(); ++i) {
        BandElement& box = band.elements[i];
        box.lines = fitted.at(i).lines;
        box.value = values.at(i);
        box.font = fitted.at(i).font;
    }
}

const FittedText& TemplateReportPage::fitSlot(qsizetype index, const TextSlot& slot, const QString& value)
{
    const size_t i = size_t(index);
    if (m_lastFits.size() <= i)
        m_lastFits.resize(i + 1);
    std::optional<LastFit>& last = m_lastFits[i];
    const bool shrink = m_template.shrinkToFit;
    if (last && last->value == value && last->shrink == shrink && last->rect == slot.rect
        && last->viewRect == slot.viewRect && last->font == slot.font)
        return last->fitted;
    const bool sameType = i < m_sources.size() && m_sources[i].font == slot.font;
    last = LastFit{value, slot.rect, slot.viewRect, slot.font, shrink,
                   fitSlotText(slot, value, shrink, sameType ? m_sources[i].printFont : outputFont(slot.font))};
    return last->fitted;
}

bool TemplateReportPage::bandMatchesTemplate() const
{
    const auto& textSlots = m_template.textSlots;
    if (m_sources.size() != size_t(textSlots.size()) || band.elements.size() != textSlots.size() + 1
        || m_bannerSource != m_template.banner || Page.Width != m_template.pageWidth
        || Page.Length != m_template.pageLength || band.Height != m_template.bandTenths().height()
        || band.Width != m_template.bandTenths().width())
        return false;
    for (qsizetype i = 0; i < textSlots.size(); ++i) {
        const ElementSource& source = m_sources[size_t(i)];
        const TextSlot& slot = textSlots[i];
        if (source.rect != slot.rect || source.colour != slot.colour || source.font != slot.font)
            return false;
    }
    return true;
}

void TemplateReportPage::takeTemplate()
{
    Page.Width = m_template.pageWidth;
    Page.Length = m_template.pageLength;
    const QSizeF bandSize = m_template.bandTenths();
    band.Width = bandSize.width();
    band.Height = bandSize.height();

    QList<BandElement> elements;
    elements.reserve(m_template.textSlots.size() + 1);
    m_sources.clear();
    m_sources.reserve(size_t(m_template.textSlots.size()));
    m_bannerSource = m_template.banner;
    for (const TextSlot& slot : m_template.textSlots) {
        m_sources.push_back({slot.rect, slot.font, slot.colour, outputFont(slot.font)});
        BandElement box = BandElement::printBox(QStringLiteral("QRRichText%1").arg(slot.number),
                                                slot.rectTenths(), m_sources.back().printFont);
        box.colour = slot.colour;
        box.alignment = slot.alignment;
        box.lines = slot.lines;
        box.field = fieldName(slot);
        box.value = slotText(slot, m_rows);
        elements.append(box);
    }
    QFont labelFont = bannerFont();
    labelFont.setPointSize(12);
    elements.append(BandElement::bannerLabel(
        QStringLiteral("QRLabel%1").arg(m_template.number),
        QRectF(m_template.bannerTenths(), tenthsFromPixels(m_bannerLabelSize)), labelFont, bannerText()));
    for (BandElement& e : elements)
        e.printing = !available();
    band.elements = std::move(elements);
}

}
