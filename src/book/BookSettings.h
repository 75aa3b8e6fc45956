#pragma once
#include "book/Connection.h"

#include <QString>

namespace corvane {

// Small named values the book keeps for every station that opens it (the remembered sender, a
// print window's saved position and type), so a backup carries them and no file of settings
// appears beside the program.
class BookSettings {
public:
    explicit BookSettings(Connection& connection) : m_connection(connection) {}

    static const RecordTable& table();

    // "" when the value was never set, or the book is from before the table and read-only.
    QString value(const QString& name);
    // Replaces the value in one transaction; an empty value removes it. Throws corvane::Error.
    void setValue(const QString& name, const QString& value);

private:
    Connection& m_connection;
};

}
