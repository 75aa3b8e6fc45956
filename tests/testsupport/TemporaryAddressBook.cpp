/*
 * Each method opens a Connection of its own on data.mdb in the temporary folder, so calls share
 * only that file. The constructor makes the folder the working directory and the destructor
 * returns to the previous one.
 */
#include "testsupport/TemporaryAddressBook.h"
#include "book/Connection.h"
#include "book/List.h"

#include <QDir>

namespace corvane::test {

TemporaryAddressBook::TemporaryAddressBook(bool withDatabase) : m_previousDirectory(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
    if (withDatabase)
        Connection::createDatabase(databasePath());
}

TemporaryAddressBook::~TemporaryAddressBook()
{
    // Runs before the member m_dir is destroyed and removes the folder, so the process is not left
    // in a deleted directory.
    QDir::setCurrent(m_previousDirectory);
}

QString TemporaryAddressBook::databasePath() const
{
    return m_dir.filePath(QStringLiteral("data.mdb"));
}

void TemporaryAddressBook::exec(const QString& sql, const QVariantList& params)
{
    Connection connection(databasePath());
    connection.open();
    connection.execute(sql, params);
}

void TemporaryAddressBook::insert(const QString& table, const QStringList& values)
{
    Connection connection(databasePath());
    // Takes only as many columns as there are values: three values into a five-column table fill
    // its first three columns, and values beyond the table's column count are dropped.
    const QStringList columns = connection.tableColumns(table).mid(0, values.size());
    QStringList names, marks;
    QVariantList params;
    for (int i = 0; i < columns.size(); ++i) {
        names << QLatin1Char('"') + columns[i] + QLatin1Char('"');
        // Numbered placeholders ?1, ?2 and so on, with each value bound as a string.
        marks << QStringLiteral("?%1").arg(i + 1);
        params << values[i];
    }
    connection.execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), marks.join(',')),
                       params);
}

QVector<QStringList> TemporaryAddressBook::rows(const QString& table) const
{
    Connection connection(databasePath());
    List list(&connection);
    list.setStatement(QStringLiteral("select * from ") + table);
    list.open();
    QVector<QStringList> all;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list.columns().size(); ++c)
            row << list.value(r, c);
        all << row;
    }
    return all;
}

QStringList TemporaryAddressBook::column(const QString& table, const QString& name) const
{
    Connection connection(databasePath());
    const int c = connection.tableColumns(table).indexOf(name);
    QStringList values;
    // An unknown column name gives index -1, and row.value(-1) yields "" for every row.
    for (const QStringList& row : rows(table))
        values << row.value(c);
    return values;
}

}
