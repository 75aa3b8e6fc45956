// Start-up: a data.mdb that cannot be opened ends it with a message naming the file and the cause,
// then the engine's text, and creates nothing; a read-only book opens for browsing after one notice;
// one program per book; an error escaping an event handler reaches the standard error box and the
// program runs on.
#include "app/Application.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "book/Connection.h"
#include "book/List.h"
#include "core/Error.h"
#include "testsupport/AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// A widget whose handlers fail the way a database error does.
class FailingWidget : public QWidget {
public:
    // The text that each press throws, as either kind of exception.
    QString failure;
    // When set, the press throws std::runtime_error instead of the program's Error, so the data
    // rows can check that both kinds end in the same message box.
    bool standardException = false;
    // The count rises before the throw, so it still grows even though the handler never returns
    // normally; a second click then shows the widget still gets events.
    int presses = 0;

protected:
    // Every press throws, so each click in errorEscapingAHandler sends exactly one exception out
    // of the event handler.
    void mousePressEvent(QMouseEvent*) override
    {
        ++presses;
        if (standardException)
            throw std::runtime_error(failure.toStdString());
        throw Error(failure);
    }
};

}

// QTest::qExec, called from main, runs each slot; a slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unusableDatabase_data();
    void unusableDatabase();
    void usableDatabase();
    void bookFailuresAreNamed_data();
    void bookFailuresAreNamed();
    void missingOrDamagedBookCanBeMended_data();
    void missingOrDamagedBookCanBeMended();
    void readOnlyBookOpensForBrowsing();
    void secondStartBringsTheFirstToTheFront();
    void lockOfADeadProgramIsTakenOver();
    void programRunsOncePerBook();
    void renderNamesAnUnreachablePrintService();
    void errorEscapingAHandler_data();
    void errorEscapingAHandler();
    void errorEscapingASlot();
};

// A null content means no file is written at all. An empty but non-null QByteArray writes a
// zero-length file, which the engine opens but which has no tables.
void StartupTest::unusableDatabase_data()
{
    QTest::addColumn<QByteArray>("content");   // null: no file at all
    QTest::addColumn<QString>("engineText");

    QTest::newRow("missing") << QByteArray() << "unable to open database file";
    QTest::newRow("not a database") << QByteArray(4096, 'x') << "not a database";
    QTest::newRow("empty file, no tables") << QByteArray("") << "缺少表 outr";
}

// The folder starts without a database, gets the row's bytes if there are any, and start-up must
// then fail with exactly one Stop box and leave the folder as it found it.
void StartupTest::unusableDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, engineText);

    TemporaryAddressBook book(false);
    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    // isNull, not isEmpty, is what tells the missing row apart from the empty-file row; isEmpty
    // would be true for both.
    if (!content.isNull()) {
        QFile file(book.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The dialogs and desktop recorders are built before this call, so whatever the start-up shows
    // or writes is counted by them.
    const std::unique_ptr<MainWindow> form = createMainWindow();
    QVERIFY(!form);
    QCOMPARE(dialogs.messages.size(), 1);
    const RecordedMessage shown = dialogs.messages.first();
    QCOMPARE(shown.title, applicationTitle());
    QCOMPARE(shown.icon, MessageIcon::Stop);
    QVERIFY2(shown.text.contains(engineText), qPrintable(shown.text));
    // FormCreate never ran, and the folder holds what it held before.
    QCOMPARE(desktop.shortcutsWritten, 0);
    // QDir::Hidden is included, so a hidden file left beside the book by the failed open would
    // also fail the checks below.
    const QStringList left = QDir(book.path()).entryList(QDir::Files | QDir::Hidden);
    // With no file to begin with, the folder must still be empty, so the failed start-up did not
    // even create an empty data.mdb.
    if (content.isNull()) {
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    } else {
        // Otherwise data.mdb must be the only file and must hold exactly the bytes written, so the
        // failed open changed nothing on disk.
        QCOMPARE(left, QStringList{"data.mdb"});
        QFile file(book.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

// A book made with the helper's default argument opens without any message, and the start-up
// writes exactly one shortcut.
void StartupTest::usableDatabase()
{
    TemporaryAddressBook book;
    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    const std::unique_ptr<MainWindow> form = createMainWindow();
    QVERIFY(form);
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(desktop.shortcutsWritten, 1);
    QVERIFY(!form->isVisible());   // shown by the message loop's caller
}

// The setup key chooses how the book is broken in bookFailuresAreNamed. The told list holds the
// fragments the message must contain, and in that order when there are two.
void StartupTest::bookFailuresAreNamed_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("told");   // the Chinese cause, then the engine's text

    QTest::newRow("missing") << "missing" << QStringList{"找不到地址簿文件", "unable to open database file"};
    // This row has only one fragment, so the order check further down is skipped for it.
    QTest::newRow("a folder of that name") << "folder" << QStringList{"是一个文件夹"};
    QTest::newRow("not a database") << "foreign"
                                    << QStringList{"不是本程序的地址簿，或者它的密码不对", "is not a database"};
    QTest::newRow("another password") << "rekeyed"
                                      << QStringList{"不是本程序的地址簿，或者它的密码不对", "is not a database"};
    QTest::newRow("locked longer than the wait") << "locked" << QStringList{"正被其他程序锁定", "database is locked"};
    QTest::newRow("a table missing") << "no excel" << QStringList{"不是本程序的地址簿：缺少表 excel"};
    QTest::newRow("a column missing") << "no 签名" << QStringList{"表 outr 缺少列“签名”"};
}

void StartupTest::bookFailuresAreNamed()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, told);

    // The helper gets false for the missing, folder and foreign rows, which leave the file absent
    // or write it themselves. The other rows start from a working book and break it through
    // book.exec.
    TemporaryAddressBook book(setup != "missing" && setup != "folder" && setup != "foreign");
    const QString file = book.databasePath();
    if (setup == "folder") {
        QVERIFY(QDir().mkdir(file));
    } else if (setup == "foreign") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (setup == "rekeyed") {
        // With a new password the program's key no longer opens the file, and the engine reports
        // it just as it reports foreign bytes, hence the same fragments as the foreign row.
        book.exec("PRAGMA rekey = 'another'");
    } else if (setup == "no excel") {
        book.exec("DROP TABLE excel");
    } else if (setup == "no 签名") {
        // This builds a replacement outr from the listed columns only, so the column named in the
        // row's expected message is absent. The old table is dropped before the rename takes its
        // name.
        book.exec("CREATE TABLE outr2 (姓名, 城市, 寄件单位, 邮编, 地址, 手机, 电话, 备注, 年, 月, 日)");
        book.exec("DROP TABLE outr");
        book.exec("ALTER TABLE outr2 RENAME TO outr");
    }
    QFile before(file);
    // The content is read before start-up. For the missing and folder rows the open fails and
    // content stays empty, which later skips the comparison.
    const QByteArray content = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();

    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<MainWindow> form;
    if (setup == "locked") {
        // Another program holds the write lock for longer than the start-up waits.
        QSemaphore locked, done;
        // The thread opens its own Connection and holds an exclusive transaction. It releases
        // locked only once the lock is held, then waits on done before it commits.
        std::thread holder([&] {
            Connection other(file);
            other.open();
            other.execute("BEGIN EXCLUSIVE");
            locked.release();
            done.acquire();
            other.execute("COMMIT");
        });
        // Waiting here keeps createMainWindow from running before the lock is in place; without it
        // the start-up could open the book first and the row would not test the lock.
        locked.acquire();
        form = createMainWindow();
        // done is released only after createMainWindow returns, so the lock lasted through the
        // whole wait. The join comes before the checks, so the thread never outlives the locals it
        // captures by reference.
        done.release();
        holder.join();
    } else {
        form = createMainWindow();
    }
    QVERIFY(!form);
    QCOMPARE(dialogs.messages.size(), 1);
    const RecordedMessage shown = dialogs.messages.first();
    QCOMPARE(shown.icon, MessageIcon::Stop);
    QCOMPARE(shown.title, applicationTitle());
    // The file by its whole name, the cause, and the engine's text after it.
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(file)), qPrintable(shown.text));
    for (const QString& fragment : told)
        QVERIFY2(shown.text.contains(fragment), qPrintable(shown.text));
    // For example, in the missing row the cause fragment must come before the engine's "unable to
    // open database file".
    if (told.size() > 1)
        QVERIFY(shown.text.indexOf(told[0]) < shown.text.indexOf(told[1]));
    // A book that is missing or no book can be mended there; one that is locked or a folder cannot.
    const bool mendable = setup != "locked" && setup != "folder";
    // A mendable failure offers three choices; a locked book or a folder offers none.
    QCOMPARE(shown.choices.size(), mendable ? 3 : 0);
    QCOMPARE(desktop.shortcutsWritten, 0);
    // An empty content (missing or folder) skips this; every other row must leave the file
    // byte-for-byte unchanged.
    if (!content.isEmpty()) {
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), content);
    }
}

// The rows' choices are answered in order, one for each choice box the start-up shows.
void StartupTest::missingOrDamagedBookCanBeMended_data()
{
    QTest::addColumn<QString>("book");         // "missing" or "damaged"
    QTest::addColumn<QList<int>>("choices");   // answers to the offer: 0 restore, 1 empty book, -1 closed
    QTest::addColumn<QString>("backup");       // what the restore is given: "sound", "damaged" or none
    QTest::addColumn<QStringList>("names");    // recipients of the book opened; empty: start-up ended

    // A names list holding one empty string marks that an empty book was opened and zero rows are
    // expected; an empty list marks that start-up ended.
    QTest::newRow("missing, empty book") << "missing" << QList<int>{1} << "" << QStringList{""};
    QTest::newRow("damaged, empty book") << "damaged" << QList<int>{1} << "" << QStringList{""};
    QTest::newRow("missing, restored") << "missing" << QList<int>{0} << "sound" << QStringList{"备份里的"};
    QTest::newRow("damaged, restored") << "damaged" << QList<int>{0} << "sound" << QStringList{"备份里的"};
    // The damaged backup is refused, the offer comes again, and the -1 answer closes it.
    QTest::newRow("damaged backup refused, then closed") << "damaged" << QList<int>{0, -1} << "damaged" << QStringList{};
}

void StartupTest::missingOrDamagedBookCanBeMended()
{
    QFETCH(QString, book);
    QFETCH(QList<int>, choices);
    QFETCH(QString, backup);
    QFETCH(QStringList, names);

    QTemporaryDir backups;
    const QString backupFile = backups.filePath("备份.bak");
    {
        // The sound backup is a copy of a book with one inr row. It is copied while the source
        // still exists, and the scope then removes the source.
        TemporaryAddressBook source;
        source.insert("inr", {"备份里的"});
        QVERIFY(QFile::copy(source.databasePath(), backupFile));
    }
    if (backup == "damaged") {
        QFile f(backupFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting 600 bytes off the end makes the backup damaged; the restore is expected to
        // refuse it and report it as broken.
        f.resize(f.size() - 600);
    }
    // The folder starts without a database; the damaged row then fills data.mdb with 4096 'x'
    // bytes.
    TemporaryAddressBook folder(false);
    const QByteArray damaged(4096, 'x');
    if (book == "damaged") {
        QFile f(folder.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }

    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    dialogs.choices = choices;
    // A file name is queued for the file dialog only when a restore is expected to ask for one.
    if (!backup.isEmpty())
        dialogs.fileNames << backupFile;
    const std::unique_ptr<MainWindow> form = createMainWindow();

    // The offer: the failure naming the file, and the three ways on.
    const RecordedMessage offer = dialogs.messages.first();
    QCOMPARE(offer.choices, (QStringList{"从备份恢复…", "新建空地址簿", "退出"}));
    QCOMPARE(offer.title, applicationTitle());
    QVERIFY2(offer.text.contains(QDir::toNativeSeparators(folder.databasePath())), qPrintable(offer.text));
    // Any copy of the damaged book kept aside matches data.mdb.*.bak in the book's folder.
    const QStringList kept = QDir(folder.path()).entryList({"data.mdb.*.bak"}, QDir::Files);
    if (names.isEmpty()) {
        QVERIFY(!form);
        QCOMPARE(dialogs.messages.size(), 3);   // the offer, the refusal, the offer again
        QVERIFY2(dialogs.messages[1].text.startsWith("数据恢复失败，请重新恢复！\n")
                     && dialogs.messages[1].text.contains("已经损坏"),
                 qPrintable(dialogs.messages[1].text));
        QCOMPARE(dialogs.messages[2].choices.size(), 3);
        // After the refusal no .bak copy exists and the damaged file is untouched, because nothing
        // was replaced.
        QVERIFY(kept.isEmpty());
        QFile after(folder.databasePath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), damaged);
        return;
    }
    QVERIFY(form);
    QCOMPARE(desktop.shortcutsWritten, 1);
    // The expected row count is 0 for the empty book and otherwise the number of names, 1 for a
    // restored backup.
    QCOMPARE(form->recipients()->rowCount(), names == QStringList{""} ? 0 : names.size());
    if (names != QStringList{""})
        QCOMPARE(folder.column("inr", "姓名"), names);
    // A damaged book is kept beside the new one, never thrown away.
    QCOMPARE(kept.size(), book == "damaged" ? 1 : 0);
    if (book == "damaged") {
        QFile copy(folder.path() + '/' + kept.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);
    }
    if (backup == "sound") {
        // The restore asked first, with the backup's rows.
        QVERIFY2(dialogs.messages[1].text.contains("（寄件 0 条、收件 1 条、导入 0 条）"),
                 qPrintable(dialogs.messages[1].text));
        QCOMPARE(dialogs.messages[1].buttons, MessageButtons::OkCancel);
        QVERIFY(dialogs.messages[2].text.startsWith("数据恢复成功！"));
    } else {
        QVERIFY2(dialogs.messages[1].text.startsWith(
                     QStringLiteral("已新建空的地址簿“%1”。").arg(QDir::toNativeSeparators(folder.databasePath()))),
                 qPrintable(dialogs.messages[1].text));
    }
}

void StartupTest::readOnlyBookOpensForBrowsing()
{
    // Mounting needs root, and root writes any file whatever its mode, so only a read-only file
    // system makes the book truly unwritable.
    if (::geteuid() != 0)
        QSKIP("a read-only file system needs root to mount, and root writes any file whatever its mode");
    TemporaryAddressBook book;
    book.insert("inr", {"张伟", "北京"});
    const QString folder = book.path() + "/readonly";
    QVERIFY(QDir().mkdir(folder));
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("this machine does not let a test mount a file system");
    // The destructor unmounts on every way out of the test, including a failed QVERIFY that
    // returns early.
    struct Unmount {
        QString folder;
        ~Unmount() { ::umount(QFile::encodeName(folder).constData()); }
    } unmount{folder};
    QVERIFY(QFile::copy(book.databasePath(), folder + "/data.mdb"));
    // The copy happens while the mount is still writable; the remount then makes the file present
    // but unwritable.
    QCOMPARE(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const QString previous = QDir::currentPath();
    // The working directory is switched to the read-only folder, and start-up is expected to open
    // the data.mdb found there.
    QDir::setCurrent(folder);

    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    {
        std::unique_ptr<MainWindow> form = createMainWindow();
        QVERIFY(form);
        // One notice, no error box.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().icon, MessageIcon::Information);
        QVERIFY2(dialogs.messages.first().text.contains("只能浏览"), qPrintable(dialogs.messages.first().text));
        QVERIFY2(dialogs.messages.first().text.contains("只读"), qPrintable(dialogs.messages.first().text));
        QCOMPARE(form->recipients()->rowCount(), 1);
        // The notice is cleared, so the count below sees only what the save attempt shows.
        dialogs.clear();
        // A change is refused with a message that says why.
        form->show();
        // The field and button are found by object name; the click must produce exactly one
        // refusal and leave the row count at 1.
        auto* name = form->findChild<QLineEdit*>("Edit10");
        name->setText("李娜");
        QTest::mouseClick(form->findChild<QAbstractButton*>("SpeedButton15"), Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().text.contains("不能写入（只读）"), qPrintable(dialogs.messages.first().text));
        QCOMPARE(form->recipients()->rowCount(), 1);
    }
    QDir::setCurrent(previous);
}

void StartupTest::secondStartBringsTheFirstToTheFront()
{
    TemporaryAddressBook book;
    // The lock for a book is its database path plus ".lock", which the exists check confirms.
    SingleInstance first(book.databasePath());
    QVERIFY(first.acquire());
    QVERIFY(QFile::exists(book.databasePath() + ".lock"));
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    // The same book by another name is the same book.
    QVERIFY(QDir(book.path()).mkdir("sub"));
    // sub/../data.mdb names the same file by another path, so the second acquire must fail; this
    // only works if paths are resolved before they are compared.
    SingleInstance second(book.path() + "/sub/../data.mdb");
    QVERIFY(!second.acquire());
    QVERIFY(second.askRunningToShow());
    // QTRY_COMPARE waits, because the request reaches the first instance through the event loop
    // rather than at once.
    QTRY_COMPARE(shown.count(), 1);
    // Another book is another program's business.
    Connection::createDatabase(book.path() + "/other.mdb");
    SingleInstance other(book.path() + "/other.mdb");
    QVERIFY(other.acquire());
}

void StartupTest::lockOfADeadProgramIsTakenOver()
{
    TemporaryAddressBook book;
    const QString lockFile = book.databasePath() + ".lock";
    // The child takes the lock with a zero wait and leaves through _exit, which skips destructors,
    // so the lock file stays behind naming a process that is gone.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(lockFile);
        _exit(lock.tryLock(0) ? 0 : 1);   // dies holding the lock
    }
    int status = 0;
    // waitpid reaps the child so its pid is no longer alive, and exit status 0 confirms that the
    // child did get the lock.
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(QFile::exists(lockFile));
    SingleInstance next(book.databasePath());
    // acquire must take the stale lock over rather than treat the book as open.
    QVERIFY(next.acquire());
}

void StartupTest::programRunsOncePerBook()
{
    // The program is looked for one directory above the test binary; without it, the test is
    // skipped.
    const QString program = QCoreApplication::applicationDirPath() + "/../corvane";
    if (!QFile::exists(program))
        QSKIP("the program is not built beside the tests");
    TemporaryAddressBook book;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // HOME points into the temporary book, so the desktop entry the program writes lands in a
    // throwaway folder.
    environment.insert("HOME", book.path());   // the desktop entry goes nowhere that matters
    auto start = [&](QProcess& process) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(book.path());
        process.start(program, {});
        QVERIFY(process.waitForStarted());
    };
    QProcess first;
    start(first);
    // The lock file appearing is the sign that the first program has started up and holds the
    // book; it gets up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(book.databasePath() + ".lock"), 20000);
    // The second start finds the first, asks it to the front and ends.
    QProcess second;
    start(second);
    // The second start must end on its own with exit code 0 while the first keeps running.
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // The first dies without a word; its lock goes with it.
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(5000));
    QProcess third;
    start(third);
    // It runs: it took the dead one's lock over, and the lock names it.
    const auto lockHolder = [&book] {
        qint64 pid = 0;
        QLockFile(book.databasePath() + ".lock").getLockInfo(&pid, nullptr, nullptr);
        return pid;
    };
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third.processId(), 20000);
    QCOMPARE(third.state(), QProcess::Running);
    // The third process is killed and waited for, so no program outlives the test.
    third.kill();
    third.waitForFinished(5000);
}

void StartupTest::renderNamesAnUnreachablePrintService()
{
    const QString program = QCoreApplication::applicationDirPath() + "/../corvane";
    if (!QFile::exists(program))
        QSKIP("the program is not built beside the tests");
    TemporaryAddressBook book;
    QProcess render;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The print service's address, pointing where nothing listens.
    environment.insert("CUPS_SERVER", book.path() + "/no-cups.sock");
    render.setProcessEnvironment(environment);
    render.setWorkingDirectory(book.path());
    render.start(program, {"render", "--window", "dd", "--template", "1", "--printer", "CorvanePDF"});
    QVERIFY(render.waitForFinished(60000));
    // The render run must end with exit code 1 and write to standard error a message naming the
    // printer in quotes.
    QCOMPARE(render.exitCode(), 1);
    const QString told = QString::fromLocal8Bit(render.readAllStandardError());
    QVERIFY2(told.contains("无法连接打印服务") && told.contains("“CorvanePDF”"), qPrintable(told));
}

// The shown column is the failure with a full stop added unless it already ends in one: "database
// is locked" becomes "database is locked.", while "no such table: inr." stays as it is.
void StartupTest::errorEscapingAHandler_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("standardException");
    QTest::addColumn<QString>("shown");

    QTest::newRow("database error") << "database is locked" << false << "database is locked.";
    QTest::newRow("ends in a full stop already") << "no such table: inr." << false << "no such table: inr.";
    QTest::newRow("Chinese text") << "数据库已损坏" << false << "数据库已损坏.";
    QTest::newRow("standard exception") << "bad conversion" << true << "bad conversion.";
}

void StartupTest::errorEscapingAHandler()
{
    QFETCH(QString, failure);
    QFETCH(bool, standardException);
    QFETCH(QString, shown);

    AnsweringDialogs dialogs;
    FailingWidget widget;
    widget.failure = failure;
    widget.standardException = standardException;
    widget.resize(100, 100);
    widget.show();

    // The exception leaves mousePressEvent; the test expects the Application built in main to
    // catch it and show one Stop box titled with applicationTitle().
    QTest::mouseClick(&widget, Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().text, shown);
    QCOMPARE(dialogs.messages.first().icon, MessageIcon::Stop);
    QCOMPARE(dialogs.messages.first().title, applicationTitle());
    // The program runs on and the widget still takes events.
    QTest::mouseClick(&widget, Qt::LeftButton);
    QCOMPARE(widget.presses, 2);
    QVERIFY(widget.isVisible());
}

void StartupTest::errorEscapingASlot()
{
    AnsweringDialogs dialogs;
    QPushButton button("添加");
    // The exception here comes from a lambda connected to clicked rather than from an event
    // handler, and it must reach the same box with the full stop added.
    QObject::connect(&button, &QPushButton::clicked, [] { throw Error("constraint failed"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(dialogs.texts(), QStringList{"constraint failed."});
}

int main(int argc, char* argv[])
{
    // The program's Application is used instead of a plain QApplication, so the tests exercise its
    // handling of escaping exceptions; setUpApplication runs before any test.
    Application app(argc, argv);
    setUpApplication();
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
