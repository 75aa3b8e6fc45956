/*
 * A dialog that searches the print log by text, template and an optional date range, and lists the
 * found entries one table row per entry. m_entries and the table rows share indices: search
 * refills both, and every action maps the selected rows back into m_entries. Reprints, either of
 * the selection or of one job from sheet N, go to reprintEntries and are refused up front on a
 * read-only book. Waybill correction, waybill checking and the shipments list each open their own
 * dialog. Errors of type Error end in an error box through guarded, and each reprint is followed
 * by a search so the new log entries show.
 */
#include "app/PrintLogWindow.h"
#include "app/ShipmentsDialog.h"

#include "app/WaybillCorrection.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "printwindows/Reprint.h"
#include "templates/Catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Thirteen columns, in the order of the cells printLogRow returns.
const QStringList headers{"打印时间", "工作站",   "模板",     "打印机", "第几张", "张内第几份", "寄件人",
                          "收件人",   "收件电话", "收件地址", "说明",   "运单号", "订单号"};

}

QStringList printLogRow(const PrintLogEntry& e)
{
    // A place of zero or less leaves its cell empty, and several orders are joined with a
    // full-width comma.
    return {e.printedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            e.host,
            QStringLiteral("%1 %2").arg(e.templateNumber).arg(e.caption),
            e.printer,
            QString::number(e.sheet),
            e.place > 0 ? QString::number(e.place) : QString(),
            e.value(true, QStringLiteral("姓名")),
            e.recipientName(),
            e.recipientPhone(),
            e.value(false, QStringLiteral("地址")),
            printLogNote(e),
            e.waybill,
            e.orders.join(QStringLiteral("，"))};
}

QString printLogNote(const PrintLogEntry& e)
{
    QStringList notes;
    // Both notes can appear, joined by ；, as in 重打（原记录 12）；未确认; a reprintOf of zero adds no note.
    if (e.reprintOf)
        notes << QStringLiteral("重打（原记录 %1）").arg(e.reprintOf);
    if (!e.confirmed)
        notes << QStringLiteral("未确认");
    return notes.join(QStringLiteral("；"));
}

PrintLogWindow::PrintLogWindow(Connection& book, QWidget* parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("PrintLogWindow"));
    setWindowTitle(QStringLiteral("打印记录"));
    resize(980, 600);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("LogSearch"));
    m_text->setPlaceholderText(QStringLiteral("姓名、单位、电话或电话后几位、运单号、订单号"));
    m_template = new QComboBox(this);
    m_template->setObjectName(QStringLiteral("LogTemplate"));
    // Item data is the template filter: 0 for all templates, otherwise the position in the
    // catalogue counting from 1.
    m_template->addItem(QStringLiteral("全部模板"), 0);
    // Built once per process from the catalogue's templates and reused by every window.
    static const QStringList captions = [] {
        QStringList list;
        const Catalogue catalogue(PrintWindowKind::Dd);
        for (const WaybillTemplate& t : catalogue.templates())
            list << QStringLiteral("%1 %2").arg(t.number).arg(t.caption);
        return list;
    }();
    for (int n = 1; n <= captions.size(); ++n)
        m_template->addItem(captions.at(n - 1), n);
    m_byDate = new QCheckBox(QStringLiteral("日期从"), this);
    // The range starts as the last seven days and only filters while the check box is on.
    m_from = new QDateEdit(QDate::currentDate().addDays(-7), this);
    m_to = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* find = new QPushButton(QStringLiteral("查询"), this);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("查找"), this));
    filters->addWidget(m_text, 2);
    filters->addWidget(m_template, 2);
    filters->addWidget(m_byDate);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(m_to);
    filters->addWidget(find);

    m_table = new QTableWidget(0, int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("LogTable"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Fixed widths: measuring every cell of hundreds of rows would cost more than the search.
    const int widths[] = {140, 90, 150, 100, 50, 70, 70, 70, 100, 180};
    // Ten widths for thirteen columns: the last three keep the default width, and the last column
    // also stretches.
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_table->setColumnWidth(c, widths[c]);

    m_count = new QLabel(this);
    auto* reprint = new QPushButton(QStringLiteral("重打所选"), this);
    reprint->setObjectName(QStringLiteral("ReprintSelected"));
    auto* fromSheet = new QPushButton(QStringLiteral("从第 N 张重打"), this);
    fromSheet->setObjectName(QStringLiteral("ReprintFromSheet"));
    fromSheet->setToolTip(QStringLiteral("卡纸后：所选这一份所在的那次打印，从第 N 张纸上的第一份重打到最后一份"));
    auto* shipmentList = new QPushButton(QStringLiteral("发货单"), this);
    shipmentList->setObjectName(QStringLiteral("Shipments"));
    shipmentList->setToolTip(QStringLiteral("所选记录的那几次打印或一段日期内，每个订单的运单号，交给电商平台批量发货"));
    auto* correct = new QPushButton(QStringLiteral("更正单号"), this);
    correct->setObjectName(QStringLiteral("CorrectWaybill"));
    correct->setToolTip(QStringLiteral("卡纸后：所选这一份实际印在哪张快递单上，它和这次打印以后的各份依次跟着更正"));
    auto* check = new QPushButton(QStringLiteral("核对单号"), this);
    check->setObjectName(QStringLiteral("CheckWaybills"));
    check->setToolTip(QStringLiteral("按顺序扫描所选这次打印的快递单，和打印记录里的单号逐张核对"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_count, 1);
    actions->addWidget(reprint);
    actions->addWidget(fromSheet);
    actions->addWidget(shipmentList);
    actions->addWidget(correct);
    actions->addWidget(check);
    actions->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(actions);

    // Template changes and the check box search at once, while a date change waits for 查询 or for
    // Return in the text box.
    connect(find, &QPushButton::clicked, this, &PrintLogWindow::search);
    connect(m_text, &QLineEdit::returnPressed, this, &PrintLogWindow::search);
    connect(m_template, &QComboBox::currentIndexChanged, this, &PrintLogWindow::search);
    connect(m_byDate, &QCheckBox::toggled, this, &PrintLogWindow::search);
    connect(reprint, &QPushButton::clicked, this, &PrintLogWindow::reprintSelected);
    connect(fromSheet, &QPushButton::clicked, this, &PrintLogWindow::reprintFromSheet);
    connect(shipmentList, &QPushButton::clicked, this, &PrintLogWindow::shipments);
    connect(correct, &QPushButton::clicked, this, &PrintLogWindow::correctWaybill);
    connect(check, &QPushButton::clicked, this, &PrintLogWindow::checkWaybills);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Guarded, so an error during the first search shows a box instead of escaping the
    // constructor.
    guarded([this] { search(); });
}

void PrintLogWindow::setDateRange(const QDate& from, const QDate& to)
{
    // Any valid bound turns the date filter on, and an invalid bound leaves its date edit as it
    // was; for example, setDateRange(d, QDate()) filters from d up to whatever the second edit
    // already shows.
    m_byDate->setChecked(from.isValid() || to.isValid());
    if (from.isValid())
        m_from->setDate(from);
    if (to.isValid())
        m_to->setDate(to);
    search();
}

void PrintLogWindow::guarded(const std::function<void()>& work)
{
    // Only Error is caught; other exceptions reach the caller.
    try {
        work();
    } catch (const Error& e) {
        Dialogs::showError(this, e.message());
    }
}

void PrintLogWindow::search()
{
    PrintLogQuery query;
    query.text = m_text->text();
    query.templateNumber = m_template->currentData().toInt();
    if (m_byDate->isChecked()) {
        // The end is the start of the day after the last day, so a range from the 5th to the 7th
        // includes all of the 7th.
        query.from = m_from->date().startOfDay();
        query.to = m_to->date().addDays(1).startOfDay();
    }
    // On failure m_entries keeps the previous result, and the table is redrawn from it.
    guarded([&] { m_entries = PrintLog(m_book).search(query); });
    // Set to zero first, so no item left from the previous search stays in a row.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const QStringList cells = printLogRow(m_entries.at(row));
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    // A result that reaches the query's limit is taken as cut short, and the label asks for a
    // smaller range.
    m_count->setText(m_entries.size() >= query.limit
                         ? QStringLiteral("显示最新的 %1 张；范围再小一些可以看到更早的").arg(m_entries.size())
                         : QStringLiteral("共 %1 张").arg(m_entries.size()));
}

QList<PrintLogEntry> PrintLogWindow::selectedEntries() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // Selection order follows the clicks; once sorted, the entries are in the table's order.
    std::sort(rows.begin(), rows.end());
    QList<PrintLogEntry> entries;
    for (int row : rows)
        entries.append(m_entries.at(row));
    return entries;
}

bool PrintLogWindow::refusedOnReadOnlyBook()
{
    if (!m_book.readOnly())
        return false;
    // Told once, before anything prints: a reprint that cannot be logged would leave sheets on
    // paper that the log does not know, and an error after every sheet.
    Dialogs::hint(this,
                  QStringLiteral("地址簿“%1”%2，打印记录现在只能查看，不能重打：重打的快递单要记入打印记录。")
                      .arg(m_book.bookName(), m_book.readOnlyReason()),
                  MessageIcon::Information);
    return true;
}

void PrintLogWindow::reprintSelected()
{
    QList<PrintLogEntry> entries = selectedEntries();
    if (entries.isEmpty()) {
        Dialogs::hint(this, QStringLiteral("请先在列表里选中要重打的记录。"));
        return;
    }
    if (refusedOnReadOnlyBook())
        return;
    // Oldest first, as they were printed.
    std::reverse(entries.begin(), entries.end());
    guarded([&] { reprintEntries(m_book, entries, this); });
    search();
}

void PrintLogWindow::reprintFromSheet()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        Dialogs::hint(this, QStringLiteral("请选中卡纸那次打印里的一张记录。"));
        return;
    }
    if (refusedOnReadOnlyBook())
        return;
    const int row = rows.first().row();
    const PrintLogEntry& entry = m_entries.at(row);
    bool ok = false;
    // A job the printing system never confirmed may not be on paper at all.
    const QString unconfirmed =
        entry.confirmed ? QString() : QStringLiteral("这次打印未确认：打印系统没有确认收到它，纸上可能一张也没有。\n");
    const int sheet =
        QInputDialog::getInt(this, QStringLiteral("从第 N 张重打"),
                             unconfirmed + QStringLiteral("这次打印（%1）从第几张纸开始重打：").arg(entry.job),
                             entry.sheet, 1, 1000000, 1, &ok);
    if (ok)
        reprintJobFrom(row, sheet);
}

void PrintLogWindow::reprintJobFrom(int row, int sheet)
{
    // The row is checked here as well, since the slot can also be called directly with any row.
    if (row < 0 || row >= m_entries.size() || refusedOnReadOnlyBook())
        return;
    guarded([&] {
        // jobFrom gives the entries of the selected entry's job from the given sheet on; an empty
        // result means the job has no such sheet.
        const QList<PrintLogEntry> job = PrintLog(m_book).jobFrom(m_entries.at(row).job, sheet);
        if (job.isEmpty())
            throw Error(QStringLiteral("这次打印没有第 %1 张。").arg(sheet));
        reprintEntries(m_book, job, this);
    });
    // The search also runs after an error.
    search();
}

void PrintLogWindow::shipments()
{
    QStringList jobs;
    // Each job appears once, in the order the selection gives.
    for (const PrintLogEntry& entry : selectedEntries())
        if (!jobs.contains(entry.job))
            jobs << entry.job;
    const bool byDate = m_byDate->isChecked();
    // With the date filter off, both bounds are today.
    ShipmentsDialog dialog(m_book, jobs, byDate ? m_from->date() : QDate::currentDate(),
                           byDate ? m_to->date() : QDate::currentDate(), this);
    dialog.exec();
}

void PrintLogWindow::correctWaybill()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        Dialogs::hint(this, QStringLiteral("请选中卡纸的那一份记录。"));
        return;
    }
    // The read-only check is made here directly, with its own message, rather than through
    // refusedOnReadOnlyBook.
    if (m_book.readOnly()) {
        Dialogs::hint(this,
                      QStringLiteral("地址簿“%1”%2，不能更正单号。").arg(m_book.bookName(), m_book.readOnlyReason()));
        return;
    }
    guarded([&] {
        WaybillCorrectionDialog dialog(m_book, m_entries.at(rows.first().row()), this);
        // The list is searched again only when the dialog is accepted.
        if (dialog.exec() == QDialog::Accepted)
            search();
    });
}

void PrintLogWindow::checkWaybills()
{
    // The selected form's job, else the newest: the batch just printed.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (m_entries.isEmpty()) {
        Dialogs::hint(this, QStringLiteral("没有可以核对的打印记录。"));
        return;
    }
    // Without a selection this is row 0, the newest entry; with several selected, it is the first
    // in the selection model's order.
    const QString job = m_entries.at(rows.isEmpty() ? 0 : rows.first().row()).job;
    guarded([&] {
        WaybillCheckWindow check(m_book, job, this);
        check.exec();
    });
}

}
