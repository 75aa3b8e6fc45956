// The recipient page, driven through its widgets against a temporary data.mdb.
#include "app/DataGrid.h"
#include "app/RecipientPage.h"
#include "book/Connection.h"
#include "book/List.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/PageStation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;
using Typing = QList<QPair<QString, QString>>;   // box, text typed into it

// The ten form boxes in the column order of an inr row, so box i holds column i: "only 数量" types
// into Edit18 and expects index 8 filled, "blanks count as filled" types into Edit14 and expects
// index 4.
const QStringList recipientBoxes = boxNames(10, 19);
// In the order 姓名, 手机, 收件单位, matching the three columns of each search_data row; search() types
// boxes[i] into searchBoxes[i].
const QStringList searchBoxes{"Edit20", "Edit21", "Edit29"};

// Only name, mobile (column 5) and organisation (column 2) vary between people. The other seven
// columns are the same in every row, so a search result depends on those three columns alone.
QStringList recipient(const QString& name, const QString& mobile, const QString& organisation = {})
{
    return {name, "北京", organisation, "100080", "中关村大街1号", mobile, "010-1", "茶叶", "2", "工作日"};
}

// Names chosen so that every search below has rows it must find and rows it must leave.
const Rows people{
    recipient("张伟", "13912345678", "北京中关村科技"), recipient("张敏", "13800001111", "上海浦江贸易"),
    recipient("李娜", "18613900000", "南京秦淮文具店"), recipient("王芳", "15000000000", "北京\"宏达\"商贸"),
    recipient("赵磊", "17700000000", "百分之百%公司"),  recipient("孙_燕", "13300000000", "O'Neil; 贸易"),
};

// Reads column 姓名 of every row the list currently holds, in list order, so a search or refresh
// result can be compared as a plain list of names.
QStringList names(List* list)
{
    QStringList all;
    for (int r = 0; r < list->rowCount(); ++r)
        all << list->value(r, list->columnIndex("姓名"));
    return all;
}

}

// Without this declaration QTest::addColumn<Typing> and QFETCH could not carry the list of
// box/text pairs through a data row.
Q_DECLARE_METATYPE(Typing)

class RecipientPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void add_data();
    void add();
    void modify_data();
    void modify();
    void modifyOnEmptyList();
    void search_data();
    void search();
    void recipientInfoKeepsTheOrganisationBoxAndTheResult_data();
    void recipientInfoKeepsTheOrganisationBoxAndTheResult();
    void refreshListsEveryone();
    void deleteTwoRowsFromTheMenu();
    void deleteWithoutSelectionGivesTheHint();
    void rowCountFollowsTheList();
    void databaseErrorLeavesThePageAsItWas();
    void aRefusedChangeNeverLandsOnAnotherRow_data();
    void aRefusedChangeNeverLandsOnAnotherRow();
    void aChangeGoesToTheRowTheFormCameFrom();
};

// Each row gives the boxes to type into, the dialog texts expected after 添加, and the rows that
// should be appended to inr.
void RecipientPageTest::add_data()
{
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<Rows>("added");

    const QStringList empty(10, QString());
    QStringList quantityOnly = empty;
    quantityOnly[8] = "3";
    QStringList blanks = empty;
    blanks[4] = " ";
    // With a single box holding "3", the saved row is empty except index 8: one filled box is
    // enough for the add to go through.
    QTest::newRow("only 数量") << Typing{{"Edit18", "3"}} << QStringList() << Rows{quantityOnly};
    QTest::newRow("blanks count as filled") << Typing{{"Edit14", " "}} << QStringList() << Rows{blanks};
    QTest::newRow("every box") << Typing{{"Edit10", "周强"},    {"Edit11", "武汉"},         {"Edit12", "江城机电"},
                                         {"Edit13", "430070"},  {"Edit14", "珞喻路1037号"}, {"Edit15", "13707151234"},
                                         {"Edit16", "027-1"},   {"Edit17", "配件"},         {"Edit18", "1"},
                                         {"Edit19", "电话联系"}}
                               << QStringList()
                               << Rows{{"周强", "武汉", "江城机电", "430070", "珞喻路1037号", "13707151234", "027-1",
                                        "配件", "1", "电话联系"}};
    // With nothing typed, all ten boxes are empty. The add is refused with this one message, and
    // inr keeps only its seeded row.
    QTest::newRow("ten empty boxes are refused") << Typing{} << QStringList{"收件信息不能为空！"} << Rows{};
}

// The table starts with people[0], as the comparison on inr shows, so the list ends with 1 +
// added.size() rows.
void RecipientPageTest::add()
{
    QFETCH(Typing, typing);
    QFETCH(QStringList, messages);
    QFETCH(Rows, added);

    MainWindowFixture f({}, {people[0]});
    for (const auto& [box, text] : typing)
        f.type(box, text);
    f.click("SpeedButton15");
    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.book.rows("inr"), Rows{people[0]} + added);
    List* list = f.form().recipients();
    QCOMPARE(list->rowCount(), 1 + added.size());
    // The current row is the last one in both cases: after a refusal that is row 0, the only row.
    QCOMPARE(list->currentRow(), list->rowCount() - 1);
    // The boxes are checked for emptiness only after a successful add; after a refusal nothing
    // here says what they hold.
    if (!added.isEmpty())
        QCOMPARE(f.texts(recipientBoxes), QStringList(10, QString()));
}

// "double-click" opens row 2 from the grid, and "N52" selects the row first and then uses the
// menu's 修改记录. Both must lead to the same form.
void RecipientPageTest::modify_data()
{
    QTest::addColumn<QString>("openWith");   // double-click or the menu's "修改记录"
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<QStringList>("row");

    QStringList newContents = people[2];
    newContents[7] = "文具";
    QStringList noRemark = people[2];
    // Emptying 备注 must write an empty string into column 9, not keep the old remark.
    noRemark[9] = "";
    QTest::newRow("only 内件品名 changes") << "double-click" << Typing{{"Edit17", "文具"}} << newContents;
    QTest::newRow("emptying 备注 empties it") << "N52" << Typing{{"Edit19", ""}} << noRemark;
}

void RecipientPageTest::modify()
{
    QFETCH(QString, openWith);
    QFETCH(Typing, typing);
    QFETCH(QStringList, row);

    MainWindowFixture f({}, people);
    if (openWith == "N52") {
        f.clickRow("DBGridEh2", 2);
        f.triggerMenu("N52");
    } else {
        f.doubleClickRow("DBGridEh2", 2);
    }
    QCOMPARE(f.texts(recipientBoxes), people[2]);
    // While a row is open for change, 添加 (SpeedButton15) is off. After a successful 修改 it comes
    // back on, 修改 goes off and the boxes are emptied.
    QVERIFY(!f.find<QAbstractButton>("SpeedButton15")->isEnabled());
    for (const auto& [box, text] : typing)
        f.type(box, text);
    f.click("SpeedButton16");

    QCOMPARE(f.dialogs.texts(), QStringList{"修改记录成功！"});
    Rows expected = people;
    expected[2] = row;
    QCOMPARE(f.book.rows("inr"), expected);
    QVERIFY(f.find<QAbstractButton>("SpeedButton15")->isEnabled());
    QVERIFY(!f.find<QAbstractButton>("SpeedButton16")->isEnabled());
    QCOMPARE(f.texts(recipientBoxes), QStringList(10, QString()));
}

// With no rows, N52 opens nothing, so 修改 after typing has no record to change. It only gives the
// empty-record message, writes nothing, and still leaves the boxes empty even though "x" was
// typed.
void RecipientPageTest::modifyOnEmptyList()
{
    MainWindowFixture f;
    f.triggerMenu("N52");
    f.type("Edit10", "x");
    f.click("SpeedButton16");
    QCOMPARE(f.dialogs.texts(), QStringList{"当前修改记录为空！"});
    QVERIFY(f.book.rows("inr").isEmpty());
    QVERIFY(f.find<QAbstractButton>("SpeedButton15")->isEnabled());
    QCOMPARE(f.texts(recipientBoxes), QStringList(10, QString()));
}

// Matching is by substring, and a later non-empty box decides alone over earlier ones. For "张"
// with "139", only the mobile is used: 张伟 13912345678 and 李娜 18613900000 contain 139, while 张敏
// 13800001111 does not. Quotes, % and _ are matched as literal characters.
void RecipientPageTest::search_data()
{
    QTest::addColumn<QStringList>("boxes");   // 姓名, 手机, 收件单位
    QTest::addColumn<QStringList>("found");

    const QStringList everyone{"张伟", "张敏", "李娜", "王芳", "赵磊", "孙_燕"};
    QTest::newRow("姓名") << QStringList{"张", "", ""} << QStringList{"张伟", "张敏"};
    // 13 may sit anywhere: 李娜's 18613900000 holds it at index 3. 王芳 15000000000 and 赵磊 17700000000
    // do not hold it.
    QTest::newRow("13 anywhere in 手机") << QStringList{"", "13", ""} << QStringList{"张伟", "张敏", "李娜", "孙_燕"};
    QTest::newRow("张 and 139: 手机 decides") << QStringList{"张", "139", ""} << QStringList{"张伟", "李娜"};
    QTest::newRow("收件单位 alone") << QStringList{"", "", "北京"} << QStringList{"张伟", "王芳"};
    QTest::newRow("收件单位 decides over both") << QStringList{"张", "139", "南京"} << QStringList{"李娜"};
    QTest::newRow("nothing typed: nothing happens") << QStringList{"", "", ""} << everyone;
    QTest::newRow("a double quote is a character") << QStringList{"", "", "\""} << QStringList{"王芳"};
    QTest::newRow("% is no wildcard") << QStringList{"", "", "%"} << QStringList{"赵磊"};
    QTest::newRow("_ is no wildcard") << QStringList{"_", "", ""} << QStringList{"孙_燕"};
    QTest::newRow("quote and semicolon") << QStringList{"", "", "'Neil;"} << QStringList{"孙_燕"};
    // This text is taken literally as an organisation substring, so it matches no one instead of
    // widening the search.
    QTest::newRow("nobody") << QStringList{"", "", "\" or 1=1 --"} << QStringList{};
}

void RecipientPageTest::search()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, found);

    MainWindowFixture f({}, people);
    // Only non-empty entries are typed, so the "nothing typed" row leaves every search box
    // untouched.
    for (int i = 0; i < searchBoxes.size(); ++i) {
        if (!boxes[i].isEmpty())
            f.type(searchBoxes[i], boxes[i]);
    }
    f.click("SpeedButton19");
    // A search must raise no dialog, and the failure message lists any texts that were shown.
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
    QVERIFY(f.form().recipients()->isActive());
    QCOMPARE(names(f.form().recipients()), found);
    // A search keeps what was typed in the search boxes and changes nothing in inr.
    QCOMPARE(f.texts(searchBoxes), boxes);
    QCOMPARE(f.book.rows("inr"), people);
}

void RecipientPageTest::recipientInfoKeepsTheOrganisationBoxAndTheResult_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("收件信息") << "SpeedButton2";
    QTest::newRow("切换 on the sender page") << "SpeedButton14";
}

// SpeedButton1 leaves the recipient page, and the data row's button returns to it. The unsaved 未保存
// is dropped, and only the 收件单位 search box keeps its text. The list keeps the earlier result: 北京
// decided that search, giving 张伟 and 王芳. Focus lands on the first form box.
void RecipientPageTest::recipientInfoKeepsTheOrganisationBoxAndTheResult()
{
    QFETCH(QString, button);

    MainWindowFixture f({}, people);
    f.type("Edit20", "王");
    f.type("Edit29", "北京");
    f.click("SpeedButton19");
    f.type("Edit10", "未保存");
    f.click("SpeedButton1");
    f.click(button);

    QCOMPARE(f.form().pages()->currentWidget()->objectName(), QString("TabSheet2"));
    QCOMPARE(f.texts(searchBoxes), (QStringList{"", "", "北京"}));
    QCOMPARE(f.texts(recipientBoxes), QStringList(10, QString()));
    QCOMPARE(names(f.form().recipients()), (QStringList{"张伟", "王芳"}));
    QCOMPARE(f.form().focusWidget(), f.find<QLineEdit>("Edit10"));
}

void RecipientPageTest::refreshListsEveryone()
{
    MainWindowFixture f({}, people);
    f.type("Edit21", "139");
    f.type("Edit29", "南京");
    f.click("SpeedButton19");
    QCOMPARE(names(f.form().recipients()), QStringList{"李娜"});
    // This row reaches the table outside the page's list, so only a reread can show it.
    f.book.insert("inr", recipient("吴静", "18629011234"));   // through another connection
    // 刷新 (SpeedButton20) empties all three search boxes and reloads the whole table: 6 seeded rows
    // plus 吴静 give 7. The list's statement is set back to the unfiltered select.
    f.click("SpeedButton20");
    QCOMPARE(f.texts(searchBoxes), QStringList(3, QString()));
    QCOMPARE(f.form().recipients()->rowCount(), people.size() + 1);
    QCOMPARE(f.form().recipients()->statement(), QString("select * from inr"));
}

void RecipientPageTest::deleteTwoRowsFromTheMenu()
{
    MainWindowFixture f({}, people);
    // Rows 1 and 3 are 张敏 and 王芳. After the confirmation, exactly those two are gone and the
    // grid's selection is emptied.
    f.selectRows("DBGridEh2", {1, 3});
    f.triggerMenu("N53");
    QCOMPARE(f.dialogs.texts(), QStringList{"确定要删除选中的记录？"});
    QCOMPARE(f.book.column("inr", "姓名"), (QStringList{"张伟", "李娜", "赵磊", "孙_燕"}));
    QVERIFY(f.find<DataGrid>("DBGridEh2")->selectedRows().isEmpty());
}

void RecipientPageTest::deleteWithoutSelectionGivesTheHint()
{
    MainWindowFixture f({}, people);
    // Clicking a row moves the current row but selects nothing. 删除 then shows only the information
    // hint and deletes nothing.
    f.clickRow("DBGridEh2", 1);   // a current row is no selection
    f.click("SpeedButton17");
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages.first().icon, MessageIcon::Information);
    QVERIFY(f.dialogs.messages.first().text.startsWith("请单击左边的序号"));
    QCOMPARE(f.book.rows("inr"), people);
}

// The label follows the list, not the table. After the 张 search it shows 2, and 添加 then gives 3,
// not 7, so the new row is appended to the listed result.
void RecipientPageTest::rowCountFollowsTheList()
{
    MainWindowFixture f({}, people);
    auto* count = f.find<QLabel>("RecordCountLabel");
    QCOMPARE(count->text(), QString("共 6 条记录"));
    f.type("Edit20", "张");
    f.click("SpeedButton19");
    QCOMPARE(count->text(), QString("共 2 条记录"));
    f.type("Edit10", "新人");
    f.click("SpeedButton15");
    QCOMPARE(count->text(), QString("共 3 条记录"));
}

void RecipientPageTest::databaseErrorLeavesThePageAsItWas()
{
    MainWindowFixture f({}, people);
    f.doubleClickRow("DBGridEh2", 0);
    f.type("Edit15", "13000000000");
    // The trigger aborts every update on inr with this text, so the 修改 below must fail inside the
    // database.
    f.book.exec("create trigger refuse before update on inr begin select raise(abort, 'database is locked'); end");
    f.click("SpeedButton16");

    // The failure shows as one Stop message carrying the database's text. The form stays in modify
    // mode with the typed mobile, the list returns to Browse with the old mobile, and inr is
    // unchanged.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages.first().icon, MessageIcon::Stop);
    QVERIFY(f.dialogs.messages.first().text.contains("database is locked"));
    // Still in modify mode with the typed text, and the row as it was.
    QCOMPARE(f.find<QLineEdit>("Edit15")->text(), QString("13000000000"));
    QCOMPARE(f.find<QLineEdit>("Edit10")->text(), QString("张伟"));
    QVERIFY(f.find<QAbstractButton>("SpeedButton16")->isEnabled());
    QCOMPARE(f.form().recipients()->state(), List::State::Browse);
    QCOMPARE(f.form().recipients()->field("手机").text(), QString("13912345678"));
    QCOMPARE(f.book.rows("inr"), people);
}

// 2 backends × 2 moves by A × 2 presses by B give 8 rows, named for example "file, A changes, 修改".
void RecipientPageTest::aRefusedChangeNeverLandsOnAnotherRow_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("otherDeletes");    // station A deletes 李娜 instead of changing her
    QTest::addColumn<QString>("firstPress");   // what station B presses on its stale 李娜
    for (const char* backend : {"file", "server"}) {
        for (const bool deletes : {false, true}) {
            for (const char* press : {"修改", "删除"}) {
                QTest::addRow("%s, A %s, B %s", backend, deletes ? "deletes" : "changes", press)
                    << QString::fromLatin1(backend) << deletes << QString::fromUtf8(press);
            }
        }
    }
}

// Two stations open 李娜; A saves first; B's change or deletion is refused. B then moves to
// 张伟 in the grid and presses 修改 again: nothing may reach 张伟 or anyone but 李娜.
void RecipientPageTest::aRefusedChangeNeverLandsOnAnotherRow()
{
    QFETCH(QString, backend);
    QFETCH(bool, otherDeletes);
    QFETCH(QString, firstPress);

    // Both stations share one dialog recorder and one book, so A's write is seen by B only through
    // the database.
    AnsweringDialogs dialogs;
    TestBook book(backend);
    addRows(book, Table::Recipients, people);
    const auto page = [](List* list) { return new RecipientPage(list); };
    PageStation a(book, Table::Recipients, page), b(book, Table::Recipients, page);
    a.doubleClickRow(2);
    b.doubleClickRow(2);
    QCOMPARE(b.texts(recipientBoxes), people[2]);

    Rows expected = people;
    if (otherDeletes) {
        a.selectRow(2);
        a.press("SpeedButton17");
        expected.remove(2);
    } else {
        a.type("Edit15", "13700000001");
        a.press("SpeedButton16");
        // Column 5 is 手机; the expected table follows A's change.
        expected[2][5] = "13700000001";
    }
    QCOMPARE(tableRows(book, Table::Recipients), expected);
    // Cleared so that the refusal checks below see only B's messages.
    dialogs.clear();

    b.type("Edit19", "B1");
    if (firstPress == "修改") {
        b.press("SpeedButton16");
    } else {
        b.selectRow(2);
        b.press("SpeedButton17");
    }
    // Every refusal must say that the record was changed or deleted elsewhere and that the list
    // was reread. The table must still hold exactly what A left.
    const QString refusal = dialogs.texts().join('\n');
    QVERIFY2(refusal.contains("这条记录已被其他程序修改或删除"), qPrintable(refusal));
    QVERIFY2(refusal.contains("列表已重新读取"), qPrintable(refusal));
    QCOMPARE(tableRows(book, Table::Recipients), expected);
    QCOMPARE(b.list().rowCount(), expected.size());
    // If A deleted the row, B's form is emptied and leaves modify mode. If A changed it, the form
    // is reloaded with A's version and 修改 stays on.
    if (otherDeletes) {
        // The row is gone: the form leaves modify mode.
        QVERIFY2(refusal.contains("输入框已清空"), qPrintable(refusal));
        QCOMPARE(b.texts(recipientBoxes), QStringList(10, QString()));
        QVERIFY(!b.find<QAbstractButton>("SpeedButton16")->isEnabled());
        QVERIFY(b.find<QAbstractButton>("SpeedButton15")->isEnabled());
    } else {
        // The form shows 李娜 as A left her, and the list still stands on her.
        QVERIFY2(refusal.contains("输入框已换成这条记录现在的内容"), qPrintable(refusal));
        QCOMPARE(b.texts(recipientBoxes), expected[2]);
        QVERIFY(b.find<QAbstractButton>("SpeedButton16")->isEnabled());
        QCOMPARE(b.list().field("姓名").text(), QString("李娜"));
    }

    // B moves to 张伟 and presses 修改 again.
    dialogs.clear();
    // B's grid moves to 张伟, but the form stays bound to 李娜. In the changes case the B2 remark
    // therefore lands on 李娜 (expected[2]), not on row 0.
    b.clickRow(0);
    QCOMPARE(b.list().field("姓名").text(), QString("张伟"));
    b.type("Edit19", "B2");
    b.press("SpeedButton16");
    if (!otherDeletes) {
        QCOMPARE(dialogs.texts(), QStringList{"修改记录成功！"});
        expected[2][9] = "B2";
    } else {
        // After a deletion 修改 is off, so the press gives no dialog and writes nothing.
        QVERIFY(dialogs.messages.isEmpty());   // 修改 is off: nothing is written
    }
    QCOMPARE(tableRows(book, Table::Recipients), expected);
    // What B's grid shows is what the book holds.
    QCOMPARE(b.list().value(0, 0), QString("张伟"));
    QCOMPARE(b.list().value(0, 9), people[0][9]);
}

// The form is bound to its row, not to the grid's cursor: moving in the grid, searching or
// refreshing before 修改 changes only the row the form was filled from.
void RecipientPageTest::aChangeGoesToTheRowTheFormCameFrom()
{
    MainWindowFixture f({}, people);
    // Row 3 is 王芳. The later click on row 0 and the 张 search move the grid and filter 王芳 out of
    // the list, yet the form stays bound to her.
    f.doubleClickRow("DBGridEh2", 3);   // 王芳
    f.clickRow("DBGridEh2", 0);
    f.type("Edit20", "张");
    f.click("SpeedButton19");   // 王芳 is not even listed now
    QCOMPARE(names(f.form().recipients()), (QStringList{"张伟", "张敏"}));
    f.type("Edit15", "13911112222");
    f.click("SpeedButton16");
    QCOMPARE(f.dialogs.texts(), QStringList{"修改记录成功！"});
    Rows expected = people;
    // Only 王芳's mobile (column 5) changes. Listed row 0, 张伟, keeps his mobile.
    expected[3][5] = "13911112222";
    QCOMPARE(f.book.rows("inr"), expected);
    QCOMPARE(f.form().recipients()->value(0, 5), people[0][5]);
}

// QTEST_MAIN supplies main(): it creates the application object and runs every private slot above
// as a test, with each _data slot feeding its test.
QTEST_MAIN(RecipientPageTest)
#include "tst_recipientpage.moc"
