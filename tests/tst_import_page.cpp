// The import page (TabSheet3) in the main window, with its dialogs answered by the test.
#include "app/ImportPage.h"
#include "book/Connection.h"
#include "book/List.h"
#include "testsupport/AppTestSupport.h"

#include "app/DataGrid.h"

#include <QAbstractButton>
#include <QFile>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Joins CORVANE_SOURCE_DIR with tests/fixtures/ and the given name, so the tests find their inputs
// from whatever folder they run in.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

// The first line of every failure box; badFilesFailAndKeepThePreviousList requires a newline right
// after it, so the cause always sits on a later line.
const QString failure = QStringLiteral("批量导入EXCEL失败！");

// The success box: the file and the rows it gave.
QString success(const QString& file, int rows)
{
    // The path is shown with native separators, so on Windows the expected text has backslashes
    // even though fixture() joins with forward slashes; success(p, 5) ends in "导入 5 条。".
    return QStringLiteral("批量导入EXCEL成功！\n从“%1”导入 %2 条。").arg(QDir::toNativeSeparators(file)).arg(rows);
}

// The face that draws each character of a caption, as the widget's font lays it out.
QStringList facesOf(const QString& text, const QFont& font)
{
    // glyphRuns only has runs once a line has been created and the layout ended, so the whole
    // caption is laid out as a single line first.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // One lookup per character index; a character with no glyph run adds an empty name, so faces
    // stays aligned with the positions in text.
    for (int at = 0; at < text.size(); ++at) {
        const QList<QGlyphRun> runs = layout.glyphRuns(at, 1);
        faces << (runs.isEmpty() ? QString() : runs.first().rawFont().familyName());
    }
    return faces;
}

// The row-count label reads "导入 N 条" after an import or a refresh and "查到 N 条" after a search.
QString rowCountLabel(const MainWindowFixture& f)
{
    return f.find<QLabel>(QStringLiteral("LabelRowCount"))->text();
}

// Returns the 姓名 column of every row, in list order, so a test can compare which recipients are
// listed and in what sequence.
QStringList names(List* list)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->value(r, list->columnIndex(QStringLiteral("姓名")));
    return out;
}

// Sets the path box with setText, bypassing typing, so leading and trailing blanks reach the page
// exactly as given.
void setPath(MainWindowFixture& f, const QString& path)
{
    f.find<QLineEdit>(QStringLiteral("Edit22"))->setText(path);
}

}

// Each slot builds its own MainWindowFixture, so the window, the book and the recorded dialogs
// start fresh; each _data slot feeds rows to the slot of the same name.
class ImportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void emptyPathKeepsTheListAndAsksForOne();
    void importsEachFormat_data();
    void importsEachFormat();
    void importTwiceKeepsOneCopy();
    void badFilesFailAndKeepThePreviousList_data();
    void badFilesFailAndKeepThePreviousList();
    void listsAfterAnImport();
    void importFromAnotherFolderFillsTheOpenBook();
    void missingDatabaseCannotConnect();
    void chooseButtonFillsThePath();
    void searchAndRefresh();
};

// SpeedButton5 must switch the page stack to TabSheet3 before any of the page's widgets are
// checked.
void ImportPageTest::layout()
{
    MainWindowFixture f;
    f.click("SpeedButton5");
    QCOMPARE(f.form().pages()->currentWidget()->objectName(), QStringLiteral("TabSheet3"));
    struct Place {
        const char* name;
        QRect rect;
        const char* text;
    };
    const Place places[] = {
        {"Edit22", {88, 16, 601, 20}, ""},
        {"SpeedButton21", {688, 15, 23, 21}, "..."},
        {"SpeedButton22", {760, 15, 81, 22}, "开始导入"},
        {"Edit23", {88, 72, 137, 20}, ""},
        {"Edit24", {296, 72, 137, 20}, ""},
        {"Edit30", {506, 72, 247, 20}, ""},
        {"SpeedButton23", {792, 72, 65, 22}, "查询"},
        {"SpeedButton24", {880, 72, 65, 22}, "刷新"},
        {"DBGridEh3", {2, 104, 976, 400}, ""},
    };
    for (const Place& p : places) {
        auto* w = f.find<QWidget>(QLatin1String(p.name));
        // Stops with the widget's name if it is missing, before geometry() is read through a null
        // pointer.
        QVERIFY2(w, p.name);
        QCOMPARE(w->geometry(), p.rect);
        // Only buttons have captions to compare; the "" entries for line edits and the grid are
        // never checked.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(b->text(), QString::fromUtf8(p.text));
    }
    QCOMPARE(f.find<QWidget>(QStringLiteral("SpeedButton21"))->toolTip(), QStringLiteral("点击选择路径"));
    auto* pathLabel = f.find<QLabel>(QStringLiteral("LabelEdit22"));
    QCOMPARE(pathLabel->text(), QStringLiteral("Excel路径"));
    // QRect::right() is left + width − 1, so 81 means the label's last pixel column is 81 and
    // columns 82 to 87 stay empty, a six-pixel gap before the path box at x 88.
    QCOMPARE(pathLabel->geometry().right(), 88 - 6 - 1);
    // "Excel" in a sans face, whose l is no 1; the Han characters stay in the page's Ming face.
    const QStringList ming(2, QStringLiteral("AR PL UMing CN"));
    // Both captions must be five Latin letters followed by exactly two Han characters, since ming
    // holds two entries and faces.mid(5) must equal it.
    for (const QWidget* w :
         {static_cast<const QWidget*>(pathLabel), static_cast<const QWidget*>(f.form().navigationButton(5))}) {
        const QString text = w == pathLabel ? pathLabel->text() : f.form().navigationButton(5)->text();
        const QStringList faces = facesOf(text, w->font());
        QCOMPARE(faces.mid(0, 5), QStringList(5, QStringLiteral("DejaVu Sans")));
        QCOMPARE(faces.mid(5), ming);
    }
    // Focus is only required when the window is active; when it runs without being the active
    // window the check passes either way.
    QVERIFY(f.find<QLineEdit>(QStringLiteral("Edit22"))->hasFocus() || !f.form().isActiveWindow());
}

// A path of spaces only counts as no path: the prompt appears with the title 提示, and both the
// excel table and the listed rows keep the single old row.
void ImportPageTest::emptyPathKeepsTheListAndAsksForOne()
{
    MainWindowFixture f;
    // Inserted before the page opens, so opening it already lists one row and the label reads 导入 1
    // 条.
    f.book.insert(QStringLiteral("excel"), {"旧行"});
    f.click("SpeedButton5");
    QCOMPARE(f.form().imported()->rowCount(), 1);
    QCOMPARE(rowCountLabel(f), QStringLiteral("导入 1 条"));
    setPath(f, QStringLiteral("   "));
    f.click(QStringLiteral("SpeedButton22"));
    QCOMPARE(f.dialogs.texts(), QStringList{"请正确选择相关路径！"});
    QCOMPARE(f.dialogs.messages.front().title, QStringLiteral("提示"));
    QCOMPARE(f.book.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList{"旧行"});
    QCOMPARE(f.form().imported()->rowCount(), 1);
}

void ImportPageTest::importsEachFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    // Each row gives a fixture and the number of rows it holds; the BIFF5 and GBK files hold two,
    // the others five.
    QTest::newRow(".xls") << "recipients.xls" << 5;
    QTest::newRow(".xlsx") << "recipients.xlsx" << 5;
    QTest::newRow("BIFF5 .xls") << "gbk-biff5.xls" << 2;
    QTest::newRow("GBK .csv") << "recipients-gbk.csv" << 2;
}

void ImportPageTest::importsEachFormat()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    MainWindowFixture f;
    f.click("SpeedButton5");
    // Blanks around a typed path are not part of it.
    setPath(f, QStringLiteral("  ") + fixture(file) + QStringLiteral(" \t"));
    f.click(QStringLiteral("SpeedButton22"));
    // The expected success text is built from the untrimmed-free fixture path, so the box must
    // show the path with its surrounding blanks removed.
    QCOMPARE(f.dialogs.texts(), QStringList{success(fixture(file), rows)});
    QCOMPARE(f.form().imported()->rowCount(), rows);
    QCOMPARE(rowCountLabel(f), QStringLiteral("导入 %1 条").arg(rows));
    // The rows must land in the book's excel table itself, not only in the page's list.
    QCOMPARE(f.book.rows(QStringLiteral("excel")).size(), rows);
    // The path box keeps its text.
    QVERIFY(f.find<QLineEdit>(QStringLiteral("Edit22"))->text().startsWith(QLatin1String("  ")));
}

// Two imports of the same five-row file both report success yet five rows remain, in file order,
// so an import replaces the table's contents instead of appending to them.
void ImportPageTest::importTwiceKeepsOneCopy()
{
    MainWindowFixture f;
    f.click("SpeedButton5");
    setPath(f, fixture(QStringLiteral("recipients.xls")));
    f.click(QStringLiteral("SpeedButton22"));
    f.click(QStringLiteral("SpeedButton22"));
    const QString once = success(fixture(QStringLiteral("recipients.xls")), 5);
    QCOMPARE(f.dialogs.texts(), (QStringList{once, once}));
    QCOMPARE(names(f.form().imported()), (QStringList{"张三", "李四", "王五", "赵六", "钱七"}));
    // The grid's model agrees with the list, so the view was refreshed after the second import
    // too.
    QCOMPARE(f.find<DataGrid>(QStringLiteral("DBGridEh3"))->model()->rowCount(), 5);
}

void ImportPageTest::badFilesFailAndKeepThePreviousList_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cause");
    // Each row pairs an input with a fragment the failure text must contain; the part-way row has
    // an empty cause, which contains() always accepts, because only the unchanged list is checked
    // for it.
    QTest::newRow("missing") << "no-such-file.xls"
                             << "不存在";
    QTest::newRow("truncated") << "truncated.xls"
                               << "损坏";
    QTest::newRow("no Sheet1") << "not-sheet1.xls"
                               << "Sheet1";
    QTest::newRow("missing column") << "missing-column.xls"
                                    << "内件品名";
    QTest::newRow("zip, no workbook") << "not-a-workbook.zip"
                                      << "Excel 2007";
    QTest::newRow("the fixture script") << "make-fixtures.sh"
                                        << "缺少列";
    // Good rows first, then a quote that never closes: the failure comes after rows were read.
    QTest::newRow("fails part-way") << "part-way"
                                    << "";
}

void ImportPageTest::badFilesFailAndKeepThePreviousList()
{
    QFETCH(QString, file);
    QFETCH(QString, cause);
    MainWindowFixture f;
    f.click("SpeedButton5");
    setPath(f, fixture(QStringLiteral("recipients.xls")));
    f.click(QStringLiteral("SpeedButton22"));
    // Snapshot of the table after a good five-row import; the failing import must leave exactly
    // these rows.
    const QVector<QStringList> good = f.book.rows(QStringLiteral("excel"));
    QCOMPARE(good.size(), 5);
    // Clears the success box so only the dialogs of the failing import are counted.
    f.dialogs.clear();

    QString path = fixture(file);
    // Written into the book's folder at run time: the header, two good rows, then a row whose
    // quote never closes, so the reader fails after rows were read.
    if (file == QLatin1String("part-way")) {
        path = f.book.path() + QStringLiteral("/part-way.csv");
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("姓名,城市,收件单位,邮编,地址,手机,电话,内件品名,数量,备注\r\n"
                  "甲,乙,丙,1,2,3,4,5,6,7\r\n甲,乙,丙,1,2,3,4,5,6,7\r\n丁,\"未完,1,2,3,4,5,6,7,8\r\n");
    }
    setPath(f, path);
    f.click(QStringLiteral("SpeedButton22"));
    // Exactly one box: no success box, and no second error from reopening the list.
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString text = f.dialogs.messages.front().text;
    QVERIFY2(text.startsWith(failure + QLatin1Char('\n')) && text.contains(cause)
                 && text.endsWith(QStringLiteral("原来的导入列表保持不变。")),
             qPrintable(text));
    QCOMPARE(f.dialogs.messages.front().title, QStringLiteral("提示"));
    QCOMPARE(f.book.rows(QStringLiteral("excel")), good);
    // The list stays open after the failure and still shows the five earlier rows.
    QVERIFY(f.form().imported()->isActive());
    QCOMPARE(f.form().imported()->rowCount(), 5);
    QCOMPARE(rowCountLabel(f), QStringLiteral("导入 5 条"));
}

void ImportPageTest::listsAfterAnImport()
{
    // The first list fills the senders and the second the recipients; Edit28's filter 王 must still
    // narrow the senders after the import.
    MainWindowFixture f({{"王小明", "杭州"}, {"李四", "北京"}, {"王大锤", "上海"}},
                        {{"甲", "杭州"}, {"乙", "北京"}, {"丙", "上海"}});
    f.find<QLineEdit>(QStringLiteral("Edit28"))->setText(QStringLiteral("王"));
    // A search on the recipient page is replaced by every recipient.
    f.form().recipients()->setSearch(QStringLiteral("inr"), QStringLiteral("姓名"), QStringLiteral("乙"));
    // Before the import the recipient search narrows the list to the single row matching 乙.
    f.form().recipients()->open();
    QCOMPARE(f.form().recipients()->rowCount(), 1);

    f.click("SpeedButton5");
    setPath(f, fixture(QStringLiteral("recipients.xlsx")));
    f.click(QStringLiteral("SpeedButton22"));
    QCOMPARE(f.dialogs.texts(), QStringList{success(fixture(QStringLiteral("recipients.xlsx")), 5)});
    QCOMPARE(names(f.form().senders()), (QStringList{"王小明", "王大锤"}));
    // After the import the sender list's current row is its first row.
    QCOMPARE(f.form().senders()->field(QStringLiteral("姓名")).text(), QStringLiteral("王小明"));
    QCOMPARE(f.form().recipients()->rowCount(), 3);
    // The connection still points at data.mdb in the current folder after the import's reconnect.
    QCOMPARE(f.form().connection().fileName(), QDir::currentPath() + QStringLiteral("/data.mdb"));
}

void ImportPageTest::importFromAnotherFolderFillsTheOpenBook()
{
    // The working folder changes after start-up (a file dialog, a script): the import still
    // reconnects to the book that is open, and makes no data.mdb elsewhere.
    MainWindowFixture f;
    f.click("SpeedButton5");
    // Removed when the test ends, after the working folder has been set back.
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    setPath(f, fixture(QStringLiteral("recipients.xls")));
    f.click(QStringLiteral("SpeedButton22"));
    QCOMPARE(f.dialogs.texts(), QStringList{success(fixture(QStringLiteral("recipients.xls")), 5)});
    QCOMPARE(f.form().connection().fileName(), f.book.databasePath());
    QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("data.mdb"))));
    QCOMPARE(f.book.rows(QStringLiteral("excel")).size(), 5);
    // Restores the book's folder as the working folder before elsewhere is deleted at scope exit.
    QVERIFY(QDir::setCurrent(f.book.path()));
}

void ImportPageTest::missingDatabaseCannotConnect()
{
    MainWindowFixture f;
    f.book.insert(QStringLiteral("excel"), {"旧行"});
    f.click("SpeedButton5");
    // The open book is gone when the import reconnects to it.
    const QString moved = f.book.path() + QStringLiteral("/moved.mdb");
    // Renamed after the page has opened, so only the import's reconnect finds the database gone.
    QVERIFY(QFile::rename(f.book.databasePath(), moved));
    setPath(f, fixture(QStringLiteral("recipients.xls")));
    f.click(QStringLiteral("SpeedButton22"));
    // The reconnection fails; reopening the lists afterwards fails too, in the standard error box.
    QVERIFY2(f.dialogs.messages.size() == 2, qPrintable(f.dialogs.texts().join('|')));
    QVERIFY(f.dialogs.messages[0].text.startsWith(QStringLiteral("连接ACCESS失败！")));
    QVERIFY2(f.dialogs.messages[0].text.contains(QDir::toNativeSeparators(f.book.databasePath())),
             qPrintable(f.dialogs.messages[0].text));
    QCOMPARE(f.dialogs.messages[1].icon, MessageIcon::Stop);
    // The failed reconnect must not have created a new, empty database at the old path.
    QVERIFY(!QFile::exists(f.book.databasePath()));
    // Renamed back first so the book can be read, showing the old row was never touched.
    QVERIFY(QFile::rename(moved, f.book.databasePath()));
    QCOMPARE(f.book.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList{"旧行"});
}

void ImportPageTest::chooseButtonFillsThePath()
{
    MainWindowFixture f;
    f.click("SpeedButton5");
    // The file-dialog stub answers with this queued name; the second click finds the queue empty
    // and is answered as a cancel.
    f.dialogs.fileNames << QStringLiteral("/data/客户.xls");
    f.click(QStringLiteral("SpeedButton21"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("Edit22"))->text(), QStringLiteral("/data/客户.xls"));
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    // Each recorded dialog holds its kind, its title and its filter string, in that order.
    QCOMPARE(f.dialogs.fileDialogs[0][0], QStringLiteral("open"));
    QCOMPARE(f.dialogs.fileDialogs[0][1], QStringLiteral("请选择相应的Excel文件"));
    // The first filter lists every kind that imports; "Excel(*.xls)" stays one of them.
    const QStringList filters = f.dialogs.fileDialogs[0][2].split(QStringLiteral(";;"));
    // Only the first filter's pattern list is fixed, not the label in front of it.
    QVERIFY2(filters.value(0).endsWith(QLatin1String("(*.xls *.xlsx *.csv)")), qPrintable(filters.value(0)));
    QCOMPARE(filters.mid(1), (QStringList{"Excel(*.xls)", "Excel 2007(*.xlsx)", "CSV(*.csv)"}));
    // Cancelled: the path stays.
    f.click(QStringLiteral("SpeedButton21"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("Edit22"))->text(), QStringLiteral("/data/客户.xls"));
}

void ImportPageTest::searchAndRefresh()
{
    MainWindowFixture f;
    f.click("SpeedButton5");
    setPath(f, fixture(QStringLiteral("recipients.xls")));
    f.click(QStringLiteral("SpeedButton22"));
    List* imported = f.form().imported();

    f.type(QStringLiteral("Edit30"), QStringLiteral("科技"));
    f.click(QStringLiteral("SpeedButton23"));
    // Of the five recipients only 李四's organisation, 北京星河科技, contains 科技.
    QCOMPARE(names(imported), QStringList{"李四"});
    QCOMPARE(rowCountLabel(f), QStringLiteral("查到 1 条"));
    // The mobile box, then the organisation box: the last filled one decides.
    f.type(QStringLiteral("Edit24"), QStringLiteral("138"));
    f.type(QStringLiteral("Edit30"), QString());
    f.click(QStringLiteral("SpeedButton23"));
    // Only 张三's mobile, 13800138000, contains 138.
    QCOMPARE(names(imported), QStringList{"张三"});
    f.type(QStringLiteral("Edit23"), QStringLiteral("七"));
    f.click(QStringLiteral("SpeedButton23"));
    // With 七 in the name box and 138 still in the mobile box, the mobile box decides, so the
    // result stays 张三 instead of 钱七.
    QCOMPARE(names(imported), QStringList{"张三"});

    // Refresh lists all five rows again and empties the three search boxes.
    f.click(QStringLiteral("SpeedButton24"));
    QCOMPARE(imported->rowCount(), 5);
    QCOMPARE(rowCountLabel(f), QStringLiteral("导入 5 条"));
    QCOMPARE(f.texts({"Edit23", "Edit24", "Edit30"}), (QStringList{"", "", ""}));

    // "Excel导入" empties the name and mobile boxes; the organisation box keeps its text.
    f.type(QStringLiteral("Edit23"), QStringLiteral("张"));
    f.type(QStringLiteral("Edit30"), QStringLiteral("贸易"));
    f.click(QStringLiteral("SpeedButton23"));
    // Coming back through SpeedButton5 after a search lists all five rows again.
    f.click("SpeedButton5");
    QCOMPARE(f.texts({"Edit23", "Edit24", "Edit30"}), (QStringList{"", "", "贸易"}));
    QCOMPARE(imported->rowCount(), 5);
}

QTEST_MAIN(ImportPageTest)
#include "tst_import_page.moc"
