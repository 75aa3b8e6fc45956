// The recognition box of the recipient and sender pages, driven through the main window.
#include "app/RecognitionBox.h"
#include "testsupport/AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

// Per page: its name, its boxes from 姓名 on, and its table.
struct PageUnderTest {
    QString page;
    QStringList boxes;
    QString addButton;
    QString table;
    QString grid;
};

const PageUnderTest recipientPage{"TabSheet2", boxNames(10, 19), "SpeedButton15", "inr", "DBGridEh2"};
const PageUnderTest senderPage{"TabSheet1", boxNames(1, 9), "SpeedButton11", "outr", "DBGridEh1"};

// The box index of each column recognition fills; both pages order them 姓名, 城市, 单位, 邮编, 地址, 手机, 电话.
enum Box { Name = 0, City = 1, Organisation = 2, Postcode = 3, Address = 4, Mobile = 5, Phone = 6 };

QPlainTextEdit* textBox(const MainWindowFixture& f, const PageUnderTest& p)
{
    return f.find<QWidget>(p.page)->findChild<QPlainTextEdit*>("RecognizeText");
}

void recognizeWithKeys(const MainWindowFixture& f, const PageUnderTest& p, const QString& text)
{
    QWidget* window = f.find<QWidget>(p.page)->window();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPlainTextEdit* box = textBox(f, p);
    QVERIFY(box);
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), box);
    box->setPlainText(text);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
}

QLineEdit* box(const MainWindowFixture& f, const PageUnderTest& p, Box which)
{
    return f.find<QLineEdit>(p.boxes[which]);
}

// As a clerk does: the block on the clipboard, a click into the box, Ctrl+A and Ctrl+V over what
// it held, a click on "识别".
void pasteAndRecognize(const MainWindowFixture& f, const PageUnderTest& p, const QString& block)
{
    QWidget* window = f.find<QWidget>(p.page)->window();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QApplication::clipboard()->setText(block);
    QPlainTextEdit* text = textBox(f, p);
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text->toPlainText(), block);
    QTest::mouseClick(f.find<QWidget>(p.page)->findChild<QAbstractButton*>("RecognizeButton"), Qt::LeftButton);
}

using Mark = RecognitionBox::Mark;

// The marks of 姓名, 城市, 邮编, 地址, 手机, 电话 in this order.
QVector<Mark> marks(const MainWindowFixture& f, const PageUnderTest& p)
{
    QVector<Mark> found;
    for (Box b : {Name, City, Postcode, Address, Mobile, Phone})
        found << RecognitionBox::mark(box(f, p, b));
    return found;
}

}

Q_DECLARE_METATYPE(PageUnderTest)

class RecognitionBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fillsMarksAndSavesOnlyOnAdd_data();
    void fillsMarksAndSavesOnlyOnAdd();
    void threePastesThenAddSaveOnlyTheLast_data();
    void threePastesThenAddSaveOnlyTheLast();
    void ambiguityIsSaidAndMissingBoxesEmptied();
    void pageSettingABoxEndsItsMark();
    void nothingPastedLeavesTheForm();
    void modifyWritesWhatRecognitionFilled();
    void buttonDoesWhatCtrlEnterDoes();
    void liesOverTheGridWithoutMovingIt();
};

void RecognitionBoxTest::fillsMarksAndSavesOnlyOnAdd_data()
{
    QTest::addColumn<PageUnderTest>("page");
    QTest::newRow("recipient page") << recipientPage;
    QTest::newRow("sender page") << senderPage;
}

void RecognitionBoxTest::fillsMarksAndSavesOnlyOnAdd()
{
    QFETCH(PageUnderTest, page);
    MainWindowFixture f;
    f.find<QAbstractButton>(page.page == "TabSheet1" ? "SpeedButton1" : "SpeedButton2")->click();
    f.type(page.boxes[Organisation], "青禾茶叶");
    recognizeWithKeys(f, page, "收件人：张三\n138-0013-8000\n浙江 杭州 西湖区 文三路138号 310012\n");

    QStringList expected(page.boxes.size(), QString());
    expected[Name] = "张三";
    expected[City] = "杭州";
    expected[Organisation] = "青禾茶叶";
    expected[Postcode] = "310012";
    expected[Address] = "浙江省杭州市西湖区文三路138号";
    expected[Mobile] = "13800138000";
    QCOMPARE(f.texts(page.boxes), expected);
    for (Box b : {Name, City, Postcode, Address, Mobile})
        QVERIFY2(RecognitionBox::isMarked(box(f, page, b)), qPrintable(page.boxes[b]));
    for (Box b : {Organisation, Phone})
        QVERIFY(!RecognitionBox::isMarked(box(f, page, b)));
    QVERIFY(f.find<QWidget>(page.page)->findChild<QLabel*>("RecognizeNotes")->isHidden());
    QCOMPARE(f.book.rows(page.table), Rows());   // nothing saved yet

    // An edit ends the box's mark, the others keep theirs.
    f.type(page.boxes[City], "杭州市");
    QVERIFY(!RecognitionBox::isMarked(box(f, page, City)));
    QVERIFY(RecognitionBox::isMarked(box(f, page, Name)));

    f.click(page.addButton);
    QCOMPARE(f.book.rows(page.table).size(), 1);
    const QStringList saved = f.book.rows(page.table).first();
    QCOMPARE(saved.mid(0, 7),
             (QStringList{"张三", "杭州市", "青禾茶叶", "310012", "浙江省杭州市西湖区文三路138号", "13800138000", ""}));
    // 添加 empties the boxes, and with them their marks.
    for (Box b : {Name, Postcode, Address, Mobile})
        QVERIFY(!RecognitionBox::isMarked(box(f, page, b)));
}

void RecognitionBoxTest::threePastesThenAddSaveOnlyTheLast_data()
{
    QTest::addColumn<PageUnderTest>("page");
    QTest::newRow("recipient page") << recipientPage;
    QTest::newRow("sender page") << senderPage;
}

// A clerk pastes one customer, sees it is the wrong one, pastes another, then a third that gives
// no readable name, no mobile and a district several cities have: nothing of the first two may
// reach the book.
void RecognitionBoxTest::threePastesThenAddSaveOnlyTheLast()
{
    QFETCH(PageUnderTest, page);
    MainWindowFixture f;
    QTest::mouseClick(f.find<QWidget>(page.page == "TabSheet1" ? "SpeedButton1" : "SpeedButton2"), Qt::LeftButton);
    const auto all = [](Mark m) { return QVector<Mark>(6, m); };

    pasteAndRecognize(f, page, "张伟 13812345678 0571-88217634 浙江省杭州市西湖区文三路138号 310012");
    QCOMPARE(f.texts(page.boxes).mid(0, 7), (QStringList{"张伟", "杭州", "", "310012", "浙江省杭州市西湖区文三路138号",
                                                         "13812345678", "0571-88217634"}));
    QCOMPARE(marks(f, page), all(Mark::Recognized));

    pasteAndRecognize(f, page, "陈静😊 13900001111 南京鼓楼区中山路1号");
    QCOMPARE(f.texts(page.boxes).mid(0, 7),
             (QStringList{"陈静", "南京", "", "", "江苏省南京市鼓楼区中山路1号", "13900001111", ""}));
    QCOMPARE(marks(f, page), (QVector<Mark>{Mark::Recognized, Mark::Recognized, Mark::NotFound, Mark::Recognized,
                                            Mark::Recognized, Mark::NotFound}));

    pasteAndRecognize(f, page, "收件人：Lily\n电话：020-83791234\n鼓楼区中山路1号");
    QCOMPARE(f.texts(page.boxes).mid(0, 7), (QStringList{"", "", "", "", "鼓楼区中山路1号", "", "020-83791234"}));
    QCOMPARE(marks(f, page), (QVector<Mark>{Mark::NotFound, Mark::NotFound, Mark::NotFound, Mark::Recognized,
                                            Mark::NotFound, Mark::Recognized}));
    // An emptied box shows the clerk that it wants attention, not the look of a found one.
    QLineEdit* name = box(f, page, Name);
    QVERIFY(!name->placeholderText().isEmpty());
    QVERIFY(name->styleSheet() != box(f, page, Address)->styleSheet());
    QVERIFY(name->styleSheet() != box(f, page, Organisation)->styleSheet());
    auto* notes = f.find<QWidget>(page.page)->findChild<QLabel*>("RecognizeNotes");
    QVERIFY(notes->text().contains(QStringLiteral("区县“鼓楼区”有多个城市，请补全城市")));

    // The clerk completes the city; typing ends its mark.
    QLineEdit* city = box(f, page, City);
    QTest::mouseClick(city, Qt::LeftButton);
    f.type(page.boxes[City], QStringLiteral("福州"));
    QCOMPARE(RecognitionBox::mark(city), Mark::None);

    QTest::mouseClick(f.find<QWidget>(page.addButton), Qt::LeftButton);
    QCOMPARE(f.book.rows(page.table).size(), 1);
    QCOMPARE(f.book.rows(page.table).first().mid(0, 7),
             (QStringList{"", "福州", "", "", "鼓楼区中山路1号", "", "020-83791234"}));
    // 添加 empties the boxes, and with them every mark and its look.
    QCOMPARE(marks(f, page), all(Mark::None));
    QCOMPARE(name->styleSheet(), box(f, page, Organisation)->styleSheet());
    QCOMPARE(name->placeholderText(), QString());
}

void RecognitionBoxTest::ambiguityIsSaidAndMissingBoxesEmptied()
{
    MainWindowFixture f;
    f.type(recipientPage.boxes[City], "旧城市");
    f.type(recipientPage.boxes[Mobile], "13900000000");
    recognizeWithKeys(f, recipientPage, "李四 鼓楼区中山路1号 025-83001234");
    QCOMPARE(box(f, recipientPage, Name)->text(), QStringLiteral("李四"));
    QCOMPARE(box(f, recipientPage, Address)->text(), QStringLiteral("鼓楼区中山路1号"));
    QCOMPARE(box(f, recipientPage, Phone)->text(), QStringLiteral("025-83001234"));
    // Not found in this block: emptied and marked for the clerk, and written as the form shows them.
    for (Box b : {City, Mobile, Postcode}) {
        QCOMPARE(box(f, recipientPage, b)->text(), QString());
        QCOMPARE(RecognitionBox::mark(box(f, recipientPage, b)), Mark::NotFound);
        QVERIFY(box(f, recipientPage, b)->isModified());
    }
    auto* notes = f.find<QWidget>(recipientPage.page)->findChild<QLabel*>("RecognizeNotes");
    QVERIFY(notes->isVisibleTo(f.find<QWidget>(recipientPage.page)));
    QCOMPARE(notes->text(), QStringLiteral("区县“鼓楼区”有多个城市，请补全城市"));

    // A block that says everything takes the note away.
    recognizeWithKeys(f, recipientPage, "李四 南京鼓楼区中山路1号 025-83001234");
    QVERIFY(notes->isHidden());
    QCOMPARE(box(f, recipientPage, City)->text(), QStringLiteral("南京"));
    QCOMPARE(RecognitionBox::mark(box(f, recipientPage, City)), Mark::Recognized);
}

// Filling the form from a row puts the row's texts in, an empty one too: no mark stays from the paste.
void RecognitionBoxTest::pageSettingABoxEndsItsMark()
{
    const QStringList row{"王五", "上海", "申达物流", "", "黄浦区南京东路100号", "15800001111", "", "衣服", "3", ""};
    MainWindowFixture f({}, {row});
    recognizeWithKeys(f, recipientPage, "王五 13912345678");
    QCOMPARE(RecognitionBox::mark(box(f, recipientPage, Postcode)), Mark::NotFound);
    QCOMPARE(RecognitionBox::mark(box(f, recipientPage, Name)), Mark::Recognized);
    f.doubleClickRow(recipientPage.grid, 0);
    QCOMPARE(f.texts(recipientPage.boxes), row);
    QCOMPARE(marks(f, recipientPage), QVector<Mark>(6, Mark::None));
    QCOMPARE(box(f, recipientPage, Postcode)->placeholderText(), QString());
}

void RecognitionBoxTest::nothingPastedLeavesTheForm()
{
    MainWindowFixture f;
    f.type(recipientPage.boxes[Name], "张伟");
    recognizeWithKeys(f, recipientPage, " \n ");
    QCOMPARE(box(f, recipientPage, Name)->text(), QStringLiteral("张伟"));
    QCOMPARE(marks(f, recipientPage), QVector<Mark>(6, Mark::None));
    auto* notes = f.find<QWidget>(recipientPage.page)->findChild<QLabel*>("RecognizeNotes");
    QCOMPARE(notes->text(), QStringLiteral("识别框是空的：先把一段收件信息粘贴进来"));
}

void RecognitionBoxTest::modifyWritesWhatRecognitionFilled()
{
    const QStringList row{"王五",        "上海", "申达物流", "200001", "黄浦区南京东路100号",
                          "15800001111", "",     "衣服",     "3",      ""};
    MainWindowFixture f({}, {row});
    f.doubleClickRow(recipientPage.grid, 0);
    recognizeWithKeys(f, recipientPage, "王五 北京市朝阳区建国路88号 13912345678");
    f.click("SpeedButton16");
    QCOMPARE(f.dialogs.texts(), QStringList{"修改记录成功！"});
    // The block had no postcode: the old address's 200001 goes with the old address.
    QCOMPARE(f.book.rows("inr"),
             (Rows{{"王五", "北京", "申达物流", "", "北京市朝阳区建国路88号", "13912345678", "", "衣服", "3", ""}}));
}

void RecognitionBoxTest::buttonDoesWhatCtrlEnterDoes()
{
    MainWindowFixture f;
    f.find<QAbstractButton>("SpeedButton1")->click();
    textBox(f, senderPage)->setPlainText("陈美玲，020-83791234，广州越秀区中山二路18号");
    f.find<QWidget>(senderPage.page)->findChild<QAbstractButton*>("RecognizeButton")->click();
    QCOMPARE(f.texts(senderPage.boxes).mid(0, 7),
             (QStringList{"陈美玲", "广州", "", "", "广东省广州市越秀区中山二路18号", "", "020-83791234"}));
}

void RecognitionBoxTest::liesOverTheGridWithoutMovingIt()
{
    MainWindowFixture f;
    for (const PageUnderTest& p : {recipientPage, senderPage}) {
        QWidget* grid = f.find<QWidget>(p.grid);
        QCOMPARE(grid->geometry().bottom(), 503);
        QVERIFY(grid->geometry().contains(textBox(f, p)->geometry()));
        // Folded to one line until it takes the focus or holds text.
        QVERIFY(textBox(f, p)->height() <= 22);
        textBox(f, p)->setPlainText("张三");
        QVERIFY(textBox(f, p)->height() > 22);
        for (const QString& name : p.boxes)
            QVERIFY(!f.find<QWidget>(name)->geometry().intersects(textBox(f, p)->geometry()));
    }
}

QTEST_MAIN(RecognitionBoxTest)
#include "tst_recognition_box.moc"
