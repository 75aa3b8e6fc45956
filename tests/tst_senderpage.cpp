// The sender page, driven through its widgets against a temporary data.mdb.
#include "app/SenderPage.h"
#include "book/List.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/PageStation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;
using Typing = QList<QPair<QString, QString>>;   // box, text typed into it

// The nine sender boxes, whose texts match the first nine columns of senderRow in order.
const QStringList senderBoxes = boxNames(1, 9);
// Year, month and day boxes, matching the last three columns of a stored row.
const QStringList dateBoxes{"Edit25", "Edit26", "Edit27"};
const QStringList noDate{"", "", ""};
const QStringList may1{"2024", "05", "01"};
const QStringList today{"2024", "05", "09"};   // the fixture's clock

// Builds a stored sender row: nine sender columns, the eighth repeating the name, then the three
// date parts; indices 1, 5 and 8 (city, mobile, remark) are the ones the tests alter.
QStringList senderRow(const QString& name, const QString& mobile, const QStringList& date = noDate)
{
    return QStringList{name, "杭州", "青禾茶叶", "310012", "文三路1号", mobile, "0571-1", name, "轻放"} + date;
}

// SpeedButton8's caption reads 隐藏日期 while a date is shown in the date boxes and 显示日期 while they
// are empty.
QString dateCaption(const MainWindowFixture& f)
{
    return f.find<QAbstractButton>("SpeedButton8")->text();
}

}

Q_DECLARE_METATYPE(Typing)

class SenderPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUp_data();
    void startUp();
    void add_data();
    void add();
    void modify_data();
    void modify();
    void modifyOnEmptyList();
    void remove_data();
    void remove();
    void dateButton_data();
    void dateButton();
    void cellClickShowsTheRowsDate();
    void senderInfoReloadsTheList();
    void databaseErrorLeavesThePageAsItWas();
    void aRefusedChangeNeverLandsOnAnotherRow_data();
    void aRefusedChangeNeverLandsOnAnotherRow();
};

// At start-up only the first sender matters: if any of its date parts is filled, its stored date
// is rewritten to today and shown; other senders' dates are untouched.
void SenderPageTest::startUp_data()
{
    QTest::addColumn<Rows>("senders");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<Rows>("stored");

    QTest::newRow("a shown date becomes today; other senders keep theirs")
        << Rows{senderRow("王立新", "1", may1), senderRow("陈美玲", "2", may1)} << "隐藏日期" << today
        << Rows{senderRow("王立新", "1", today), senderRow("陈美玲", "2", may1)};
    // A lone day part {"", "", "7"} is enough to count as shown.
    QTest::newRow("one part is enough to count as shown") << Rows{senderRow("王立新", "1", {"", "", "7"})} << "隐藏日期"
                                                          << today << Rows{senderRow("王立新", "1", today)};
    QTest::newRow("a hidden date stays hidden")
        << Rows{senderRow("王立新", "1"), senderRow("陈美玲", "2", may1)} << "显示日期" << noDate
        << Rows{senderRow("王立新", "1"), senderRow("陈美玲", "2", may1)};
    // With no senders nothing is written and the date stays hidden.
    QTest::newRow("no senders") << Rows{} << "显示日期" << noDate << Rows{};
}

void SenderPageTest::startUp()
{
    QFETCH(Rows, senders);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(Rows, stored);

    // Builds the main window over a temporary book holding these senders.
    MainWindowFixture f(senders);
    QCOMPARE(dateCaption(f), caption);
    QCOMPARE(f.texts(dateBoxes), boxes);
    QCOMPARE(f.book.rows("outr"), stored);
    // Edit28 holds the first sender's name, or nothing when the list is empty; start-up shows no
    // dialog.
    QCOMPARE(f.find<QLineEdit>("Edit28")->text(), senders.isEmpty() ? QString() : senders.first().first());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void SenderPageTest::add_data()
{
    QTest::addColumn<Rows>("senders");
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<Rows>("stored");

    // first carries may1, but start-up rewrites it to today, which is why the stored rows expect
    // firstToday.
    const QStringList first = senderRow("王立新", "1", may1);
    const QStringList firstToday = senderRow("王立新", "1", today);
    const QStringList remarkOnly{"", "", "", "", "", "", "", "", "易碎"};
    // A new row takes whatever the date boxes hold: today when start-up showed the date, empty
    // otherwise.
    QTest::newRow("only 备注, date boxes showing today")
        << Rows{first} << Typing{{"Edit9", "易碎"}} << QStringList() << Rows{firstToday, remarkOnly + today};
    QTest::newRow("only 备注, date boxes empty") << Rows{senderRow("王立新", "1")} << Typing{{"Edit9", "易碎"}}
                                                 << QStringList() << Rows{senderRow("王立新", "1"), remarkOnly + noDate};
    // Whitespace alone counts as a filled box, so this row is added rather than refused.
    QTest::newRow("blanks count as filled") << Rows{} << Typing{{"Edit1", "  "}} << QStringList()
                                            << Rows{QStringList{"  ", "", "", "", "", "", "", "", ""} + noDate};
    QTest::newRow("every box") << Rows{}
                               << Typing{{"Edit1", "刘建国"}, {"Edit2", "成都"},        {"Edit3", "蜀锦坊"},
                                         {"Edit4", "610041"}, {"Edit5", "人民南路4段"}, {"Edit6", "18980011234"},
                                         {"Edit7", "028-1"},  {"Edit8", "刘"},          {"Edit9", "周末不发货"}}
                               << QStringList()
                               << Rows{QStringList{"刘建国", "成都", "蜀锦坊", "610041", "人民南路4段", "18980011234",
                                                   "028-1", "刘", "周末不发货"}
                                       + noDate};
    // All nine boxes empty is refused with a message and nothing is written, even though the date
    // boxes hold today.
    QTest::newRow("all empty is refused, whatever the date boxes hold")
        << Rows{first} << Typing{} << QStringList{"寄件信息不能为空！"} << Rows{firstToday};
    QTest::newRow("all empty on an empty list") << Rows{} << Typing{} << QStringList{"寄件信息不能为空！"} << Rows{};
}

void SenderPageTest::add()
{
    QFETCH(Rows, senders);
    QFETCH(Typing, typing);
    QFETCH(QStringList, messages);
    QFETCH(Rows, stored);

    MainWindowFixture f(senders);
    // SpeedButton1 opens the sender page; SpeedButton11 adds the boxes' contents as a new row.
    f.click("SpeedButton1");
    for (const auto& [box, text] : typing)
        f.type(box, text);
    f.click("SpeedButton11");

    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.book.rows("outr"), stored);
    List* list = f.form().senders();
    QCOMPARE(list->rowCount(), stored.size());
    // On success the new last row is current, Edit28 takes its name and the nine boxes are
    // cleared.
    if (messages.isEmpty()) {
        // The new row is current and remembered; the boxes are ready for the next sender.
        QCOMPARE(list->currentRow(), stored.size() - 1);
        QCOMPARE(f.find<QLineEdit>("Edit28")->text(), stored.last().first());
        QCOMPARE(f.texts(senderBoxes), QStringList(9, QString()));
    }
}

void SenderPageTest::modify_data()
{
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<int>("rowAtPress");   // the row made current after the double-click
    QTest::addColumn<Rows>("stored");

    // a already stores today because start-up rewrote the first sender's shown may1 date; b has no
    // date and c keeps may1.
    const QStringList a = senderRow("王立新", "13800000001", today), b = senderRow("陈美玲", "13900000002"),
                      c = senderRow("刘建国", "13700000003", may1);
    QStringList bNewMobile = b;
    bNewMobile[5] = "13911112222";
    QStringList bNoCity = b;
    bNoCity[1] = "";
    QStringList bNewRemark = b;
    bNewRemark[8] = "改过";
    QTest::newRow("only the changed box is written") << Typing{{"Edit6", "13911112222"}} << 1 << Rows{a, bNewMobile, c};
    QTest::newRow("emptying a box empties its column") << Typing{{"Edit2", ""}} << 1 << Rows{a, bNoCity, c};
    // Pressing 修改 with nothing changed still writes the row and reports success.
    QTest::newRow("no change still posts") << Typing{} << 1 << Rows{a, b, c};
    // Moving in the grid after the double-click chooses the sender to print, not the row the
    // form writes to.
    QTest::newRow("the row the form came from takes the change, whichever is current")
        << Typing{{"Edit9", "改过"}} << 2 << Rows{a, bNewRemark, c};
}

void SenderPageTest::modify()
{
    QFETCH(Typing, typing);
    QFETCH(int, rowAtPress);
    QFETCH(Rows, stored);

    MainWindowFixture f({senderRow("王立新", "13800000001", may1), senderRow("陈美玲", "13900000002"),
                         senderRow("刘建国", "13700000003", may1)});
    f.click("SpeedButton1");
    // Double-clicking row 1 loads 陈美玲 into the boxes and switches the page into modify mode: add
    // disabled, modify enabled.
    f.doubleClickRow("DBGridEh1", 1);
    QCOMPARE(f.texts(senderBoxes), senderRow("陈美玲", "13900000002").mid(0, 9));
    QVERIFY(!f.find<QAbstractButton>("SpeedButton11")->isEnabled());
    QVERIFY(f.find<QAbstractButton>("SpeedButton12")->isEnabled());
    for (const auto& [box, text] : typing)
        f.type(box, text);
    // Clicking another row only changes the current row; the change is still written to row 1.
    if (rowAtPress != 1)
        f.clickRow("DBGridEh1", rowAtPress);
    f.click("SpeedButton12");

    QCOMPARE(f.dialogs.texts(), QStringList{"修改记录成功！"});
    QCOMPARE(f.book.rows("outr"), stored);
    // After a successful 修改 the buttons swap back to add mode and the nine boxes are cleared.
    QVERIFY(f.find<QAbstractButton>("SpeedButton11")->isEnabled());
    QVERIFY(!f.find<QAbstractButton>("SpeedButton12")->isEnabled());
    QCOMPARE(f.texts(senderBoxes), QStringList(9, QString()));
}

void SenderPageTest::modifyOnEmptyList()
{
    MainWindowFixture f;
    f.click("SpeedButton1");
    // Menu entry N50 enters modify mode with no row loaded, so 修改 is enabled on an empty list.
    f.triggerMenu("N50");
    QVERIFY(f.find<QAbstractButton>("SpeedButton12")->isEnabled());
    f.type("Edit1", "张三");
    // With no row behind the form the press is refused with 当前修改记录为空！, nothing is written, add
    // mode returns and the typed name is cleared.
    f.click("SpeedButton12");
    QCOMPARE(f.dialogs.texts(), QStringList{"当前修改记录为空！"});
    QVERIFY(f.book.rows("outr").isEmpty());
    QVERIFY(f.find<QAbstractButton>("SpeedButton11")->isEnabled());
    QVERIFY(!f.find<QAbstractButton>("SpeedButton12")->isEnabled());
    QCOMPARE(f.find<QLineEdit>("Edit1")->text(), QString());
}

void SenderPageTest::remove_data()
{
    QTest::addColumn<QString>("trigger");   // button or menu entry
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<QStringList>("left");

    const QStringList all{"甲", "乙", "丙", "丁"};
    // With nothing selected the press shows only a hint and deletes nothing, whatever the queued
    // answer.
    QTest::newRow("nothing selected: the hint") << "SpeedButton13" << QVector<int>{} << true << all;
    QTest::newRow("cancel keeps the rows") << "SpeedButton13" << QVector<int>{1, 2} << false << all;
    // Deleting rows 0, 2 and 3 of 甲乙丙丁 leaves 乙.
    QTest::newRow("three selected rows go") << "SpeedButton13" << QVector<int>{0, 2, 3} << true << QStringList{"乙"};
    QTest::newRow("from the grid's menu") << "N51" << QVector<int>{1} << true << QStringList{"甲", "丙", "丁"};
}

void SenderPageTest::remove()
{
    QFETCH(QString, trigger);
    QFETCH(QVector<int>, selected);
    QFETCH(bool, answerOk);
    QFETCH(QStringList, left);

    MainWindowFixture f({senderRow("甲", "1"), senderRow("乙", "2"), senderRow("丙", "3"), senderRow("丁", "4")});
    f.click("SpeedButton1");
    f.selectRows("DBGridEh1", selected);
    // Queues the answer the next dialog returns: Ok confirms the deletion, Cancel keeps the rows.
    f.dialogs.answers = {answerOk ? MessageResult::Ok : MessageResult::Cancel};
    // Names starting with N are menu entries; the rest are buttons.
    if (trigger.startsWith("N"))
        f.triggerMenu(trigger);
    else
        f.click(trigger);

    // Either path shows exactly one 提示 dialog: an Ok-only information hint when nothing is
    // selected, or an Ok/Cancel warning asking to confirm.
    QCOMPARE(f.dialogs.messages.size(), 1);
    const RecordedMessage asked = f.dialogs.messages.first();
    QCOMPARE(asked.title, QString("提示"));
    if (selected.isEmpty()) {
        QCOMPARE(asked.text, QString("请单击左边的序号选中一条记录或拖选一段记录，\r\n"
                                     "也可以用Ctrl及Shift来进行多选，然后再删除记录。"));
        QCOMPARE(asked.icon, MessageIcon::Information);
        QCOMPARE(asked.buttons, MessageButtons::Ok);
    } else {
        QCOMPARE(asked.text, QString("确定要删除选中的记录？"));
        QCOMPARE(asked.icon, MessageIcon::Warning);
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
    }
    // Both the stored names and the list's row count must match what is left.
    QCOMPARE(f.book.column("outr", "姓名"), left);
    QCOMPARE(f.form().senders()->rowCount(), left.size());
}

void SenderPageTest::dateButton_data()
{
    QTest::addColumn<Rows>("senders");
    QTest::addColumn<int>("row");   // clicked before the press
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<Rows>("stored");

    // Row 0 already stores today from start-up; hiding the date on row 1 clears that row's stored
    // date and empties the boxes.
    QTest::newRow("hide on a shown row") << Rows{senderRow("甲", "1", may1), senderRow("乙", "2", may1)} << 1
                                         << "显示日期" << noDate
                                         << Rows{senderRow("甲", "1", today), senderRow("乙", "2", noDate)};
    // Showing the date on a dateless row stores today on that row.
    QTest::newRow("show on a hidden row") << Rows{senderRow("甲", "1"), senderRow("乙", "2")} << 1 << "隐藏日期"
                                          << today << Rows{senderRow("甲", "1"), senderRow("乙", "2", today)};
    // row -1 means no click; with no senders, showing the date inserts a row of nine empty columns
    // and today's date.
    QTest::newRow("show on an empty table writes a row holding only the date")
        << Rows{} << -1 << "隐藏日期" << today << Rows{QStringList(9, QString()) + today};
}

void SenderPageTest::dateButton()
{
    QFETCH(Rows, senders);
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(Rows, stored);

    MainWindowFixture f(senders);
    f.click("SpeedButton1");
    // A row is clicked before the press only when row is not negative.
    if (row >= 0)
        f.clickRow("DBGridEh1", row);
    f.click("SpeedButton8");
    QCOMPARE(dateCaption(f), caption);
    QCOMPARE(f.texts(dateBoxes), boxes);
    QCOMPARE(f.book.rows("outr"), stored);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void SenderPageTest::cellClickShowsTheRowsDate()
{
    MainWindowFixture f({senderRow("甲", "1", may1), senderRow("乙", "2"), senderRow("丙", "3", {"2023", "12", "31"})});
    f.click("SpeedButton1");
    // Clicking a row makes it current and shows its own date: 乙 has none, so the boxes empty, the
    // caption offers 显示日期 and Edit28 takes the name.
    f.clickRow("DBGridEh1", 1);
    QCOMPARE(dateCaption(f), QString("显示日期"));
    QCOMPARE(f.texts(dateBoxes), noDate);
    QCOMPARE(f.find<QLineEdit>("Edit28")->text(), QString("乙"));
    QCOMPARE(f.form().senders()->currentRow(), 1);

    // 丙's stored past date is shown as stored, not replaced by today.
    f.clickRow("DBGridEh1", 2);
    QCOMPARE(dateCaption(f), QString("隐藏日期"));
    QCOMPARE(f.texts(dateBoxes), (QStringList{"2023", "12", "31"}));
    QCOMPARE(f.find<QLineEdit>("Edit28")->text(), QString("丙"));
}

void SenderPageTest::senderInfoReloadsTheList()
{
    MainWindowFixture f({senderRow("甲", "1", may1)});
    // Typed into Edit1 before the page is opened; the reload must discard it.
    f.type("Edit1", "未保存");
    f.book.insert("outr", senderRow("乙", "2"));   // through another connection
    f.clickRow("DBGridEh1", 0);
    // Opening the sender page re-reads the list, picking up 乙, keeps row 0 current, shows today's
    // date (start-up rewrote 甲's may1), clears the boxes and focuses Edit1.
    f.click("SpeedButton1");
    QCOMPARE(f.form().pages()->currentWidget()->objectName(), QString("TabSheet1"));
    QCOMPARE(f.form().senders()->rowCount(), 2);
    QCOMPARE(f.form().senders()->currentRow(), 0);
    QCOMPARE(f.texts(dateBoxes), today);
    QCOMPARE(dateCaption(f), QString("隐藏日期"));
    QCOMPARE(f.texts(senderBoxes), QStringList(9, QString()));
    QCOMPARE(f.form().focusWidget(), f.find<QLineEdit>("Edit1"));

    // The recipient page's "切换" does the same.
    f.click("SpeedButton2");
    f.book.insert("outr", senderRow("丙", "3"));
    // SpeedButton18 on the recipient page returns to TabSheet1 with the list re-read, now holding
    // the sender inserted meanwhile.
    f.click("SpeedButton18");
    QCOMPARE(f.form().pages()->currentWidget()->objectName(), QString("TabSheet1"));
    QCOMPARE(f.form().senders()->rowCount(), 3);
}

void SenderPageTest::databaseErrorLeavesThePageAsItWas()
{
    MainWindowFixture f({senderRow("甲", "1")});
    f.click("SpeedButton1");
    // The trigger aborts every insert into outr with the message disk is full, so the add press
    // hits a database error.
    f.book.exec("create trigger refuse before insert on outr begin select raise(abort, 'disk is full'); end");
    f.type("Edit1", "乙");
    f.type("Edit6", "139");
    f.click("SpeedButton11");

    // The error shows once as a Stop dialog titled with the application name and carrying the
    // database's message, while the typed boxes, Edit28, the list and the table stay as they were.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages.first().icon, MessageIcon::Stop);
    QCOMPARE(f.dialogs.messages.first().title, QApplication::applicationDisplayName());
    QVERIFY2(f.dialogs.messages.first().text.contains("disk is full"), qPrintable(f.dialogs.messages.first().text));
    QCOMPARE(f.find<QLineEdit>("Edit1")->text(), QString("乙"));
    QCOMPARE(f.find<QLineEdit>("Edit6")->text(), QString("139"));
    QCOMPARE(f.find<QLineEdit>("Edit28")->text(), QString("甲"));
    QCOMPARE(f.form().senders()->rowCount(), 1);
    QCOMPARE(f.book.column("outr", "姓名"), QStringList{"甲"});

    // Once the fault is gone the same press works.
    f.book.exec("drop trigger refuse");
    // Clears the recorded dialogs so the second press is judged alone; the boxes still hold 乙 and
    // 139, so the same press adds that row.
    f.dialogs.clear();
    f.click("SpeedButton11");
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(f.book.column("outr", "姓名"), (QStringList{"甲", "乙"}));
}

void SenderPageTest::aRefusedChangeNeverLandsOnAnotherRow_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("otherDeletes");   // station A deletes the sender instead of changing it
    // Each case runs against both the file and server backends.
    for (const char* backend : {"file", "server"}) {
        QTest::addRow("%s, A changes", backend) << QString::fromLatin1(backend) << false;
        QTest::addRow("%s, A deletes", backend) << QString::fromLatin1(backend) << true;
    }
}

// Two stations open one sender; A saves first, B's 修改 is refused; B moves to the first sender
// and presses 修改 again: only the sender B's form came from may change.
void SenderPageTest::aRefusedChangeNeverLandsOnAnotherRow()
{
    QFETCH(QString, backend);
    QFETCH(bool, otherDeletes);

    // Collects the dialog texts checked below; B's refusal and success messages are read from it.
    AnsweringDialogs dialogs;
    TestBook book(backend);
    const Rows senders{senderRow("王立新", "13800000001", may1), senderRow("陈晓", "13800000002"),
                       senderRow("周敏", "13800000003", today)};
    addRows(book, Table::Senders, senders);
    const auto page = [](List* list) { return new SenderPage(list); };
    // Two stations over one book, each with its own SenderPage, model two programs sharing the
    // senders table.
    PageStation a(book, Table::Senders, page), b(book, Table::Senders, page);
    // Both stations load row 1, 陈晓, into their forms before either saves.
    a.doubleClickRow(1);
    b.doubleClickRow(1);
    QCOMPARE(b.texts(senderBoxes), senders[1].mid(0, 9));

    Rows expected = senders;
    // A acts first on row 1, either deleting it through SpeedButton13 or changing its mobile
    // through 修改; expected follows what A stored.
    if (otherDeletes) {
        a.selectRow(1);
        a.press("SpeedButton13");
        expected.remove(1);
    } else {
        a.type("Edit6", "13700000001");
        a.press("SpeedButton12");
        expected[1][5] = "13700000001";
    }
    // Cleared so that only B's messages are checked from here on.
    dialogs.clear();
    b.type("Edit9", "B1");
    // B's form still holds the row as it was loaded, so its 修改 is refused and nothing of B1 is
    // stored.
    b.press("SpeedButton12");
    const QString refusal = dialogs.texts().join('\n');
    QVERIFY2(refusal.contains("这条记录已被其他程序修改或删除，这次修改没有保存。"), qPrintable(refusal));
    QCOMPARE(tableRows(book, Table::Senders), expected);
    // After the refusal B leaves modify mode with cleared boxes if the row was deleted; if it was
    // changed, B stays in modify mode with A's stored values reloaded.
    QCOMPARE(b.find<QAbstractButton>("SpeedButton12")->isEnabled(), !otherDeletes);
    QCOMPARE(b.texts(senderBoxes), otherDeletes ? QStringList(9, QString()) : expected[1].mid(0, 9));

    dialogs.clear();
    // B makes row 0 current and presses 修改 again; the change may only reach the row its form came
    // from.
    b.clickRow(0);
    b.type("Edit9", "B2");
    b.press("SpeedButton12");
    // When A changed the row, the second press stores B2 as row 1's remark and keeps A's mobile,
    // leaving row 0 alone; when A deleted it, 修改 is disabled, so nothing is shown or written.
    if (!otherDeletes)
        expected[1][8] = "B2";
    QCOMPARE(dialogs.texts(), otherDeletes ? QStringList() : QStringList{"修改记录成功！"});
    QCOMPARE(tableRows(book, Table::Senders), expected);
}

QTEST_MAIN(SenderPageTest)
#include "tst_senderpage.moc"
