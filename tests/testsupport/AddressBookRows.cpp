/*
 * Fills address-book tables through List, one appended and posted row at a time. It also builds a
 * new book holding one sender in outr and one recipient in inr.
 */
#include "testsupport/AddressBookRows.h"

#include "book/Connection.h"
#include "book/List.h"

namespace corvane::test {

void appendAddressRows(Connection& connection, const QString& table, const QList<AddressRow>& rows)
{
    // The table is opened over all its rows; then each row is appended, given only the columns it
    // names, and posted before the next.
    List list(&connection);
    list.setStatement(QStringLiteral("select * from ") + table);
    list.open();
    for (const AddressRow& row : rows) {
        list.append();
        for (auto it = row.begin(); it != row.end(); ++it)
            list.field(it.key()).setText(it.value());
        list.post();
    }
}

void makeSenderAndRecipientBook(const QString& path, const QString& address, const QString& city)
{
    // The database file is created before a connection is opened on it.
    Connection::createDatabase(path);
    Connection connection(path);
    connection.open();
    appendAddressRows(
        connection, QStringLiteral("outr"),
        {{{"姓名", "王立新"}, {"手机", "13858123467"}, {"寄件单位", "青禾茶叶"}, {"地址", "杭州市西湖区文三路1号"}}});
    appendAddressRows(connection, QStringLiteral("inr"),
                      {{{"姓名", "李收件"}, {"手机", "13900000001"}, {"地址", address}, {"城市", city}}});
}

}
