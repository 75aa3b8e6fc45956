/*
 * Provides PostgreSQL servers and empty address books for tests. runOnServer runs one statement on
 * its own libpq connection, and serverScript drives scripts/test-postgres.sh. OwnTestServer uses
 * that script to start and stop a server in its own folder. TestBook creates a data.mdb or a
 * database on a server, and drops the database when destroyed. ReadOnlyBookCopy places a book file
 * where it cannot be written. Failures throw corvane::Error, except in destructors, which only
 * warn.
 */
#include "testsupport/TestBooks.h"
#include "book/OpenBook.h"
#include "book/ServerBackend.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <libpq-fe.h>
#include <sys/mount.h>
#include <unistd.h>

namespace corvane::test {

namespace {

void runOnServer(const QString& conninfo, const QString& sql)
{
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        throw Error(QStringLiteral("test server unreachable (%1): %2").arg(conninfo, text));
    }
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    // Only PGRES_COMMAND_OK counts as success, so a statement that returns rows is reported as
    // failing; the connection is closed before either throw.
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const QString text = QString::fromUtf8(PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw Error(QStringLiteral("%1: %2").arg(sql, text));
}

QString serverScript(const QString& action, const QString& folder)
{
    const QString script = qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/scripts/test-postgres.sh");
    QProcess process;
    process.start(script, {action, folder});
    // A timeout after 120 s, a crash or a non-zero exit throws with the script's standard error;
    // otherwise the trimmed standard output is returned, which for start is the connection string.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Error(
            QStringLiteral("%1 %2 failed: %3").arg(script, action, QString::fromLocal8Bit(process.readAllStandardError())));
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

}

QString testServer()
{
    const QString conninfo = qEnvironmentVariable("CORVANE_TEST_PG");
    if (conninfo.isEmpty())
        throw Error(QStringLiteral("CORVANE_TEST_PG is not set: run the tests through scripts/test.sh, or start a "
                                   "server with scripts/test-postgres.sh start DIR and set it to what that prints"));
    return conninfo;
}

OwnTestServer::OwnTestServer()
{
    m_conninfo = serverScript(QStringLiteral("start"), m_folder.path());
}

OwnTestServer::~OwnTestServer()
{
    // Caught so that the destructor never throws; a failed stop is only warned about.
    try {
        serverScript(QStringLiteral("stop"), m_folder.path());
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

void OwnTestServer::stop()
{
    serverScript(QStringLiteral("stop"), m_folder.path());
}

void OwnTestServer::start()
{
    // The script's output is not kept, so conninfo() stays what the first start printed.
    serverScript(QStringLiteral("startonly"), m_folder.path());
}

ReadOnlyBookCopy::ReadOnlyBookCopy(const QString& bookFile)
{
    const QString folder = m_folder.filePath(QStringLiteral("readonly"));
    m_file = folder + QStringLiteral("/data.mdb");
    const QByteArray path = QFile::encodeName(folder);
    if (!QDir().mkdir(folder))
        throw Error(QStringLiteral("cannot make %1").arg(folder));
    // Root writes files whatever their mode, so as root the folder gets a 4 MB tmpfs of its own,
    // remounted read-only once the copy is in.
    if (::geteuid() == 0) {
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=4m") != 0)
            throw Error(
                QStringLiteral("root cannot mount a file system on %1 here: %2").arg(folder, qt_error_string(errno)));
        m_mounted = folder;
    }
    const bool copied = QFile::copy(bookFile, m_file);
    const bool readOnly =
        copied
        && (m_mounted.isEmpty() ? QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)
                                      && QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)
                                : ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    if (!readOnly) {
        // A throwing constructor runs no destructor, so the mount or folder mode is undone here
        // before the temporary folder is removed.
        release();
        throw Error(QStringLiteral("cannot place a read-only copy of %1 at %2").arg(bookFile, m_file));
    }
}

ReadOnlyBookCopy::~ReadOnlyBookCopy()
{
    release();
}

void ReadOnlyBookCopy::release()
{
    if (!m_mounted.isEmpty())
        ::umount(QFile::encodeName(m_mounted).constData());
    else
        QFile::setPermissions(QFileInfo(m_file).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_mounted.clear();
}

TestBook::TestBook(const QString& backend, const QString& server)
{
    if (backend == QLatin1String("file")) {
        m_file = m_folder.filePath(QStringLiteral("data.mdb"));
        Connection::createDatabase(m_file);
        return;
    }
    static int made = 0;
    // The process id and a per-process count keep database names apart across books and across
    // test processes on one server; for example, the second book of process 4242 is
    // corvane_test_4242_2.
    m_database = QStringLiteral("corvane_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    const QString admin = server.isEmpty() ? testServer() : server;
    // A shop's server made in its language sorts text in Chinese order, where U+10FFFF is not last.
    const QString language = backend == QLatin1String("server in Chinese")
                                 ? QStringLiteral(" TEMPLATE template0 LC_COLLATE 'zh_CN.UTF-8' LC_CTYPE 'zh_CN.UTF-8'")
                                 : QString();
    // PostgreSQL only accepts a collation other than its template's when copying template0, hence
    // TEMPLATE template0 in the Chinese variant.
    runOnServer(admin, QStringLiteral("CREATE DATABASE %1%2").arg(m_database, language));
    m_admin = admin;
    m_conninfo = admin + QStringLiteral(" dbname=") + m_database;
    if (backend == QLatin1String("bare server"))
        return;
    ServerBackend book(m_conninfo);
    book.createBook();
}

TestBook::~TestBook()
{
    if (m_database.isEmpty())
        return;
    try {
        // FORCE ends sessions still connected to the database, which PostgreSQL otherwise refuses
        // to drop.
        runOnServer(m_admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

std::unique_ptr<Connection> TestBook::connect() const
{
    if (onServer())
        return std::make_unique<Connection>(Connection::Server{m_conninfo});
    return std::make_unique<Connection>(m_file);
}

void TestBook::chooseForRun() const
{
    // Reset first so that the book chosen by an earlier test does not carry over.
    OpenBook::reset();
    if (onServer())
        OpenBook::setServer(m_conninfo);
    else
        OpenBook::set(m_file);
}

void TestBook::addBackendRows()
{
    QTest::addColumn<QString>("backend");
    // Only the file and server rows; the other two variants get no row here.
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("server") << QStringLiteral("server");
}

}
