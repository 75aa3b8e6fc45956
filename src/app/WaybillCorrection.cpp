/*
 * Builds the two dialogs used on a job's printed forms. WaybillCorrectionDialog counts the jammed
 * form and those after it in its job, proposes the number after the logged one, shows the range a
 * typed number would cover, and on confirmation renumbers the log from the jammed entry in one
 * call. WaybillCheckWindow loads every form of a job into a table, compares each scan in order
 * with the next logged number, and marks differing rows and extra scans before summing them up.
 * Neither dialog's buttons take Enter, so a scanner's Enter reaches the line edit.
 */
#include "app/WaybillCorrection.h"

#include "core/Error.h"
#include "printlog/WaybillNumber.h"
#include "printwindows/FirstNumberDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A word-wrapped label in dark red, owned by the parent; it shows the correction's refusal
// message.
QLabel* redLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
    return label;
}

QPushButton* plainButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A scanner ends each number with Enter: it goes to the number box, never to a button.
    button->setAutoDefault(false);
    // The default flag is cleared as well as autoDefault, so no button becomes the one QDialog
    // presses on Enter.
    button->setDefault(false);
    return button;
}

bool laterOrSame(const PrintLogEntry& e, const PrintLogEntry& from)
{
    // Orders forms by sheet, then by place within the sheet. With the jam at sheet 3, place 2:
    // sheet 3, place 1 is earlier; sheet 3, place 2 and sheet 4, place 1 count.
    return e.sheet > from.sheet || (e.sheet == from.sheet && e.place >= from.place);
}

}

QString formOnPaper(const PrintLogEntry& e)
{
    const QString name = e.recipientName().isEmpty() ? QStringLiteral("无收件人") : e.recipientName();
    // Only a place above 1 is named; a place of 0 or 1 gives just the sheet and the recipient, and
    // an empty recipient reads 无收件人.
    if (e.place > 1)
        return QStringLiteral("第 %1 张（张内第 %2 份，%3）").arg(e.sheet).arg(e.place).arg(name);
    return QStringLiteral("第 %1 张（%2）").arg(e.sheet).arg(name);
}

WaybillCorrectionDialog::WaybillCorrectionDialog(Connection& book, const PrintLogEntry& jammed, QWidget* parent)
    : QDialog(parent), m_book(book), m_jammed(jammed)
{
    setObjectName(QStringLiteral("WaybillCorrectionDialog"));
    setWindowTitle(QStringLiteral("更正单号"));
    m_forms = 0;
    // laterOrSame drops any entry jobFrom returns that lies before the jammed form, so only that
    // form and the ones after it are counted.
    for (const PrintLogEntry& e : PrintLog(book).jobFrom(jammed.job, jammed.sheet))
        if (laterOrSame(e, jammed))
            ++m_forms;
    // The count never falls below 1, so the jammed form itself is always corrected even when the
    // log yields nothing for it.
    m_forms = qMax(1, m_forms);
    const QString logged =
        jammed.waybill.isEmpty() ? QStringLiteral("没有记单号") : QStringLiteral("记为 ") + jammed.waybill;
    // The intro names m_forms − 1 later forms: with 5 counted it says 以后的 4 份.
    auto* intro = new QLabel(QStringLiteral("卡纸的这一份：%1，%2。\n请输入或扫描实际印上它的那张快递单的单号，"
                                            "本份和这次打印以后的 %3 份依次跟着更正：")
                                 .arg(formOnPaper(jammed), logged)
                                 .arg(m_forms - 1),
                             this);
    intro->setWordWrap(true);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("CorrectedNumber"));
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("CorrectionRange"));
    m_problem = redLabel(this, QStringLiteral("CorrectionProblem"));
    QPushButton* apply = plainButton(QStringLiteral("更正"), QStringLiteral("ApplyCorrection"), this);
    QPushButton* cancel = plainButton(QStringLiteral("取消"), QStringLiteral("CancelCorrection"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_number);
    layout->addWidget(m_range);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);
    resize(480, sizeHint().height());

    // Every edit refreshes the range, while Enter and the 更正 button both lead to correct.
    connect(m_number, &QLineEdit::textChanged, this, &WaybillCorrectionDialog::showRange);
    connect(m_number, &QLineEdit::returnPressed, this, &WaybillCorrectionDialog::correct);
    connect(apply, &QPushButton::clicked, this, &WaybillCorrectionDialog::correct);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The jam usually spoils one form: the next one in the box is offered.
    if (const auto loggedNumber = WaybillNumber::parse(jammed.waybill))
        if (const auto next = loggedNumber->advanced(1)) {
            // The box is filled only when the logged number parses and can be advanced by one;
            // selecting the text lets the next scan replace the proposal.
            m_number->setText(next->text());
            m_number->selectAll();
        }
    m_number->setFocus();
}

void WaybillCorrectionDialog::showRange()
{
    const std::optional<WaybillNumber> number = WaybillNumber::parse(m_number->text());
    // An unparsable entry clears the range line instead of showing a message; messages appear only
    // in correct.
    m_range->setText(number ? QStringLiteral("更正为：") + waybillRangeText(*number, m_forms) : QString());
}

void WaybillCorrectionDialog::correct()
{
    QString problem;
    const std::optional<WaybillNumber> number = WaybillNumber::parse(m_number->text(), &problem);
    // Either a failed parse or an empty range text refuses the number, with the problem that parse
    // or waybillRangeText wrote. Only then is the log renumbered from the jammed entry's id, and
    // the dialog closes on success.
    if (number && !waybillRangeText(*number, m_forms, &problem).isEmpty()) {
        try {
            PrintLog(m_book).renumber(m_jammed.id, *number);
            accept();
            return;
        } catch (const Error& e) {
            problem = e.message();
        }
    }
    // A refusal or a log error stays on screen in red, and the text is selected again so a fresh
    // scan overwrites it.
    m_problem->setText(problem);
    m_number->selectAll();
    m_number->setFocus();
}

namespace {

// Follows the order of the six headers set in WaybillCheckWindow; scanned uses it to address the
// scanned-number and result cells.
enum CheckColumn { SheetColumn, PlaceColumn, RecipientColumn, LoggedColumn, ScannedColumn, ResultColumn };

}

WaybillCheckWindow::WaybillCheckWindow(Connection& book, const QString& job, QWidget* parent)
    : QDialog(parent), m_forms(PrintLog(book).jobFrom(job, 1))
{
    setObjectName(QStringLiteral("WaybillCheckWindow"));
    setWindowTitle(QStringLiteral("核对单号"));
    resize(760, 520);
    QString printed;
    // The heading takes time, printer and caption from the first form; an empty job leaves that
    // part of the text blank.
    if (!m_forms.isEmpty())
        printed = QStringLiteral("%1 在 %2 打印的 %3 份（%4）")
                      .arg(m_forms.first().printedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                           m_forms.first().printer)
                      .arg(m_forms.size())
                      .arg(m_forms.first().caption);
    auto* intro = new QLabel(QStringLiteral("按打印的顺序逐张扫描快递单上的条码：%1").arg(printed), this);
    intro->setWordWrap(true);
    m_scan = new QLineEdit(this);
    m_scan->setObjectName(QStringLiteral("CheckScan"));
    m_scan->setPlaceholderText(QStringLiteral("扫描或输入单号后按回车"));
    m_table = new QTableWidget(int(m_forms.size()), 6, this);
    m_table->setObjectName(QStringLiteral("CheckTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("第几张"), QStringLiteral("张内第几份"),
                                        QStringLiteral("收件人"), QStringLiteral("记录的单号"),
                                        QStringLiteral("扫到的单号"), QStringLiteral("结果")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // There are five widths for the first five columns; the result column stretches to fill the
    // rest.
    const int widths[] = {60, 80, 110, 150, 150};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_table->setColumnWidth(c, widths[c]);
    for (int row = 0; row < m_forms.size(); ++row) {
        const PrintLogEntry& e = m_forms.at(row);
        const QStringList cells{QString::number(e.sheet),
                                e.place > 0 ? QString::number(e.place) : QString(),
                                e.recipientName(),
                                e.waybill,
                                QString(),
                                QString()};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("CheckSummary"));
    m_summary->setWordWrap(true);
    QPushButton* finish = plainButton(QStringLiteral("结束核对"), QStringLiteral("FinishCheck"), this);
    QPushButton* close = plainButton(QStringLiteral("关闭"), QStringLiteral("CloseCheck"), this);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_summary, 1);
    actions->addWidget(finish);
    actions->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_scan);
    layout->addWidget(m_table, 1);
    layout->addLayout(actions);

    connect(m_scan, &QLineEdit::returnPressed, this, &WaybillCheckWindow::scanned);
    connect(finish, &QPushButton::clicked, this, &WaybillCheckWindow::finish);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    showProgress();
    m_scan->setFocus();
}

void WaybillCheckWindow::scanned()
{
    // The scan is trimmed and upper-cased, and the box is cleared at once so the next scan starts
    // empty; a bare Enter does nothing.
    const QString scan = m_scan->text().trimmed().toUpper();
    m_scan->clear();
    if (scan.isEmpty())
        return;
    const QColor wrong(255, 205, 205);
    // m_next is not advanced here, so once the job's forms are used up every further scan becomes
    // another extra row, counted as differing.
    if (m_next >= m_forms.size()) {
        // More forms than the job printed: one that does not belong to it.
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        const QStringList cells{QString(), QString(),
                                QString(), QString(),
                                scan,      QStringLiteral("多出的一张：这次打印只有 %1 份").arg(m_forms.size())};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setBackground(wrong);
            m_table->setItem(row, c, item);
        }
        ++m_differing;
        m_flagged << QStringLiteral("多出的 %1").arg(scan);
        m_table->scrollToItem(m_table->item(row, 0));
        showProgress();
        return;
    }
    // Rows are matched strictly in scan order: m_next moves on whether or not the scan matches,
    // and a row cannot be scanned again.
    const int row = m_next++;
    const PrintLogEntry& e = m_forms.at(row);
    m_table->item(row, ScannedColumn)->setText(scan);
    // Both sides are trimmed and upper-cased, so "ab12 " matches a logged "AB12".
    const bool same = scan == e.waybill.trimmed().toUpper();
    if (same) {
        m_table->item(row, ResultColumn)->setText(QStringLiteral("相符"));
    } else {
        ++m_differing;
        m_flagged << formOnPaper(e);
        m_table->item(row, ResultColumn)
            ->setText(QStringLiteral("不符：%1 记录为 %2")
                          .arg(formOnPaper(e), e.waybill.isEmpty() ? QStringLiteral("（没有单号）") : e.waybill));
        for (int c = 0; c < m_table->columnCount(); ++c)
            m_table->item(row, c)->setBackground(wrong);
    }
    m_table->scrollToItem(m_table->item(row, 0));
    showProgress();
}

void WaybillCheckWindow::showProgress()
{
    const qsizetype total = m_forms.size();
    // While forms remain, the running count is shown. Once m_next reaches the total, including an
    // empty job at construction and after any extra scan, the final summary replaces it.
    if (m_next < total) {
        m_summary->setText(QStringLiteral("已核对 %1 / %2 份，不符 %3 份").arg(m_next).arg(total).arg(m_differing));
        return;
    }
    finish();
}

void WaybillCheckWindow::finish()
{
    const qsizetype total = m_forms.size();
    // The 结束核对 button can also call this early. With 10 forms, 7 scanned and 1 differing, it adds
    // 还有 3 份没有扫描.
    QString text = QStringLiteral("核对完毕：共 %1 份，扫描了 %2 份，").arg(total).arg(m_next);
    text += m_differing == 0
                ? QStringLiteral("全部相符")
                : QStringLiteral("不符 %1 份：%2").arg(m_differing).arg(m_flagged.join(QStringLiteral("；")));
    if (m_next < total)
        text += QStringLiteral("。还有 %1 份没有扫描").arg(total - m_next);
    m_summary->setText(text + QStringLiteral("。"));
}

}
