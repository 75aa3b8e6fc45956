/*
 * Turns a shop's order report (a spreadsheet whose first non-blank row is the header) into parcels
 * for waybills. Header cells are matched against the names in the field table, and a chosen
 * mapping can be saved as comma-joined keys and read back. `read` checks every row first, then
 * splits each distinct address once and groups orders with the same name, mobile and split address
 * into one parcel. Last, `mergeParts` folds each parcel's goods, remarks and quantities into
 * single fields.
 */
#include "orders/OrderReport.h"

#include "core/Error.h"
#include "recognition/AddressRecognizer.h"
#include "workbooks/WorkbookReader.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

// One row per field: `key` is what saved column text uses, `title` is shown to the user.
struct FieldRow {
    OrderField field;
    const char* key;
    const char* title;
    const char* headers;   // the names reports give the column, "|" between them
};

// The names shop back-ends' order reports head their columns with.
const FieldRow fieldRows[] = {
    {OrderField::Ignored, "-", "不导入", ""},
    {OrderField::OrderNumber, "order", "订单号", "订单编号|订单号"},
    {OrderField::Name, "name", "收货人姓名", "收货人姓名|收货人|收件人"},
    {OrderField::Mobile, "mobile", "手机", "联系手机|手机|收件人手机|收货人手机"},
    {OrderField::Phone, "phone", "电话", "联系电话|电话"},
    {OrderField::Address, "address", "收货地址（整段）", "收货地址"},
    {OrderField::Province, "province", "省", "省|收件省份"},
    {OrderField::City, "city", "市", "市|收件城市"},
    {OrderField::District, "district", "区县", "区|收件区县"},
    {OrderField::Street, "street", "街道", "街道"},
    {OrderField::Detail, "detail", "详细地址", "详细地址"},
    {OrderField::Postcode, "postcode", "邮编", "邮编"},
    {OrderField::Goods, "goods", "内件品名", "宝贝标题|商品名称|商品"},
    {OrderField::Quantity, "quantity", "数量", "宝贝总数量|商品数量|数量"},
    {OrderField::Remarks, "remarks", "备注", "买家留言|订单备注|商家备注|备注"},
};

const FieldRow& rowOf(OrderField field)
{
    for (const FieldRow& row : fieldRows)
        if (row.field == field)
            return row;
    // A field missing from the table falls back to the first row, the ignored column.
    return fieldRows[0];
}

// A report needs at least one of these columns to give an address.
bool isAddressField(OrderField field)
{
    switch (field) {
    case OrderField::Address:
    case OrderField::Province:
    case OrderField::City:
    case OrderField::District:
    case OrderField::Street:
    case OrderField::Detail: return true;
    default: return false;
    }
}

bool blank(const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    // A row whose cells are all whitespace counts as blank, and so does a row with no cells.
    return true;
}

// One order's cells, by field.
struct OrderCells {
    // Indexed by the field's number, so every field up to `Remarks` has a slot; remarks go in
    // `remarks` instead, since several columns may carry them.
    QString value[int(OrderField::Remarks) + 1];
    QStringList remarks;
    QString& operator[](OrderField f) { return value[int(f)]; }
};

struct Place {
    QString city, address, postcode;
    // A message for the report's `unsplit` list when the address could not be fully split.
    QString note;
};

QString withoutBlanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks);
}

// The address as a waybill shows it: province to house number, the city's short name, and a
// postcode at its end (in brackets or standing apart) taken out.
Place placeOf(const QString& text)
{
    Place place;
    // Six digits at the end, after the start, a blank or an opening bracket, optionally followed
    // by a closing bracket: "建国路88号 (100022)" keeps 100022, is cut to "建国路88号 (", trimmed, and
    // loses the "(".
    static const QRegularExpression postcodeAtEnd(QStringLiteral("(?:^|[\\s(（])(\\d{6})\\s*[)）]?\\s*$"));
    QString rest = text;
    if (const QRegularExpressionMatch m = postcodeAtEnd.match(rest); m.hasMatch()) {
        // An all-zero code is cut from the text but not kept as the postcode.
        if (m.captured(1) != QLatin1String("000000"))
            place.postcode = m.captured(1);
        rest.truncate(m.capturedStart(1));
        rest = rest.trimmed();
        if (rest.endsWith(QLatin1Char('(')) || rest.endsWith(QChar(0xFF08)))
            rest.chop(1);
    }
    // The whole cell is the address: given as one word, recognition finds the divisions and keeps
    // every word after them (建国路88号 华贸中心 would lose 华贸中心 as a stray word).
    const QString compact = withoutBlanks(rest);
    const RecognizedAddress found = recognizeAddress(compact);
    // A postcode written in the cell wins over one recognition finds.
    if (place.postcode.isEmpty())
        place.postcode = found.postcode;
    if (!found.address.isEmpty()) {
        place.address = found.address;
        place.city = found.city;
        const QStringList city = found.notes.filter(QStringLiteral("城市"));
        if (!city.isEmpty())
            place.note = city.first();
    } else {
        place.address = compact;
        if (!place.address.isEmpty())
            place.note = QStringLiteral("地址里没有找到省市区，请补全城市");
    }
    return place;
}

// Two orders of the same goods are one line on the waybill; the quantity tells how many.
QString joinedOnce(const QStringList& parts)
{
    // Keeps the first of each repeated part in order and drops empty ones: ["A", "", "A", "B"]
    // gives "A；B".
    QStringList kept;
    QSet<QString> seen;
    for (const QString& p : parts) {
        if (!p.isEmpty() && !seen.contains(p)) {
            seen.insert(p);
            kept << p;
        }
    }
    return kept.join(QStringLiteral("；"));
}

}

const QVector<OrderField>& orderFields()
{
    // Built once, in table order, so the ignored column comes first.
    static const QVector<OrderField> fields = [] {
        QVector<OrderField> all;
        for (const FieldRow& row : fieldRows)
            all << row.field;
        return all;
    }();
    return fields;
}

QString orderFieldTitle(OrderField field)
{
    return QString::fromUtf8(rowOf(field).title);
}

QString orderFieldKey(OrderField field)
{
    return QString::fromLatin1(rowOf(field).key);
}

std::optional<OrderField> orderFieldOfKey(const QString& key)
{
    for (const FieldRow& row : fieldRows)
        if (key == QLatin1String(row.key))
            return row.field;
    return std::nullopt;
}

// Each header cell is cleaned and compared whole against every field's names; the first matching
// row wins and an unmatched cell is ignored. The result has one entry per header cell.
OrderColumns recognizeOrderColumns(const QStringList& header)
{
    OrderColumns columns;
    for (const QString& cell : header) {
        const QString name = orderCellText(cell);
        OrderField field = OrderField::Ignored;
        for (const FieldRow& row : fieldRows) {
            if (row.field != OrderField::Ignored
                && QString::fromUtf8(row.headers).split(QLatin1Char('|')).contains(name)) {
                field = row.field;
                break;
            }
        }
        columns << field;
    }
    return columns;
}

QStringList missingOrderColumns(const OrderColumns& columns)
{
    QStringList missing;
    if (!columns.contains(OrderField::Name))
        missing << QStringLiteral("收货人姓名");
    // Any single address column, even just the detail, satisfies the address requirement.
    if (std::none_of(columns.begin(), columns.end(), isAddressField))
        missing << QStringLiteral("收货地址");
    return missing;
}

QString orderColumnsText(const OrderColumns& columns)
{
    QStringList keys;
    for (OrderField f : columns)
        keys << orderFieldKey(f);
    // [OrderNumber, Ignored, Name] becomes "order,-,name".
    return keys.join(QLatin1Char(','));
}

// Saved text is refused when empty, when its key count differs from the report's width, or when
// any key is unknown.
std::optional<OrderColumns> orderColumnsOfText(const QString& text, qsizetype width)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList keys = text.split(QLatin1Char(','));
    if (keys.size() != width)
        return std::nullopt;
    OrderColumns columns;
    for (const QString& key : keys) {
        const std::optional<OrderField> f = orderFieldOfKey(key);
        if (!f)
            return std::nullopt;
        columns << *f;
    }
    return columns;
}

QString orderCellText(const QString& cell)
{
    QString text = cell.trimmed();
    // Undoes spreadsheet ways of keeping numbers as text: ="0123" and '0123 both give 0123. The
    // length check keeps a lone =" from being read as both quotes.
    if (text.size() >= 3 && text.startsWith(QLatin1String("=\"")) && text.endsWith(QLatin1Char('"')))
        text = text.mid(2, text.size() - 3).trimmed();
    else if (text.startsWith(QLatin1Char('\'')))
        text = text.mid(1).trimmed();
    return text;
}

// Quantities are summed only when there are several and each is a whole number from 0 below 2^40;
// otherwise they are joined with "+": "2","3" gives "5", "2","x" gives "2+x", a lone "2" stays
// "2".
void mergeParts(Parcel& parcel)
{
    QStringList goods, remarks, quantities;
    qint64 total = 0;
    bool whole = true;
    for (const OrderPart& part : parcel.parts) {
        goods << part.goods;
        remarks << part.remarks;
        if (part.quantity.isEmpty())
            continue;
        quantities << part.quantity;
        bool ok = false;
        const qint64 n = part.quantity.toLongLong(&ok);
        whole = whole && ok && n >= 0 && n < (qint64(1) << 40);
        if (whole)
            total += n;
    }
    parcel.goods = joinedOnce(goods);
    parcel.remarks = joinedOnce(remarks);
    parcel.quantity = quantities.isEmpty()             ? QString()
                      : whole && quantities.size() > 1 ? QString::number(total)
                                                       : quantities.join(QLatin1Char('+'));
}

// Back-ends name the sheet as they please (订单报表, Sheet0, 导出数据): the orders are on the first.
OrderReportReader::OrderReportReader(const QString& fileName)
    : OrderReportReader(openWorkbookSheet(sniffWorkbookFormat(fileName), fileName, QString()))
{}

OrderReportReader::OrderReportReader(std::unique_ptr<WorkbookReader> reader) : m_reader(std::move(reader))
{
    QStringList cells;
    // The first non-blank row becomes the header; with no such row the header stays empty.
    if (nextRow(cells)) {
        for (const QString& c : cells)
            m_header << orderCellText(c);
    }
}

OrderReportReader::~OrderReportReader() = default;

const QString& OrderReportReader::fileName() const
{
    return m_reader->fileName();
}

bool OrderReportReader::nextRow(QStringList& cells)
{
    // The row counter advances for every row read, blank ones included, so it follows the sheet's
    // own rows and error messages can name them.
    while (++m_sheetRow, m_reader->readRow(cells)) {
        if (!blank(cells))
            return true;
    }
    return false;
}

// Rows read here for a preview are consumed and not seen again by later reads; each cell is cut to
// the field limit.
QVector<QStringList> OrderReportReader::firstRows(int count)
{
    QVector<QStringList> rows;
    QStringList cells;
    while (rows.size() < count && nextRow(cells)) {
        QStringList shown;
        for (const QString& c : cells)
            shown << orderCellText(c).left(OrderReportLimits::MaxFieldCharacters);
        rows << shown;
    }
    return rows;
}

OrderReport OrderReportReader::read(const OrderColumns& columns)
{
    OrderReport report;
    report.fileName = fileName();
    report.header = m_header;
    // Every failure throws an `Error` that names the file.
    const auto fail = [&](const QString& cause) { throw Error(QStringLiteral("“%1”%2").arg(report.fileName, cause)); };

    // The page asks for the columns before it gets here; the command learns what to do.
    const QStringList missing = missingOrderColumns(columns);
    const QString mapIt = QStringLiteral("；表头不同的报表可在导入页的“订单导入”中指定列，地址簿会记住");
    if (missing.contains(QStringLiteral("收货人姓名")))
        fail(QStringLiteral("缺少收货人姓名列（“收货人姓名”“收货人”或“收件人”）") + mapIt);
    if (missing.contains(QStringLiteral("收货地址")))
        fail(QStringLiteral("缺少收货地址列（“收货地址”，或“省”“市”“区”与“详细地址”）") + mapIt);

    // All rows are read and checked before any address is split: a report refused at its last
    // row is refused at once, and nothing of it is handed on.
    struct ReadOrder {
        OrderCells cells;
        QString addressText;
        int sheetRow;
    };
    QVector<ReadOrder> read;
    QHash<QString, int> rowOfNumber;
    QStringList cells;
    while (nextRow(cells)) {
        // Counted before the row is parsed, so an oversized report stops at the first row past the
        // limit.
        if (++report.orders > OrderReportLimits::MaxOrders)
            fail(QStringLiteral("的订单超过 %1 行，一次最多导入 %1 行，请分成几个文件导入")
                     .arg(OrderReportLimits::MaxOrders));
        OrderCells order;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const OrderField field = columns[i];
            if (field == OrderField::Ignored)
                continue;
            // A row shorter than the mapping gives empty cells for the missing columns.
            const QString value = orderCellText(cells.value(i));
            if (value.size() > OrderReportLimits::MaxFieldCharacters)
                fail(QStringLiteral("第 %1 行“%2”列有 %3 个字符，一栏最多 %4 个字符")
                         .arg(QString::number(m_sheetRow), m_header.value(i, orderFieldTitle(field)),
                              QString::number(value.size()), QString::number(OrderReportLimits::MaxFieldCharacters)));
            if (field == OrderField::Remarks)
                order.remarks << value;
            else if (order[field].isEmpty())
                order[field] = value;
        }

        const QString& number = order[OrderField::OrderNumber];
        // Only non-empty order numbers are checked for repeats; orders without a number are never
        // refused as duplicates.
        if (!number.isEmpty()) {
            const auto earlier = rowOfNumber.constFind(number);
            if (earlier != rowOfNumber.constEnd())
                fail(QStringLiteral("第 %1 行的订单号“%2”与第 %3 行重复")
                         .arg(QString::number(m_sheetRow), number, QString::number(*earlier)));
            rowOfNumber.insert(number, m_sheetRow);
        }

        QString addressText = order[OrderField::Address];
        // Without a whole-address cell the address is assembled: 广东省, 广州市, 天河区, 体育西路, 5号 gives
        // "广东省 广州市 天河区 体育西路5号".
        if (addressText.isEmpty()) {
            QStringList parts{order[OrderField::Province], order[OrderField::City], order[OrderField::District]};
            // The street runs on into the house number: 体育西路5号.
            const QString detail = order[OrderField::Street] + order[OrderField::Detail];
            // Some reports repeat the divisions in the detail.
            if (!parts[0].isEmpty() && detail.startsWith(parts[0]))
                parts = QStringList{};
            parts << detail;
            // Empty divisions are dropped so no double spaces appear.
            parts.removeAll(QString());
            addressText = parts.join(QLatin1Char(' '));
        }
        read.append({std::move(order), addressText, m_sheetRow});
    }

    // A buyer's orders carry the same address: it is split once.
    QHash<QString, Place> places;
    QHash<QString, int> parcelOf;
    for (ReadOrder& o : read) {
        OrderCells& order = o.cells;
        auto known = places.constFind(o.addressText);
        if (known == places.constEnd())
            known = places.insert(o.addressText, placeOf(o.addressText));
        // A copy, so one order's own postcode does not change the cached place for other orders.
        Place place = *known;
        if (!order[OrderField::Postcode].isEmpty())
            place.postcode = order[OrderField::Postcode];
        if (!place.note.isEmpty())
            report.unsplit << QStringLiteral("第 %1 行：%2").arg(QString::number(o.sheetRow), place.note);

        const QString& number = order[OrderField::OrderNumber];
        const OrderPart part{number, order[OrderField::Goods], order[OrderField::Quantity], joinedOnce(order.remarks),
                             o.sheetRow};
        const QString& name = order[OrderField::Name];
        const QString& mobile = order[OrderField::Mobile];
        // Grouped by the split address, so differently written forms of one address can still
        // meet; the 0x1f separator keeps one field's end from running into the next.
        const QString key = name + QChar(0x1f) + mobile + QChar(0x1f) + place.address;
        const auto found = parcelOf.constFind(key);
        if (found != parcelOf.constEnd()) {
            Parcel& parcel = report.parcels[*found];
            if (!number.isEmpty())
                parcel.orders << number;
            parcel.parts << part;
            // Later orders of a parcel only fill a phone or postcode still empty; the first
            // order's values stay.
            if (parcel.phone.isEmpty())
                parcel.phone = order[OrderField::Phone];
            if (parcel.postcode.isEmpty())
                parcel.postcode = place.postcode;
            continue;
        }
        Parcel parcel;
        if (!number.isEmpty())
            parcel.orders << number;
        parcel.name = name;
        parcel.mobile = mobile;
        parcel.phone = order[OrderField::Phone];
        parcel.city = place.city;
        parcel.address = place.address;
        parcel.postcode = place.postcode;
        parcel.parts << part;
        // The parcel's index is recorded before it is appended, so it equals its position in
        // `parcels`.
        parcelOf.insert(key, int(report.parcels.size()));
        report.parcels << parcel;
    }
    // Checked after the loop, so a report holding only a header is refused.
    if (report.orders == 0)
        fail(QStringLiteral("里没有订单"));
    // Merged only once every order has been grouped into its parcel.
    for (Parcel& parcel : report.parcels)
        mergeParts(parcel);
    return report;
}

}
