// The ways a careful user could lose what is in the address book or in an output file, each tried
// and followed by the same check: the book holds what it should (only what the other copy of the
// program legitimately changed), passes the engine's integrity check, and the user was told why.
#include "app/Commands.h"
#include "app/DataGrid.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "book/Connection.h"
#include "book/List.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFilePrintingSystem.h"
#include "templates/Catalogue.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <memory>

#include <cerrno>
#include <functional>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Six recipient rows, each with the name at index 0, the field Edit11 edits at index 1 and the
// address at index 4; they are fewer than the table's columns.
const QVector<QStringList> recipients{
    {"张伟", "北京", "", "", "朝阳路1号", "13900000001"}, {"李娜", "上海", "", "", "南京路2号", "13900000002"},
    {"王芳", "广州", "", "", "天河路3号", "13900000003"}, {"刘洋", "深圳", "", "", "深南路4号", "13900000004"},
    {"陈静", "杭州", "", "", "西湖路5号", "13900000005"}, {"赵磊", "成都", "", "", "春熙路6号", "13900000006"},
};

// Appends empty strings up to the given column count, so a seeded row compares equal to the full
// row read back from the table; a longer row comes back unchanged.
QStringList padded(QStringList row, int columns)
{
    while (row.size() < columns)
        row << QString();
    return row;
}

// SHA-256 of the whole file; a file that cannot be opened hashes to an empty array, so two missing
// files compare equal.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// What one reproduction did and what the book must hold afterwards.
struct Scene {
    TemporaryAddressBook book;
    AnsweringDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<MainWindow> window;
    QVector<QStringList> expectedRecipients;   // inr as it must be afterwards
    int status = 0;                            // exit status of a command
    QString told;                              // messages shown or printed
    QString skipped;                           // why the reproduction cannot run here

    // Seeds six recipients and one sender, and starts the expected recipients as the same six rows
    // padded to the table's full width.
    Scene()
    {
        for (const QStringList& row : recipients)
            book.insert(QStringLiteral("inr"), row);
        book.insert(QStringLiteral("outr"), {"王立新", "杭州", "青禾茶叶"});
        for (const QStringList& row : recipients)
            expectedRecipients << padded(row, Connection::recipientColumns().size());
    }
    ~Scene() { window.reset(); }

    // The program's other copy on the same file: its own connection, as a second start has.
    void otherCopy(const std::function<void(Connection&, List&)>& change)
    {
        Connection connection(book.databasePath());
        List list(&connection);
        list.setStatement(QStringLiteral("select * from inr"));
        list.open();
        change(connection, list);
    }

    // Messages shown while the window is created are added to told and the dialogs cleared, so
    // later checks see only new ones; returns false when no window is created, otherwise whether
    // it became exposed.
    bool openWindow()
    {
        window = createMainWindow();
        told += dialogs.texts().join('\n');
        dialogs.clear();
        if (!window)
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <class T>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }

    // Double-clicks the centre of the row's first cell in the recipient grid DBGridEh2.
    void doubleClickRecipient(int row)
    {
        auto* grid = find<DataGrid>(QStringLiteral("DBGridEh2"));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }
    // Clicks the row's number in the vertical header, which selects the whole row, not a single
    // cell.
    void selectRecipient(int row)
    {
        auto* grid = find<DataGrid>(QStringLiteral("DBGridEh2"));
        QHeaderView* numbers = grid->verticalHeader();
        // The click lands at the header's horizontal middle and the vertical centre of that row's
        // section, wherever the grid is scrolled.
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                          QPoint(numbers->width() / 2,
                                 numbers->sectionViewportPosition(row) + numbers->sectionSize(row) / 2));
    }
    void press(const QString& button)
    {
        // Messages from the click are added to told and the dialogs cleared, as in openWindow.
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        told += dialogs.texts().join('\n');
        dialogs.clear();
    }
    void typeInto(const QString& box, const QString& text)
    {
        auto* edit = find<QLineEdit>(box);
        edit->setFocus();
        // The cursor moves to the end without selecting, so the typed text is appended to what the
        // box holds.
        edit->end(false);
        // One key event per character, carrying its text as an input method delivers it.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Runs `corvane render` in this process, collecting what it writes to standard error.
    void render(const QStringList& args)
    {
        const RenderRun run = runRenderInProcess(args);
        status = run.status;
        told += run.errors;
    }
    // Renders template 1 of the dd window to the given PDF path.
    void renderTo(const QString& pdf) { render({"--window", "dd", "--template", "1", "--pdf", pdf}); }

    // Another program holds the book's write lock for `ms` while `attempt` runs.
    void whileLocked(int ms, const std::function<void()>& attempt)
    {
        // The semaphore makes the attempt wait until the other connection holds the exclusive
        // lock; without it the attempt could run before any lock exists.
        QSemaphore locked;
        std::thread holder([&] {
            Connection other(book.databasePath());
            other.open();
            other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
            locked.release();
            // The lock is held for ms milliseconds, then committed; the join below waits for that,
            // so the lock is gone when this returns.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            other.execute(QStringLiteral("COMMIT"));
        });
        locked.acquire();
        attempt();
        holder.join();
    }

    // inr without one column, rebuilt: the engine here has no DROP COLUMN.
    void dropRecipientColumn(const QString& column)
    {
        QStringList kept;
        for (const QString& c : Connection::recipientColumns())
            if (c != column)
                kept << QLatin1Char('"') + c + QLatin1Char('"');
        const QString columns = kept.join(',');
        book.exec(QStringLiteral("CREATE TABLE inr2 (%1)").arg(columns));
        // Rows are copied across column by column in the kept order before the old table is
        // dropped and the new one renamed into its place.
        book.exec(QStringLiteral("INSERT INTO inr2 SELECT %1 FROM inr").arg(columns));
        book.exec(QStringLiteral("DROP TABLE inr"));
        book.exec(QStringLiteral("ALTER TABLE inr2 RENAME TO inr"));
        // The expected rows lose the same position, found in the same recipientColumns order the
        // padding used, so they still line up with the rebuilt table.
        const int c = Connection::recipientColumns().indexOf(column);
        for (QStringList& row : expectedRecipients)
            row.removeAt(c);
    }
};

// A small file system of its own for the output, full before the PDF fits; only root can mount.
class TinyFileSystem {
public:
    // Mounts a tmpfs of the given size; a failed mount is only recorded, and mounted() reports it.
    explicit TinyFileSystem(const QString& path, int kilobytes) : m_path(path)
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TinyFileSystem()
    {
        // Unmounts only what this object mounted.
        if (m_mounted)
            ::umount(QFile::encodeName(m_path).constData());
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted = false;
};

// A 12 KB file system at small/ holding small/waybill.pdf from an earlier print; null where it
// cannot be mounted (the scene says why) or the earlier file cannot be written (a failure).
std::unique_ptr<TinyFileSystem> smallDiskWithPreviousWaybill(Scene& s)
{
    // Mounting needs an effective uid of 0; otherwise the reason goes into skipped and the
    // reproduction is skipped, not failed.
    if (::geteuid() != 0) {
        s.skipped = QStringLiteral("mounting a small file system needs root");
        return nullptr;
    }
    auto small = std::make_unique<TinyFileSystem>(s.book.path() + QStringLiteral("/small"), 12);
    if (!small->mounted()) {
        s.skipped = QStringLiteral("this machine does not let a test mount a file system");
        return nullptr;
    }
    // A relative path, like the other output paths in the reproductions, resolved against the
    // working folder.
    QFile previous(QStringLiteral("small/waybill.pdf"));
    // A failed write is a failure reported through qFail, not a skip; null is returned so the
    // caller stops.
    if (!previous.open(QIODevice::WriteOnly) || previous.write("the previous waybill") < 0) {
        QTest::qFail("small/waybill.pdf could not be written", __FILE__, __LINE__);
        return nullptr;
    }
    return small;
}

// The earlier file is untouched and no half-written temporary file is left to fill the disk.
void expectPreviousWaybillAlone()
{
    QFile previous(QStringLiteral("small/waybill.pdf"));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("the previous waybill"));
    // Hidden files are listed too, so a leftover dot-file from a temporary write also fails the
    // check: only waybill.pdf may remain.
    QCOMPARE(QDir(QStringLiteral("small")).entryList(QDir::Files | QDir::Hidden), QStringList{"waybill.pdf"});
}

// One row of the data-driven test: its name, the fragments the user must have been told, and the
// steps that run on a fresh scene.
struct Reproduction {
    const char* name;
    QStringList told;   // every fragment must be in what the user was told
    std::function<void(Scene&)> run;
};

const QVector<Reproduction>& reproductions()
{
    // Built once, on the first call, and shared by reproduction_data and reproduction, so an index
    // means the same entry in both.
    static const QVector<Reproduction> all{
        {"render over the address book",
         {"data.mdb", "正在使用的地址簿"},
         [](Scene& s) {
             // The book's hash before and after the render must match: refusing must leave every
             // byte of the file as it was.
             const QByteArray before = fileHash(s.book.databasePath());
             s.renderTo(QStringLiteral("data.mdb"));
             QCOMPARE(s.status, 1);
             QCOMPARE(fileHash(s.book.databasePath()), before);
         }},
        {"render over the address book by its absolute path through another folder",
         {"正在使用的地址簿"},
         [](Scene& s) {
             QDir(s.book.path()).mkdir(QStringLiteral("sub"));
             // sub/../ spells the same file differently, so comparing path strings alone would not
             // recognise the book.
             s.renderTo(s.book.path() + QStringLiteral("/sub/../data.mdb"));
             QCOMPARE(s.status, 1);
         }},
        {"render over the address book by a symbolic link",
         {"book.pdf", "正在使用的地址簿"},
         [](Scene& s) {
             // book.pdf is a symbolic link to the database; afterwards it must still be a link, so
             // neither it nor the book was replaced.
             QVERIFY(QFile::link(s.book.databasePath(), QStringLiteral("book.pdf")));
             s.renderTo(QStringLiteral("book.pdf"));
             QCOMPARE(s.status, 1);
             QVERIFY(QFileInfo(QStringLiteral("book.pdf")).isSymLink());
         }},
        {"render over the address book by a hard link",
         {"same.pdf", "正在使用的地址簿"},
         [](Scene& s) {
             // A hard link is a second name for the same file with no link to follow; the render
             // must still refuse, and the file's hash must not change.
             QCOMPARE(::link(QFile::encodeName(s.book.databasePath()).constData(), "same.pdf"), 0);
             const QByteArray before = fileHash(QStringLiteral("same.pdf"));
             s.renderTo(QStringLiteral("same.pdf"));
             QCOMPARE(s.status, 1);
             QCOMPARE(fileHash(QStringLiteral("same.pdf")), before);
         }},
        {"render through a link replaces the file it names and keeps the link",
         {},
         [](Scene& s) {
             QDir(s.book.path()).mkdir(QStringLiteral("out"));
             {
                 QFile old(QStringLiteral("out/old.pdf"));
                 QVERIFY(old.open(QIODevice::WriteOnly));
                 old.write("the previous waybill");
             }
             // The render follows latest.pdf to out/old.pdf: the link stays, and the file it names
             // now starts with the PDF header.
             QVERIFY(QFile::link(QStringLiteral("out/old.pdf"), QStringLiteral("latest.pdf")));
             s.renderTo(QStringLiteral("latest.pdf"));
             QCOMPARE(s.status, 0);
             QVERIFY(QFileInfo(QStringLiteral("latest.pdf")).isSymLink());
             QFile pdf(QStringLiteral("out/old.pdf"));
             QVERIFY(pdf.open(QIODevice::ReadOnly));
             QVERIFY(pdf.readAll().startsWith("%PDF-"));
         }},
        {"render to a device that is full",
         {"/dev/full", "磁盘空间不足"},
         [](Scene& s) {
             // Every write to /dev/full fails for lack of space; the message must name the device
             // and the full disk.
             s.renderTo(QStringLiteral("/dev/full"));
             QCOMPARE(s.status, 1);
             // The text told to the user must not contain the word page.
             QVERIFY2(!s.told.contains(QStringLiteral("page")), qPrintable(s.told));
         }},
        {"render onto a full file system keeps the previous file",
         {"small/waybill.pdf", "磁盘空间不足"},
         [](Scene& s) {
             const auto small = smallDiskWithPreviousWaybill(s);
             // Without a mount the reproduction returns at once; reproduction() then sees skipped
             // and skips the row.
             if (!small)
                 return;
             s.renderTo(QStringLiteral("small/waybill.pdf"));
             QCOMPARE(s.status, 1);
             expectPreviousWaybillAlone();
         }},
        {"printing to a file on a full device shows the standard error box",
         {"/dev/full", "磁盘空间不足"},
         [](Scene& s) {
             Catalogue catalogue(PrintWindowKind::Dd);
             // Every slot of the template gets the same fixed text, whatever field it asks for.
             const auto blank = [](const QString&) { return QStringLiteral("李娜"); };
             TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{blank, blank});
             // Progress display is turned off, so the only dialog that can appear is the error box
             // counted below.
             page.showProgress = false;
             PdfFilePrintingSystem device(QStringLiteral("/dev/full"));
             page.setPrintingSystem(&device);
             page.print();
             // Exactly one message: a stop box titled with the application's display name.
             QCOMPARE(s.dialogs.messages.size(), 1);
             QCOMPARE(s.dialogs.messages.first().icon, MessageIcon::Stop);
             QCOMPARE(s.dialogs.messages.first().title, QApplication::applicationDisplayName());
             s.told += s.dialogs.texts().join('\n');
         }},
        {"printing to a file on a full file system keeps the previous file",
         {"磁盘空间不足", "原来的文件保持不变"},
         [](Scene& s) {
             const auto small = smallDiskWithPreviousWaybill(s);
             if (!small)
                 return;
             Catalogue catalogue(PrintWindowKind::Dd);
             const auto blank = [](const QString&) { return QStringLiteral("李娜"); };
             TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{blank, blank});
             page.showProgress = false;
             // The device gets the absolute path of the file on the small file system.
             PdfFilePrintingSystem device(QFileInfo(QStringLiteral("small/waybill.pdf")).absoluteFilePath());
             page.setPrintingSystem(&device);
             page.print();
             QCOMPARE(s.dialogs.messages.size(), 1);
             s.told += s.dialogs.texts().join('\n');
             expectPreviousWaybillAlone();
         }},
        {"stale modify of a row deleted elsewhere",
         {"已被其他程序修改或删除", "没有保存"},
         [](Scene& s) {
             QVERIFY(s.openWindow());
             // The other copy deletes row 1 after the window has loaded its grid, so the
             // double-click below opens a record that no longer exists.
             s.otherCopy([](Connection&, List& list) {
                 list.setCurrentRow(1);   // 李娜
                 list.remove();
             });
             s.expectedRecipients.removeAt(1);
             s.doubleClickRecipient(1);
             s.typeInto(QStringLiteral("Edit11"), QStringLiteral("市"));
             // Saving with SpeedButton16 must report that the record changed elsewhere and must
             // not report success.
             s.press(QStringLiteral("SpeedButton16"));
             QVERIFY2(!s.told.contains(QStringLiteral("修改记录成功")), qPrintable(s.told));
             // Read again: the grid shows what the book holds.
             QCOMPARE(s.window->recipients()->rowCount(), 5);
         }},
        {"stale delete of a row whose rowid went to a new row",
         {"已被其他程序修改或删除", "没有删除任何记录"},
         [](Scene& s) {
             QVERIFY(s.openWindow());
             // The other copy deletes the last row and appends a new one; the existing comment
             // notes that the new row got the freed rowid.
             s.otherCopy([](Connection&, List& list) {
                 list.setCurrentRow(5);   // 赵磊, the last rowid
                 list.remove();
                 list.append();
                 list.field(QStringLiteral("姓名")).setText(QStringLiteral("NEWGUY"));
                 list.post();
             });
             s.expectedRecipients.removeLast();
             s.expectedRecipients << padded({"NEWGUY"}, Connection::recipientColumns().size());
             // The grid still shows the old last row; deleting it with SpeedButton17 must delete
             // nothing and leave six rows.
             s.selectRecipient(5);
             s.press(QStringLiteral("SpeedButton17"));
             QCOMPARE(s.window->recipients()->rowCount(), 6);
         }},
        {"a 40,000-character address survives a modify of another box",
         {"修改记录成功"},
         [](Scene& s) {
             // 40,000 copies of one character, bound as a parameter; the expected row keeps that
             // address and gets 市 appended to field 1.
             const QString address = QString(40000, QChar(u'路'));
             s.book.exec(QStringLiteral("UPDATE inr SET 地址 = ?1 WHERE 姓名 = '王芳'"), {address});
             s.expectedRecipients[2][4] = address;
             s.expectedRecipients[2][1] = QStringLiteral("广州市");
             QVERIFY(s.openWindow());
             s.doubleClickRecipient(2);
             // More than QLineEdit's default maximum length of 32767, so this shows that the box
             // held the address in full.
             QCOMPARE(s.find<QLineEdit>(QStringLiteral("Edit14"))->text().size(), 40000);
             s.typeInto(QStringLiteral("Edit11"), QStringLiteral("市"));
             s.press(QStringLiteral("SpeedButton16"));
         }},
        {"a 40,000-character address loses one character to one Backspace",
         {"修改记录成功"},
         [](Scene& s) {
             const QString address = QString(40000, QChar(u'路'));
             s.book.exec(QStringLiteral("UPDATE inr SET 地址 = ?1 WHERE 姓名 = '王芳'"), {address});
             s.expectedRecipients[2][4] = QString(39999, QChar(u'路'));
             QVERIFY(s.openWindow());
             s.doubleClickRecipient(2);
             auto* box = s.find<QLineEdit>(QStringLiteral("Edit14"));
             box->setFocus();
             box->end(false);
             // One Backspace at the end must take exactly one character: 40,000 becomes 39,999 in
             // the book.
             QTest::keyClick(box, Qt::Key_Backspace);
             s.press(QStringLiteral("SpeedButton16"));
         }},
        {"start-up while another program writes for a second",
         {},
         [](Scene& s) {
             // The window opens while another connection holds an exclusive lock for 1000 ms; it
             // must still open, with all six rows.
             s.whileLocked(1000, [&] { QVERIFY2(s.openWindow(), qPrintable(s.told)); });
             QCOMPARE(s.window->recipients()->rowCount(), 6);
         }},
        {"render while another program writes for a second",
         {},
         [](Scene& s) {
             // The render runs while the lock is held; it must succeed, report nothing and produce
             // a non-empty file.
             s.whileLocked(1000, [&] { s.renderTo(QStringLiteral("waybill.pdf")); });
             QCOMPARE(s.status, 0);
             QVERIFY2(s.told.isEmpty(), qPrintable(s.told));
             QVERIFY(QFileInfo(QStringLiteral("waybill.pdf")).size() > 0);
         }},
        {"start-up on a book without the address column",
         {"data.mdb", "inr", "缺少列“地址”"},
         [](Scene& s) {
             // Without the address column, creating the window fails, the message names the file,
             // the table and the column, and no shortcut is written.
             s.dropRecipientColumn(QStringLiteral("地址"));
             QVERIFY(!s.openWindow());
             QCOMPARE(s.desktop.shortcutsWritten, 0);
         }},
        {"render on a book without the address column",
         {"data.mdb", "inr", "缺少列“地址”"},
         [](Scene& s) {
             s.dropRecipientColumn(QStringLiteral("地址"));
             s.renderTo(QStringLiteral("waybill.pdf"));
             QCOMPARE(s.status, 1);
             // The refused render must not leave an output file behind.
             QVERIFY(!QFile::exists(QStringLiteral("waybill.pdf")));
         }},
    };
    return all;
}

}

class NothingLostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reproduction_data();
    void reproduction();
    void aFullDiskStillReads();
};

void NothingLostTest::reproduction_data()
{
    // One row per reproduction, named after it and carrying its index in the shared list.
    QTest::addColumn<int>("index");
    for (int i = 0; i < reproductions().size(); ++i)
        QTest::newRow(reproductions()[i].name) << i;
}

void NothingLostTest::reproduction()
{
    QFETCH(int, index);
    const Reproduction& reproduction = reproductions()[index];
    Scene scene;
    // The sender rows are read before the steps run, so the check at the end compares against
    // them.
    const QVector<QStringList> senders = scene.book.rows(QStringLiteral("outr"));
    reproduction.run(scene);
    // Checked before the failure check, so a reproduction that could not run ends as skipped.
    if (!scene.skipped.isEmpty())
        QSKIP(qPrintable(scene.skipped));
    // QVERIFY and QCOMPARE inside the steps return only from the lambda, so a failure is caught
    // here and the book checks are left out.
    if (QTest::currentTestFailed())
        return;
    for (const QString& fragment : reproduction.told)
        QVERIFY2(scene.told.contains(fragment), qPrintable(QStringLiteral("“%1” not in:\n%2").arg(fragment, scene.told)));
    // The window is released before the book is read back.
    scene.window.reset();

    // The book: only what the other copy changed, and sound.
    QCOMPARE(scene.book.rows(QStringLiteral("inr")), scene.expectedRecipients);
    QCOMPARE(scene.book.rows(QStringLiteral("outr")), senders);
    Connection check(scene.book.databasePath());
    List integrity(&check);
    // SQLite's integrity_check returns one row reading ok when the file is sound.
    integrity.setStatement(QStringLiteral("PRAGMA integrity_check"));
    integrity.open();
    QCOMPARE(integrity.value(0, 0), QStringLiteral("ok"));
}

namespace {

// A copy of a book on a small file system of its own with no byte left (root mounts one), so
// that whatever would be written fails as on a full disk; without root, a copy that cannot be
// written. Throws corvane::Error when neither can be arranged.
class FullDiskBook {
public:
    explicit FullDiskBook(const QString& bookFile)
    {
        // Without root a read-only copy is used, so writes fail for another reason and the import
        // message may say read-only.
        if (::geteuid() != 0) {
            m_readOnly = std::make_unique<ReadOnlyBookCopy>(bookFile);
            return;
        }
        m_folder = m_dir.filePath(QStringLiteral("full"));
        QDir().mkdir(m_folder);
        // A 256 KB tmpfs; a failed mount throws with the system's error text.
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=256k") != 0)
            throw Error(QStringLiteral("root cannot mount a file system on %1: %2").arg(m_folder, qt_error_string(errno)));
        m_mounted = true;
        if (!QFile::copy(bookFile, file()))
            throw Error(QStringLiteral("cannot copy %1 to %2").arg(bookFile, file()));
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("cannot fill %1").arg(m_folder));
        // Writes 4096-byte blocks until a write or flush fails, then single bytes to take what is
        // left, so no byte remains free.
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
        const QByteArray one(1, 'x');
        while (filler.write(one) == 1 && filler.flush()) {}
    }
    ~FullDiskBook()
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_folder).constData());
    }
    // The copy's path in either case: inside the read-only copy, or data.mdb on the full file
    // system.
    QString file() const { return m_readOnly ? m_readOnly->file() : m_folder + QStringLiteral("/data.mdb"); }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    bool m_mounted = false;
    std::unique_ptr<ReadOnlyBookCopy> m_readOnly;
};

}

// A book whose record tables were never made (settings, shop templates, print log) is still read
// on a full disk: reading makes nothing; only a write is refused, naming the cause.
void NothingLostTest::aFullDiskStillReads()
{
    TemporaryAddressBook book;
    book.insert(QStringLiteral("inr"), recipients.at(0));
    const FullDiskBook full(book.databasePath());
    // The hash taken before any command must match at the end: reading changed nothing in the
    // file.
    const QByteArray before = fileHash(full.file());
    const QString book_ = full.file();
    // Three commands that only read must each exit with status 0; a failure message shows the
    // command and what it wrote.
    for (const QStringList& args : {QStringList{"template", "list", "--book", book_}, QStringList{"log", "--book", book_},
                                    QStringList{"catalogue", "--window", "dd", "--book", book_}}) {
        const RenderRun run = runCommandInProcess(args.first(), args.mid(1));
        QVERIFY2(run.status == 0, qPrintable(args.join(' ') + ": " + run.errors));
    }
    const RenderRun check =
        runRenderInProcess({"--window", "dd", "--template", "1", "--check", "--shrink", "--book", book_});
    // The check run is accepted with status 0 or 3.
    QVERIFY2(check.status == 0 || check.status == 3, qPrintable(check.errors));
    // Importing a template has to write, so it must fail with status 1 and a message naming either
    // a full disk or a read-only file, depending on which copy FullDiskBook made.
    const RenderRun import = runCommandInProcess(
        QStringLiteral("template"),
        {"import", QDir(qEnvironmentVariable("CORVANE_SOURCE_DIR")).filePath("tests/fixtures/templates/good.zip"),
         "--book", book_});
    QCOMPARE(import.status, 1);
    QVERIFY2(import.errors.contains(QStringLiteral("磁盘已满")) || import.errors.contains(QStringLiteral("只读")),
             qPrintable(import.errors));
    QCOMPARE(fileHash(full.file()), before);
}

QTEST_MAIN(NothingLostTest)
#include "tst_nothing_lost.moc"
