#pragma once
#include "printlog/PrintLog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace corvane {

class Connection;

// 打印记录: the sheets sent to printers, newest first, searched by name, phone, unit, template
// and date; selected sheets, or a job from sheet N on, are reprinted as they were printed.
class PrintLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintLogWindow(Connection& book, QWidget* parent = nullptr);

    QLineEdit* searchBox() const { return m_text; }
    QComboBox* templateBox() const { return m_template; }
    QTableWidget* table() const { return m_table; }
    const QList<PrintLogEntry>& shown() const { return m_entries; }
    void setDateRange(const QDate& from, const QDate& to);   // invalid: no bound

public Q_SLOTS:
    void search();
    void reprintSelected();    // 重打所选
    void reprintFromSheet();   // 从第 N 张重打: asks N for the selected sheet's job
    void reprintJobFrom(int row, int sheet);
    void shipments();        // 发货单: of the selected sheets' jobs, or of days
    void correctWaybill();   // 更正单号: the selected form jammed
    void checkWaybills();    // 核对单号: the selected form's job against the scanned forms

private:
    QList<PrintLogEntry> selectedEntries() const;
    // On a read-only book: says so, once, and the reprint does not start.
    bool refusedOnReadOnlyBook();
    void guarded(const std::function<void()>& work);

    Connection& m_book;
    QLineEdit* m_text;
    QComboBox* m_template;
    QCheckBox* m_byDate;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QTableWidget* m_table;
    QLabel* m_count;
    QList<PrintLogEntry> m_entries;
};

// One line of the table: time (local), station, template, printer, sheet, place on the sheet,
// sender, recipient, phone, address, note.
QStringList printLogRow(const PrintLogEntry& entry);
// A reprint's original and 未确认 for a job the printing system never confirmed.
QString printLogNote(const PrintLogEntry& entry);

}
