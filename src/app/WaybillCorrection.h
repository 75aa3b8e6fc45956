#pragma once
#include "printlog/PrintLog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace corvane {

class Connection;

// 更正单号, after a jam: the form logged for the sheet that jammed went onto another pre-printed
// form (the next in the box, or one further on). The clerk enters or scans that form's number;
// it and the later forms of the job follow it, in one step in the log.
class WaybillCorrectionDialog : public QDialog {
    Q_OBJECT
public:
    WaybillCorrectionDialog(Connection& book, const PrintLogEntry& jammed, QWidget* parent = nullptr);

    QLineEdit* numberBox() const { return m_number; }
    QLabel* rangeLabel() const { return m_range; }
    QLabel* problemLabel() const { return m_problem; }

private:
    void showRange();
    void correct();

    Connection& m_book;
    PrintLogEntry m_jammed;
    int m_forms = 1;   // this form and the later ones of its job
    QLineEdit* m_number;
    QLabel* m_range;
    QLabel* m_problem;
};

// 核对单号: the printed forms' barcodes scanned in order, each against the number the log holds
// for the next form of the job; a differing one is flagged on its row, naming the form's sheet
// and recipient, and the end tells how many differ.
class WaybillCheckWindow : public QDialog {
    Q_OBJECT
public:
    // Throws corvane::Error when the job cannot be read.
    WaybillCheckWindow(Connection& book, const QString& job, QWidget* parent = nullptr);

    QLineEdit* scanBox() const { return m_scan; }
    QTableWidget* table() const { return m_table; }
    QLabel* summary() const { return m_summary; }
    int differing() const { return m_differing; }

private:
    void scanned();
    void finish();
    void showProgress();

    QList<PrintLogEntry> m_forms;
    int m_next = 0;
    int m_differing = 0;
    QStringList m_flagged;   // "第 3 张（收件人3）"
    QLineEdit* m_scan;
    QTableWidget* m_table;
    QLabel* m_summary;
};

// Where a form is on paper and whom it was for: "第 3 张（张内第 2 份，收件人3）".
QString formOnPaper(const PrintLogEntry& entry);

}
