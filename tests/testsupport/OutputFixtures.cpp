/*
 * Builds a one-band test waybill page. A print box and a bold banner label are placed from
 * template pixels converted to tenths. The band's beforePrint hook fills the box with the current
 * row's text, or singleText without rows. It counts every call and records every text printed.
 */
#include "testsupport/OutputFixtures.h"

#include "typesetting/Fonts.h"
#include "typesetting/PageUnits.h"

namespace corvane::test {

OutputWaybill::OutputWaybill(double width, double length, double bandHeight)
{
    installFontSubstitutions();
    page.page.width = Tenths(width);
    page.page.length = Tenths(length);
    page.band.name = QStringLiteral("QRBand1");
    page.band.width = Tenths(width);
    page.band.height = Tenths(bandHeight);
    page.band.elements.append(BandElement::printBox(
        QStringLiteral("QRRichText1"),
        tenthsFromPixels(TemplateRect(TemplatePixels(120), TemplatePixels(100), TemplatePixels(97), TemplatePixels(22))),
        boxFont()));
    QFont bannerFont(QStringLiteral("微软雅黑"));
    bannerFont.setPointSize(12);
    bannerFont.setBold(true);
    page.band.elements.append(BandElement::bannerLabel(
        QStringLiteral("QRLabel1"),
        tenthsFromPixels(TemplateRect(TemplatePixels(72), TemplatePixels(64), TemplatePixels(305), TemplatePixels(23))),
        bannerFont, QStringLiteral("横幅")));
    // The hook captures this, so the fixture must outlive any printing of page.
    page.band.beforePrint = [this](DetailBand& band, bool&) {
        ++beforePrintCalls;
        const QString text = rows ? rows->current() : singleText;
        printedTexts << text;
        band.element(QStringLiteral("QRRichText1"))->lines = QStringList{text};
    };
}

void OutputWaybill::useRows(const QStringList& values)
{
    // The fixture owns the data set, and rows and page.dataSet point into it. A second call
    // replaces it and repoints both.
    ownedRows = std::make_unique<OutputRowsDataSet>(values);
    rows = ownedRows.get();
    page.dataSet = rows;
}

QFont OutputWaybill::boxFont() const
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(11);
    font.setBold(true);
    return font;
}

// Counting starts at 1: numberedRows(3, "R") gives R1, R2, R3; zero gives an empty list.
QStringList numberedRows(int count, const QString& prefix)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << prefix + QString::number(i);
    return rows;
}

}
