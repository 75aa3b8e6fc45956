/*
 * Shows a preview of an order report whose header the import could not recognise, so the user can
 * say which field each column holds. The table's top row has one combo box per column, listing
 * every OrderField and preset from the guess; the header labels and the given rows sit below it.
 * columns() reads the combo boxes back in column order. accept() closes the dialog only when
 * missingOrderColumns() finds nothing missing; otherwise it shows a hint and keeps the dialog
 * open.
 */
#include "app/OrderColumnsDialog.h"

#include "core/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

OrderColumnsDialog::OrderColumnsDialog(const QString& fileName, const QStringList& header,
                                       const QVector<QStringList>& rows, const OrderColumns& guess, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OrderColumnsDialog"));
    setWindowTitle(QStringLiteral("指定订单报表的列"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("“%1”的表头认不出来。请在每一列上方选出它是什么，至少要有收货人姓名和收货地址"
                                           "（整段地址，或省、市、区与详细地址）。下次导入同样表头的报表时照此导入。")
                                .arg(QDir::toNativeSeparators(fileName)),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);

    // The width is the widest of the header and every row, capped at ShownColumns. For example, a
    // 5-name header with one 7-cell row gives 7 columns.
    int width = int(header.size());
    for (const QStringList& row : rows)
        width = qMax(width, int(row.size()));
    width = qMin(width, ShownColumns);
    // The extra first row holds the combo boxes, so data row r goes to table row r + 1.
    m_table = new QTableWidget(int(rows.size()) + 1, width, this);
    m_table->setObjectName(QStringLiteral("OrderPreview"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // When the header is shorter than the width, the remaining columns keep the table's default
    // labels.
    m_table->setHorizontalHeaderLabels(header.mid(0, width));
    QStringList rowLabels{QStringLiteral("导入为")};
    for (int r = 1; r <= rows.size(); ++r)
        rowLabels << QString::number(r);
    m_table->setVerticalHeaderLabels(rowLabels);
    for (int c = 0; c < width; ++c) {
        auto* choice = new QComboBox(m_table);
        choice->setObjectName(QStringLiteral("OrderColumn%1").arg(c));
        for (OrderField f : orderFields())
            choice->addItem(orderFieldTitle(f), int(f));
        // Columns past the end of the guess start as Ignored. indexOf() finds the combo index
        // because the items were added in orderFields() order.
        choice->setCurrentIndex(int(orderFields().indexOf(guess.value(c, OrderField::Ignored))));
        m_table->setCellWidget(0, c, choice);
        m_choices << choice;
    }
    // Short rows leave their trailing cells empty, and each shown cell is cut to 200 characters.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < qMin(int(rows[r].size()), width); ++c)
            m_table->setItem(r + 1, c, new QTableWidgetItem(rows[r][c].left(200)));
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导入"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OrderColumnsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OrderColumnsDialog::reject);
    layout->addWidget(buttons);
    resize(900, 420);
}

// The result has one field per combo box. Its length is the shown width, so columns past
// ShownColumns are never named.
OrderColumns OrderColumnsDialog::columns() const
{
    OrderColumns chosen;
    for (const QComboBox* choice : m_choices)
        chosen << OrderField(choice->currentData().toInt());
    return chosen;
}

void OrderColumnsDialog::accept()
{
    const QStringList missing = missingOrderColumns(columns());
    if (!missing.isEmpty()) {
        Dialogs::hint(this, QStringLiteral("还没有指定%1列。").arg(missing.join(QStringLiteral("和"))));
        return;
    }
    QDialog::accept();
}

}
