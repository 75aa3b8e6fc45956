#pragma once
#include "templates/ShopTemplate.h"

#include <QList>
#include <optional>

namespace corvane {

class Connection;
struct RecordTable;

// The shop's templates as the address book keeps them: one row each, template.json as text and
// the picture as a blob, so a backup carries them and every station of a shared book sees them.
class ShopTemplateStore {
public:
    explicit ShopTemplateStore(Connection& connection);
    static const RecordTable& table();

    // In the order they were saved; pictures left out unless asked for.
    QList<ShopTemplate> templates(bool withPictures = false);
    std::optional<ShopTemplate> find(const QString& name);
    QByteArray picture(const QString& name);
    bool contains(const QString& name);
    // Saves under shop.name; an existing template of that name is replaced only when `replace`
    // (else corvane::Error "模板“…”已经存在"). Throws corvane::Error on a bad name.
    void save(const ShopTemplate& shop, bool replace);
    // False when there was none of that name.
    bool remove(const QString& name);
    // Moves with every save and removal, by this program or another: the count and the newest id.
    QString revision();

private:
    bool ready();
    Connection& m_connection;
};

// Reads the book's templates and installs them for every catalogue made from now on, their
// pictures fetched through `connection` when first shown (it must outlive those catalogues).
void installBookTemplates(Connection& connection);
// Installs them again when they changed since (another station or program saved or removed one);
// true when it did.
bool refreshBookTemplates(Connection& connection);

}
