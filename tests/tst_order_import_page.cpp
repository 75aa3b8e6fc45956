// 订单导入 and 拆分合并 on the import page, pressed as a clerk does, with the column-mapping dialog.
#include "app/OrderColumnsDialog.h"
#include "book/Connection.h"
#include "book/List.h"
#include "testsupport/AppTestSupport.h"

#include "app/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Drives the main window's order buttons as a user would and checks what the user sees. Each test
// queues report paths into the fixture's dialog stub, clicks SpeedButtonOrders or
// SpeedButtonSplit, then compares the message texts, the import list, the grid and the row label.
// The column-mapping dialog is modal, so MappingAnswer answers it from a polling timer that runs
// while the click waits. The tests cover merging orders into parcels and splitting one back. They
// also check that a mapping is remembered once accepted, and that a cancelled or refused import
// leaves the old list in place.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/tests/fixtures/orders/") + name;
}

// Builds the exact success text, with the path in native separators. For example,
// marketplace-gbk.csv with 3 orders and 2 parcels gives the text the first test expects.
QString success(const QString& file, int orders, int parcels)
{
    return QStringLiteral("订单导入成功！\n从“%1”导入 %2 个订单，合成 %3 个包裹。")
        .arg(QDir::toNativeSeparators(file))
        .arg(orders)
        .arg(parcels);
}

// Reads one column of the list top to bottom. The column index is looked up again for each row.
QStringList columnOf(List* list, const QString& column)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->value(r, list->columnIndex(column));
    return out;
}

// Answers the mapping dialog when it shows: first 导入 with the columns as guessed (refused), then
// each column's field chosen with the arrow keys from where it stands, then 导入.
struct MappingAnswer {
    // Key_Down presses for each column index of the dialog. Columns at or past downs.size() keep
    // their guessed field.
    QVector<int> downs;   // arrow presses per column
    // When set, the answer clicks Cancel and touches nothing else.
    bool cancel = false;
    // Counts dialogs answered, so a test can tell whether the import asked at all.
    int shown = 0;
    // Appended to on every dialog answered and never cleared, so a second showing adds its headers
    // again.
    QStringList header;
    // One fewer than the preview table's row count, overwritten by each dialog answered. For
    // unknown-headers.csv the test expects 2.
    int previewRows = 0;
    // Keeps firing for the life of the object, so the answer must exist before the click that
    // opens the dialog. That click only returns once the timer has closed the dialog.
    QTimer timer;

    MappingAnswer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<OrderColumnsDialog*>(QApplication::activeModalWidget());
            // The 20 ms timer fires many times while one dialog is up, including after a refused
            // Ok leaves it open. The property stops a second answer. A new dialog starts without
            // it and is counted again.
            if (!dialog || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            ++shown;
            auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("OrderPreview"));
            for (int c = 0; c < table->columnCount(); ++c)
                header << table->horizontalHeaderItem(c)->text();
            previewRows = table->rowCount() - 1;
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (cancel) {
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                return;
            }
            // The first Ok tries the guessed columns. In the mapping test this draws the
            // missing-columns message and the dialog stays open.
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            for (int c = 0; c < downs.size(); ++c) {
                QComboBox* choice = dialog->choiceOf(c);
                choice->setFocus();
                // Each press moves one entry down from wherever the dialog's guess left the combo.
                // The counts are therefore relative to that guess, not absolute field positions.
                for (int i = 0; i < downs[c]; ++i)
                    QTest::keyClick(choice, Qt::Key_Down);
            }
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        // The timer starts here, in the constructor, so polling begins as soon as the object
        // exists.
        timer.start(20);
    }
};

}

class OrderImportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordersButtonImportsAReportAsParcels();
    void splitButtonPartsTheSelectedParcel();
    void unknownHeadersAreMappedOnceAndRemembered();
    void cancelledMappingKeepsTheList();
    void refusedReportKeepsTheList();
};

void OrderImportPageTest::ordersButtonImportsAReportAsParcels()
{
    MainWindowFixture f;
    // The old row shows that the import replaces the list: two rows afterwards, not three.
    f.book.insert(QStringLiteral("excel"), {"旧行"});
    f.click(QStringLiteral("SpeedButton5"));
    const QString file = fixture(QStringLiteral("marketplace-gbk.csv"));
    f.dialogs.fileNames << file;
    f.click(QStringLiteral("SpeedButtonOrders"));
    // Three orders become two parcels, because 张三's two orders share one parcel.
    QCOMPARE(f.dialogs.texts(), QStringList{success(file, 3, 2)});
    // The two buttons sit on the page beside 开始导入, clear of every other control.
    for (const QString& name : {QStringLiteral("SpeedButtonOrders"), QStringLiteral("SpeedButtonSplit")}) {
        const QRect button = f.find<QWidget>(name)->geometry();
        // Each button must lie wholly inside the 982 by 104 rectangle at the origin.
        QVERIFY(QRect(0, 0, 982, 104).contains(button));
        // The caption is not cut.
        QVERIFY2(f.find<QWidget>(name)->sizeHint().width() <= button.width(),
                 qPrintable(QStringLiteral("%1: %2").arg(name).arg(f.find<QWidget>(name)->sizeHint().width())));
        for (const QWidget* other :
             f.find<QWidget>(QStringLiteral("TabSheet3"))->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Image6 and hidden widgets are left out of the overlap check.
            if (other->objectName() != name && other->objectName() != QLatin1String("Image6") && other->isVisible())
                QVERIFY2(!other->geometry().intersects(button),
                         qPrintable(name + QLatin1Char(' ') + other->objectName()));
        }
    }
    List* imported = f.form().imported();
    QCOMPARE(columnOf(imported, QStringLiteral("姓名")), (QStringList{"张三", "李四"}));
    // A merged parcel keeps all its order numbers, joined by a comma, in one cell.
    QCOMPARE(columnOf(imported, QStringLiteral("订单号")),
             (QStringList{"3300000000000000001,3300000000000000002", "3300000000000000003"}));
    // The grid and the row label must agree with the list's two rows.
    QCOMPARE(f.find<DataGrid>(QStringLiteral("DBGridEh3"))->model()->rowCount(), 2);
    QCOMPARE(f.find<QLabel>(QStringLiteral("LabelRowCount"))->text(), QStringLiteral("导入 2 条"));
    // No file chosen: nothing happens.
    f.dialogs.clear();
    f.click(QStringLiteral("SpeedButtonOrders"));
    QVERIFY(f.dialogs.texts().isEmpty());
    // The cleared dialogs give no file name, so the list from the first import is untouched.
    QCOMPARE(imported->rowCount(), 2);
}

void OrderImportPageTest::splitButtonPartsTheSelectedParcel()
{
    MainWindowFixture f;
    f.click(QStringLiteral("SpeedButton5"));
    f.dialogs.fileNames << fixture(QStringLiteral("marketplace-gbk.csv"));
    f.click(QStringLiteral("SpeedButtonOrders"));
    f.dialogs.clear();

    // 李四's parcel is one order.
    f.clickRow(QStringLiteral("DBGridEh3"), 1);
    f.click(QStringLiteral("SpeedButtonSplit"));
    // Row 1 is 李四's single-order parcel, so the split is refused with a message.
    QCOMPARE(f.dialogs.texts(), QStringList{"这一行不是合并的订单，没有可拆分的。"});
    f.dialogs.clear();

    f.clickRow(QStringLiteral("DBGridEh3"), 0);
    f.click(QStringLiteral("SpeedButtonSplit"));
    // A successful split shows no message.
    QVERIFY(f.dialogs.texts().isEmpty());
    List* imported = f.form().imported();
    // The untouched row stays first and the split orders follow it. The merged quantity of 3 parts
    // into 1 and 2.
    QCOMPARE(columnOf(imported, QStringLiteral("姓名")), (QStringList{"李四", "张三", "张三"}));
    QCOMPARE(columnOf(imported, QStringLiteral("订单号")),
             (QStringList{"3300000000000000003", "3300000000000000001", "3300000000000000002"}));
    QCOMPARE(columnOf(imported, QStringLiteral("内件品名")), (QStringList{"龙井茶, 250g", "连衣裙", "遮阳帽"}));
    QCOMPARE(columnOf(imported, QStringLiteral("数量")), (QStringList{"3", "1", "2"}));
    QCOMPARE(columnOf(imported, QStringLiteral("地址")),
             (QStringList{"北京市朝阳区建国路88号华贸中心", "浙江省杭州市西湖区文三路90号",
                          "浙江省杭州市西湖区文三路90号"}));
    QCOMPARE(f.find<DataGrid>(QStringLiteral("DBGridEh3"))->model()->rowCount(), 3);
    // The split is written to the book's excel table, not only to the grid.
    QCOMPARE(f.book.rows(QStringLiteral("excel")).size(), 3);
}

void OrderImportPageTest::unknownHeadersAreMappedOnceAndRemembered()
{
    MainWindowFixture f;
    f.click(QStringLiteral("SpeedButton5"));
    const QString file = fixture(QStringLiteral("unknown-headers.csv"));
    MappingAnswer answer;
    // 订单号, 收货人姓名, 手机, 收货地址（整段）, 内件品名: steps down from 不导入.
    answer.downs = {1, 2, 3, 5, 12};
    f.dialogs.fileNames << file;
    f.click(QStringLiteral("SpeedButtonOrders"));
    // Only one dialog showed, even though the first Ok was refused.
    QCOMPARE(answer.shown, 1);
    QCOMPARE(answer.header, (QStringList{"单号", "客户", "电话号码", "送货地址", "货品"}));
    QCOMPARE(answer.previewRows, 2);
    // The refusal of the guessed columns comes first, then the success of the mapped import.
    QCOMPARE(f.dialogs.texts(), (QStringList{"还没有指定收货人姓名和收货地址列。", success(file, 2, 2)}));
    List* imported = f.form().imported();
    QCOMPARE(columnOf(imported, QStringLiteral("姓名")), (QStringList{"周九", "吴十"}));
    QCOMPARE(columnOf(imported, QStringLiteral("手机")), (QStringList{"13700137000", "13600136000"}));
    // 城市 is filled from the mapped address, although no column was mapped to it.
    QCOMPARE(columnOf(imported, QStringLiteral("城市")), (QStringList{"南京", "上海"}));
    QCOMPARE(columnOf(imported, QStringLiteral("内件品名")), (QStringList{"台灯", "书包"}));
    QCOMPARE(columnOf(imported, QStringLiteral("订单号")), (QStringList{"U1", "U2"}));

    // The next report with these headers is imported as mapped, without asking.
    f.dialogs.clear();
    f.dialogs.fileNames << file;
    f.click(QStringLiteral("SpeedButtonOrders"));
    // The count stays at 1: the same headers were imported with the remembered mapping, without
    // the dialog.
    QCOMPARE(answer.shown, 1);
    QCOMPARE(f.dialogs.texts(), QStringList{success(file, 2, 2)});
}

void OrderImportPageTest::cancelledMappingKeepsTheList()
{
    MainWindowFixture f;
    f.book.insert(QStringLiteral("excel"), {"旧行"});
    f.click(QStringLiteral("SpeedButton5"));
    // A long report: the dialog shows its first rows only.
    const QString file = f.book.path() + QStringLiteral("/长.csv");
    QFile report(file);
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write("单号,客户,送货地址\n");
    // 25 data rows, so the preview must stop at ShownRows.
    for (int i = 0; i < 25; ++i)
        report.write(QStringLiteral("U%1,周九,江苏省 南京市 鼓楼区 中山路1号\n").arg(i).toUtf8());
    report.close();
    MappingAnswer answer;
    answer.cancel = true;
    // Two imports of the same file, each answered with Cancel.
    for (int i = 0; i < 2; ++i) {
        f.dialogs.fileNames << file;
        f.click(QStringLiteral("SpeedButtonOrders"));
    }
    QCOMPARE(answer.previewRows, OrderColumnsDialog::ShownRows);
    // Asked each time: a cancelled mapping is not remembered.
    QCOMPARE(answer.shown, 2);
    // Cancelling is silent: neither a failure nor a success message.
    QVERIFY(f.dialogs.texts().isEmpty());
    QCOMPARE(f.book.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList{"旧行"});
}

void OrderImportPageTest::refusedReportKeepsTheList()
{
    MainWindowFixture f;
    f.book.insert(QStringLiteral("excel"), {"旧行"});
    f.click(QStringLiteral("SpeedButton5"));
    const QString file = f.book.path() + QStringLiteral("/重复.csv");
    QFile report(file);
    QVERIFY(report.open(QIODevice::WriteOnly));
    // Both data rows carry order number 7. Counting the header as row 1, the second 7 is on row 3
    // and repeats row 2.
    report.write("订单编号,收货人姓名,联系手机,收货地址\n"
                 "7,张三,13800138000,浙江省 杭州市 西湖区 文三路90号\n"
                 "7,李四,13900139000,北京市 朝阳区 建国路88号\n");
    report.close();
    f.dialogs.fileNames << file;
    f.click(QStringLiteral("SpeedButtonOrders"));
    QCOMPARE(f.dialogs.texts().size(), 1);
    const QString text = f.dialogs.texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("订单导入失败！\n")) && text.contains(file)
                 && text.contains(QStringLiteral("订单号“7”与第 2 行重复"))
                 && text.endsWith(QStringLiteral("原来的导入列表保持不变。")),
             qPrintable(text));
    // The refused import leaves the old row in the list.
    QCOMPARE(columnOf(f.form().imported(), QStringLiteral("姓名")), QStringList{"旧行"});
}

QTEST_MAIN(OrderImportPageTest)
#include "tst_order_import_page.moc"
