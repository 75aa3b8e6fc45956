#pragma once
#include "book/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace corvane::test {

// The test server scripts/test.sh starts: its connection string (CORVANE_TEST_PG) and its folder.
// Throws corvane::Error when none was given, so a test that needs it fails.
QString testServer();

// A server of the test's own (scripts/test-postgres.sh in a temporary folder), for a test that
// stops and starts it while others use the shared one.
class OwnTestServer {
public:
    OwnTestServer();
    ~OwnTestServer();
    const QString& conninfo() const { return m_conninfo; }
    void stop();
    void start();

private:
    QTemporaryDir m_folder;
    QString m_conninfo;
};

// A copy of a book file that can only be read: on a file system mounted read-only when the test
// runs as root (who writes any file whatever its mode), else with the file and its folder made
// read-only. Throws corvane::Error when neither can be arranged.
class ReadOnlyBookCopy {
public:
    explicit ReadOnlyBookCopy(const QString& bookFile);
    ~ReadOnlyBookCopy();
    ReadOnlyBookCopy(const ReadOnlyBookCopy&) = delete;
    ReadOnlyBookCopy& operator=(const ReadOnlyBookCopy&) = delete;
    const QString& file() const { return m_file; }

private:
    void release();   // unmounts, or makes the folder writable again for its removal

    QTemporaryDir m_folder;
    QString m_mounted;
    QString m_file;
};

// An empty address book on one backend: "file" (data.mdb in a temporary folder) or "server" (a
// database of its own on the test server with the schema corvane-mkdb makes, dropped afterwards),
// "server in Chinese" (the same, the database sorting text as zh_CN.UTF-8) or "bare server" (a
// database without the schema).
class TestBook {
public:
    // On `server`, the shared test server unless another is given.
    explicit TestBook(const QString& backend, const QString& server = QString());
    ~TestBook();
    TestBook(const TestBook&) = delete;
    TestBook& operator=(const TestBook&) = delete;

    bool onServer() const { return !m_conninfo.isEmpty(); }
    const QString& conninfo() const { return m_conninfo; }
    const QString& file() const { return m_file; }
    // A connection of its own, as another program or station holds one.
    std::unique_ptr<Connection> connect() const;
    // Makes the run's book this one (OpenBook), as --book or --server would.
    void chooseForRun() const;

    // Data-driven tests: a column "backend" with a row for each.
    static void addBackendRows();

private:
    QTemporaryDir m_folder;
    QString m_file;
    QString m_conninfo;
    QString m_database;
    QString m_admin;
};

}
