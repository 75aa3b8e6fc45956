#pragma once
#include "orders/OrderReport.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class QComboBox;
class QTableWidget;

namespace corvane {

// Asks which field each column of an order report holds, when its header is not one the import
// knows: the header and the first rows, a choice above each column. OK is refused while no
// column is the recipient's name or an address.
class OrderColumnsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ShownRows = 10;
    // A report wider than any back-end writes is damaged: its columns past these are not imported.
    static constexpr int ShownColumns = 256;

    OrderColumnsDialog(const QString& fileName, const QStringList& header, const QVector<QStringList>& rows,
                       const OrderColumns& guess, QWidget* parent = nullptr);

    OrderColumns columns() const;
    QComboBox* choiceOf(int column) const { return m_choices.value(column); }

    void accept() override;

private:
    QVector<QComboBox*> m_choices;
    QTableWidget* m_table;
};

}
