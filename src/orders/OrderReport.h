#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

namespace corvane {

class WorkbookReader;

// What a column of an order report holds.
enum class OrderField {
    Ignored,
    OrderNumber,
    Name,
    Mobile,
    Phone,
    Address,   // the whole address in one cell, a postcode in brackets at its end
    Province,
    City,
    District,
    Street,
    Detail,
    Postcode,
    Goods,
    Quantity,
    Remarks,
};

// Every field in the order a mapping dialog offers them, Ignored first.
const QVector<OrderField>& orderFields();
// "收货人姓名", "收货地址（整段）", "不导入"…: what the clerk reads in the mapping dialog.
QString orderFieldTitle(OrderField field);
// A stable word for each field, for a remembered mapping ("name", "address"…).
QString orderFieldKey(OrderField field);
std::optional<OrderField> orderFieldOfKey(const QString& key);

// One field per column of the report's header row.
using OrderColumns = QVector<OrderField>;

// The fields the header names, by the names shop back-ends give them; Ignored elsewhere.
OrderColumns recognizeOrderColumns(const QStringList& header);
// What a mapping lacks to make parcels: "收货人姓名", "收货地址"; empty when it has both.
QStringList missingOrderColumns(const OrderColumns& columns);
// The text a remembered mapping is kept as, and back (nullopt for text that is none or of
// another width).
QString orderColumnsText(const OrderColumns& columns);
std::optional<OrderColumns> orderColumnsOfText(const QString& text, qsizetype width);

// A cell as the report means it: blanks around it and the guards against spreadsheet programs
// (="3300…", a leading ') dropped.
QString orderCellText(const QString& cell);

struct OrderReportLimits {
    static constexpr int MaxOrders = 100000;
    // A field longer than this is no name, address or title but damage, and recognition would
    // not split it.
    static constexpr int MaxFieldCharacters = 2000;
};

// One order's own part of a parcel, kept so that a merged parcel can be split back.
struct OrderPart {
    QString number;
    QString goods, quantity, remarks;
    int sheetRow = 0;
    bool operator==(const OrderPart&) const = default;
};

// What one waybill carries: the recipient, and every order of that recipient in the report.
struct Parcel {
    QStringList orders;
    QString name, mobile, phone, city, address, postcode, goods, quantity, remarks;
    QVector<OrderPart> parts;
    bool operator==(const Parcel&) const = default;
};

// The goods, quantity and remarks of parts merged into one parcel: goods and remarks joined with
// "；", each text once; quantities added when all are whole numbers, else joined with "+".
void mergeParts(Parcel& parcel);

struct OrderReport {
    QString fileName;
    QStringList header;
    QVector<Parcel> parcels;
    int orders = 0;
    // "第 5 行：地址里没有城市，请补全城市", one line per order whose address was not split whole.
    QStringList unsplit;
};

// An order report read from a workbook (.csv in UTF-8 or GBK, the first sheet of .xlsx, .xls).
// The first row that is not blank is the header. Throws corvane::Error naming the file and
// the cause, so that nothing is imported from a report that fails anywhere.
class OrderReportReader {
public:
    explicit OrderReportReader(const QString& fileName);
    explicit OrderReportReader(std::unique_ptr<WorkbookReader> reader);
    ~OrderReportReader();

    const QString& fileName() const;
    // Cells as orderCellText gives them; empty for a report without any row.
    const QStringList& header() const { return m_header; }
    // Up to `count` further rows that are not blank, as shown in the mapping dialog.
    QVector<QStringList> firstRows(int count);
    // The remaining rows as parcels: orders of the same name, mobile and address in one.
    // Refuses a mapping without name or address, a repeated order number, too many orders and
    // overlong fields.
    OrderReport read(const OrderColumns& columns);

private:
    bool nextRow(QStringList& cells);

    std::unique_ptr<WorkbookReader> m_reader;
    QStringList m_header;
    int m_sheetRow = 0;
};

}
