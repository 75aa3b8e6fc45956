/*
 * Builds the import tab and runs its commands against the shared address book. It reads a
 * spreadsheet into the imported table, reads an order report whose orders become parcels, splits a
 * merged parcel back into orders, and searches or lists that table. Each button runs its handler
 * through guarded(), which wraps it in runGuarded with the imported list. Most commands end by
 * closing the imported list, pointing it at Table::Imported with or without a Search, and opening
 * it again. showRowCount runs on each reset of that list, and its wording follows m_showingAll, so
 * that flag is set before the list is reopened.
 */
#include "app/ImportPage.h"
#include "app/DataGrid.h"
#include "app/OrderColumnsDialog.h"
#include "app/PageParts.h"
#include "book/Connection.h"
#include "book/ImportColumns.h"
#include "book/List.h"
#include "book/OrderImport.h"
#include "book/SpreadsheetImport.h"
#include "core/Dialogs.h"
#include "core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace corvane {

namespace {

// Fields are label, object name, searched column, left, top and width; the path box has no column,
// and its left and top also place the label below.
const QVector<InputBox> pathBox{
    {"Excel路径", "Edit22", "", 88, 16, 601},
};

// In this order: when several are filled, the last one decides the list.
const QVector<InputBox> searchBoxes{
    {"姓名", "Edit23", "姓名", 88, 72, 137},
    {"手机", "Edit24", "手机", 296, 72, 137},
    {"收件单位", "Edit30", "收件单位", 506, 72, 247},
};

// The standard message, then why, so the clerk knows what to mend in the file.
QString withCause(const QString& message, const QString& cause)
{
    // An empty cause leaves the message as it is; otherwise the cause follows on a second line,
    // e.g. "订单导入失败！" then the error's text.
    return cause.isEmpty() ? message : message + QLatin1Char('\n') + cause;
}

}

ImportPage::ImportPage(const AddressBook& book, std::function<QString()> rememberedSenderName,
                       OpenFileDialogSettings* openDialog, QWidget* parent)
    : QWidget(parent), m_book(book), m_rememberedSenderName(std::move(rememberedSenderName)), m_openDialog(openDialog)
{
    setObjectName(QStringLiteral("TabSheet3"));
    addBackground(this, "Image6", QStringLiteral(":/art/page-import.jpg"));

    m_path = addInputBoxes(this, pathBox, 20).front();
    QToolButton* choose = addButton(this, {"SpeedButton21", "...", 688, 15, 23, 21});
    choose->setToolTip(QStringLiteral("点击选择路径"));
    QToolButton* start = addButton(this, {"SpeedButton22", "开始导入", 760, 15, 81, 22});
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LabelRowCount"));
    m_count->setFont(songTi());
    m_count->setGeometry(852, 44, 126, 22);
    QToolButton* orders = addButton(this, {"SpeedButtonOrders", "订单导入", 848, 15, 64, 22});
    orders->setToolTip(QStringLiteral("导入网店后台导出的订单报表，同一收货人的订单合成一个包裹"));
    QToolButton* split = addButton(this, {"SpeedButtonSplit", "拆分合并", 916, 15, 62, 22});
    split->setToolTip(QStringLiteral("把选中的合并包裹拆回原来的订单"));
    // The Latin of "Excel路径" in a face whose l is no 1; the label still ends where the box begins.
    auto* pathLabel = findChild<QLabel*>(QStringLiteral("LabelEdit22"));
    pathLabel->setFont(clearLatinSongTi());
    pathLabel->adjustSize();
    // Right-aligns the resized label 6 pixels left of the box and centres it on the box's 20-pixel
    // height: a label 60 wide and 14 high lands at x = 88 − 6 − 60 = 22, y = 16 + 3 = 19.
    pathLabel->move(pathBox.front().left - 6 - pathLabel->width(), pathBox.front().top + (20 - pathLabel->height()) / 2);

    addSectionTitle(this, QStringLiteral("单项查询"), 40, 48, 56, 836);
    m_searchBoxes = addInputBoxes(this, searchBoxes, 20);
    // Tab moves from the path box straight to the first search box.
    QWidget::setTabOrder(m_path, m_searchBoxes.first());
    QToolButton* search = addButton(this, {"SpeedButton23", "查询", 792, 72, 65, 22});
    QToolButton* refresh = addButton(this, {"SpeedButton24", "刷新", 880, 72, 65, 22});

    m_grid = new DataGrid(book.imported, DataGrid::recipientColumns(), false, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh3"));
    m_grid->setGeometry(2, 104, 976, 400);

    connect(book.imported, &List::reset, this, &ImportPage::showRowCount);
    connect(choose, &QToolButton::clicked, this, &ImportPage::chooseWorkbook);
    connect(start, &QToolButton::clicked, this, [this] { guarded(&ImportPage::importWorkbook); });
    connect(orders, &QToolButton::clicked, this, [this] { guarded(&ImportPage::importOrders); });
    connect(split, &QToolButton::clicked, this, [this] { guarded(&ImportPage::splitMergedOrders); });
    connect(search, &QToolButton::clicked, this, [this] { guarded(&ImportPage::search); });
    connect(refresh, &QToolButton::clicked, this, [this] { guarded(&ImportPage::refresh); });
}

QString ImportPage::dialogTitle()
{
    return QStringLiteral("请选择相应的Excel文件");
}

QString ImportPage::dialogFilter()
{
    return QStringLiteral("Excel 及 CSV(*.xls *.xlsx *.csv);;Excel(*.xls);;Excel 2007(*.xlsx);;CSV(*.csv)");
}

void ImportPage::guarded(void (ImportPage::*handler)())
{
    // Runs the given member function on this page inside runGuarded, paired with the imported
    // list.
    runGuarded(this, m_book.imported, [&] { (this->*handler)(); });
}

void ImportPage::showRowCount()
{
    const List* list = m_book.imported;
    // An inactive list shows no count at all rather than an old one.
    if (!list->isActive())
        m_count->clear();
    else
        m_count->setText(
            (m_showingAll ? QStringLiteral("导入 %1 条") : QStringLiteral("查到 %1 条")).arg(list->rowCount()));
}

void ImportPage::showAll()
{
    // Set before the list is reopened, so the count that follows reads "导入 N 条" and not "查到 N 条".
    m_showingAll = true;
    runGuarded(this, m_book.imported, [this] {
        m_book.imported->close();
        m_book.imported->setTable(Table::Imported);
        m_book.imported->open();
        // 收件单位 (Edit30) keeps its text.
        clearTexts({m_searchBoxes[0], m_searchBoxes[1]});
        showPage(this);
        m_path->setFocus();
    });
}

void ImportPage::chooseWorkbook()
{
    m_openDialog->title = dialogTitle();
    m_openDialog->filter = dialogFilter();
    // The shared settings are filled first, so the restore dialog later opens with this same title
    // and filter.
    const QString file = Dialogs::current().openFileName(this, m_openDialog->title, m_openDialog->filter);
    if (!file.isEmpty())
        m_path->setText(file);
}

void ImportPage::importWorkbook()
{
    // Nothing is taken from the list before the new rows are read: a path that is no file keeps it.
    const QString path = m_path->text().trimmed();
    if (path.isEmpty()) {
        Dialogs::hint(this, QStringLiteral("请正确选择相关路径！"));
        return;
    }

    // The book that is open, wherever the program was started from.
    Connection& connection = *m_book.connection;
    // The connection is closed and opened again before the import. A failed open is reported, and
    // the lists are still reopened at the end.
    connection.close();   // closes the three lists
    QString message;
    try {
        connection.open();
    } catch (const Error& e) {
        message = withCause(QStringLiteral("连接ACCESS失败！"), e.message());
    }
    if (message.isEmpty()) {
        try {
            QStringList unsplitRows;
            // The rows come from the trimmed path. Rows that could not be split are collected in
            // unsplitRows and listed after the count in the success message.
            const int added = importWorkbookIntoExcel(connection, path, &unsplitRows, EarlierRows::Replaced);
            connection.close();
            m_book.imported->close();
            m_book.imported->setTable(Table::Imported);
            m_book.imported->open();
            // The path is shown absolute with native separators, e.g. "从“/home/a/list.xls”导入 12
            // 条。", followed by any unsplit rows.
            message = QStringLiteral("批量导入EXCEL成功！\n从“%1”导入 %2 条。")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), QString::number(added))
                      + unsplitRowsText(unsplitRows);
        } catch (const Error& e) {
            message = withCause(QStringLiteral("批量导入EXCEL失败！"), e.message())
                      + QStringLiteral("\n原来的导入列表保持不变。");
        }
    }
    // The hint comes first whatever happened; then all three lists are reopened, since
    // connection.close() above closed them.
    Dialogs::hint(this, message);
    m_showingAll = true;
    reopenLists();
}

// After an import, failed or not: the senders of the remembered name, every recipient and every
// imported row.
void ImportPage::reopenLists()
{
    m_book.senders->close();
    // The sender list is searched on 姓名 for whatever name the sender page holds at this moment,
    // not for the name it held when this page was built.
    m_book.senders->setTable(Table::Senders, Search{QStringLiteral("姓名"), m_rememberedSenderName()});
    m_book.senders->open();
    m_book.recipients->close();
    m_book.recipients->setTable(Table::Recipients);
    m_book.recipients->open();
    m_book.imported->close();
    m_book.imported->setTable(Table::Imported);
    m_book.imported->open();
}

void ImportPage::search()
{
    // Every non-empty box reopens the list with its own search, one after another, so with all
    // three filled only the last (收件单位) stays shown. With all boxes empty nothing is reopened and
    // m_showingAll keeps its value.
    for (int i = 0; i < m_searchBoxes.size(); ++i) {
        const QString text = m_searchBoxes[i]->text();
        if (text.isEmpty())
            continue;
        m_showingAll = false;
        m_book.imported->close();
        m_book.imported->setTable(Table::Imported, Search{QString::fromUtf8(searchBoxes[i].column), text});
        m_book.imported->open();
    }
}

void ImportPage::refresh()
{
    m_showingAll = true;
    // All three boxes are cleared here, unlike showAll(), which keeps 收件单位.
    clearTexts(m_searchBoxes);
    m_book.imported->close();
    m_book.imported->setTable(Table::Imported);
    m_book.imported->open();
}

void ImportPage::importOrders()
{
    const QString path = Dialogs::current().openFileName(this, QStringLiteral("请选择订单报表"),
                                                         QStringLiteral("订单报表(*.csv *.xlsx *.xls);;CSV(*.csv);;"
                                                                        "Excel 2007(*.xlsx);;Excel(*.xls)"));
    // A cancelled file dialog returns before the connection or list is touched.
    if (path.isEmpty())
        return;
    Connection& connection = *m_book.connection;
    const QString shownPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    try {
        OrderColumns columns;
        bool chosen = false;
        {
            // Only the header and the first rows: the dialog opens at once on any report.
            OrderReportReader start(path);
            columns = orderColumnsFor(connection, start.header());
            // The column dialog appears only when the report has a header and the columns found
            // for it still leave some required column unmatched.
            if (!start.header().isEmpty() && !missingOrderColumns(columns).isEmpty()) {
                OrderColumnsDialog dialog(path, start.header(), start.firstRows(OrderColumnsDialog::ShownRows), columns,
                                          this);
                // Cancelling the dialog ends the import; the list stays as it was.
                if (dialog.exec() != QDialog::Accepted)
                    return;
                columns = dialog.columns();
                chosen = true;
            }
        }
        // A fresh reader starts from the top, since the first one was opened only for the header
        // and first rows and has gone out of scope.
        OrderReportReader reader(path);
        const OrderReport report = reader.read(columns);
        // A mapping that read the whole report is worth keeping, whatever becomes of the list.
        if (chosen)
            rememberOrderColumns(connection, reader.header(), columns);
        // The chosen mapping is already stored at this point, so a failure while writing the
        // parcels still keeps it for the next report with this header.
        putParcelsIntoExcel(connection, report.parcels);
        // The other lists are as they were: the connection stayed open.
        m_showingAll = true;
        m_book.imported->close();
        m_book.imported->setTable(Table::Imported);
        m_book.imported->open();
        Dialogs::hint(this,
                      QStringLiteral("订单导入成功！\n从“%1”导入 %2 个订单，合成 %3 个包裹。")
                              .arg(shownPath, QString::number(report.orders), QString::number(report.parcels.size()))
                          + unsplitRowsText(report.unsplit));
    } catch (const Error& e) {
        Dialogs::hint(this, withCause(QStringLiteral("订单导入失败！"), e.message())
                                + QStringLiteral("\n原来的导入列表保持不变。"));
    }
}

void ImportPage::splitMergedOrders()
{
    List* list = m_book.imported;
    // An inactive list gives a default ReadRow; any negative id is treated as no parcel selected.
    const ReadRow row = list->isActive() ? list->readRow(list->currentRow()) : ReadRow{};
    if (row.id < 0) {
        Dialogs::hint(this, QStringLiteral("请先在列表里选中要拆分的包裹。"));
        return;
    }
    try {
        splitMergedRow(*m_book.connection, row.id);
    } catch (const Error& e) {
        // The error's own message is shown alone, without the standard failure line that the other
        // commands put first.
        Dialogs::hint(this, e.message());
        return;
    }
    m_showingAll = true;
    list->close();
    list->setTable(Table::Imported);
    list->open();
    // After the split the last row is made current: with 10 rows that is row 9.
    list->setCurrentRow(list->rowCount() - 1);
}

}
