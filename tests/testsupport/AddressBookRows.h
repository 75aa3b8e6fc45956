#pragma once
#include <QHash>
#include <QList>
#include <QString>

namespace corvane {
class Connection;
}

namespace corvane::test {

// One row of an address book table: column name to text.
using AddressRow = QHash<QString, QString>;

// Appends `rows` to `table` (outr, inr, excel) of an open address book.
void appendAddressRows(Connection& connection, const QString& table, const QList<AddressRow>& rows);

// A new data.mdb at `path` with one sender (王立新 of 青禾茶叶) and one recipient (李收件) living
// at `address` in `city`: the book the template tests print from.
void makeSenderAndRecipientBook(const QString& path, const QString& address, const QString& city);

}
