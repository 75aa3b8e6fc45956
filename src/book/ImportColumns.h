#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace corvane {

// Where each column of the table excel comes from in a sheet: its own column, or, where shop
// back-ends export the address particulars as one column headed "收件信息" or "收货信息", the
// recognition of that column (AddressRecognizer.h).
class ImportColumns {
public:
    // Throws corvane::Error naming the file and the columns that are missing.
    ImportColumns(const QStringList& header, const QString& fileName);

    // The row's values in the order of Connection::recipientColumns(). A row the recognition could
    // not split whole is remembered under its sheet row number (1-based).
    QStringList valuesOf(const QStringList& cells, int sheetRow);

    // "第 5 行：没有找到手机或电话", one line per row not split whole, in sheet order.
    const QStringList& unsplitRows() const { return m_unsplit; }

private:
    QVector<int> m_source;   // per recipient column: its sheet column, or -1
    int m_combined = -1;     // the sheet column "收件信息" / "收货信息", or -1
    QStringList m_unsplit;
};

// What the import says after "批量导入EXCEL成功！" about the rows not split whole: nothing
// when there are none, else their list (long lists shortened, with the count left out).
QString unsplitRowsText(const QStringList& unsplit);

}
