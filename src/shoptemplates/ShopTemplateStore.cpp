/*
 * Keeps shop templates as rows of the book's shop_templates table, each row holding a name, the
 * template's JSON text and an optional picture blob. Readers first check that the table exists and
 * never create it, so they return nothing on a book that has never saved a template. Saving
 * creates the table when the book is writable, then deletes any row of the same name and inserts
 * the new one inside one transaction callback. The revision (row count and newest id) lets
 * refreshBookTemplates compare against a file-level static and skip reinstalling templates that
 * have not changed.
 */
#include "shoptemplates/ShopTemplateStore.h"

#include "book/Connection.h"
#include "core/Error.h"
#include "shoptemplates/TemplateFile.h"

namespace corvane {

namespace {

const QString tableName = QStringLiteral("shop_templates");

// Columns are taken by position: name, template_json, then the picture only when it was selected.
// templates(false) selects two columns, so its templates keep an empty picture. The picture name
// written into the JSON is discarded because the blob column is the picture's only source.
ShopTemplate fromRow(const QVariantList& row)
{
    QString pictureName;
    ShopTemplate shop = parseTemplateJson(row.at(1).toString().toUtf8(), &pictureName);
    shop.name = row.at(0).toString();   // the row's name is the one it is found by
    if (row.size() > 2)
        shop.picture = row.at(2).toByteArray();
    return shop;
}

}

ShopTemplateStore::ShopTemplateStore(Connection& connection) : m_connection(connection)
{}

const RecordTable& ShopTemplateStore::table()
{
    // The third argument is the single-column list containing name, passed as RecordTable's third
    // constructor argument.
    static const RecordTable shopTemplates{tableName,
                                           {{QStringLiteral("name"), ColumnType::Text},
                                            {QStringLiteral("template_json"), ColumnType::Text},
                                            {QStringLiteral("picture"), ColumnType::Blob}},
                                           {{QStringLiteral("name")}}};
    return shopTemplates;
}

// Readers only look: the table is made by the first template saved, so a book on a full disk or
// one that cannot be written still lists what it holds.
bool ShopTemplateStore::ready()
{
    return m_connection.hasTable(tableName);
}

QList<ShopTemplate> ShopTemplateStore::templates(bool withPictures)
{
    QList<ShopTemplate> list;
    if (!ready())
        return list;
    // Leaving the blob column out keeps a plain listing from loading every picture.
    const QString columns =
        withPictures ? QStringLiteral("name, template_json, picture") : QStringLiteral("name, template_json");
    // Ordering by id gives save order. A replaced template is deleted and inserted again, so it
    // sorts by its new row's id.
    for (const QVariantList& row :
         m_connection.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns, tableName))) {
        try {
            list.append(fromRow(row));
        } catch (const Error& e) {
            // A row written by a later version or by hand: the others still load.
            qWarning("shop template \"%s\" skipped: %s", qPrintable(row.at(0).toString()), qPrintable(e.message()));
        }
    }
    return list;
}

std::optional<ShopTemplate> ShopTemplateStore::find(const QString& name)
{
    if (!ready())
        return std::nullopt;
    // With more than one row of a name, the lowest id wins.
    const auto rows = m_connection.select(
        QStringLiteral("SELECT name, template_json, picture FROM %1 WHERE name = ?1 ORDER BY id").arg(tableName), {name});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRow(rows.first());
}

QByteArray ShopTemplateStore::picture(const QString& name)
{
    if (!ready())
        return {};
    const auto rows =
        m_connection.select(QStringLiteral("SELECT picture FROM %1 WHERE name = ?1 ORDER BY id").arg(tableName), {name});
    return rows.isEmpty() ? QByteArray() : rows.first().at(0).toByteArray();
}

bool ShopTemplateStore::contains(const QString& name)
{
    return ready()
           && !m_connection.select(QStringLiteral("SELECT id FROM %1 WHERE name = ?1").arg(tableName), {name}).isEmpty();
}

void ShopTemplateStore::save(const ShopTemplate& shop, bool replace)
{
    if (const QString problem = templateNameProblem(shop.name); !problem.isEmpty())
        throw Error(problem);
    // A read-only book gets no table. If it had none already, ready() stays false and the next
    // line throws.
    if (!m_connection.readOnly())
        m_connection.ensureTable(table());
    if (!ready())
        throw Error(QStringLiteral("通讯录是只读的，模板“%1”无法保存").arg(shop.name));
    m_connection.transaction([&] {
        if (contains(shop.name)) {
            if (!replace)
                throw Error(QStringLiteral("模板“%1”已经存在").arg(shop.name));
            // Deleting and then inserting inside the same transaction callback is how replace
            // works. No row is ever updated in place.
            m_connection.execute(QStringLiteral("DELETE FROM %1 WHERE name = ?1").arg(tableName), {shop.name});
        }
        // The JSON carries the entry name "picture" only as a marker that a picture exists.
        // fromRow ignores it and reads the blob column.
        const QString pictureName = shop.picture.isEmpty() ? QString() : QStringLiteral("picture");
        m_connection.insert(tableName,
                            {QStringLiteral("name"), QStringLiteral("template_json"), QStringLiteral("picture")},
                            {shop.name, QString::fromUtf8(templateJson(shop, pictureName)), shop.picture});
    });
}

bool ShopTemplateStore::remove(const QString& name)
{
    // contains() is false when the table is missing, so no DELETE is run against a table that does
    // not exist.
    if (!contains(name))
        return false;
    m_connection.execute(QStringLiteral("DELETE FROM %1 WHERE name = ?1").arg(tableName), {name});
    return true;
}

QString ShopTemplateStore::revision()
{
    if (!m_connection.hasTable(tableName))
        return QString();
    // An example is "3 17". Removing a row lowers the count, and any insert raises max(id), so
    // each save or removal changes the string. On an empty table max(id) is null and reads as 0,
    // giving "0 0".
    const auto rows = m_connection.select(QStringLiteral("SELECT count(*), max(id) FROM %1").arg(tableName));
    return rows.isEmpty()
               ? QString()
               : QStringLiteral("%1 %2").arg(rows.first().value(0).toLongLong()).arg(rows.first().value(1).toLongLong());
}

namespace {

// The book and revision the installed templates were read from, while nothing else installed others.
struct InstalledFrom {
    QString book;
    QString revision;
    // Compared with shopTemplatesGeneration() so the cache stops matching once the generation
    // moves on.
    quint64 generation = 0;
};
InstalledFrom& installedFrom()
{
    static InstalledFrom from;
    return from;
}

}

bool refreshBookTemplates(Connection& connection)
{
    const InstalledFrom& from = installedFrom();
    // All three must match for refresh to be skipped: the generation, the book's name and the
    // table's current revision.
    if (from.generation == shopTemplatesGeneration() && from.book == connection.bookName()
        && from.revision == ShopTemplateStore(connection).revision())
        return false;
    installBookTemplates(connection);
    return true;
}

void installBookTemplates(Connection& connection)
{
    // The revision is read before the templates. A save made between the two reads leaves an older
    // revision recorded here, so the next refresh installs again rather than missing it.
    const QString revision = ShopTemplateStore(connection).revision();
    installShopTemplates(ShopTemplateStore(connection).templates(),
                         [&connection](const QString& name) { return ShopTemplateStore(connection).picture(name); });
    installedFrom() = {connection.bookName(), revision, shopTemplatesGeneration()};
}

}
