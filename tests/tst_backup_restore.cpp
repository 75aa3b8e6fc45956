// Backup and restore of the address book file, without a window.
#include "book/BookKey.h"
#include "book/Connection.h"
#include "book/DatabaseBackup.h"
#include "book/List.h"
#include "book/ListExport.h"
#include "core/Error.h"
#include "testsupport/FileContents.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TemporaryAddressBook.h"
#include "testsupport/TestBooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QtTest>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <thread>

using namespace corvane;
using namespace corvane::test;
using Rows = QVector<QStringList>;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The rows of a table of any address book file.
Rows rowsOf(const QString& file, const QString& table)
{
    // Reads through raw SQLite calls on the handle of a Connection opened on that file, so a
    // backup can be read without List. Each column comes back as text, and a NULL column gives a
    // null QString.
    Connection connection(file);
    Rows rows;
    sqlite3* db = connection.handle();
    sqlite3_stmt* stmt = nullptr;
    // The table name is pasted into the SQL, so only the fixed names of these tests are passed
    // here. A prepare error goes to checkSqlite.
    checkSqlite(db, sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1").arg(table).toUtf8().constData(), -1,
                                       &stmt, nullptr));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        rows << row;
    }
    // The statement is finalized before the Connection is destroyed at return.
    sqlite3_finalize(stmt);
    return rows;
}

// A database with the program's tables but another key.
void createWithKey(const QString& path, const QByteArray& key)
{
    // Made with SQLite calls directly rather than Connection, so the file gets the given key
    // instead of the program's. Each table has the single column x, so the file has the program's
    // table names but not its columns.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "CREATE TABLE outr (x TEXT); CREATE TABLE inr (x TEXT); CREATE TABLE excel (x TEXT)", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

// A book of `rows` recipients, so that its pages run well past the first.
void fillRecipients(test::TemporaryAddressBook& book, int rows)
{
    // All inserts run in one transaction between BEGIN and COMMIT. A 3000-row book comes to more
    // than 200 KB, as the damage cases check.
    Connection connection(book.databasePath());
    connection.execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < rows; ++i)
        connection.execute(QStringLiteral("INSERT INTO inr (姓名, 地址) VALUES (?1, ?2)"),
                           {QStringLiteral("收件人%1").arg(i), QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(i)});
    connection.execute(QStringLiteral("COMMIT"));
}

mode_t modeOf(const QString& path)
{
    // Masking with 07777 keeps the permission bits, including setuid, setgid and sticky. If stat
    // fails the result is mode_t(-1), which never equals 0600 or 0640.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The message a book that does not open gives, empty when it opens.
QString openFailure(const QString& file)
{
    // Opening alone is not enough: checkAddressBook must also pass, so a file with the right key
    // but the wrong tables also gives a message. Only Error is caught.
    try {
        Connection connection(file);
        connection.open();
        connection.checkAddressBook();
        return QString();
    } catch (const Error& e) {
        return e.message();
    }
}

// Where the shop's password is given from, for one scope.
class GivenKey {
public:
    // The three ScopedEnv members are built in declaration order. CORVANE_BOOK_KEY gets the key
    // only for variable, CORVANE_BOOK_KEY_FILE gets folder/店.key only for key file, and each of
    // these two is otherwise set to an empty value; XDG_CONFIG_HOME always points at
    // folder/config. For key file and user file, the key is then written with a trailing newline
    // to folder/店.key or folder/config/corvane/book.key, and the folders are created first.
    GivenKey(const QString& how, const QByteArray& key, const QString& folder)
        : m_key("CORVANE_BOOK_KEY", how == QLatin1String("variable") ? key : QByteArray()),
          m_file("CORVANE_BOOK_KEY_FILE",
                 how == QLatin1String("key file") ? QFile::encodeName(folder + QStringLiteral("/店.key")) : QByteArray()),
          m_config("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")))
    {
        const QString file = how == QLatin1String("key file") ? folder + QStringLiteral("/店.key")
                                                              : folder + QStringLiteral("/config/corvane/book.key");
        if (how != QLatin1String("variable")) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            writeFile(file, key + "\n");
        }
    }

private:
    // Held as members, so they last exactly as long as the GivenKey.
    test::ScopedEnv m_key;
    test::ScopedEnv m_file;
    test::ScopedEnv m_config;
};

// Four, two, two and six digits, then an optional dash and a number. Both kept names in
// keptCopiesNeverReplaceEachOther must match, even when they differ only in that suffix.
const QRegularExpression keptName(QStringLiteral("^data\\.mdb\\.恢复前-\\d{4}-\\d{2}-\\d{2}-\\d{6}(-\\d+)?\\.bak$"));

}

class BackupRestoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void backupReplacesAnEarlierOneWhole();
    void failedBackupKeepsTheEarlierOne();
    void backupIsAConsistentSnapshot();
    void restoreRefusesWrongFiles_data();
    void restoreRefusesWrongFiles();
    void checkCountsTheRows();
    void backupWaitsForABusyBook_data();
    void backupWaitsForABusyBook();
    void faultsOfABook_data();
    void faultsOfABook();
    void keptCopiesNeverReplaceEachOther();
    void killedServerCopyLeavesNothing();
    void whatIsWrittenIsForItsOwnerOnly();
    void aBookWithAPasswordOfItsOwn_data();
    void aBookWithAPasswordOfItsOwn();
    void aWrongPasswordChangesNothing();
    void mkdbChangesThePassword();
};

// Fills all three tables, backs up, then changes the book. The restore must bring back the
// backup's rows and keep the changed book's exact bytes beside it, under a name keptName accepts.
void BackupRestoreTest::roundTrip()
{
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("outr"), {"王小明", "杭州"});
    book.insert(QStringLiteral("inr"), {"张三", "北京", "星河科技"});
    book.insert(QStringLiteral("excel"), {"李四"});
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    backupDatabase(book.databasePath(), backup);
    // The backup must pass the same check a restore applies.
    checkAddressBookFile(backup);

    // Changes after the backup are undone by the restore; the book as it was is kept beside it.
    book.exec(QStringLiteral("DELETE FROM inr"));
    book.insert(QStringLiteral("outr"), {"后来的"});
    // The bytes of the book just before the restore, compared later with the kept copy.
    const QByteArray replaced = fileContents(book.databasePath());
    const QString kept = restoreDatabase(backup, book.databasePath());
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(book.databasePath()).absolutePath());
    QVERIFY2(keptName.match(QFileInfo(kept).fileName()).hasMatch(), qPrintable(kept));
    QCOMPARE(fileContents(kept), replaced);
    QCOMPARE(book.rows(QStringLiteral("inr")).size(), 1);
    // Only the first three columns, the inserted values, are compared; the rest of the row is not
    // checked.
    QCOMPARE(book.rows(QStringLiteral("inr")).front().mid(0, 3), (QStringList{"张三", "北京", "星河科技"}));
    QCOMPARE(book.column(QStringLiteral("outr"), QStringLiteral("姓名")), QStringList{"王小明"});
    QCOMPARE(book.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList{"李四"});
    // Nothing but the three files is left behind.
    QCOMPARE(QDir(book.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"copy.bak", "data.mdb", QFileInfo(kept).fileName()}));
}

void BackupRestoreTest::backupReplacesAnEarlierOneWhole()
{
    test::TemporaryAddressBook book;
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    writeFile(backup, QByteArray(3 * 1024 * 1024, 'z'));   // larger than the new backup
    book.insert(QStringLiteral("inr"), {"张三"});
    backupDatabase(book.databasePath(), backup);
    // Under 1 MiB where the old file held 3 MiB: the backup did not write over the old bytes and
    // leave their tail in place.
    QVERIFY(QFileInfo(backup).size() < 1024 * 1024);
    QCOMPARE(rowsOf(backup, QStringLiteral("inr")).size(), 1);
}

void BackupRestoreTest::failedBackupKeepsTheEarlierOne()
{
    test::TemporaryAddressBook book;
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    // A first good backup whose bytes must survive the three failing calls below.
    backupDatabase(book.databasePath(), backup);
    const QByteArray earlier = fileContents(backup);

    // The address book is not readable: nothing is written.
    writeFile(book.path() + QStringLiteral("/other.mdb"), "not a database at all, just text");
    // other.mdb is text and missing.mdb does not exist; both sources must throw Error.
    QVERIFY_THROWS_EXCEPTION(Error, backupDatabase(book.path() + QStringLiteral("/other.mdb"), backup));
    QVERIFY_THROWS_EXCEPTION(Error, backupDatabase(book.path() + QStringLiteral("/missing.mdb"), backup));
    // The target's folder does not exist.
    QVERIFY_THROWS_EXCEPTION(Error, backupDatabase(book.databasePath(), book.path() + QStringLiteral("/no/such.bak")));
    QCOMPARE(fileContents(backup), earlier);
    // With hidden files listed too, only three files are there, so no partial or temporary target
    // is left.
    QCOMPARE(QDir(book.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"copy.bak", "data.mdb", "other.mdb"}));
}

void BackupRestoreTest::backupIsAConsistentSnapshot()
{
    // A write in progress on another connection is not in the backup; what was committed is.
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"已提交"});
    Connection writer;
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the backup runs while an insert is
    // pending; readers still see the last committed state.
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    writer.execute(QStringLiteral("INSERT INTO inr (姓名) VALUES ('未提交')"));
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    backupDatabase(book.databasePath(), backup);
    // Committed only after the backup returned, so 未提交 must not appear in the backup.
    writer.execute(QStringLiteral("COMMIT"));
    const Rows rows = rowsOf(backup, QStringLiteral("inr"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().front(), QStringLiteral("已提交"));
}

void BackupRestoreTest::restoreRefusesWrongFiles_data()
{
    // The cause column is a piece of text the error message must contain. For empty file it is the
    // empty string, which every message contains, so that row only requires that an Error is
    // thrown.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing file") << "missing"
                                  << "不存在";
    QTest::newRow("not a database") << "text"
                                    << "不是本程序的地址簿";
    QTest::newRow("empty file") << "empty"
                                << "";
    QTest::newRow("another key") << "key"
                                 << "不是本程序的地址簿";
    QTest::newRow("plain SQLite database") << "plain"
                                           << "不是本程序的地址簿";
    QTest::newRow("table missing") << "no excel"
                                   << "excel";
    QTest::newRow("column missing") << "no column"
                                    << "内件品名";
    // Damage that the first page does not show: only a check of every page finds it.
    QTest::newRow("one byte flipped on a late page") << "flipped"
                                                     << "已经损坏";
    QTest::newRow("cut 600 bytes short") << "cut"
                                         << "已经损坏";
}

void BackupRestoreTest::restoreRefusesWrongFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"张三"});
    const QByteArray before = fileContents(book.databasePath());
    const QString source = book.path() + QStringLiteral("/chosen.bak");
    // For the two damage cases, a 3000-row book is backed up and the sound backup is checked
    // first, so that the damage alone is what makes the restore fail.
    if (kind == QLatin1String("flipped") || kind == QLatin1String("cut")) {
        // A sound backup of a book of many pages, then damaged near its end.
        test::TemporaryAddressBook big;
        fillRecipients(big, 3000);
        backupDatabase(big.databasePath(), source);
        checkAddressBookFile(source);
        QByteArray bytes = fileContents(source);
        QVERIFY(bytes.size() > 200 * 1024);
        if (kind == QLatin1String("flipped"))
            bytes[bytes.size() - 3000] = char(bytes[bytes.size() - 3000] ^ 0x01);
        else
            bytes.chop(600);
        writeFile(source, bytes);
        QDir::setCurrent(book.path());
    }
    if (kind == QLatin1String("text")) {
        writeFile(source, "hello, this is no database");
    } else if (kind == QLatin1String("empty")) {
        writeFile(source, QByteArray());
    } else if (kind == QLatin1String("key")) {
        createWithKey(source, "123456");
    } else if (kind == QLatin1String("plain")) {
        createWithKey(source, QByteArray());
    } else if (kind == QLatin1String("no excel") || kind == QLatin1String("no column")) {
        // A copy of the test book, then altered. The no excel case drops that table; the no column
        // case rebuilds inr with only 姓名 and 城市, so the expected cause 内件品名 is among the columns
        // it lacks.
        QVERIFY(QFile::copy(book.databasePath(), source));
        Connection c(source);
        c.execute(kind == QLatin1String("no excel")
                      ? QStringLiteral("DROP TABLE excel")
                      : QStringLiteral("DROP TABLE inr; CREATE TABLE inr (姓名 TEXT, 城市 TEXT)"));
    }
    // The restore must throw; reaching QFAIL means it went through.
    try {
        restoreDatabase(source, book.databasePath());
        QFAIL("the file was restored");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
    }
    // The book is byte for byte as before and still reads 张三.
    QCOMPARE(fileContents(book.databasePath()), before);
    QCOMPARE(book.column(QStringLiteral("inr"), QStringLiteral("姓名")), QStringList{"张三"});
    // No name in the folder contains data.mdb., so neither a kept copy nor any side file of the
    // target is left.
    QVERIFY(!QDir(book.path()).entryList(QDir::Files | QDir::Hidden).join(' ').contains(QLatin1String("data.mdb.")));
    // Except for the missing file, the same source must also fail the stand-alone check.
    if (kind != QLatin1String("missing"))
        QVERIFY_THROWS_EXCEPTION(Error, checkAddressBookFile(source));
}

void BackupRestoreTest::checkCountsTheRows()
{
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("outr"), {"王小明"});
    fillRecipients(book, 7);
    for (const char* name : {"甲", "乙", "丙"})
        book.insert(QStringLiteral("excel"), {QString::fromUtf8(name)});
    // One sender, seven recipients from fillRecipients and three imported rows give the counts 1,
    // 7 and 3.
    const BookRowCounts counts = checkAddressBookFile(book.databasePath());
    QCOMPARE(counts.senders, 1);
    QCOMPARE(counts.recipients, 7);
    QCOMPARE(counts.imported, 3);
}

void BackupRestoreTest::backupWaitsForABusyBook_data()
{
    QTest::addColumn<bool>("releasedInTime");
    QTest::newRow("released while the backup waits") << true;
    QTest::newRow("held past the wait") << false;
}

void BackupRestoreTest::backupWaitsForABusyBook()
{
    // Another program writes the book: its exclusive lock keeps every reader out until it commits.
    QFETCH(bool, releasedInTime);
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"张三"});
    const QString file = book.databasePath();
    QSemaphore locked, release;
    std::thread holder([&] {
        Connection other(file);
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        other.execute(QStringLiteral("INSERT INTO inr (姓名) VALUES ('李四')"));
        locked.release();
        release.tryAcquire(1, releasedInTime ? 300 : Connection::BusyTimeoutMs + 3000);
        other.execute(QStringLiteral("COMMIT"));
    });
    // The backup starts only once the exclusive lock is held.
    locked.acquire();
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    QString told;
    try {
        backupDatabase(file, backup);
    } catch (const Error& e) {
        told = e.message();
    }
    // Released after the backup, whichever way it ended, so the holder commits at once and the
    // join does not wait out the long timeout.
    release.release();
    holder.join();
    if (releasedInTime) {
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QCOMPARE(rowsOf(backup, QStringLiteral("inr")).size(), 2);
    } else {
        // In use, by the book's name; not "no book of this program".
        QVERIFY2(told.contains(QDir::toNativeSeparators(file)) && told.contains(QStringLiteral("正被其他程序锁定"))
                     && !told.contains(QStringLiteral("不是本程序")),
                 qPrintable(told));
        // A backup that gave up leaves no target file.
        QVERIFY(!QFile::exists(backup));
    }
}

void BackupRestoreTest::faultsOfABook_data()
{
    // Each setup maps to the BookFault that bookFault must return; another key counts as Damaged,
    // as in the password test below.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("fault");
    QTest::newRow("sound") << "sound" << int(BookFault::None);
    QTest::newRow("missing") << "missing" << int(BookFault::Missing);
    QTest::newRow("text") << "text" << int(BookFault::Damaged);
    QTest::newRow("empty file") << "empty" << int(BookFault::Damaged);
    QTest::newRow("another key") << "key" << int(BookFault::Damaged);
    QTest::newRow("a table missing") << "no excel" << int(BookFault::Damaged);
    QTest::newRow("a folder of that name") << "folder" << int(BookFault::Unreachable);
}

void BackupRestoreTest::faultsOfABook()
{
    QFETCH(QString, setup);
    QFETCH(int, fault);
    // The flag is true only for sound and no excel, which start from a real book. For missing, the
    // path is expected to have no file, and the other setups write or create it themselves.
    test::TemporaryAddressBook book(setup == "sound" || setup == "no excel");
    const QString file = book.databasePath();
    if (setup == "text")
        writeFile(file, "hello, this is no database");
    else if (setup == "empty")
        writeFile(file, QByteArray());
    else if (setup == "key")
        createWithKey(file, "123456");
    else if (setup == "no excel")
        book.exec(QStringLiteral("DROP TABLE excel"));
    else if (setup == "folder")
        QVERIFY(QDir().mkdir(file));
    // A folder at the book's path must give Unreachable, not Missing.
    QCOMPARE(int(bookFault(file)), fault);
}

void BackupRestoreTest::keptCopiesNeverReplaceEachOther()
{
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"第一"});
    // Two copies of the changing book under the same label. The names must differ, and each copy
    // holds the rows of its moment: one row, then two.
    const QString first = keepBeside(book.databasePath(), QStringLiteral("恢复前"));
    book.insert(QStringLiteral("inr"), {"第二"});
    const QString second = keepBeside(book.databasePath(), QStringLiteral("恢复前"));
    QVERIFY(first != second);
    QCOMPARE(rowsOf(first, QStringLiteral("inr")).size(), 1);
    QCOMPARE(rowsOf(second, QStringLiteral("inr")).size(), 2);
    for (const QString& kept : {first, second})
        QVERIFY2(keptName.match(QFileInfo(kept).fileName()).hasMatch(), qPrintable(kept));
}

// corvane-mkdb --server … --from FILE killed while it writes the rows: the server keeps no schema,
// and the same command then makes the whole book.
void BackupRestoreTest::killedServerCopyLeavesNothing()
{
    // 100000 recipients make the copy long enough to be caught while it streams.
    constexpr int recipients = 100000;
    TestBook source(QStringLiteral("file"));
    {
        auto file = source.connect();
        file->transaction([&] {
            for (int i = 0; i < recipients; ++i)
                file->execute(QStringLiteral("INSERT INTO inr (姓名, 地址) VALUES (?1, ?2)"),
                              {QStringLiteral("收件人%1").arg(i), QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(i)});
        });
    }
    TestBook target(QStringLiteral("bare server"));
    // watcher is a session of its own on the target server. The count lambda reads the first
    // column of the first row as a number.
    auto watcher = target.connect();
    const auto count = [&](const QString& sql) { return watcher->select(sql).value(0).value(0).toLongLong(); };
    // Sessions on the same database other than the watcher's own, found through pg_backend_pid.
    const QString others = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // corvane-mkdb is looked for one folder above the test program's folder.
    const QString mkdb = QCoreApplication::applicationDirPath() + QStringLiteral("/../corvane-mkdb");
    const QStringList args{"--server", target.conninfo(), "--from", source.file()};

    QProcess killed;
    killed.start(mkdb, args);
    QVERIFY(killed.waitForStarted());
    // Killed while the recipients stream in, the schema made before them.
    QTRY_VERIFY_WITH_TIMEOUT(killed.state() == QProcess::NotRunning
                                 || count(others + QStringLiteral(" AND state = 'active' AND query LIKE 'COPY%inr%'")) > 0,
                             120000);
    // Still running proves that the wait ended on the COPY into inr, not on the process finishing
    // within the 120 s.
    QCOMPARE(killed.state(), QProcess::Running);
    killed.kill();
    QVERIFY(killed.waitForFinished());
    // kill() ends the process with no chance to clean up, which Qt reports as CrashExit.
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // The server ends the copy's session when it finds its client gone.
    QTRY_COMPARE_WITH_TIMEOUT(count(others), 0, 60000);
    // No corvane schema is there once the session has ended, even though the schema was made
    // before the rows.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'corvane'")), 0);

    QProcess retry;
    retry.start(mkdb, args);
    // The retry on the same server gets up to 300 s and must print the counts 0, 100000 and 0.
    QVERIFY(retry.waitForFinished(300000));
    QVERIFY2(retry.exitCode() == 0, retry.readAllStandardError().constData());
    QVERIFY2(retry.readAllStandardOutput().contains(
                 QStringLiteral("copied 0 senders, %1 recipients, 0 imported rows").arg(recipients).toUtf8()),
             "the copy's counts");
    auto book = target.connect();
    book->checkAddressBook();
    const QVariantList copied = book->select(QStringLiteral("SELECT count(*), min(姓名) FROM inr")).value(0);
    QCOMPARE(copied.value(0).toLongLong(), qint64(recipients));
    // 收件人0 is the least name in text order among 收件人0 to 收件人99999, so min shows that the first row
    // arrived.
    QCOMPARE(copied.value(1).toString(), QStringLiteral("收件人0"));
}

void BackupRestoreTest::whatIsWrittenIsForItsOwnerOnly()
{
    // With the usual mask, files would be readable by every user of the computer.
    const mode_t mask = ::umask(022);
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"张三", "北京"});
    QCOMPARE(modeOf(book.databasePath()), mode_t(0600));
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    backupDatabase(book.databasePath(), backup);
    const QString kept = keepBeside(book.databasePath(), QStringLiteral("损坏"));
    Connection connection(book.databasePath());
    List list(&connection);
    list.setStatement(QStringLiteral("select * from inr"));
    list.open();
    const QString exported = book.path() + QStringLiteral("/收件人.xls");
    exportListToXls(list, exported);
    for (const QString& file : {backup, kept, exported})
        QVERIFY2(modeOf(file) == 0600, qPrintable(QStringLiteral("%1: %2").arg(file).arg(modeOf(file), 0, 8)));
    // A file that was there keeps the mode its owner gave it.
    QVERIFY(QFile::setPermissions(exported, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    exportListToXls(list, exported);
    QCOMPARE(modeOf(exported), mode_t(0640));
    ::umask(mask);
}

void BackupRestoreTest::aBookWithAPasswordOfItsOwn_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("CORVANE_BOOK_KEY") << "variable";
    QTest::newRow("CORVANE_BOOK_KEY_FILE") << "key file";
    QTest::newRow("the user's book.key") << "user file";
}

void BackupRestoreTest::aBookWithAPasswordOfItsOwn()
{
    QFETCH(QString, how);
    // Non-ASCII text, a digit and both kinds of quote, so the password must work as given wherever
    // it is passed.
    const QByteArray password = "店里的密码 42'\"";
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"张三", "北京"});
    // No key variable, no key file and a config folder with nothing in it: only the program's own
    // key is on offer.
    const test::ScopedEnv noKey("CORVANE_BOOK_KEY", QByteArray());
    const test::ScopedEnv noKeyFile("CORVANE_BOOK_KEY_FILE", QByteArray());
    const test::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(book.path() + QStringLiteral("/nothing")));
    // The book goes from the program's key to a password of its own.
    BookKey::rekey(book.databasePath(), password);
    // Without the password: told so, with where to give it.
    const QString told = openFailure(book.databasePath());
    QVERIFY2(told.contains(QStringLiteral("密码不对")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("book.key")) && told.contains(QStringLiteral("CORVANE_BOOK_KEY_FILE")),
             qPrintable(told));
    // Without the key, bookFault cannot tell the book from a damaged one and gives Damaged.
    QCOMPARE(int(bookFault(book.databasePath())), int(BookFault::Damaged));

    QTemporaryDir keys;
    const QString backup = book.path() + QStringLiteral("/copy.bak");
    {
        // Inside this scope the password is given in the row's way, and a backup, a restore and a
        // second book are tried with it.
        const GivenKey given(how, password, keys.path());
        QCOMPARE(openFailure(book.databasePath()), QString());
        QCOMPARE(book.column(QStringLiteral("inr"), QStringLiteral("姓名")), QStringList{"张三"});
        // Its backup keeps its password, and restores.
        backupDatabase(book.databasePath(), backup);
        QCOMPARE(checkAddressBookFile(backup).recipients, 1);
        book.insert(QStringLiteral("inr"), {"后来的"});
        restoreDatabase(backup, book.databasePath());
        QCOMPARE(book.column(QStringLiteral("inr"), QStringLiteral("姓名")), QStringList{"张三"});
        // A book without a password of its own still opens with the program's key.
        const QString other = keys.filePath(QStringLiteral("other.mdb"));
        {
            const test::ScopedEnv none("CORVANE_BOOK_KEY", QByteArray());
            const test::ScopedEnv noFile("CORVANE_BOOK_KEY_FILE", QByteArray());
            const test::ScopedEnv elsewhere("XDG_CONFIG_HOME", QFile::encodeName(keys.filePath("none")));
            // Created while no key is given, so it gets the program's key.
            Connection::createDatabase(other);
        }
        // It opens while the password is still given, so the program's key is still tried.
        QCOMPARE(openFailure(other), QString());
    }
    // Once the GivenKey is gone, neither the book nor its backup opens.
    QVERIFY(!openFailure(backup).isEmpty());
    QVERIFY(!openFailure(book.databasePath()).isEmpty());

    // Back to the program's key: it opens without a password given.
    {
        const GivenKey given(how, password, keys.path());
        // Rekeying back needs the current password to be given, so that the book can be opened
        // first.
        BookKey::rekey(book.databasePath(), BookKey::programKey());
    }
    QCOMPARE(openFailure(book.databasePath()), QString());
    QCOMPARE(book.column(QStringLiteral("inr"), QStringLiteral("姓名")), QStringList{"张三"});
}

void BackupRestoreTest::aWrongPasswordChangesNothing()
{
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"张三"});
    const test::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(book.path() + QStringLiteral("/nothing")));
    const test::ScopedEnv noKeyFile("CORVANE_BOOK_KEY_FILE", QByteArray());
    {
        // With 甲 given, the book, still on the program's key, is moved to 乙.
        const test::ScopedEnv key("CORVANE_BOOK_KEY", "甲");
        BookKey::rekey(book.databasePath(), "乙");
    }
    const QByteArray before = fileContents(book.databasePath());
    // 丙 is wrong for 乙, so the rekey to 丁 must fail with both 密码不对 and 没有改动, and the file's bytes
    // must stay the same.
    const test::ScopedEnv wrong("CORVANE_BOOK_KEY", "丙");
    try {
        BookKey::rekey(book.databasePath(), "丁");
        QFAIL("rekeyed with the wrong password");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("密码不对")) && e.message().contains(QStringLiteral("没有改动")),
                 qPrintable(e.message()));
    }
    QCOMPARE(fileContents(book.databasePath()), before);
    // A key file named that cannot be read is told by its name.
    const test::ScopedEnv none("CORVANE_BOOK_KEY", QByteArray());
    // A key file that does not exist must be named in the message.
    const test::ScopedEnv missing("CORVANE_BOOK_KEY_FILE", QFile::encodeName(book.path() + QStringLiteral("/无.key")));
    const QString told = openFailure(book.databasePath());
    QVERIFY2(told.contains(QStringLiteral("无.key")), qPrintable(told));
}

void BackupRestoreTest::mkdbChangesThePassword()
{
    test::TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), {"张三"});
    const QString mkdb = QCoreApplication::applicationDirPath() + QStringLiteral("/../corvane-mkdb");
    const QString keyFile = book.path() + QStringLiteral("/new.key");
    writeFile(keyFile, "新密码\n");
    QProcess process;
    // The child gets no key variable and an empty config folder, so it opens the book with the
    // program's key and takes the new key from new.key.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), book.path() + QStringLiteral("/nothing"));
    environment.remove(QStringLiteral("CORVANE_BOOK_KEY"));
    environment.remove(QStringLiteral("CORVANE_BOOK_KEY_FILE"));
    process.setProcessEnvironment(environment);
    const QStringList args{QStringLiteral("--rekey"), book.databasePath(), QStringLiteral("--new-key-file"), keyFile};
    {
        // Refused while the program holds the book.
        QLockFile running(book.databasePath() + QStringLiteral(".lock"));
        QVERIFY(running.tryLock(0));
        const QByteArray before = fileContents(book.databasePath());
        process.start(mkdb, args);
        QVERIFY(process.waitForFinished());
        // Refused with exit code 1, and the book's bytes are unchanged.
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("正在被本程序使用")));
        QCOMPARE(fileContents(book.databasePath()), before);
    }
    // running released the lock when it left its scope, so the same command now succeeds.
    process.start(mkdb, args);
    QVERIFY(process.waitForFinished());
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("密码已改好")));
    const test::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(book.path() + QStringLiteral("/nothing")));
    const test::ScopedEnv noKey("CORVANE_BOOK_KEY", QByteArray());
    // Without a key the book no longer opens; with new.key given as the key file it does, and it
    // keeps its row.
    QVERIFY(!openFailure(book.databasePath()).isEmpty());
    const test::ScopedEnv key("CORVANE_BOOK_KEY_FILE", QFile::encodeName(keyFile));
    QCOMPARE(openFailure(book.databasePath()), QString());
    QCOMPARE(book.column(QStringLiteral("inr"), QStringLiteral("姓名")), QStringList{"张三"});
}

QTEST_GUILESS_MAIN(BackupRestoreTest)
#include "tst_backup_restore.moc"
