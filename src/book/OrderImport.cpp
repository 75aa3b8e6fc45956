/*
 * Loads the parcels of an order report into the excel table, replacing what it held. For each
 * merged parcel it also keeps the per-order goods, quantity and remarks in order_parts, so that
 * splitMergedRow can later turn one merged excel row back into one row per order. The report's
 * column mapping is stored in the book settings, keyed by the exact header. importOrderReport
 * reads with given, remembered or recognized columns, then calls putParcelsIntoExcel. The two
 * writers refuse a read-only connection before touching anything.
 */
#include "book/OrderImport.h"

#include "book/BookSettings.h"
#include "book/Connection.h"
#include "core/Error.h"

namespace corvane {

namespace {

// The orders merged into a parcel, each with its own goods, quantity and remarks.
const RecordTable& orderPartsTable()
{
    static const RecordTable table{QStringLiteral("order_parts"),
                                   {{QStringLiteral("order_number")},
                                    {QStringLiteral("goods")},
                                    {QStringLiteral("quantity")},
                                    {QStringLiteral("remarks")}},
                                   {{QStringLiteral("order_number")}}};
    return table;
}

QString settingName(const QStringList& header)
{
    // The key holds the whole header joined by tabs, so a header that differs in any name or in
    // column order gets a mapping of its own.
    return QStringLiteral("订单列：") + header.join(QLatin1Char('\t'));
}

QStringList excelColumns()
{
    return Connection::recipientColumns() + QStringList{orderNumbersColumn()};
}

// A row of excel in excelColumns() order.
QStringList rowOf(const Parcel& parcel, const QStringList& orders, const QString& goods, const QString& quantity,
                  const QString& remarks)
{
    // 姓名 城市 收件单位 邮编 地址 手机 电话 内件品名 数量 备注, then 订单号.
    return {parcel.name,
            parcel.city,
            QString(),
            parcel.postcode,
            parcel.address,
            parcel.mobile,
            parcel.phone,
            goods,
            quantity,
            remarks,
            orders.join(QLatin1Char(','))};
}

}

QString orderNumbersColumn()
{
    return QStringLiteral("订单号");
}

void ensureOrderNumbersColumn(Connection& connection)
{
    // Books made without this column get it once, on the first import or check.
    if (!connection.tableColumns(QStringLiteral("excel")).contains(orderNumbersColumn()))
        connection.execute(
            QStringLiteral("ALTER TABLE excel ADD COLUMN %1 TEXT").arg(Connection::quotedName(orderNumbersColumn())));
}

std::optional<OrderColumns> rememberedOrderColumns(Connection& connection, const QStringList& header)
{
    return orderColumnsOfText(BookSettings(connection).value(settingName(header)), header.size());
}

void rememberOrderColumns(Connection& connection, const QStringList& header, const OrderColumns& columns)
{
    BookSettings(connection).setValue(settingName(header), orderColumnsText(columns));
}

OrderColumns orderColumnsFor(Connection& connection, const QStringList& header)
{
    if (const std::optional<OrderColumns> remembered = rememberedOrderColumns(connection, header))
        return *remembered;
    // Used only when nothing is remembered for this exact header.
    return recognizeOrderColumns(header);
}

void putParcelsIntoExcel(Connection& connection, const QVector<Parcel>& parcels)
{
    if (connection.readOnly())
        throw Error(connection.readOnlyNotice());
    // Adding the column, clearing both tables and inserting all happen in one transaction.
    connection.transaction([&] {
        ensureOrderNumbersColumn(connection);
        connection.ensureTable(orderPartsTable());
        connection.execute(QStringLiteral("DELETE FROM excel"));
        // Cleared along with excel so that parts from an earlier import do not stay behind beside
        // the new rows.
        connection.execute(QStringLiteral("DELETE FROM order_parts"));
        qsizetype next = 0;
        connection.insertMany(QStringLiteral("excel"), excelColumns(), [&](QStringList& row) {
            // Feeds insertMany one parcel per call and returns false when all are used.
            if (next == parcels.size())
                return false;
            const Parcel& p = parcels[next++];
            row = rowOf(p, p.orders, p.goods, p.quantity, p.remarks);
            return true;
        });
        QVector<QVariantList> parts;
        for (const Parcel& p : parcels) {
            // A parcel with fewer than two parts is not merged and has nothing to split, so no
            // parts are stored for it.
            if (p.parts.size() < 2)
                continue;
            for (const OrderPart& part : p.parts)
                parts.append({part.number, part.goods, part.quantity, part.remarks});
        }
        if (!parts.isEmpty())
            connection.insert(orderPartsTable().name,
                              {QStringLiteral("order_number"), QStringLiteral("goods"), QStringLiteral("quantity"),
                               QStringLiteral("remarks")},
                              parts);
    });
}

OrderReport importOrderReport(Connection& connection, const QString& fileName, const std::optional<OrderColumns>& columns)
{
    OrderReportReader reader(fileName);
    OrderReport report = reader.read(columns ? *columns : orderColumnsFor(connection, reader.header()));
    putParcelsIntoExcel(connection, report.parcels);
    return report;
}

int splitMergedRow(Connection& connection, qint64 id)
{
    if (connection.readOnly())
        throw Error(connection.readOnlyNotice());
    const QString notMerged = QStringLiteral("这一行不是合并的订单，没有可拆分的。");
    // A book that never had an order import has neither the column nor the table; both are checked
    // before the transaction.
    if (!connection.tableColumns(QStringLiteral("excel")).contains(orderNumbersColumn())
        || !connection.hasTable(orderPartsTable().name))
        throw Error(notMerged);
    int rows = 0;
    connection.transaction([&] {
        QStringList quoted;
        for (const QString& column : excelColumns())
            quoted << Connection::quotedName(column);
        const auto found = connection.select(QStringLiteral("SELECT %1 FROM excel WHERE %2 = ?1")
                                                 .arg(quoted.join(QStringLiteral(", ")), connection.idColumn()),
                                             {id});
        if (found.isEmpty())
            throw Error(QStringLiteral("这一行已不在导入列表里，请刷新。"));
        const QVariantList& values = found.first();
        Parcel parcel;
        parcel.name = values.value(0).toString();
        parcel.city = values.value(1).toString();
        const QString company = values.value(2).toString();
        parcel.postcode = values.value(3).toString();
        parcel.address = values.value(4).toString();
        parcel.mobile = values.value(5).toString();
        parcel.phone = values.value(6).toString();
        // Index 10 is the order-numbers column, after the ten recipient columns rowOf lists.
        // "A1,A2" gives two orders, while "A1" or "A1," gives one and is refused.
        const QStringList orders = values.value(10).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (orders.size() < 2)
            throw Error(notMerged);
        QVector<QStringList> split;
        for (const QString& number : orders) {
            // If one order number was stored more than once, the part with the highest id is used.
            const auto part = connection.select(QStringLiteral("SELECT goods, quantity, remarks FROM order_parts "
                                                               "WHERE order_number = ?1 ORDER BY id DESC LIMIT 1"),
                                                {number});
            // Thrown while the loop is still running, before the merged row is deleted at 603.
            if (part.isEmpty())
                throw Error(QStringLiteral("订单“%1”的内件没有记下（列表不是这次订单导入的），不能拆分。").arg(number));
            QStringList row = rowOf(parcel, {number}, part.first().value(0).toString(),
                                    part.first().value(1).toString(), part.first().value(2).toString());
            row[2] = company;
            split << row;
        }
        // The merged row is removed only after every order's part has been found. The split rows
        // then take its place, with the company copied from the merged row.
        connection.execute(QStringLiteral("DELETE FROM excel WHERE %1 = ?1").arg(connection.idColumn()), {id});
        qsizetype next = 0;
        rows = connection.insertMany(QStringLiteral("excel"), excelColumns(), [&](QStringList& row) {
            if (next == split.size())
                return false;
            row = split[next++];
            return true;
        });
    });
    // The count insertMany reports, which is one per order number for a complete split.
    return rows;
}

}
