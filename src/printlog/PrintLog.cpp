/*
 * Keeps the log of printed forms: a row per form in print_log, its search keys in print_log_keys,
 * job confirmations in print_log_jobs, and in print_log_parcels entries handed over but not yet
 * expanded. parcel compresses a job's entries as JSON, handOver reserves their ids and stores the
 * parcels, and expandParcels later turns each job's parcels into rows and keys, deleting the
 * parcels in the same transaction. The readers take the parcels before the log and merge the two
 * by id, so an entry is found whether or not it has been expanded, then mark entries whose job is
 * confirmed. search finds candidates through the key and date indexes when they are few, and
 * otherwise pages through the newest rows.
 */
#include "printlog/PrintLog.h"

#include "book/Backend.h"
#include "core/Error.h"
#include "core/JsonText.h"
#include "printlog/WaybillNumber.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>

namespace corvane {

namespace {

// The log's columns beside its id, in the one order the table, its rows and the parcels keep.
enum Column {
    PrintedAt,
    Host,
    Window,
    TemplateNumber,
    Caption,
    Printer,
    Job,
    Sheet,
    Place,
    ReprintOf,
    Waybill,
    Orders,
    Fields,
    // Thirteen columns: Fields is the last, so the indices below it are the twelve columnsOf
    // gives, and a parcel's entry array has ColumnCount items.
    ColumnCount
};

struct ColumnSpec {
    const char* name;
    ColumnType type;
};

// One spec per Column, indexed by its value; the table, storedColumns and parcel all follow this
// order.
constexpr ColumnSpec columnSpecs[ColumnCount] = {
    {"printed_at", ColumnType::Integer}, {"host", ColumnType::Text},
    {"window", ColumnType::Text},        {"template_number", ColumnType::Integer},
    {"caption", ColumnType::Text},       {"printer", ColumnType::Text},
    {"job", ColumnType::Text},           {"sheet", ColumnType::Integer},
    {"place", ColumnType::Integer},      {"reprint_of", ColumnType::Integer},
    {"waybill", ColumnType::Text},       {"orders", ColumnType::Text},
    {"fields", ColumnType::Text}};

// The thirteen stored column names in Column order, built once.
const QStringList& storedColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const ColumnSpec& c : columnSpecs)
            names << QLatin1String(c.name);
        return names;
    }();
    return columns;
}

// The orders of a parcel as the import list keeps them: joined with commas.
const QChar orderSeparator = QLatin1Char(',');

// Before a phone's digits read backwards: a key that a search matches at the phone's end, and
// that no text typed into the search begins with.
const QString reversedPhoneMark = QStringLiteral("\x01");

// Above every character a column may hold: the end of a prefix range.
const QString prefixEnd = QString::fromUcs4(U"\U0010FFFF");

// Reverses the UTF-16 units: the phone 13800001234 becomes 43210000831.
QString reversed(const QString& text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

// What a search text is matched with at the start of the keys: itself (and in capitals, as
// waybill numbers are kept), and backwards after the mark, for a phone's last digits.
QStringList searchProbes(const QString& searched)
{
    // For example sf123 gives sf123, SF123 and the mark followed by 321fs; blank text gives no
    // probes, which matches every entry. A phone 13800001234 is kept as the mark and 43210000831,
    // so a search for 1234 matches it through the probe of the mark and 4321.
    const QString text = searched.trimmed();
    if (text.isEmpty())
        return {};
    QStringList probes{text};
    if (const QString upper = text.toUpper(); upper != text)
        probes << upper;
    probes << reversedPhoneMark + reversed(text);
    return probes;
}

void appendNumber(QString& out, qint64 number)
{
    // 24 characters hold any qint64, which needs at most 20 with its sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out += QLatin1String(digits, end);
}

// Compact, one array per box that printed something: a log holds millions of them. Written by
// hand, straight into the text it is part of: a document tree for every sheet cost a quarter of
// the time a sheet's entry takes.
void appendPrintedValuesJson(QString& out, const QList<PrintedValue>& values)
{
    // Each box an array [slot, "s" or "r", column, field, value], "s" for the sender's side; boxes
    // with an empty value are left out, so they do not come back when read.
    out += QLatin1Char('[');
    bool first = true;
    for (const PrintedValue& v : values) {
        if (v.value.isEmpty())
            continue;
        out += QLatin1String(first ? "[" : ",[");
        first = false;
        appendNumber(out, v.slot);
        out += QLatin1String(v.sender ? ",\"s\"," : ",\"r\",");
        appendJsonString(out, v.column);
        out += QLatin1Char(',');
        appendJsonString(out, v.field);
        out += QLatin1Char(',');
        appendJsonString(out, v.value);
        out += QLatin1Char(']');
    }
    out += QLatin1Char(']');
}

// Reads back arrays written by appendPrintedValuesJson; an item of any length other than five is
// skipped, and anything but "s" reads as the recipient's side.
QList<PrintedValue> valuesOf(const QJsonArray& array)
{
    QList<PrintedValue> values;
    for (const QJsonValue& item : array) {
        const QJsonArray a = item.toArray();
        if (a.size() != 5)
            continue;
        values.append({a.at(0).toInt(), a.at(1).toString() == QLatin1String("s"), a.at(2).toString(),
                       a.at(3).toString(), a.at(4).toString()});
    }
    return values;
}

// The columns of an entry but its values, in the columns' order (Fields left out).
QVariantList columnsOf(const PrintLogEntry& e)
{
    // Twelve values in Column order, printedAt as milliseconds since the epoch and the orders as
    // one text.
    return {e.printedAt.toMSecsSinceEpoch(),
            e.host,
            e.window,
            e.templateNumber,
            e.caption,
            e.printer,
            e.job,
            e.sheet,
            e.place,
            e.reprintOf,
            e.waybill,
            e.orders.join(orderSeparator)};
}

// An entry from its id, its columns in their order (from the log or a parcel) and its values.
PrintLogEntry entryOf(qint64 id, const QVariantList& columns, QList<PrintedValue> values)
{
    // QVariantList::value gives a null variant past the list's end, so a short list reads as zeros
    // and empty texts. The time is read as UTC; empty parts of the orders are dropped, so "A,,B"
    // gives A and B and an empty text none.
    PrintLogEntry e;
    e.id = id;
    e.printedAt = QDateTime::fromMSecsSinceEpoch(columns.value(PrintedAt).toLongLong(), Qt::UTC);
    e.host = columns.value(Host).toString();
    e.window = columns.value(Window).toString();
    e.templateNumber = columns.value(TemplateNumber).toInt();
    e.caption = columns.value(Caption).toString();
    e.printer = columns.value(Printer).toString();
    e.job = columns.value(Job).toString();
    e.sheet = columns.value(Sheet).toInt();
    e.place = columns.value(Place).toInt();
    e.reprintOf = columns.value(ReprintOf).toLongLong();
    e.waybill = columns.value(Waybill).toString();
    e.orders = columns.value(Orders).toString().split(orderSeparator, Qt::SkipEmptyParts);
    e.values = std::move(values);
    return e;
}

// What was read from the log together with the handed-over entries `wanted` picks (read before
// the log: a job expanded in between is in both), each entry once, in the order `before` gives, at
// most `limit` of them.
QList<PrintLogEntry> withHandedOver(QList<PrintLogEntry> logged, const QList<PrintLogEntry>& handedOver,
                                    const std::function<bool(const PrintLogEntry&)>& wanted,
                                    const std::function<bool(const PrintLogEntry&, const PrintLogEntry&)>& before,
                                    qsizetype limit = -1)
{
    // Ids read from the log are noted so that a handed-over copy of the same entry is not added
    // again.
    QSet<qint64> seen;
    for (const PrintLogEntry& e : logged)
        seen.insert(e.id);
    bool added = false;
    for (const PrintLogEntry& e : handedOver)
        if (!seen.contains(e.id) && wanted(e)) {
            logged.append(e);
            added = true;
        }
    // The log's rows already arrive in order, so they are sorted only when something was added;
    // stable_sort keeps their order among equals.
    if (added)
        std::stable_sort(logged.begin(), logged.end(), before);
    // A negative limit keeps them all.
    if (limit >= 0 && logged.size() > limit)
        logged.resize(limit);
    return logged;
}

bool newerFirst(const PrintLogEntry& a, const PrintLogEntry& b)
{
    // Higher ids first.
    return a.id > b.id;
}

QString idList(const QList<qint64>& ids, qsizetype from, qsizetype count)
{
    QString out;
    // The ids from `from` on, at most `count`, clipped to the list's end, as comma text: ids 9, 7,
    // 5, 3 with from 1 and count 2 give "7,5".
    for (qsizetype i = from; i < qMin(ids.size(), from + count); ++i) {
        if (i > from)
            out += QLatin1Char(',');
        appendNumber(out, ids.at(i));
    }
    return out;
}

// Placeholders ?first … for `count` values.
QString marks(int first, qsizetype count)
{
    // marks(2, 3) gives "?2,?3,?4".
    QStringList out;
    for (qsizetype i = 0; i < count; ++i)
        out << QStringLiteral("?%1").arg(first + i);
    return out.join(QLatin1Char(','));
}

}

QString PrintLogEntry::value(bool sender, const QString& column) const
{
    // The first value on that side under that column; empty when there is none.
    for (const PrintedValue& v : values)
        if (v.sender == sender && v.column == column)
            return v.value;
    return QString();
}

QString PrintLogEntry::recipientPhone() const
{
    // The mobile number, or the telephone when there is no mobile.
    const QString mobile = value(false, QStringLiteral("手机"));
    return mobile.isEmpty() ? value(false, QStringLiteral("电话")) : mobile;
}

QString PrintLogEntry::recipientKey() const
{
    // The recipient's name, mobile, telephone and address, each with its whitespace simplified,
    // joined by the control character U+001F.
    QStringList parts;
    for (const char* column : {"姓名", "手机", "电话", "地址"})
        parts << value(false, QString::fromUtf8(column)).simplified();
    return parts.join(QChar(0x1f));
}

QStringList PrintLog::searchKeys(const PrintLogEntry& e)
{
    // Distinct non-empty texts: what recipientName gives, the sender's name, the recipient's
    // company, the phone and its reversed form after the mark, the waybill and each order. A
    // search matches a key by its start.
    QStringList keys;
    const auto add = [&keys](const QString& key) {
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    };
    const QString phone = e.recipientPhone();
    add(e.recipientName());
    add(e.value(true, QStringLiteral("姓名")));
    add(e.value(false, QStringLiteral("收件单位")));
    add(phone);
    if (!phone.isEmpty())
        add(reversedPhoneMark + reversed(phone));
    add(e.waybill);
    for (const QString& order : e.orders)
        add(order);
    return keys;
}

bool PrintLogQuery::matches(const PrintLogEntry& e) const
{
    // The same rule candidateIds and search apply in SQL: the template, from inclusive, to
    // exclusive, ids below beforeId; then some key must start with some probe, and blank text
    // passes.
    const qint64 printedAt = e.printedAt.toMSecsSinceEpoch();
    if ((templateNumber > 0 && e.templateNumber != templateNumber)
        || (from.isValid() && printedAt < from.toMSecsSinceEpoch())
        || (to.isValid() && printedAt >= to.toMSecsSinceEpoch()) || (beforeId > 0 && e.id >= beforeId))
        return false;
    const QStringList probes = searchProbes(text);
    if (probes.isEmpty())
        return true;
    for (const QString& key : PrintLog::searchKeys(e))
        for (const QString& probe : probes)
            if (key.startsWith(probe))
                return true;
    return false;
}

const RecordTable& PrintLog::table()
{
    static const RecordTable log = [] {
        RecordTable t{QStringLiteral("print_log"), {}, {}};
        for (const ColumnSpec& c : columnSpecs)
            t.columns.append({QLatin1String(c.name), c.type});
        // Each grows at its end (or at one of a few places): adding a job's entries stays cheap.
        t.indexes = {{"printed_at"}, {"job", "sheet"}, {"template_number", "printed_at"}};
        return t;
    }();
    return log;
}

const RecordTable& PrintLog::keysTable()
{
    // The index holds the entry too: a search reads the index alone.
    static const RecordTable keys{QStringLiteral("print_log_keys"),
                                  {{QStringLiteral("entry"), ColumnType::Integer}, {QStringLiteral("key")}},
                                  {{"key", "entry"}}};
    return keys;
}

const RecordTable& PrintLog::parcelsTable()
{
    static const RecordTable parcels{QStringLiteral("print_log_parcels"),
                                     {{QStringLiteral("job")},
                                      {QStringLiteral("ids")},
                                      {QStringLiteral("entries"), ColumnType::Blob}},
                                     {{"job"}}};
    return parcels;
}

const RecordTable& PrintLog::jobsTable()
{
    static const RecordTable jobs{QStringLiteral("print_log_jobs"),
                                  {{QStringLiteral("job")},
                                   {QStringLiteral("printer_job")},
                                   {QStringLiteral("confirmed_at"), ColumnType::Integer}},
                                  {{"job"}}};
    return jobs;
}

void PrintLog::ensure()
{
    // A read-only connection never creates tables; m_ensured skips the check on later calls for
    // this object.
    if (m_ensured || m_connection.readOnly())
        return;
    const QList<const RecordTable*> tables{&table(), &keysTable(), &parcelsTable(), &jobsTable()};
    // Tables are created in one transaction, and only when at least one is missing.
    if (std::any_of(tables.begin(), tables.end(), [&](const RecordTable* t) { return !m_connection.hasTable(t->name); }))
        m_connection.transaction([&] {
            for (const RecordTable* t : tables)
                m_connection.ensureTable(*t);
        });
    m_ensured = true;
}

PrintLogParcel PrintLog::parcel(const QList<PrintLogEntry>& entries)
{
    // Each entry the log's columns in their order, its values as an array; the ids are drawn at
    // the hand-over.
    QString out;
    // Room for about 600 characters an entry.
    out.reserve(600 * entries.size());
    out += QLatin1Char('[');
    for (const PrintLogEntry& e : entries) {
        // Past the opening bracket, a comma separates this entry from the one before.
        out += QLatin1String(out.size() > 1 ? ",[" : "[");
        const QVariantList columns = columnsOf(e);
        // The twelve columns before Fields, integers as JSON numbers and the rest as JSON strings.
        for (int c = 0; c < Fields; ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            if (columnSpecs[c].type == ColumnType::Integer)
                appendNumber(out, columns.at(c).toLongLong());
            else
                appendJsonString(out, columns.at(c).toString());
        }
        out += QLatin1Char(',');
        appendPrintedValuesJson(out, e.values);
        out += QLatin1Char(']');
    }
    out += QLatin1Char(']');
    // The parcel's job is the first entry's; compression is at level 1.
    return {entries.isEmpty() ? QString() : entries.first().job, entries.size(), qCompress(out.toUtf8(), 1)};
}

std::optional<QList<PrintLogEntry>> PrintLog::entriesOf(const QString& ids, const QByteArray& data)
{
    // qCompress's own header gives the size: checked before anything is allocated for it.
    constexpr quint32 largest = 256u << 20;
    // Data shorter than the 4-byte big-endian size header, or a size above 268,435,456 bytes,
    // refuses the parcel.
    if (data.size() < 4 || qFromBigEndian<quint32>(data.constData()) > largest)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(qUncompress(data), &error);
    const QStringList idTexts = ids.split(QLatin1Char(','));
    // The parcel must be a JSON array of exactly as many entries as ids: ids "41,42,43" pair in
    // order with three arrays.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != idTexts.size())
        return std::nullopt;
    QList<PrintLogEntry> entries;
    for (const QJsonValue& item : doc.array()) {
        const QJsonArray a = item.toArray();
        bool numbered = false;
        const qint64 id = idTexts.at(entries.size()).toLongLong(&numbered);
        // An id that is not a number, or an entry without thirteen items, a number at PrintedAt
        // and an array at Fields, refuses the whole parcel.
        if (!numbered || a.size() != ColumnCount || !a.at(PrintedAt).isDouble() || !a.at(Fields).isArray())
            return std::nullopt;
        entries.append(entryOf(id, a.toVariantList().mid(0, Fields), valuesOf(a.at(Fields).toArray())));
    }
    return entries;
}

QVector<qint64> PrintLog::handOver(const QList<PrintLogParcel>& parcels)
{
    if (parcels.isEmpty())
        return {};
    if (m_connection.readOnly())
        throw Error(m_connection.readOnlyNotice());
    ensure();
    // The ids for all parcels are reserved at once, in the same transaction as the insert, and
    // each parcel takes the next ones as comma text: parcels of 2 and 3 entries with ids 41 to 45
    // store "41,42" and "43,44,45". The returned ids follow the parcels' order.
    qsizetype count = 0;
    for (const PrintLogParcel& p : parcels)
        count += p.entries;
    QVector<qint64> ids;
    m_connection.transaction([&] {
        ids = m_connection.backend().reserveIds(table().name, count);
        QVector<QVariantList> rows;
        qsizetype next = 0;
        for (const PrintLogParcel& p : parcels) {
            QStringList numbers;
            for (qsizetype i = 0; i < p.entries; ++i)
                numbers << QString::number(ids.at(next++));
            rows << QVariantList{p.job, numbers.join(QLatin1Char(',')), p.data};
        }
        m_connection.insert(parcelsTable().name,
                            {QStringLiteral("job"), QStringLiteral("ids"), QStringLiteral("entries")}, rows);
    });
    return ids;
}

qsizetype PrintLog::expandParcels()
{
    // Nothing to expand on a read-only connection or where no parcel was ever handed over.
    if (m_connection.readOnly() || !m_connection.hasTable(parcelsTable().name))
        return 0;
    ensure();
    QStringList logColumns{QStringLiteral("id")};
    logColumns += storedColumns();
    const QStringList keyColumns{QStringLiteral("entry"), QStringLiteral("key")};
    qsizetype added = 0;
    // Each job in its own transaction, so a job that fails to decode does not hold back the
    // others.
    for (const QVariantList& job : m_connection.select(QStringLiteral("SELECT DISTINCT job FROM print_log_parcels"))) {
        m_connection.transaction([&] {
            const auto parcels =
                m_connection.select(QStringLiteral("SELECT ids, entries FROM print_log_parcels WHERE job = ?1"),
                                    {job.value(0)});
            QList<PrintLogEntry> entries;
            for (const QVariantList& parcel : parcels) {
                // One parcel that fails to decode leaves all of this job's parcels where they are.
                const auto decoded = entriesOf(parcel.value(0).toString(), parcel.value(1).toByteArray());
                if (!decoded)
                    return;   // kept as it is: nothing else holds what it held
                entries += *decoded;
            }
            // Whoever takes the job's parcels away expands them; the other finds nothing to take.
            m_connection.execute(QStringLiteral("DELETE FROM print_log_parcels WHERE job = ?1"), {job.value(0)});
            // Fewer rows deleted than were read means another writer took them first; nothing is
            // inserted here then.
            if (m_connection.changes() != parcels.size())
                return;
            QVector<QVariantList> rows, keys;
            rows.reserve(entries.size());
            // About six keys an entry.
            keys.reserve(entries.size() * 6);
            for (const PrintLogEntry& e : entries) {
                // The id, the twelve columns and the values as JSON: the fourteen names in
                // logColumns.
                rows << (QVariantList{e.id} + columnsOf(e) + QVariantList{printedValuesJson(e.values)});
                for (const QString& key : searchKeys(e))
                    keys << QVariantList{e.id, key};
            }
            m_connection.insert(table().name, logColumns, rows);
            m_connection.insert(keysTable().name, keyColumns, keys);
            added += rows.size();
        });
    }
    return added;
}

void PrintLog::removeKeys(const PrintLogEntry& e)
{
    // Deletes the keys the entry gives now, so it must be passed the entry as it was stored; ?1 is
    // the id, ?2 onward the keys.
    const QStringList keys = searchKeys(e);
    if (keys.isEmpty())
        return;
    QVariantList params{e.id};
    for (const QString& key : keys)
        params << key;
    m_connection.execute(
        QStringLiteral("DELETE FROM print_log_keys WHERE key IN (%1) AND entry = ?1").arg(marks(2, keys.size())), params);
}

// Parcels are expanded first so that the whole job is in print_log. The form at entryId gets the
// number itself and each later form of its job, by id, the number advanced by its position; a form
// past the range's end throws inside the transaction, and each form's keys are rebuilt from its
// new waybill.
void PrintLog::renumber(qint64 entryId, const WaybillNumber& number)
{
    if (m_connection.readOnly())
        throw Error(m_connection.readOnlyNotice());
    ensure();
    expandParcels();
    m_connection.transaction([&] {
        const QList<PrintLogEntry> first = read(QStringLiteral("id = ?1"), {entryId}, QString());
        if (first.isEmpty())
            throw Error(QStringLiteral("打印记录里没有这张快递单（记录 %1），运单号没有改动。").arg(entryId));
        // The ids follow the order the forms were printed in.
        const QList<PrintLogEntry> forms =
            read(QStringLiteral("job = ?1 AND id >= ?2"), {first.first().job, entryId}, QStringLiteral(" ORDER BY id"));
        for (qsizetype i = 0; i < forms.size(); ++i) {
            const std::optional<WaybillNumber> next = number.advanced(i);
            if (!next)
                throw Error(QStringLiteral("从运单号 %1 往后数第 %2 张已超出这个号段的最后一个号，运单号没有改动。")
                                .arg(number.text())
                                .arg(i + 1));
            PrintLogEntry renumbered = forms.at(i);
            renumbered.waybill = next->text();
            removeKeys(forms.at(i));
            QVector<QVariantList> keys;
            for (const QString& key : searchKeys(renumbered))
                keys << QVariantList{renumbered.id, key};
            m_connection.insert(keysTable().name, {QStringLiteral("entry"), QStringLiteral("key")}, keys);
            m_connection.execute(QStringLiteral("UPDATE print_log SET waybill = ?1 WHERE id = ?2"),
                                 {renumbered.waybill, renumbered.id});
        }
    });
}

void PrintLog::abandon(const QString& job)
{
    // The job's parcels, keys, rows and confirmation are deleted in one transaction.
    if (m_connection.readOnly() || !m_connection.hasTable(table().name))
        return;
    m_connection.transaction([&] {
        m_connection.execute(QStringLiteral("DELETE FROM print_log_parcels WHERE job = ?1"), {job});
        // Another station's writer may have expanded it meanwhile.
        for (const PrintLogEntry& e : read(QStringLiteral("job = ?1"), {job}, QString()))
            removeKeys(e);
        m_connection.execute(QStringLiteral("DELETE FROM print_log WHERE job = ?1"), {job});
        m_connection.execute(QStringLiteral("DELETE FROM print_log_jobs WHERE job = ?1"), {job});
    });
}

QList<PrintLogEntry> PrintLog::handedOver()
{
    if (!m_connection.hasTable(parcelsTable().name))
        return {};
    // Every parcel decoded; one that fails to decode is skipped.
    QList<PrintLogEntry> entries;
    for (const QVariantList& parcel : m_connection.select(QStringLiteral("SELECT ids, entries FROM print_log_parcels")))
        if (const auto decoded = entriesOf(parcel.value(0).toString(), parcel.value(1).toByteArray()))
            entries += *decoded;
    return entries;
}

QList<PrintLogEntry> PrintLog::read(const QString& where, const QVariantList& params, const QString& order)
{
    if (!m_connection.hasTable(table().name))
        return {};
    // The id and the stored columns, each quoted, built once.
    static const QString columns = [] {
        QStringList quoted{QStringLiteral("id")};
        for (const QString& name : storedColumns())
            quoted << Connection::quotedName(name);
        return quoted.join(QStringLiteral(", "));
    }();
    // `where` and `order` are pasted into the SQL as given; values reach it through params as ?n.
    const auto rows = m_connection.select(QStringLiteral("SELECT %1 FROM print_log").arg(columns)
                                              + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + order,
                                          params);
    QList<PrintLogEntry> entries;
    entries.reserve(rows.size());
    // Column 0 is the id, 1 to 12 the columns, 13 the values as JSON.
    for (const QVariantList& row : rows)
        entries.append(entryOf(row.value(0).toLongLong(), row.mid(1, Fields),
                               printedValuesFromJson(row.value(1 + Fields).toString())));
    return entries;
}

std::optional<QList<qint64>> PrintLog::candidateIds(const PrintLogQuery& query)
{
    // More ids than this cost more to read than the newest rows in order do (where they are
    // this many, a page of them is soon found).
    constexpr qsizetype manyIds = 20000;
    // The template and the dates: one index of the log holds both.
    QStringList where;
    QVariantList params;
    // Each condition takes the next placeholder number: with a template and a start date they are
    // ?1 and ?2, and each probe's range then uses ?3 and ?4.
    const auto bound = [&](const char* condition, const QVariant& value) {
        params << value;
        where << QString::fromLatin1(condition).arg(params.size());
    };
    if (query.templateNumber > 0)
        bound("template_number = ?%1", query.templateNumber);
    if (query.from.isValid())
        bound("printed_at >= ?%1", query.from.toMSecsSinceEpoch());
    if (query.to.isValid())
        bound("printed_at < ?%1", query.to.toMSecsSinceEpoch());
    // beforeId goes into the SQL as a literal number.
    const QString before = query.beforeId > 0 ? QString::number(query.beforeId) : QString();
    QString filtered;
    if (!where.isEmpty()) {
        if (!before.isEmpty())
            where << QStringLiteral("id < ") + before;
        filtered = QStringLiteral("SELECT id FROM print_log WHERE ") + where.join(QStringLiteral(" AND "));
    }
    // The text through the keys' index, each probe a range of it; with the template and dates the
    // server or the file intersects the two.
    QList<QPair<QString, QVariantList>> sources;
    for (const QString& probe : searchProbes(query.text)) {
        QString sql = QStringLiteral("SELECT entry FROM print_log_keys WHERE key >= ?%1 AND key < ?%2")
                          .arg(params.size() + 1)
                          .arg(params.size() + 2);
        if (!before.isEmpty())
            sql += QStringLiteral(" AND entry < ") + before;
        if (!filtered.isEmpty())
            sql += QStringLiteral(" AND entry IN (%1)").arg(filtered);
        // The range from the probe up to the probe followed by U+10FFFF covers every key that
        // starts with it.
        sources.append({sql, params + QVariantList{probe, probe + prefixEnd}});
    }
    // Without text the template and date filter is the only source.
    if (sources.isEmpty() && !filtered.isEmpty())
        sources.append({filtered, params});
    // No condition at all narrows the search, so search pages through the newest rows.
    if (sources.isEmpty())
        return std::nullopt;
    // Counted in the index before any is read.
    qsizetype count = 0;
    for (const auto& [sql, values] : sources) {
        // Each source is counted up to 20,001 rows; once the total passes 20,000 no ids are read.
        count += m_connection
                     .select(QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2) AS matched").arg(sql).arg(manyIds + 1),
                             values)
                     .value(0)
                     .value(0)
                     .toLongLong();
        if (count > manyIds)
            return std::nullopt;
    }
    QList<qint64> ids;
    ids.reserve(count);
    for (const auto& [sql, values] : sources)
        for (const QVariantList& row : m_connection.select(sql, values))
            ids << row.value(0).toLongLong();
    // Newest first and each once, as an entry may match several probes.
    std::sort(ids.begin(), ids.end(), std::greater<qint64>());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QList<PrintLogEntry> PrintLog::search(const PrintLogQuery& query)
{
    if (!m_connection.hasTable(table().name))
        return {};   // a book nothing was printed from
    // The parcels before the log: a job expanded in between is then read from one or the other.
    const QList<PrintLogEntry> handedOver = this->handedOver();
    // A limit below 1 is raised to 1.
    const int limit = qMax(1, query.limit);
    // Indexes name the candidates where they can; every row read is then held to the rule.
    QList<PrintLogEntry> found;
    const auto keep = [&](const QList<PrintLogEntry>& rows) {
        for (const PrintLogEntry& e : rows)
            if (found.size() < limit && query.matches(e))
                found.append(e);
    };
    const std::optional<QList<qint64>> ids = candidateIds(query);
    constexpr qsizetype chunk = 500;
    if (ids) {
        // The candidates are read 500 ids at a time, newest first, until the page is full.
        for (qsizetype at = 0; at < ids->size() && found.size() < limit; at += chunk)
            keep(read(QStringLiteral("id IN (%1)").arg(idList(*ids, at, chunk)), {}, QStringLiteral(" ORDER BY id DESC")));
    } else {
        // Matches are many, or nothing but the order bounds them: the newest rows in order until
        // the page is full, the template and dates as expressions no index answers (a planner
        // would otherwise read a long range of an index and sort it).
        QStringList where;
        if (query.templateNumber > 0)
            where << QStringLiteral("(template_number + 0) = %1").arg(query.templateNumber);
        if (query.from.isValid())
            where << QStringLiteral("(printed_at + 0) >= %1").arg(query.from.toMSecsSinceEpoch());
        if (query.to.isValid())
            where << QStringLiteral("(printed_at + 0) < %1").arg(query.to.toMSecsSinceEpoch());
        // Pages of max(limit, 500) rows downward from beforeId, each next one below the last row
        // read; a short page means no older rows remain.
        for (qint64 before = query.beforeId; found.size() < limit;) {
            const qsizetype page = qMax<qsizetype>(limit, chunk);
            QStringList bounded = where;
            if (before > 0)
                bounded << QStringLiteral("id < %1").arg(before);
            const QList<PrintLogEntry> rows =
                read(bounded.join(QStringLiteral(" AND ")), {}, QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(page));
            keep(rows);
            if (rows.size() < page)
                break;
            before = rows.last().id;
        }
    }
    // Handed-over matches are merged in, sorted newest first and cut to the limit.
    QList<PrintLogEntry> page = withHandedOver(
        found, handedOver, [&](const PrintLogEntry& e) { return query.matches(e); }, newerFirst, limit);
    markConfirmed(page);
    return page;
}

void PrintLog::stream(PrintLogQuery query, const std::function<bool(const QList<PrintLogEntry>&)>& page)
{
    // Each page continues below the last id of the one before; it stops on an empty page, when the
    // callback returns false, or on a page shorter than the limit.
    query.limit = qMax(1, query.limit);
    for (;;) {
        const QList<PrintLogEntry> entries = search(query);
        if (entries.isEmpty() || !page(entries) || entries.size() < query.limit)
            return;
        query.beforeId = entries.last().id;
    }
}

void PrintLog::confirm(const QString& job, const QString& printerJob)
{
    if (m_connection.readOnly())
        throw Error(m_connection.readOnlyNotice());
    ensure();
    // One row per confirmation, with the time in milliseconds since the epoch.
    m_connection.insert(jobsTable().name,
                        {QStringLiteral("job"), QStringLiteral("printer_job"), QStringLiteral("confirmed_at")},
                        QVariantList{job, printerJob, QDateTime::currentMSecsSinceEpoch()});
}

void PrintLog::markConfirmed(QList<PrintLogEntry>& entries)
{
    if (entries.isEmpty() || !m_connection.hasTable(jobsTable().name))
        return;
    // Distinct jobs are looked up 100 at a time as placeholders; an entry whose job has a row is
    // confirmed with its printer job, the others are cleared. When one job has several rows, the
    // last one read wins.
    QStringList jobs;
    for (const PrintLogEntry& e : entries)
        if (!jobs.contains(e.job))
            jobs << e.job;
    QHash<QString, QString> accepted;
    constexpr qsizetype chunk = 100;
    for (qsizetype at = 0; at < jobs.size(); at += chunk) {
        const QStringList some = jobs.mid(at, chunk);
        QVariantList params;
        for (const QString& job : some)
            params << job;
        for (const QVariantList& row : m_connection.select(
                 QStringLiteral("SELECT job, printer_job FROM print_log_jobs WHERE job IN (%1)").arg(marks(1, some.size())),
                 params))
            accepted.insert(row.value(0).toString(), row.value(1).toString());
    }
    for (PrintLogEntry& e : entries) {
        const auto found = accepted.constFind(e.job);
        e.confirmed = found != accepted.constEnd();
        e.printerJob = e.confirmed ? found.value() : QString();
    }
}

QList<PrintLogEntry> PrintLog::entries(const QList<qint64>& ids)
{
    const QList<PrintLogEntry> handedOver = this->handedOver();
    QList<PrintLogEntry> found;
    // One read per id, the results in the order of ids; an id neither in the log nor handed over
    // is left out.
    for (qint64 id : ids) {
        const QList<PrintLogEntry> logged = read(QStringLiteral("id = ?1"), {id}, QString());
        found += withHandedOver(
            logged, handedOver, [id](const PrintLogEntry& e) { return e.id == id; }, newerFirst);
    }
    markConfirmed(found);
    return found;
}

QList<PrintLogEntry> PrintLog::jobFrom(const QString& job, int fromSheet)
{
    // By sheet, then by id within a sheet.
    const QList<PrintLogEntry> handedOver = this->handedOver();
    // The ids follow the order printed, places and all.
    QList<PrintLogEntry> found = withHandedOver(
        read(QStringLiteral("job = ?1 AND sheet >= ?2"), {job, fromSheet}, QStringLiteral(" ORDER BY sheet, id")),
        handedOver, [&](const PrintLogEntry& e) { return e.job == job && e.sheet >= fromSheet; },
        [](const PrintLogEntry& a, const PrintLogEntry& b) {
            return a.sheet != b.sheet ? a.sheet < b.sheet : a.id < b.id;
        });
    markConfirmed(found);
    return found;
}

QList<PrintLogEntry> PrintLog::printedSince(int templateNumber, const QDateTime& since)
{
    const QList<PrintLogEntry> handedOver = this->handedOver();
    const qint64 from = since.toMSecsSinceEpoch();
    // Entries of the template from `since` on, newest first.
    QList<PrintLogEntry> found = withHandedOver(
        read(QStringLiteral("template_number = ?1 AND printed_at >= ?2"), {templateNumber, from},
             QStringLiteral(" ORDER BY id DESC")),
        handedOver,
        [&](const PrintLogEntry& e) {
            return e.templateNumber == templateNumber && e.printedAt.toMSecsSinceEpoch() >= from;
        },
        newerFirst);
    markConfirmed(found);
    return found;
}

// One JSON object per entry with its keys in a fixed order: the time as ISO 8601 with
// milliseconds, the status as text from the confirmed flag, and each value as an object of slot,
// field, column and value, without its side.
QByteArray printLogJsonLine(const PrintLogEntry& e)
{
    // Written straight out: a log of millions is printed line by line.
    QString out;
    out.reserve(512);
    const auto text = [&out](const char* key, const QString& value) {
        out += QLatin1String(key);
        appendJsonString(out, value);
    };
    const auto number = [&out](const char* key, qint64 value) {
        out += QLatin1String(key);
        appendNumber(out, value);
    };
    number("{\"id\":", e.id);
    text(",\"time\":", e.printedAt.toString(Qt::ISODateWithMs));
    text(",\"host\":", e.host);
    text(",\"window\":", e.window);
    number(",\"template\":", e.templateNumber);
    text(",\"caption\":", e.caption);
    text(",\"printer\":", e.printer);
    text(",\"job\":", e.job);
    number(",\"sheet\":", e.sheet);
    number(",\"place\":", e.place);
    number(",\"reprintOf\":", e.reprintOf);
    text(",\"status\":", e.confirmed ? QStringLiteral("已确认") : QStringLiteral("未确认"));
    text(",\"printerJob\":", e.printerJob);
    text(",\"waybill\":", e.waybill);
    out += QLatin1String(",\"orders\":[");
    for (qsizetype i = 0; i < e.orders.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        appendJsonString(out, e.orders.at(i));
    }
    out += QLatin1Char(']');
    out += QLatin1String(",\"values\":[");
    for (qsizetype i = 0; i < e.values.size(); ++i) {
        const PrintedValue& v = e.values.at(i);
        number(i == 0 ? "{\"slot\":" : ",{\"slot\":", v.slot);
        text(",\"field\":", v.field);
        text(",\"column\":", v.column);
        text(",\"value\":", v.value);
        out += QLatin1Char('}');
    }
    out += QLatin1String("]}");
    return out.toUtf8();
}

QString printedValuesJson(const QList<PrintedValue>& values)
{
    QString out;
    // About 64 characters a value.
    out.reserve(64 * values.size());
    appendPrintedValuesJson(out, values);
    return out;
}

QList<PrintedValue> printedValuesFromJson(const QString& json)
{
    // Text that is not a JSON array reads as no values.
    return valuesOf(QJsonDocument::fromJson(json.toUtf8()).array());
}

}
