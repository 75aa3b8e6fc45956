#pragma once
#include "printlog/PrintLog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// One line of a shipment list, as marketplaces take them for batch shipping.
struct ShipmentLine {
    QString order;     // 订单号
    QString courier;   // 物流公司, as marketplaces name it
    QString waybill;   // 运单号: the number pre-printed on the form
};

// Which form shipped which order, from the print log: one line per order, a merged parcel giving a
// line for each of its orders with the same number. When an order was printed more than once (a
// jammed form printed again) its newest form counts.
struct ShipmentList {
    QList<ShipmentLine> lines;           // in the order the forms were printed
    qsizetype ordersWithoutNumber = 0;   // orders whose newest form was printed without its number: left out
    qsizetype formsWithoutOrders = 0;    // forms shipping no order (printed from the address book): left out

    // "共 N 个订单；…，未列入。"
    QString summary() const;

    static QStringList header();   // 订单号, 物流公司, 运单号

    // The forms printed in [from, to) (an invalid time: no bound), read page by page.
    static ShipmentList printedBetween(PrintLog& log, const QDateTime& from, const QDateTime& to);
    // The forms of these print jobs.
    static ShipmentList ofJobs(PrintLog& log, const QStringList& jobs);
    // From entries at hand, in any order.
    static ShipmentList of(const QList<PrintLogEntry>& entries);

    // Written beside the file and renamed over it; throws corvane::Error naming the file and the cause.
    // CSV in GBK, as marketplaces read it: a character GBK has not is refused, naming its order.
    void writeCsv(const QString& fileName) const;
    void writeXlsx(const QString& fileName) const;
};

// The courier a template's caption ("顺丰快递单模板", or a shop's own name holding it) names, as
// marketplaces list it ("顺丰速运"); empty for a caption naming no courier they know.
QString marketplaceCourier(const QString& caption);

}
