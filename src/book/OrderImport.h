#pragma once
#include "orders/OrderReport.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

class Connection;

// The column of excel that keeps each row's order numbers, joined with ",", for the print log
// and the shipment file. Made on the first import of orders into a book from before it.
QString orderNumbersColumn();
void ensureOrderNumbersColumn(Connection& connection);

// The mapping the clerk gave for a report with this header, kept in the book; nullopt when none.
std::optional<OrderColumns> rememberedOrderColumns(Connection& connection, const QStringList& header);
void rememberOrderColumns(Connection& connection, const QStringList& header, const OrderColumns& columns);
// What an import of a report with this header uses: the remembered mapping, else the columns
// recognised by their names.
OrderColumns orderColumnsFor(Connection& connection, const QStringList& header);

// Replaces the rows of excel with one row per parcel, in one transaction, and keeps the merged
// orders' own goods, quantity and remarks so that splitMergedRow can part them again.
void putParcelsIntoExcel(Connection& connection, const QVector<Parcel>& parcels);

// Reads the report (with `columns`, else orderColumnsFor its header) and puts its parcels into
// excel. Throws corvane::Error naming the file and the cause; excel is then as it was.
OrderReport importOrderReport(Connection& connection, const QString& fileName,
                              const std::optional<OrderColumns>& columns = std::nullopt);

// Splits the row of excel with this id into one row per order it merged, each with the
// recipient and its own goods, quantity and remarks, in one transaction. Returns the number of
// rows it became; throws corvane::Error when the row merged no orders the book still knows.
int splitMergedRow(Connection& connection, qint64 id);

}
