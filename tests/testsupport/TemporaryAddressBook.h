#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVector>

namespace corvane::test {

// A temporary folder made the working directory while it lives, holding an empty data.mdb
// unless told otherwise.
class TemporaryAddressBook {
public:
    explicit TemporaryAddressBook(bool withDatabase = true);
    ~TemporaryAddressBook();

    QString path() const { return m_dir.path(); }
    QString databasePath() const;

    // Runs a statement through a connection of its own.
    void exec(const QString& sql, const QVariantList& params = {});
    // A row given in table order; missing trailing columns stay absent.
    void insert(const QString& table, const QStringList& values);
    // Every row in table order, each as its values in column order ("" for absent values).
    QVector<QStringList> rows(const QString& table) const;
    QStringList column(const QString& table, const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_previousDirectory;
};

}
