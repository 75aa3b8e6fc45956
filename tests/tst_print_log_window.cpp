// The 打印记录 window on a book that can only be read: the log is shown, and a reprint, which
// would have to be logged, is refused with one notice before anything prints.
#include "app/PrintLogWindow.h"
#include "book/Connection.h"
#include "book/List.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "printlog/PrintLog.h"
#include "printwindows/ListDataSet.h"
#include "printwindows/PrintLogRecorder.h"
#include "templates/Catalogue.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/PreviewPresser.h"
#include "testsupport/PrintLogEntries.h"
#include "testsupport/PrintingTestDouble.h"
#include "testsupport/TestBooks.h"

#include <QApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace corvane;
using namespace corvane::test;

// Holds two GUI tests of the print log window. Each runs on its own test book and answers its
// dialogs through the timers and helpers it sets up.
class PrintLogWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aReadOnlyBookRefusesReprintsWithOneNotice_data();
    void aReadOnlyBookRefusesReprintsWithOneNotice();
    void aJamOnAStackedSheetIsReprintedFromThatSheetsFirstForm();
};

// Each row drives one of the two reprint paths. False calls reprintSelected and true calls
// reprintJobFrom, so both paths must refuse the reprint the same way.
void PrintLogWindowTest::aReadOnlyBookRefusesReprintsWithOneNotice_data()
{
    QTest::addColumn<bool>("fromSheet");
    QTest::newRow("重打所选") << false;
    QTest::newRow("从第 N 张重打") << true;
}

void PrintLogWindowTest::aReadOnlyBookRefusesReprintsWithOneNotice()
{
    QFETCH(bool, fromSheet);
    // The writable book is filled inside its own scope, so that connection has closed before the
    // read-only copy is taken from its file.
    TestBook writable(QStringLiteral("file"));
    {
        auto book = writable.connect();
        QList<PrintLogEntry> printed;
        // Two sheets of the same job job-1 give the log two entries for the window to list.
        for (int sheet = 1; sheet <= 2; ++sheet)
            printed.append(loggedSheet(QStringLiteral("张伟"), QStringLiteral("13800000001"), QString(), 1,
                                       QDateTime::currentDateTimeUtc(), QStringLiteral("job-1"), sheet));
        logEntries(*book, printed);
    }
    ReadOnlyBookCopy copy(writable.file());
    AnsweringDialogs dialogs;
    Connection book(copy.file());
    book.open();
    // The refusal is only tested if the copy really opened read-only; otherwise the test stops
    // here.
    QVERIFY(book.readOnly());
    {
        PrintLogWindow window(book);
        // Opening the log on a read-only book must raise no notice, which the next check on the
        // message count confirms.
        QCOMPARE(window.shown().size(), 2);   // browsing is not disturbed
        QCOMPARE(dialogs.messages.size(), 0);
        window.table()->selectRow(0);
        // A preview the reprint opens runs its own event loop: it is closed and told below.
        QStringList opened;
        // The timer polls every 50 ms for a visible standard preview and clicks its enabled close
        // button. It records the preview's title so a preview that wrongly opened shows up in the
        // failure text. It closes at most one preview per tick.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("QRStandardPreview") || !w->isVisible())
                    continue;
                for (QToolButton* b : w->findChildren<QToolButton*>()) {
                    if (b->text() == QStringLiteral("关 闭") && b->isEnabled()) {
                        opened << w->windowTitle();
                        b->click();
                        return;
                    }
                }
            }
        });
        closer.start(50);
        if (fromSheet)
            window.reprintJobFrom(0, 1);
        else
            window.reprintSelected();
        closer.stop();
        // Exactly one notice is expected, so refusing once per selected row or per sheet would
        // fail here.
        QCOMPARE(dialogs.messages.size(), 1);
        const QString text = dialogs.messages.first().text;
        for (const QString& part : {book.bookName(), QStringLiteral("只读"), QStringLiteral("不能重打")})
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(dialogs.messages.first().icon, MessageIcon::Information);
        // Nothing printed, so nothing logged.
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QStringLiteral(", "))));
        // An empty search returns every entry, and the count must still be the two seeded ones.
        QCOMPARE(PrintLog(book).search({}).size(), 2);
    }
    // The connection is closed only after the window's scope has ended, so the window never
    // outlives its book.
    book.close();
}

// A batch of five on an A4-only printer: two forms on each sheet. The sheet 2 jammed; the clerk
// picks a form of that job in the log, presses 从第 N 张重打, types 2 and prints: the forms of
// sheets 2 and 3 (three, not four) are printed again and logged as reprints.
void PrintLogWindowTest::aJamOnAStackedSheetIsReprintedFromThatSheetsFirstForm()
{
    TestBook file(QStringLiteral("file"));
    InstalledPrintingDouble printing;
    printing.printers = {PrintingTestDouble::a4OnlyPrinter(QStringLiteral("A4 only"))};
    AnsweringDialogs dialogs;
    auto book = file.connect();
    book->open();
    {
        // There is one sender and five recipients, so the page prints five forms that all share
        // the sender 王立新.
        book->execute(QStringLiteral("insert into outr (\"姓名\") values ('王立新')"));
        for (int k = 1; k <= 5; ++k)
            book->execute(QStringLiteral("insert into inr (\"姓名\", \"手机\") values (?1, ?2)"),
                          {QStringLiteral("收件人%1").arg(k), QStringLiteral("1390000000%1").arg(k)});
        List senders(book.get());
        senders.setStatement(QStringLiteral("select * from outr"));
        senders.open();
        List recipients(book.get());
        recipients.setStatement(QStringLiteral("select * from inr"));
        recipients.open();
        // The reader closes over the list by reference and reads the named column at that list's
        // current row. The lists therefore have to outlive the page, which they do in this scope.
        const auto reader = [](List& list) {
            return [&list](const QString& column) { return list.value(list.currentRow(), list.columnIndex(column)); };
        };
        Catalogue catalogue(PrintWindowKind::Pd);
        TemplateReportPage page(catalogue.waybillTemplate(1), SlotRows{reader(senders), reader(recipients)});
        ListDataSet rows(&recipients);
        page.dataSet = &rows;
        page.showProgress = false;
        // The recorder writes an entry for each form as the page prints, and these are the five
        // entries the window lists below.
        PrintLogRecorder recorder(page, *book, PrintWindowKind::Pd);
        QVERIFY(page.printJob());
        QCOMPARE(printing.jobs.size(), 1);
        // Five forms at two per sheet come to 2 + 2 + 1, which is three sheets.
        QCOMPARE(printing.jobs.first().sheets.size(), 3);
    }

    PrintLogWindow window(*book);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.shown().size(), 5);
    // The newest first: 收件人3 is the third row, the first form on sheet 2.
    const int third = 2;
    QCOMPARE(window.table()->item(third, 6)->text(), QStringLiteral("王立新"));
    QCOMPARE(window.table()->item(third, 7)->text(), QStringLiteral("收件人3"));
    QCOMPARE(window.table()->item(third, 4)->text(), QStringLiteral("2"));
    QCOMPARE(window.table()->item(third, 5)->text(), QStringLiteral("1"));
    // Row 1, which holds 收件人4, is the second form on sheet 2. It is the row clicked below, so the
    // reprint has to back up to the sheet's first form rather than start from the clicked form.
    QCOMPARE(window.table()->item(1, 5)->text(), QStringLiteral("2"));
    QCOMPARE(window.table()->item(third, 10)->text(), QString());   // confirmed by the printing system
    // The row is selected by a real mouse click on its recipient cell, and the test checks that
    // exactly one row ended up selected.
    const QRect cell = window.table()->visualItemRect(window.table()->item(1, 7));
    QTest::mouseClick(window.table()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(window.table()->selectionModel()->selectedRows().size(), 1);

    // The number asked for is a paper sheet: 2, typed over the sheet of the row picked.
    QString asked;
    QTimer answer;
    // The guard on asked means the dialog is answered only once. The timer selects the spin box
    // text, types 2 and confirms with Return.
    connect(&answer, &QTimer::timeout, [&] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!input || !asked.isEmpty())
            return;
        asked = input->labelText();
        QSpinBox* spin = input->findChild<QSpinBox*>();
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("2"));
        QTest::keyClick(spin, Qt::Key_Return);
    });
    answer.start(50);
    // The presser clicks 打 印 in the preview and then 关 闭, and records each press in order.
    PreviewPresser presser({QStringLiteral("打 印"), QStringLiteral("关 闭")});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ReprintFromSheet")), Qt::LeftButton);
    answer.stop();
    presser.timer.stop();
    QVERIFY2(asked.contains(QStringLiteral("第几张纸")), qPrintable(asked));
    QCOMPARE(presser.pressed, (QStringList{QStringLiteral("打 印"), QStringLiteral("关 闭")}));

    // If the reprint job is missing, the texts of any dialogs that appeared become the failure
    // message.
    QVERIFY2(printing.jobs.size() == 2, qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
    QCOMPARE(printing.jobs.last().sheets.size(), 2);
    QStringList printed;
    for (const auto& sheet : printing.jobs.last().sheets)
        for (const char* name : {"收件人3", "收件人4", "收件人5", "收件人2"})
            if (sheet.allText().contains(QString::fromUtf8(name)))
                printed << QString::fromUtf8(name);
    QCOMPARE(printed, (QStringList{"收件人3", "收件人4", "收件人5"}));
    const QList<PrintLogEntry> all = PrintLog(*book).search({});
    // The five original entries plus the three reprints make eight.
    QCOMPARE(all.size(), 8);
    for (int i = 0; i < 3; ++i)
        QVERIFY(all.at(i).reprintOf != 0);
    // The search lists the newest first, so the three reprints come first and the third of them is
    // the earliest. Its reprintOf must lead back to the original entry for 收件人3.
    QCOMPARE(PrintLog(*book).entries({all.at(2).reprintOf}).first().recipientName(), QStringLiteral("收件人3"));
}

// QTEST_MAIN creates the QApplication that the widgets and timers need, then runs the slots in
// order.
QTEST_MAIN(PrintLogWindowTest)
#include "tst_print_log_window.moc"
