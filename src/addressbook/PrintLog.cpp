/*
 * Keeps a log of printed labels in the print_log table of a book and searches it. record() writes
 * each entry as one row: its fixed fields, search columns taken from the printed values (names,
 * phone, the phone reversed, unit, a recipient key) and all printed values as compact JSON. read()
 * turns rows back into entries, decoding that JSON, and the other queries go through it. search()
 * builds numbered ?N parameters for its filters. With text, it first gathers candidate ids from
 * index prefix ranges and only then reads full entries. table() defines the columns and indexes
 * that ensure() creates.
 */
#include "addressbook/PrintLog.h"

#include "core/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace corvane {

namespace {

// The order is the order of the values record() inserts; a column moved here must move there too.
const QStringList& storedColumns()
{
    static const QStringList columns{"printed_at",
                                     "host",
                                     "window",
                                     "template_number",
                                     "caption",
                                     "printer",
                                     "job",
                                     "sheet",
                                     "reprint_of",
                                     "sender_name",
                                     "recipient_name",
                                     "recipient_phone",
                                     "phone_reversed",
                                     "recipient_unit",
                                     "recipient_key",
                                     "fields"};
    return columns;
}

// Lets an index prefix range match a phone by its ending: text "5678" reversed is "8765", a prefix
// of "87654321", the reversal of "12345678".
QString reversed(const QString& text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

// Above every character a column may hold: the end of a prefix range.
const QString prefixEnd = QString::fromUcs4(U"\U0010FFFF");

}

// Returns the first value whose box side and column both match, or an empty string when none does.
QString PrintLogEntry::value(bool sender, const QString& column) const
{
    for (const PrintedValue& v : values)
        if (v.sender == sender && v.column == column)
            return v.value;
    return QString();
}

// Falls back to the "电话" column only when "手机" is empty.
QString PrintLogEntry::recipientPhone() const
{
    const QString mobile = value(false, QStringLiteral("手机"));
    return mobile.isEmpty() ? value(false, QStringLiteral("电话")) : mobile;
}

// Each part is simplified, so "A  B" and " A B" give the same key. Empty values keep their place,
// so the key always has four parts.
QString PrintLogEntry::recipientKey() const
{
    QStringList parts;
    for (const char* column : {"姓名", "手机", "电话", "地址"})
        parts << value(false, QString::fromUtf8(column)).simplified();
    return parts.join(QChar(0x1f));
}

// Built once on first use. The (job, sheet) index serves jobFrom(), (template_number, printed_at)
// serves printedSince(), and the single-column text indexes serve the prefix ranges in search().
const RecordTable& PrintLog::table()
{
    static const RecordTable log = [] {
        RecordTable t{QStringLiteral("print_log"), {}, {}};
        for (const QString& name : storedColumns()) {
            const bool integer =
                name == "printed_at" || name == "template_number" || name == "sheet" || name == "reprint_of";
            t.columns.append({name, integer ? ColumnType::Integer : ColumnType::Text});
        }
        t.indexes = {{"printed_at"},     {"job", "sheet"},  {"template_number", "printed_at"},
                     {"recipient_name"}, {"sender_name"},   {"recipient_phone"},
                     {"phone_reversed"}, {"recipient_unit"}};
        return t;
    }();
    return log;
}

void PrintLog::ensure()
{
    m_connection.ensureTable(table());
}

// Refuses a read-only book before creating the table. All inserts share one transaction, and each
// new row id is written back into its entry, which is why the list is taken by reference.
void PrintLog::record(QList<PrintLogEntry>& entries)
{
    if (m_connection.readOnly())
        throw Error(m_connection.readOnlyNotice());
    ensure();
    m_connection.transaction([&] {
        for (PrintLogEntry& e : entries) {
            const QString phone = e.recipientPhone();
            e.id = m_connection.insert(table().name, storedColumns(),
                                       {e.printedAt.toMSecsSinceEpoch(), e.host, e.window, e.templateNumber, e.caption,
                                        e.printer, e.job, e.sheet, e.reprintOf, e.value(true, QStringLiteral("姓名")),
                                        e.recipientName(), phone, reversed(phone),
                                        e.value(false, QStringLiteral("收件单位")), e.recipientKey(),
                                        printedValuesJson(e.values)});
        }
    });
}

// The where and order texts are pasted into the statement as given, and only params are bound. A
// book without the log table gives an empty list rather than an error.
QList<PrintLogEntry> PrintLog::read(const QString& where, const QVariantList& params, const QString& order)
{
    if (!m_connection.hasTable(table().name))
        return {};
    const auto rows =
        m_connection.select(QStringLiteral("SELECT id, printed_at, host, \"window\", template_number, caption, "
                                           "printer, job, sheet, reprint_of, fields FROM print_log")
                                + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + order,
                            params);
    QList<PrintLogEntry> entries;
    entries.reserve(rows.size());
    for (const QVariantList& row : rows) {
        PrintLogEntry e;
        e.id = row.value(0).toLongLong();
        // printed_at is stored as milliseconds since the epoch and read back in UTC.
        e.printedAt = QDateTime::fromMSecsSinceEpoch(row.value(1).toLongLong(), Qt::UTC);
        e.host = row.value(2).toString();
        e.window = row.value(3).toString();
        e.templateNumber = row.value(4).toInt();
        e.caption = row.value(5).toString();
        e.printer = row.value(6).toString();
        e.job = row.value(7).toString();
        e.sheet = row.value(8).toInt();
        e.reprintOf = row.value(9).toLongLong();
        e.values = printedValuesFromJson(row.value(10).toString());
        entries.append(e);
    }
    return entries;
}

// parameter() appends a value and returns its ?N, so numbers follow the order conditions are
// added. A template and a from time give ?1 and ?2. beforeId pages backwards from the oldest entry
// already shown.
QList<PrintLogEntry> PrintLog::search(const PrintLogQuery& query)
{
    QStringList conditions;
    QVariantList params;
    const auto parameter = [&params](const QVariant& v) {
        params << v;
        return QStringLiteral("?%1").arg(params.size());
    };
    if (query.templateNumber > 0)
        conditions << QStringLiteral("template_number = ") + parameter(query.templateNumber);
    if (query.from.isValid())
        conditions << QStringLiteral("printed_at >= ") + parameter(query.from.toMSecsSinceEpoch());
    if (query.to.isValid())
        conditions << QStringLiteral("printed_at < ") + parameter(query.to.toMSecsSinceEpoch());
    if (query.beforeId > 0)
        conditions << QStringLiteral("id < ") + parameter(query.beforeId);
    // A limit of zero or less still returns at most one entry.
    const int limit = qMax(1, query.limit);
    const QString text = query.text.trimmed();
    if (text.isEmpty())
        return read(conditions.join(QStringLiteral(" AND ")), params,
                    QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(limit));
    if (!m_connection.hasTable(table().name))
        return {};

    // The ids come from the indexes alone (a range each, never the whole log), newest first;
    // only the entries shown are then read, with the other conditions.
    QList<qint64> ids;
    // The range from start up to start plus the highest code point takes every value beginning
    // with start, and it can be answered from the column's index.
    const auto prefix = [&](const char* column, const QString& start) {
        for (const QVariantList& row : m_connection.select(
                 QStringLiteral("SELECT id FROM print_log WHERE %1 >= ?1 AND %1 < ?2").arg(QLatin1String(column)),
                 {start, start + prefixEnd}))
            ids << row.value(0).toLongLong();
    };
    for (const char* column : {"recipient_name", "sender_name", "recipient_unit", "recipient_phone"})
        prefix(column, text);
    prefix("phone_reversed", reversed(text));
    // Sorting first puts an id matched in several columns next to itself, so unique() keeps one
    // copy, newest first.
    std::sort(ids.begin(), ids.end(), std::greater<qint64>());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    QList<PrintLogEntry> found;
    const qsizetype chunk = 500;
    // Ids are inlined 500 per IN list, which leaves the ?N numbering of the conditions intact.
    // Each chunk asks only for what is still missing: with limit 50 and 30 found in the first
    // chunk, the second uses LIMIT 20. Chunks run in descending id order, so the result stays
    // newest first.
    for (qsizetype at = 0; at < ids.size() && found.size() < limit; at += chunk) {
        QStringList list;
        for (qsizetype i = at; i < qMin(ids.size(), at + chunk); ++i)
            list << QString::number(ids.at(i));
        QStringList where = conditions;
        where << QStringLiteral("id IN (%1)").arg(list.join(QLatin1Char(',')));
        found += read(where.join(QStringLiteral(" AND ")), params,
                      QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(limit - found.size()));
    }
    return found;
}

// One query per id: results follow the order of ids, and ids not in the log are skipped.
QList<PrintLogEntry> PrintLog::entries(const QList<qint64>& ids)
{
    QList<PrintLogEntry> found;
    for (qint64 id : ids)
        found += read(QStringLiteral("id = ?1"), {id}, QString());
    return found;
}

// Used to reprint a job from a given sheet on, in sheet order.
QList<PrintLogEntry> PrintLog::jobFrom(const QString& job, int fromSheet)
{
    return read(QStringLiteral("job = ?1 AND sheet >= ?2"), {job, fromSheet}, QStringLiteral(" ORDER BY sheet, id"));
}

QList<PrintLogEntry> PrintLog::printedSince(int templateNumber, const QDateTime& since)
{
    return read(QStringLiteral("template_number = ?1 AND printed_at >= ?2"),
                {templateNumber, since.toMSecsSinceEpoch()}, QStringLiteral(" ORDER BY id DESC"));
}

// Each box becomes [slot, "s" or "r", column, field, value], and boxes with an empty value are
// left out.
QString printedValuesJson(const QList<PrintedValue>& values)
{
    // Compact, one array per box that printed something: a log holds millions of them.
    QJsonArray array;
    for (const PrintedValue& v : values)
        if (!v.value.isEmpty())
            array.append(
                QJsonArray{v.slot, v.sender ? QStringLiteral("s") : QStringLiteral("r"), v.column, v.field, v.value});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Invalid JSON gives an empty array and so no values. Items that are not five-element arrays are
// skipped.
QList<PrintedValue> printedValuesFromJson(const QString& json)
{
    QList<PrintedValue> values;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue& item : doc.array()) {
        const QJsonArray a = item.toArray();
        if (a.size() != 5)
            continue;
        values.append({a.at(0).toInt(), a.at(1).toString() == QLatin1String("s"), a.at(2).toString(),
                       a.at(3).toString(), a.at(4).toString()});
    }
    return values;
}

}
