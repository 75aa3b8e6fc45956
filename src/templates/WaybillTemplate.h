#pragma once
#include "templates/TextSlot.h"
#include "typesetting/PageUnits.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

namespace corvane {

// One waybill template: a page of the paper form's size, its form picture, banner and slots.
struct WaybillTemplate {
    int number = 0;    // 1..33 (TabSheetN / QuickRepN / QRBandN)
    QString company;   // as the template menus show it: "EMS", "申通", ...
    QString variant;   // "模板一".."模板五", or empty
    QString caption;   // the print window's caption when this template is opened
    Tenths pageWidth;
    Tenths pageLength;
    TemplateSize band;             // the detail band, as large as the page
    TemplatePixels screenOffset;   // x of the page on its tab page
    TemplateRect pictureRect;      // where the form picture is scaled to (ImageN)
    QSize pictureSize;             // the JPEG's own size in pixels
    QString pictureResource;       // Qt resource path of the JPEG
    QByteArray pictureData;        // a shop template's own picture (JPEG or PNG), instead of a resource
    TemplatePoint banner;          // banner label's top-left (QRLabelN)
    QList<TextSlot> textSlots;     // ascending slot number
    // A value too long for its box at the box's type is printed smaller instead of cut (the
    // print window's 自动缩小字号); off, the box keeps its type and what does not fit is cut.
    bool shrinkToFit = false;
    // Moves on with every change of places or type, so that what was made from them (a report
    // page's boxes, a slot's last fitting) is made again. Whoever changes them moves it on.
    quint64 layoutRevision = 0;

    Tenths bandWidthTenths() const { return tenthsFromPixels(band.width); }
    Tenths bandHeightTenths() const { return tenthsFromPixels(band.height); }
    // The banner label, at its place and of the given size.
    TenthsRect bannerTenths(TemplateSize labelSize) const { return tenthsFromPixels(TemplateRect(banner, labelSize)); }
};

}
