/*
 * Keeps small settings as rows of a name/value record table inside the book, read and written
 * through the shared Connection. The table is made by the first save; reads tolerate its absence,
 * and each save deletes every row with the name before it inserts the new value.
 */
#include "book/BookSettings.h"

#include "core/Error.h"

namespace corvane {

const RecordTable& BookSettings::table()
{
    static const RecordTable settings{QStringLiteral("settings"),
                                      {{QStringLiteral("name")}, {QStringLiteral("value")}},
                                      {{QStringLiteral("name")}}};
    return settings;
}

QString BookSettings::value(const QString& name)
{
    // Made by the first setting saved, not by reading: a full disk still reads the book.
    if (!m_connection.hasTable(table().name))
        return QString();
    // The newest row wins (highest id), so even if a name appears twice, the last value saved is
    // the one read.
    const auto rows =
        m_connection.select(QStringLiteral("SELECT value FROM settings WHERE name = ?1 ORDER BY id DESC LIMIT 1"),
                            {name});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

void BookSettings::setValue(const QString& name, const QString& value)
{
    if (m_connection.readOnly())
        throw Error(m_connection.readOnlyNotice());
    // The table is made, or the read-only case refused, before the transaction; ensureTable joins
    // this work when a transaction is already open.
    m_connection.ensureTable(table());
    m_connection.transaction([&] {
        // Delete and insert commit together, so a reader sees either the old value or the new one,
        // and an empty value leaves no row.
        m_connection.execute(QStringLiteral("DELETE FROM settings WHERE name = ?1"), {name});
        if (!value.isEmpty())
            m_connection.insert(table().name, {QStringLiteral("name"), QStringLiteral("value")}, {name, value});
    });
}

}
