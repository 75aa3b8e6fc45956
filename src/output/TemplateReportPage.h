#pragma once
#include "output/ReportPage.h"
#include "output/SlotTextFit.h"
#include "templates/SlotRows.h"

#include <QFont>
#include <QSize>

namespace corvane {

struct WaybillTemplate;

// The report page of one template of a print window's catalogue copy: page and band of the
// template's size, one print box per slot (QRRichTextK) and the banner label (QRLabelN).
// Its before-print handler fills the template from the rows (fillTemplate) and gives the print
// boxes their lines and type; the boxes are made again when the template's layoutRevision has
// moved, so moves and type changes made in the catalogue reach the next layout.
class TemplateReportPage : public ReportPage {
    Q_OBJECT
public:
    TemplateReportPage(WaybillTemplate& waybillTemplate, SlotRows rows, QObject* parent = nullptr);

    WaybillTemplate& waybillTemplate() const { return m_template; }
    void setRows(SlotRows rows) { m_rows = std::move(rows); }
    const SlotRows& rows() const { return m_rows; }

    // The band's before-print step: fill the template from the rows into the print boxes.
    void fillBand();
    // Page size, band, print boxes and banner label made from the template as it is now.
    void applyTemplate();

private:
    WaybillTemplate& m_template;
    SlotRows m_rows;
    quint64 m_builtRevision = 0;   // the template's layoutRevision the band was made at
    FitMemory m_fitMemory;
    // The banner's caption and type never change: measured once, not on every page of a batch.
    TemplateSize m_bannerLabelSize;
};

// A print box as a clerk names it: "收件人城市", "寄件单位", "收件人城市（大字）".
QString printBoxFieldName(const TextSlot& slot);

// The type a print box prints in: the slot's face and style in whole points.
QFont outputFont(const QFont& font);

}
