#pragma once
#include <QDate>
#include <QDialog>
#include <QStringList>

class QDateEdit;
class QLabel;
class QRadioButton;

namespace corvane {

class Connection;
struct ShipmentList;

// 发货单: for the print jobs selected in the log or the days chosen, each order with the courier
// and the number of the form it left on, written as CSV (GBK) or .xlsx for the marketplace.
class ShipmentsDialog : public QDialog {
    Q_OBJECT
public:
    // `jobs`: the print jobs selected in the log (may be none); `from`..`to`: the days offered.
    ShipmentsDialog(Connection& book, const QStringList& jobs, const QDate& from, const QDate& to,
                    QWidget* parent = nullptr);

public Q_SLOTS:
    // Reads the list, asks where to write it and writes it; tells what was written.
    void save();

private:
    ShipmentList read() const;

    Connection& m_book;
    QStringList m_jobs;
    QRadioButton* m_byJobs;
    QRadioButton* m_byDates;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QRadioButton* m_csv;
    QRadioButton* m_xlsx;
};

}
