/*
 * Offers a choice of print log entries for a shipment list: the print jobs selected in the log, or
 * a range of days. It also offers a choice of CSV or .xlsx. save() reads the list through read(),
 * asks for a file name and writes the file, and the dialog is accepted only after a successful
 * write. Both the date range and the file suffix are checked while saving, inside
 * Dialogs::runGuarded.
 */
#include "app/ShipmentsDialog.h"

#include "book/Connection.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "printlog/PrintLog.h"
#include "printlog/Shipments.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane {

ShipmentsDialog::ShipmentsDialog(Connection& book, const QStringList& jobs, const QDate& from, const QDate& to,
                                 QWidget* parent)
    : QDialog(parent), m_book(book), m_jobs(jobs)
{
    setObjectName(QStringLiteral("ShipmentsDialog"));
    setWindowTitle(QStringLiteral("发货单"));

    auto* which = new QGroupBox(QStringLiteral("哪些快递单"), this);
    m_byJobs = new QRadioButton(QStringLiteral("所选的 %1 次打印").arg(jobs.size()), which);
    m_byJobs->setObjectName(QStringLiteral("ShipmentsByJobs"));
    // The job choice is offered only when jobs were passed in; otherwise the date range is
    // preselected.
    m_byJobs->setEnabled(!jobs.isEmpty());
    m_byDates = new QRadioButton(QStringLiteral("日期从"), which);
    m_byDates->setObjectName(QStringLiteral("ShipmentsByDates"));
    m_from = new QDateEdit(from, which);
    m_from->setObjectName(QStringLiteral("ShipmentsFrom"));
    m_to = new QDateEdit(to, which);
    m_to->setObjectName(QStringLiteral("ShipmentsTo"));
    // Both date edits share one calendar popup and one display format.
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    (jobs.isEmpty() ? m_byDates : m_byJobs)->setChecked(true);
    // A date changed means those days are wanted.
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, m_byDates, [this] { m_byDates->setChecked(true); });
    // The date radio button and both edits sit on one row, under the job choice.
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_byDates);
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("到"), which));
    dates->addWidget(m_to);
    dates->addStretch(1);
    auto* whichLayout = new QVBoxLayout(which);
    whichLayout->addWidget(m_byJobs);
    whichLayout->addLayout(dates);

    auto* format = new QGroupBox(QStringLiteral("文件格式"), this);
    m_csv = new QRadioButton(QStringLiteral("CSV（GBK 编码，电商平台批量发货用）"), format);
    m_csv->setObjectName(QStringLiteral("ShipmentsCsv"));
    m_xlsx = new QRadioButton(QStringLiteral("Excel 工作簿（.xlsx）"), format);
    m_xlsx->setObjectName(QStringLiteral("ShipmentsXlsx"));
    // CSV is the default format.
    m_csv->setChecked(true);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addWidget(m_csv);
    formatLayout->addWidget(m_xlsx);

    auto* note = new QLabel(QStringLiteral("每个订单一行：订单号、物流公司、运单号。合并成一件的几个订单运单号相同；"
                                           "同一订单打印过几次的，以最新一次为准。"),
                            this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("保存…"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("ShipmentsSave"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // The dialog closes only once the file is written: after a refusal it stays for another try.
    connect(save, &QPushButton::clicked, this, &ShipmentsDialog::save);
    // Cancel only rejects; save does not use the button box's accepted signal.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(which);
    layout->addWidget(format);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

ShipmentList ShipmentsDialog::read() const
{
    PrintLog log(m_book);
    // The job choice wins whenever it is checked, and the dates are then ignored.
    if (m_byJobs->isChecked())
        return ShipmentList::ofJobs(log, m_jobs);
    // Reversed dates throw an Error instead of giving an empty list.
    if (m_to->date() < m_from->date())
        throw Error(QStringLiteral("结束日期早于开始日期。"));
    // The end is the start of the day after m_to, so the last day is included: 1 to 3 May reads
    // from 1 May 00:00 up to 4 May 00:00.
    return ShipmentList::printedBetween(log, m_from->date().startOfDay(), m_to->date().addDays(1).startOfDay());
}

void ShipmentsDialog::save()
{
    Dialogs::runGuarded(this, [this] {
        const ShipmentList list = read();
        // With nothing to list, the summary is shown and the dialog stays open.
        if (list.lines.isEmpty()) {
            Dialogs::hint(this, QStringLiteral("没有可写入发货单的订单：%1").arg(list.summary()),
                          MessageIcon::Information);
            return;
        }
        const bool csv = m_csv->isChecked();
        const QString suffix = csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
        QString name = Dialogs::current().saveFileName(this, QStringLiteral("保存发货单"),
                                                       csv ? QStringLiteral("CSV 文件 (*.csv)")
                                                           : QStringLiteral("Excel 工作簿 (*.xlsx)"));
        // An empty name means the file dialog was cancelled: nothing is written and the dialog
        // stays.
        if (name.isEmpty())
            return;
        // The suffix is compared case-insensitively: "out" becomes "out.csv", "out.CSV" stays as
        // it is, and "out.txt" becomes "out.txt.csv".
        if (QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
            name += QLatin1Char('.') + suffix;
        if (csv)
            list.writeCsv(name);
        else
            list.writeXlsx(name);
        Dialogs::hint(this, QStringLiteral("发货单已写入“%1”：%2").arg(QDir::toNativeSeparators(name), list.summary()),
                      MessageIcon::Information);
        // Reached only after writing without an exception, so the dialog stays open after any
        // failure.
        accept();
    });
}

}
