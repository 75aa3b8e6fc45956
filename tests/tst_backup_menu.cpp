// "数据备份" and "数据恢复" in the main window's "数据管理" menu.
#include "app/ImportPage.h"
#include "book/Connection.h"
#include "book/List.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/FileContents.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Leading line of every backup failure text; the tests check it followed by a newline, so the
// cause comes after it on later lines. The restore text below is checked the same way.
const QString backupFailed = QStringLiteral("数据备份失败，请重新备份！");
const QString restoreFailed = QStringLiteral("数据恢复失败，请重新恢复！");

// Paths in message texts are compared in native form: backslashes on Windows, unchanged elsewhere.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The copies of the book kept by restores, in its folder.
QStringList keptCopies(const QString& folder)
{
    // Matches only files directly in that folder whose names begin with data.mdb.恢复前- and end in
    // .bak, so backups the tests make themselves, such as b.bak or copy.bak, are never counted.
    return QDir(folder).entryList({QStringLiteral("data.mdb.恢复前-*.bak")}, QDir::Files);
}

}

// Drives the main window through MainWindowFixture. The menu items N1 and N2 are triggered,
// answers for the file and message dialogs are queued on f.dialogs, and the recorded messages,
// files and form state are then checked.
class BackupMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupAppendsTheExtension();
    void backupCancelledOrFailed();
    void restoreReplacesTheAddressBookAndEnds();
    void restoreCancelledAtTheQuestionChangesNothing();
    void backupAndRestoreActOnTheOpenBook();
    void restoreRefusesAFileThatIsNoAddressBook();
    void restoreThatCannotWriteKeepsTheOldFile();
    void restoreDialogTakesTheImportTitleOnceUsed();
};

void BackupMenuTest::backupAppendsTheExtension()
{
    // One sender and one recipient, so the recipients list has a row to keep open.
    MainWindowFixture f({{"王小明"}}, {{"张三"}});
    const QString name = f.book.path() + QStringLiteral("/备份");
    // Two names for two backups. The second already ends in .bak and still gets another, giving
    // 备份.bak.bak, as the expected texts show.
    f.dialogs.fileNames << name << name + QStringLiteral(".bak");
    f.triggerMenu(QStringLiteral("N1"));
    f.triggerMenu(QStringLiteral("N1"));
    QCOMPARE(f.dialogs.texts(), (QStringList{QStringLiteral("数据备份成功！\n地址簿“%1”已备份到“%2.bak”。")
                                                 .arg(native(f.book.databasePath()), native(name)),
                                             QStringLiteral("数据备份成功！\n地址簿“%1”已备份到“%2.bak.bak”。")
                                                 .arg(native(f.book.databasePath()), native(name))}));
    // The first dialog recorded is a save dialog with an empty title and filter. The last two
    // fields are the title and filter, as the import check at the end of this file compares them.
    QCOMPARE(f.dialogs.fileDialogs.front(), (QStringList{"save", "", ""}));
    // Sorted by name, the folder holds just the book and the two backups, so no temporary file is
    // left behind.
    QCOMPARE(QDir(f.book.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"data.mdb", "备份.bak", "备份.bak.bak"}));
    // The lists stay open during a backup.
    QVERIFY(f.form().recipients()->isActive());
}

void BackupMenuTest::backupCancelledOrFailed()
{
    MainWindowFixture f;
    // No file name is queued, so the dialog gives nothing back and no message may appear.
    f.triggerMenu(QStringLiteral("N1"));
    QVERIFY(f.dialogs.messages.isEmpty());

    // A target inside a folder that does not exist makes the backup fail with exactly one message
    // titled 提示.
    f.dialogs.fileNames << f.book.path() + QStringLiteral("/missing-folder/b");
    f.triggerMenu(QStringLiteral("N1"));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.startsWith(backupFailed + QLatin1Char('\n')));
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("提示"));
}

void BackupMenuTest::restoreReplacesTheAddressBookAndEnds()
{
    // One sender and two recipients; with the excel row added below, the question must read 寄件 1
    // 条、收件 2 条、导入 1 条.
    MainWindowFixture f({{"王小明"}}, {{"备份前"}, {"第二位"}});
    f.book.insert(QStringLiteral("excel"), {"导入的"});
    const QString backup = f.book.path() + QStringLiteral("/b.bak");
    f.dialogs.fileNames << f.book.path() + QStringLiteral("/b");
    f.triggerMenu(QStringLiteral("N1"));
    // After the backup the book is changed so that a restore can be told apart: only 备份后 is left
    // in inr, and these bytes must come back as the kept copy.
    f.book.exec(QStringLiteral("DELETE FROM inr"));
    f.book.insert(QStringLiteral("inr"), {"备份后"});
    const QByteArray replaced = fileContents(f.book.databasePath());

    // Cleared so the restore's messages start at index 0.
    f.dialogs.clear();
    f.dialogs.fileNames << backup;
    f.triggerMenu(QStringLiteral("N2"));
    // First the question, naming both files and the backup's rows; OK is the test's answer.
    QCOMPARE(f.dialogs.messages.size(), 2);
    const RecordedMessage question = f.dialogs.messages[0];
    QCOMPARE(question.buttons, MessageButtons::OkCancel);
    QCOMPARE(question.icon, MessageIcon::Warning);
    QVERIFY2(question.text.contains(QStringLiteral("“%1”（寄件 1 条、收件 2 条、导入 1 条）").arg(native(backup)))
                 && question.text.contains(QStringLiteral("地址簿“%1”").arg(native(f.book.databasePath())))
                 && question.text.contains(QStringLiteral("恢复前")),
             qPrintable(question.text));
    // Then the success, where the old book went, and that the program now closes.
    const QStringList kept = keptCopies(f.book.path());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(fileContents(f.book.path() + QLatin1Char('/') + kept[0]), replaced);
    QCOMPARE(f.dialogs.messages[1].text,
             QStringLiteral("数据恢复成功！\n原来的地址簿已另存为“%1”。\n程序现在将关闭，再次启动后使用恢复的地址簿。")
                 .arg(native(f.book.path() + QLatin1Char('/') + kept[0])));
    // The restored rows are the backup's two rows, not 备份后.
    QCOMPARE(f.book.column(QStringLiteral("inr"), QStringLiteral("姓名")), (QStringList{"备份前", "第二位"}));
    // A successful restore hides the form and closes its connection, matching the success text
    // that says the program closes.
    QVERIFY(!f.form().isVisible());
    QVERIFY(!f.form().connection().isOpen());
}

void BackupMenuTest::restoreCancelledAtTheQuestionChangesNothing()
{
    MainWindowFixture f({}, {{"张三"}});
    f.dialogs.fileNames << f.book.path() + QStringLiteral("/b");
    f.triggerMenu(QStringLiteral("N1"));
    f.book.insert(QStringLiteral("inr"), {"李四"});
    const QByteArray before = fileContents(f.book.databasePath());
    f.dialogs.clear();
    f.dialogs.fileNames << f.book.path() + QStringLiteral("/b.bak");
    // Cancel answers the question, which is then the first and only message.
    f.dialogs.answers << MessageResult::Cancel;
    f.triggerMenu(QStringLiteral("N2"));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(fileContents(f.book.databasePath()), before);
    QVERIFY(keptCopies(f.book.path()).isEmpty());
    QVERIFY(f.form().isVisible());
    QVERIFY(f.form().recipients()->isActive());
}

void BackupMenuTest::backupAndRestoreActOnTheOpenBook()
{
    // Started in one folder, then working in another that holds a book of its own: backup and
    // restore take the book that is open, and every message names it.
    MainWindowFixture f({}, {{"打开的"}});
    // A second folder, with a book of its own, becomes the working folder, so a relative name or a
    // lookup by working folder would land there.
    QTemporaryDir elsewhere;
    {
        QDir::setCurrent(elsewhere.path());
        Connection::createDatabase(elsewhere.filePath(QStringLiteral("data.mdb")));
        Connection other(elsewhere.filePath(QStringLiteral("data.mdb")));
        other.execute(QStringLiteral("INSERT INTO inr (姓名) VALUES ('别处的')"));
    }
    const QByteArray otherBook = fileContents(elsewhere.filePath(QStringLiteral("data.mdb")));
    // Whether a data.mdb sits beside the test program is noted, to prove that the restore neither
    // creates nor removes one.
    const QString programBook = QCoreApplication::applicationDirPath() + QStringLiteral("/data.mdb");
    const bool programBookThere = QFile::exists(programBook);

    f.dialogs.fileNames << QStringLiteral("copy");   // relative: into the working folder
    f.triggerMenu(QStringLiteral("N1"));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].text.startsWith(QStringLiteral("数据备份成功！"))
                 && f.dialogs.messages[0].text.contains(native(f.book.databasePath())),
             qPrintable(f.dialogs.messages[0].text));
    // The relative name went into the working folder, yet the copy holds the open book's row 打开的,
    // not 别处的.
    const QString backup = elsewhere.filePath(QStringLiteral("copy.bak"));
    {
        Connection copy(backup);
        List rows(&copy);
        rows.setStatement(QStringLiteral("select * from inr"));
        rows.open();
        QCOMPARE(rows.field(QStringLiteral("姓名")).text(), QStringLiteral("打开的"));
    }

    // A row added after the backup must be gone after the restore.
    f.book.insert(QStringLiteral("inr"), {"后来的"});
    f.dialogs.clear();
    f.dialogs.fileNames << backup;
    f.triggerMenu(QStringLiteral("N2"));
    QCOMPARE(f.dialogs.messages.size(), 2);
    QVERIFY2(f.dialogs.messages[0].text.contains(native(f.book.databasePath())), qPrintable(f.dialogs.messages[0].text));
    QVERIFY2(f.dialogs.messages[1].text.startsWith(QStringLiteral("数据恢复成功！")),
             qPrintable(f.dialogs.messages[1].text));
    QCOMPARE(f.book.column(QStringLiteral("inr"), QStringLiteral("姓名")), QStringList{"打开的"});
    QCOMPARE(keptCopies(f.book.path()).size(), 1);
    // The other folder's book and the program's folder are untouched.
    QCOMPARE(fileContents(elsewhere.filePath(QStringLiteral("data.mdb"))), otherBook);
    QVERIFY(keptCopies(elsewhere.path()).isEmpty());
    QCOMPARE(QFile::exists(programBook), programBookThere);
    // Puts the working folder back to the book's folder.
    QDir::setCurrent(f.book.path());
}

void BackupMenuTest::restoreRefusesAFileThatIsNoAddressBook()
{
    MainWindowFixture f({}, {{"张三"}});
    const QByteArray before = fileContents(f.book.databasePath());
    // A plain text file is offered as the restore source.
    const QString text = f.book.path() + QStringLiteral("/note.txt");
    QFile note(text);
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("not an address book");
    note.close();
    f.dialogs.fileNames << text;
    f.triggerMenu(QStringLiteral("N2"));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.startsWith(restoreFailed + QLatin1Char('\n')));
    QCOMPARE(fileContents(f.book.databasePath()), before);
    // Nothing changed: the program runs on with its lists open.
    QVERIFY(f.form().isVisible());
    QVERIFY(f.form().recipients()->isActive());
    // Still the single recipient the book started with.
    QCOMPARE(f.form().recipients()->rowCount(), 1);

    // Cancelled: nothing at all.
    f.dialogs.clear();
    // No file name is queued this time.
    f.triggerMenu(QStringLiteral("N2"));
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(f.form().recipients()->isActive());
}

void BackupMenuTest::restoreThatCannotWriteKeepsTheOldFile()
{
    MainWindowFixture f({}, {{"张三"}});
    QTemporaryDir backups;
    // The backup lives outside the book's folder, so it is still there when that folder is renamed
    // away.
    const QString backup = backups.filePath(QStringLiteral("b"));
    f.dialogs.fileNames << backup;
    f.triggerMenu(QStringLiteral("N1"));
    const QByteArray before = fileContents(f.book.databasePath());
    // The book's folder is gone (moved away) when the restore would write there.
    const QString moved = f.book.path() + QStringLiteral("-moved");
    QVERIFY(QDir().rename(f.book.path(), moved));
    f.dialogs.clear();
    f.dialogs.fileNames << backup + QStringLiteral(".bak");
    f.triggerMenu(QStringLiteral("N2"));
    // Renamed back straight after the restore and before any check, so the checks read the book at
    // its usual path.
    QVERIFY(QDir().rename(moved, f.book.path()));
    QCOMPARE(f.dialogs.messages.size(), 2);
    // The second message is the failure, after the question, and it names the book by its path.
    QVERIFY2(f.dialogs.messages[1].text.startsWith(restoreFailed + QLatin1Char('\n'))
                 && f.dialogs.messages[1].text.contains(native(f.book.databasePath())),
             qPrintable(f.dialogs.messages[1].text));
    QVERIFY(f.form().isVisible());
    QCOMPARE(fileContents(f.book.databasePath()), before);
    QVERIFY(keptCopies(f.book.path()).isEmpty());
    // The connection was closed for the copy; the next list opened reconnects.
    QVERIFY(!f.form().recipients()->isActive());
    // Clicking SpeedButton20 is expected to open the recipients list anew and find the one row.
    f.click(QStringLiteral("SpeedButton20"));
    QCOMPARE(f.form().recipients()->rowCount(), 1);
}

void BackupMenuTest::restoreDialogTakesTheImportTitleOnceUsed()
{
    MainWindowFixture f;
    // First restore dialog with no file name queued; it is recorded as an open dialog with an
    // empty title and filter.
    f.triggerMenu(QStringLiteral("N2"));
    // These clicks record a file dialog of their own, the second of the three.
    f.click("SpeedButton5");
    f.click(QStringLiteral("SpeedButton21"));
    f.triggerMenu(QStringLiteral("N2"));
    QCOMPARE(f.dialogs.fileDialogs.size(), 3);
    QCOMPARE(f.dialogs.fileDialogs[0], (QStringList{"open", "", ""}));
    // Once the import page has been used, the restore dialog takes the import page's title and
    // filter.
    QCOMPARE(f.dialogs.fileDialogs[2], (QStringList{"open", ImportPage::dialogTitle(), ImportPage::dialogFilter()}));
}

QTEST_MAIN(BackupMenuTest)
#include "tst_backup_menu.moc"
