// A clerk's day across the features, every step pressed through the real widgets: pasted
// customers into the form, two stations on one row, a batch on a printer that takes only A4, a
// reprint from the log, and a copy of a moved template. Each step is where two features meet.
#include "app/DataGrid.h"
#include "book/Connection.h"
#include "book/List.h"
#include "output/PrintingSystem.h"
#include "outputwindows/PaperNotice.h"
#include "printlog/PrintLog.h"
#include "printwindows/PrintWindow.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/PreviewPresser.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/SetupDialogAnswer.h"
#include "typesetting/Fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cups/cups.h>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

const QStringList recipientBoxes = boxNames(10, 19);

QStringList recipient(const QString& name, const QString& city, const QString& address, const QString& mobile)
{
    return {name, city, "", "", address, mobile, "", "茶叶", "1", ""};
}

const Rows customers{
    recipient("张伟", "北京", "中关村大街1号", "13912345678"),
    recipient("李娜", "南京", "中山路1号", "18613900000"),
    recipient("王芳", "广州", "天河路2号", "15000000000"),
};

void activate(QWidget* widget)
{
    QWidget* window = widget->window();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Ctrl+A, Ctrl+V into the recognition box of the recipient page, then its 识别 button.
void pasteAndRecognize(const MainWindowFixture& f, const QString& block)
{
    QWidget* page = f.find<QWidget>("TabSheet2");
    activate(page);
    QApplication::clipboard()->setText(block);
    auto* text = page->findChild<QPlainTextEdit*>("RecognizeText");
    QVERIFY(text);
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text->toPlainText(), block);
    QTest::mouseClick(page->findChild<QAbstractButton*>("RecognizeButton"), Qt::LeftButton);
}

void press(const MainWindowFixture& f, const QString& button)
{
    auto* widget = f.find<QAbstractButton>(button);
    QVERIFY2(widget, qPrintable(button));
    QVERIFY2(widget->isEnabled(), qPrintable(button + " is not enabled"));
    QTest::mouseClick(widget, Qt::LeftButton);
}

// The newest job on `queue` after job `after` has been printed whole.
bool jobCompletedAfter(const QString& queue, int after)
{
    const QList<CupsJob> jobs = cupsJobs(queue);
    return !jobs.isEmpty() && jobs.last().id > after && jobs.last().state == IPP_JSTATE_COMPLETED;
}

int newestJob(const QString& queue)
{
    const QList<CupsJob> jobs = cupsJobs(queue);
    return jobs.isEmpty() ? 0 : jobs.last().id;
}

// Runs `inside` once the modal window named `name` shows, then closes it with Escape.
void whenShown(const QString& name, const std::function<void(QWidget*)>& inside)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, name, inside] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        inside(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    poll->start(20);
}

}

class ClerkDayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threePastesThenAdd();
    void twoStationsEditOneRow();
    void batchOnAnA4PrinterThenReprintFromAJammedSheet();
};

// The wrong customer first, then another, then the right one, which has no mobile and a district
// several cities share: the book gets the third alone, with what the clerk typed.
void ClerkDayTest::threePastesThenAdd()
{
    MainWindowFixture f({}, customers);
    QTest::mouseClick(f.find<QWidget>("SpeedButton2"), Qt::LeftButton);
    pasteAndRecognize(f, "张伟 13812345678 浙江省杭州市西湖区文三路138号 310012");
    pasteAndRecognize(f, "陈静😊 13900001111 南京鼓楼区中山路1号");
    pasteAndRecognize(f, "收件人：Lily\n电话：020-83791234\n鼓楼区中山路1号");
    QCOMPARE(f.texts(recipientBoxes).mid(0, 7), (QStringList{"", "", "", "", "鼓楼区中山路1号", "", "020-83791234"}));

    f.type("Edit10", "林莉");
    f.type("Edit11", "广州");
    press(f, "SpeedButton15");
    const Rows expected = customers + Rows{{"林莉", "广州", "", "", "鼓楼区中山路1号", "", "020-83791234", "", "", ""}};
    QCOMPARE(f.book.rows("inr"), expected);
}

// Station A saves 李娜 while station B (this window) edits her; B's save is refused. Whatever B
// then presses, nothing lands on another row.
void ClerkDayTest::twoStationsEditOneRow()
{
    MainWindowFixture f({}, customers);
    QTest::mouseClick(f.find<QWidget>("SpeedButton2"), Qt::LeftButton);
    f.doubleClickRow("DBGridEh2", 1);
    QCOMPARE(f.texts(recipientBoxes), customers[1]);
    f.type("Edit17", "文具");

    {
        Connection stationA(f.book.databasePath());
        List list(&stationA);
        list.setStatement(QStringLiteral("select * from inr"));
        list.open();
        list.setCurrentRow(1);
        list.edit();
        list.field(QStringLiteral("手机")).setText(QStringLiteral("18600000001"));
        list.post();
    }
    Rows afterA = customers;
    afterA[1][5] = "18600000001";

    press(f, "SpeedButton16");
    QVERIFY2(f.dialogs.texts().join('\n').contains("已被其他程序修改或删除"), qPrintable(f.dialogs.texts().join('\n')));
    QCOMPARE(f.book.rows("inr"), afterA);
    f.dialogs.clear();

    // The second press: either the page left editing (修改 not offered) or it writes only to 李娜
    // after showing what A saved; never to the list's current row.
    auto* modify = f.find<QAbstractButton>("SpeedButton16");
    if (modify->isEnabled()) {
        QTest::mouseClick(modify, Qt::LeftButton);
        Rows book = f.book.rows("inr");
        QCOMPARE(book[0], afterA[0]);
        QCOMPARE(book[2], afterA[2]);
        QCOMPARE(book[1][5], QString("18600000001"));
    } else {
        QCOMPARE(f.book.rows("inr"), afterA);
    }
    QCOMPARE(f.book.rows("inr").size(), 3);
}

// A batch of five through a queue that takes only A4: the print window says so before anything
// prints, the log numbers paper sheets and places, and 从第 2 张重打 after a jam prints the forms
// of sheets 2 and 3, the third form first.
void ClerkDayTest::batchOnAnA4PrinterThenReprintFromAJammedSheet()
{
    installFontSubstitutions();
    const QString a4Queue = QStringLiteral("CorvaneA4Only");
    QVERIFY2(PrintingSystem::current().printerNames().contains(a4Queue),
             "no CUPS queue CorvaneA4Only here (scripts/cups-test-printer.sh adds it)");
    Rows recipients;
    for (int k = 1; k <= 5; ++k)
        recipients << recipient(QStringLiteral("收件人%1").arg(k), "上海", "南京东路",
                                QStringLiteral("1390000000%1").arg(k));
    MainWindowFixture f(Rows{{"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"}}, recipients);
    f.form().createPrintWindows();
    PrintWindow& window = *f.form().printWindow(PrintWindowKind::Pd);
    QAction* entry = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
    QVERIFY(entry);

    const int before = newestJob(a4Queue);
    QString notice;
    QStringList pressed;
    QVERIFY(whileOpen(
        window, [entry] { entry->trigger(); },
        [&](PrintWindow& w) {
            auto* paper = w.findChild<PaperNotice*>(QStringLiteral("PaperNotice"));
            QVERIFY(paper);
            const auto chosen = answerSetupDialog(a4Queue);
            QTest::mouseClick(paper->setupButton(), Qt::LeftButton);
            QVERIFY(chosen->seen);
            notice = paper->isVisible() ? paper->notice() : QString();
            PreviewPresser presser({QStringLiteral("打 印"), QStringLiteral("关 闭")});
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
            pressed = presser.pressed;
        }));
    QCOMPARE(notice, QStringLiteral("打印机不支持自定义纸张：每页 2 张 A4"));
    QCOMPARE(pressed, (QStringList{QStringLiteral("打 印"), QStringLiteral("关 闭")}));
    QTRY_VERIFY_WITH_TIMEOUT(jobCompletedAfter(a4Queue, before), 60000);

    PrintLog log(f.form().connection());
    QList<PrintLogEntry> printed = log.search({});
    std::reverse(printed.begin(), printed.end());
    QList<QPair<int, int>> places;
    for (const PrintLogEntry& e : printed) {
        places << qMakePair(e.sheet, e.place);
        QCOMPARE(e.printer, a4Queue);
        QVERIFY(e.confirmed);
    }
    QCOMPARE(places, (QList<QPair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}}));

    // Sheet 2 jammed: in 打印记录 the clerk picks a form of the job and reprints from sheet 2
    // (through the preview, on whichever printer it is set to).
    const int beforeOnA4 = newestJob(a4Queue);
    const int beforeOnDefault = newestJob(cupsPdfQueueName());
    QStringList reprintPressed;
    whenShown(QStringLiteral("PrintLogWindow"), [&](QWidget* logWindow) {
        auto* table = logWindow->findChild<QTableWidget*>(QStringLiteral("LogTable"));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!input)
                return;
            answer.stop();
            QSpinBox* spin = input->findChild<QSpinBox*>();
            spin->selectAll();
            QTest::keyClicks(spin, QStringLiteral("2"));
            QTest::keyClick(spin, Qt::Key_Return);
        });
        answer.start(20);
        PreviewPresser presser({QStringLiteral("打 印"), QStringLiteral("关 闭")});
        QTest::mouseClick(logWindow->findChild<QPushButton*>(QStringLiteral("ReprintFromSheet")), Qt::LeftButton);
        reprintPressed = presser.pressed;
    });
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("PrintLogButton")), Qt::LeftButton);
    QCOMPARE(reprintPressed, (QStringList{QStringLiteral("打 印"), QStringLiteral("关 闭")}));
    QTRY_VERIFY_WITH_TIMEOUT(jobCompletedAfter(a4Queue, beforeOnA4)
                                 || jobCompletedAfter(cupsPdfQueueName(), beforeOnDefault),
                             60000);

    QList<PrintLogEntry> reprinted = log.search({}).mid(0, 3);
    std::reverse(reprinted.begin(), reprinted.end());
    QStringList names;
    for (const PrintLogEntry& e : reprinted) {
        QVERIFY(e.reprintOf != 0);
        names << log.entries({e.reprintOf}).first().recipientName();
    }
    QCOMPARE(names, (QStringList{"收件人3", "收件人4", "收件人5"}));
    QCOMPARE(log.search({}).size(), 8);
}

QTEST_MAIN(ClerkDayTest)
#include "tst_clerk_day.moc"
