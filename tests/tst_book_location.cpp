// Which address book a run opens: --book, else a data.mdb in the working folder, else the user's
// own book under $XDG_DATA_HOME/corvane, made empty on the first start with one notice. Every
// connection the program opens (main window, batch windows, render) opens the chosen one.
#include "app/SingleInstance.h"
#include "app/StartOptions.h"
#include "app/Startup.h"
#include "book/Connection.h"
#include "book/OpenBook.h"
#include "core/Error.h"
#include "printwindows/BatchQuery.h"
#include "printwindows/PrintWindow.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/FileContents.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// A home folder of its own with XDG_DATA_HOME unset, and an empty working folder.
struct FreshUser {
    // The members are built in the order written: both folders exist before homeEnv reads
    // home.path(), and previous is taken before the constructor body changes the working folder.
    QTemporaryDir home;
    QTemporaryDir work;
    ScopedEnv homeEnv{"HOME", home.path().toUtf8()};
    // A null QByteArray here leaves XDG_DATA_HOME unset rather than set to an empty value, so the
    // user folder falls back to HOME/.local/share/corvane.
    ScopedEnv dataEnv{"XDG_DATA_HOME", QByteArray()};
    QString previous = QDir::currentPath();
    // Every relative lookup the code under test makes, such as a data.mdb in the working folder or
    // a relative --book, lands in this empty folder.
    FreshUser() { QDir::setCurrent(work.path()); }
    ~FreshUser()
    {
        // The destructor body runs before the members are destroyed, so the process leaves the
        // working folder before QTemporaryDir removes it.
        QDir::setCurrent(previous);
        // Clears the process-wide choice that OpenBook::start recorded, so a later test's default
        // Connection goes back to the working folder's data.mdb.
        OpenBook::reset();
    }
    // The path the user book takes when XDG_DATA_HOME is unset, under the fake HOME.
    QString userBook() const { return home.path() + QStringLiteral("/.local/share/corvane/data.mdb"); }
};

QStringList entriesIn(const QString& folder)
{
    // Hidden entries are listed as well, so a leftover temporary or lock file would show up; only
    // "." and ".." are left out. Sorting by name keeps comparisons with a QStringList stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}

class BookLocationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void userFolderFollowsXdgDataHome_data();
    void userFolderFollowsXdgDataHome();
    void firstStartMakesAnEmptyUserBookOnce();
    void theUserBookIsForItsOwnerOnly();
    void userBookThatCannotBeMadeIsNamed();
    void everyConnectionOpensTheChosenBook();
    void renderOnAFreshAccount();
    void renderTakesBookOption();
    void commandLine_data();
    void commandLine();
    void serverOnTheCommandLine_data();
    void serverOnTheCommandLine();
};

// Each row holds the --book text, what the working folder holds, the path expected and the source
// enum as an int. The place() lambda in choice() turns the <work> and <user> placeholders into
// real paths.
void BookLocationTest::choice_data()
{
    // --book as given, what the working folder holds, then the path chosen (<work>, <user>
    // stand for the folders) and why.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("workingFolderHolds");   // empty: nothing; "file" or "folder" named data.mdb
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("source");

    // The Source enum is stored as an int so it fits an int column, and it is compared the same
    // way in choice().
    const int option = int(OpenBook::Source::Option);
    const int working = int(OpenBook::Source::WorkingFolder);
    const int user = int(OpenBook::Source::UserFolder);
    QTest::newRow("nothing anywhere: the user's book") << ""
                                                       << ""
                                                       << "<user>/data.mdb" << user;
    QTest::newRow("working folder's data.mdb wins") << ""
                                                    << "file"
                                                    << "<work>/data.mdb" << working;
    // Only the existence of data.mdb is tested, not whether it is a file, so a folder of that name
    // still selects the working folder.
    QTest::newRow("a folder named data.mdb is taken as found") << ""
                                                               << "folder"
                                                               << "<work>/data.mdb" << working;
    QTest::newRow("--book beats the working folder") << "shop.mdb"
                                                     << "file"
                                                     << "<work>/shop.mdb" << option;
    // A relative --book is resolved against the working folder and cleaned, so "sub/.." collapses
    // and the path becomes <work>/店/账本.mdb.
    QTest::newRow("--book relative, cleaned") << "sub/../店/账本.mdb"
                                              << ""
                                              << "<work>/店/账本.mdb" << option;
    QTest::newRow("--book absolute") << "/data/shop.mdb"
                                     << "file"
                                     << "/data/shop.mdb" << option;
    // Even when --book names the user's own book, the source is still reported as Option.
    QTest::newRow("--book naming the user's book") << "<user>/data.mdb"
                                                   << "file"
                                                   << "<user>/data.mdb" << option;
}

void BookLocationTest::choice()
{
    QFETCH(QString, option);
    QFETCH(QString, workingFolderHolds);
    QFETCH(QString, expected);
    QFETCH(int, source);

    // Fresh folders for each row, so no row sees another row's data.mdb.
    QTemporaryDir work;
    QTemporaryDir user;
    if (workingFolderHolds == QLatin1String("file"))
        Connection::createDatabase(work.filePath(QStringLiteral("data.mdb")));
    else if (workingFolderHolds == QLatin1String("folder"))
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("data.mdb")));
    // The text is taken by value, so the replacements change a copy and each call starts from the
    // raw row text.
    const auto place = [&](QString text) {
        return text.replace(QLatin1String("<work>"), work.path()).replace(QLatin1String("<user>"), user.path());
    };

    // choose receives both folders explicitly and does not read the environment or the current
    // directory, so this test needs no FreshUser.
    const OpenBook::Choice chosen = OpenBook::choose(place(option), work.path(), user.path());
    QCOMPARE(chosen.path, place(expected));
    QCOMPARE(int(chosen.source), source);
    // choose only picks a path. The created flag and the empty user folder show that it never
    // makes the book itself.
    QVERIFY(!chosen.created);
    // Choosing makes nothing.
    QCOMPARE(entriesIn(user.path()), QStringList());
}

void BookLocationTest::userFolderFollowsXdgDataHome_data()
{
    // A null QByteArray stands for an unset variable, while an empty one sets it to "". The rows
    // check that both fall back to the same folder.
    QTest::addColumn<QByteArray>("dataHome");   // null: unset
    QTest::addColumn<QString>("expected");      // under the home folder
    QTest::newRow("unset") << QByteArray() << ".local/share/corvane";
    QTest::newRow("empty") << QByteArray("") << ".local/share/corvane";
    // A relative XDG_DATA_HOME is ignored, and HOME/.local/share is used as if the variable were
    // unset.
    QTest::newRow("relative, ignored") << QByteArray("mydata") << ".local/share/corvane";
    // A trailing slash in the value does not double up: "<home>/数据/" yields home + "/数据/corvane".
    QTest::newRow("absolute") << QByteArray("<home>/数据/") << "数据/corvane";
}

void BookLocationTest::userFolderFollowsXdgDataHome()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QString, expected);
    QTemporaryDir home;
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    ScopedEnv dataEnv("XDG_DATA_HOME",
                      dataHome.isNull() ? QByteArray() : dataHome.replace("<home>", home.path().toUtf8()));
    // userFolder reads HOME and XDG_DATA_HOME at call time, so the ScopedEnv values set just above
    // are the ones used.
    QCOMPARE(OpenBook::userFolder(), home.path() + QLatin1Char('/') + expected);
}

void BookLocationTest::firstStartMakesAnEmptyUserBookOnce()
{
    FreshUser user;
    // An empty option means no --book was given, and the working folder here is empty, so the
    // search reaches the user folder and makes the book there.
    const OpenBook::Choice first = OpenBook::start(QString());
    QCOMPARE(first.path, user.userBook());
    QVERIFY(first.created);
    // OpenBook::path returns the choice that start recorded for the whole process.
    QCOMPARE(OpenBook::path(), user.userBook());
    // A whole address book, empty, and nothing else beside it (no temporary left).
    QCOMPARE(entriesIn(QFileInfo(user.userBook()).path()), QStringList{"data.mdb"});
    QCOMPARE(entriesIn(user.work.path()), QStringList());
    {
        // The inner scope closes the connection before the file bytes are read. The inserted row
        // lets the second start show that the book was kept and not remade.
        Connection connection(user.userBook());
        connection.open();
        connection.checkAddressBook();
        connection.execute(QStringLiteral("insert into outr (姓名) values ('王小明')"));
    }
    // The notice shown after the first start names the full path of the book that was made.
    QVERIFY(OpenBook::createdNotice(first.path).contains(user.userBook()));

    // The second start finds it: nothing made, nothing told, the row still there.
    const QByteArray before = fileContents(user.userBook());
    const OpenBook::Choice second = OpenBook::start(QString());
    QCOMPARE(second.path, user.userBook());
    QVERIFY(!second.created);
    QCOMPARE(fileContents(user.userBook()), before);

    // A book that turns up between the choice and the making is kept, not replaced.
    QVERIFY(!OpenBook::createEmpty(user.userBook()));
    QCOMPARE(fileContents(user.userBook()), before);
    QCOMPARE(entriesIn(QFileInfo(user.userBook()).path()), QStringList{"data.mdb"});
}

// Made for its owner only: the book 0600, and the folders made for it 0700, whatever the mask;
// a folder that was there keeps its mode.
void BookLocationTest::theUserBookIsForItsOwnerOnly()
{
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits. A path that cannot
    // be stat'ed gives -1, which no expected mode equals.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Under umask 022, default creation would give 0644 files and 0755 folders. Seeing 0600 and
    // 0700 therefore shows that the modes are set explicitly. The old mask is saved so it can be
    // restored.
    const mode_t mask = ::umask(022);
    FreshUser user;
    // A .local folder made beforehand with mode 0755 checks that an existing folder keeps its mode
    // while the folders made inside it get 0700.
    QVERIFY(QDir(user.home.path()).mkdir(QStringLiteral(".local")));
    QVERIFY(QFile::setPermissions(user.home.path() + QStringLiteral("/.local"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const OpenBook::Choice made = OpenBook::start(QString());
    ::umask(mask);
    QVERIFY(made.created);
    QCOMPARE(modeOf(user.userBook()), 0600);
    QCOMPARE(modeOf(QFileInfo(user.userBook()).path()), 0700);
    QCOMPARE(modeOf(user.home.path() + QStringLiteral("/.local/share")), 0700);
    QCOMPARE(modeOf(user.home.path() + QStringLiteral("/.local")), 0755);
    // What the engine writes beside it while it writes takes the book's mode.
    Connection connection(user.userBook());
    connection.open();
    // The rollback journal exists only while the write transaction is open, so its mode is checked
    // after the insert and before COMMIT removes it.
    connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
    connection.execute(QStringLiteral("insert into outr (姓名) values ('王小明')"));
    QCOMPARE(modeOf(user.userBook() + QStringLiteral("-journal")), 0600);
    connection.execute(QStringLiteral("COMMIT"));
    // So does the lock the running program holds beside it.
    const mode_t again = ::umask(022);
    SingleInstance instance(user.userBook());
    const bool held = instance.acquire();
    ::umask(again);
    QVERIFY(held);
    // The lock file sits next to the book, with ".lock" appended to the book's name.
    QCOMPARE(instance.lockFileName(), user.userBook() + QStringLiteral(".lock"));
    QCOMPARE(modeOf(instance.lockFileName()), 0600);
}

void BookLocationTest::userBookThatCannotBeMadeIsNamed()
{
    FreshUser user;
    // A file where the data folder should be: no folder can be made there, not even by root.
    QFile blocker(user.home.path() + QStringLiteral("/.local"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        OpenBook::start(QString());
        QFAIL("a book was made under a file");
    } catch (const Error& e) {
        // The error names the folder that could not be made, not the book file, and carries the
        // expected message fragment.
        QVERIFY2(e.message().contains(user.home.path() + QStringLiteral("/.local/share/corvane")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("无法建立")), qPrintable(e.message()));
    }
    // A failed start records no choice, so startChoice stays empty.
    QVERIFY(!OpenBook::startChoice());
}

void BookLocationTest::everyConnectionOpensTheChosenBook()
{
    // The working folder holds an empty book; the one given with --book holds a recipient.
    TemporaryAddressBook here;
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("店.mdb"));
    Connection::createDatabase(chosen);
    {
        Connection connection(chosen);
        connection.execute(QStringLiteral("insert into inr (姓名) values ('李四')"));
    }
    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    // The choice made here must reach every Connection the main window and its print windows open
    // afterwards.
    OpenBook::start(chosen);
    {
        const std::unique_ptr<MainWindow> form = createMainWindow();
        // If the window cannot be made, the failure message shows the texts the answered dialogs
        // held.
        QVERIFY2(form, qPrintable(dialogs.texts().join('\n')));
        QCOMPARE(form->connection().fileName(), chosen);
        // One row shows that the recipient list was read from the chosen book and not from the
        // empty one in the working folder.
        QCOMPARE(form->recipients()->rowCount(), 1);
        for (PrintWindowKind kind : {PrintWindowKind::Pd, PrintWindowKind::Ped}) {
            QVERIFY(form->printWindow(kind)->batch());
            QCOMPARE(form->printWindow(kind)->batch()->connection().fileName(), chosen);
        }
        // The batch window has one page per recipient row, so a count of 1 again points at the
        // chosen book.
        QCOMPARE(form->printWindow(PrintWindowKind::Pd)->batch()->pageCount(), 1);
        // A default-constructed Connection follows the process-wide choice.
        QCOMPARE(Connection().fileName(), chosen);
    }
    OpenBook::reset();
    // After reset, the default Connection goes back to data.mdb in the current working folder,
    // made absolute.
    QCOMPARE(Connection().fileName(), QFileInfo(QStringLiteral("data.mdb")).absoluteFilePath());
}

void BookLocationTest::renderOnAFreshAccount()
{
    FreshUser user;
    const QStringList args{"--window", "dd", "--template", "1", "--pdf", "a.pdf"};
    // On a fresh account, render makes the user book and writes the notice to its error output.
    // The relative a.pdf lands in the working folder.
    const RenderRun first = runRenderInProcess(args);
    QCOMPARE(first.status, 0);
    QVERIFY(QFileInfo(user.userBook()).isFile());
    QVERIFY2(first.errors.contains(user.userBook()), qPrintable(first.errors));
    QVERIFY(QFileInfo(QStringLiteral("a.pdf")).size() > 0);
    // Told once: the book is there now.
    const RenderRun second = runRenderInProcess(args);
    QCOMPARE(second.status, 0);
    // The second run finds the book, so nothing is made and no notice is printed.
    QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors));
    // render chose for itself only; the process-wide choice is untouched.
    QVERIFY(!OpenBook::startChoice());
    QCOMPARE(entriesIn(user.work.path()), QStringList{"a.pdf"});
}

void BookLocationTest::renderTakesBookOption()
{
    // Recipient row 2 exists only in the book given with --book.
    FreshUser user;
    // A relative path, so this empty book lands in FreshUser's working folder, where the first run
    // finds it and fails on row 2 with status 1.
    Connection::createDatabase(QStringLiteral("data.mdb"));
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("shop.mdb"));
    Connection::createDatabase(chosen);
    {
        Connection connection(chosen);
        connection.execute(QStringLiteral("insert into inr (姓名) values ('甲'), ('乙')"));
    }
    const QStringList args{"--window", "dd", "--template", "1", "--recipient-row", "2", "--pdf", "a.pdf"};
    const RenderRun here = runRenderInProcess(args);
    QCOMPARE(here.status, 1);
    QVERIFY2(here.errors.contains(QStringLiteral("收件人第 2 行不存在")), qPrintable(here.errors));
    // The same arguments with --book pointing at the two-row book succeed.
    const RenderRun there = runRenderInProcess(args + QStringList{"--book", chosen});
    QCOMPARE(there.status, 0);
    QVERIFY2(there.errors.isEmpty(), qPrintable(there.errors));
    // A book was always found, either in the working folder or through --book, so the user book is
    // never made.
    QVERIFY(!QFileInfo::exists(user.userBook()));
}

void BookLocationTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // An exit status of -1 stands for "none": value_or(-1) in commandLine maps an empty exitStatus
    // to it.
    QTest::addColumn<int>("exitStatus");   // -1: the window starts
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("told");   // part of the text printed

    QTest::newRow("nothing") << QStringList{} << -1 << ""
                             << "";
    QTest::newRow("--book") << QStringList{"--book", "/data/店.mdb"} << -1 << "/data/店.mdb"
                            << "";
    // The --book=value form gives the same result as two separate arguments.
    QTest::newRow("--book=") << QStringList{"--book=shop.mdb"} << -1 << "shop.mdb"
                             << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << ""
                               << "corvane " + programVersion() + "\n";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << ""
                        << "corvane " + programVersion() + "\n";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ""
                            << "--book 文件";
    // An unknown option exits with status 2, like every other usage error in these rows.
    QTest::newRow("unknown option") << QStringList{"--colour", "x"} << 2 << ""
                                    << "没有“colour”这个选项";
    QTest::newRow("--book without a file") << QStringList{"--book"} << 2 << ""
                                           << "--book 后面要跟";
    QTest::newRow("--book empty") << QStringList{"--book="} << 2 << ""
                                  << "--book 后面要跟";
    QTest::newRow("--book twice") << QStringList{"--book", "a", "--book", "b"} << 2 << ""
                                  << "只能给一次";
    // A bare word is not taken as a book path. It is refused as an extra argument.
    QTest::newRow("a stray word") << QStringList{"data.mdb"} << 2 << ""
                                  << "多余的参数“data.mdb”";
}

void BookLocationTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, book);
    QFETCH(QString, told);
    // parseStartOptions only parses. It neither opens nor chooses a book, and its printed text
    // comes back in options.text.
    const StartOptions options = parseStartOptions(arguments);
    QCOMPARE(options.exitStatus.value_or(-1), exitStatus);
    QCOMPARE(options.book, book);
    QVERIFY2(options.text.contains(told), qPrintable(options.text));
    // Every usage error (status 2) also includes the usage line in its text.
    if (exitStatus == 2)
        QVERIFY2(options.text.contains(QStringLiteral("用法：corvane")), qPrintable(options.text));
}

void BookLocationTest::serverOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");   // -1: the window starts
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("told");

    // The connection string accepted in these rows. Appending a password to it turns a valid row
    // into a refused one.
    const QString shop = QStringLiteral("host=192.168.1.10 dbname=shop user=clerk");
    QTest::newRow("--server") << QStringList{"--server", shop} << -1 << shop << "";
    QTest::newRow("a service") << QStringList{"--server=service=corvane"} << -1 << "service=corvane"
                               << "";
    QTest::newRow("a URI") << QStringList{"--server", "postgresql://clerk@db/shop"} << -1 << "postgresql://clerk@db/shop"
                           << "";
    QTest::newRow("no string") << QStringList{"--server"} << 2 << ""
                               << "--server 后面要跟";
    QTest::newRow("empty") << QStringList{"--server="} << 2 << ""
                           << "--server 后面要跟";
    // A password is refused both as a key=value pair and in the user-info part of a URI, with the
    // same message.
    QTest::newRow("a password") << QStringList{"--server", shop + " password=secret"} << 2 << ""
                                << "连接串里不要写密码";
    QTest::newRow("a password in a URI") << QStringList{"--server", "postgresql://clerk:secret@db/shop"} << 2 << ""
                                         << "连接串里不要写密码";
    QTest::newRow("not a string") << QStringList{"--server", "host"} << 2 << ""
                                  << "写得不对";
    // --server and --book exclude each other, and giving either one twice is also refused.
    QTest::newRow("with --book") << QStringList{"--server", shop, "--book", "a.mdb"} << 2 << ""
                                 << "只能选一个";
    QTest::newRow("twice") << QStringList{"--server", shop, "--server", shop} << 2 << ""
                           << "只能给一次";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ""
                            << "--server 连接串";
}

void BookLocationTest::serverOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, server);
    QFETCH(QString, told);
    const StartOptions options = parseStartOptions(arguments);
    QCOMPARE(options.exitStatus.value_or(-1), exitStatus);
    QCOMPARE(options.server, server);
    // In every row here, book stays empty, including the rows where --book is refused.
    QVERIFY(options.book.isEmpty());
    QVERIFY2(options.text.contains(told), qPrintable(options.text));
}

QTEST_MAIN(BookLocationTest)
#include "tst_book_location.moc"
