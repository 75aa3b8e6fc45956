#include "printlog/PrintLog.h"

#include "book/Backend.h"
#include "core/Error.h"
#include "core/JsonText.h"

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
                                     "fields",
                                     "place"};
    return columns;
}

QString reversed(const QString& text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

// What a search matches text in, kept apart from the log (see PrintLog).
const QStringList& keyColumns()
{
    static const QStringList columns{"recipient_name", "sender_name", "recipient_unit", "recipient_phone",
                                     "phone_reversed"};
    return columns;
}

// Above every character a column may hold: the end of a prefix range.
const QString prefixEnd = QString::fromUcs4(U"\U0010FFFF");

void appendNumber(QString& out, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out += QLatin1String(digits, end);
}

// Compact, one array per box that printed something: a log holds millions of them. Written by
// hand, straight into the text it is part of: a document tree for every sheet cost a quarter of
// the time a sheet's entry takes.
void appendPrintedValuesJson(QString& out, const QList<PrintedValue>& values)
{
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

// An entry from its id, its columns printed_at … reprint_of in the table's order, its values and
// its place on the sheet.
PrintLogEntry entryOf(qint64 id, const QVariantList& columns, QList<PrintedValue> values, int place)
{
    PrintLogEntry e;
    e.id = id;
    e.printedAt = QDateTime::fromMSecsSinceEpoch(columns.value(0).toLongLong(), Qt::UTC);
    e.host = columns.value(1).toString();
    e.window = columns.value(2).toString();
    e.templateNumber = columns.value(3).toInt();
    e.caption = columns.value(4).toString();
    e.printer = columns.value(5).toString();
    e.job = columns.value(6).toString();
    e.sheet = columns.value(7).toInt();
    e.reprintOf = columns.value(8).toLongLong();
    e.values = std::move(values);
    e.place = place;
    return e;
}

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

// What was read from the log together with the handed-over entries `wanted` picks (read before
// the log: a job expanded in between is in both), each entry once, in the order `before` gives, at
// most `limit` of them.
QList<PrintLogEntry> withHandedOver(QList<PrintLogEntry> logged, const QList<PrintLogEntry>& handedOver,
                                    const std::function<bool(const PrintLogEntry&)>& wanted,
                                    const std::function<bool(const PrintLogEntry&, const PrintLogEntry&)>& before,
                                    qsizetype limit = -1)
{
    QSet<qint64> seen;
    for (const PrintLogEntry& e : logged)
        seen.insert(e.id);
    bool added = false;
    for (const PrintLogEntry& e : handedOver)
        if (!seen.contains(e.id) && wanted(e)) {
            logged.append(e);
            added = true;
        }
    if (added)
        std::stable_sort(logged.begin(), logged.end(), before);
    if (limit >= 0 && logged.size() > limit)
        logged.resize(limit);
    return logged;
}

bool newerFirst(const PrintLogEntry& a, const PrintLogEntry& b)
{
    return a.id > b.id;
}

}

QString PrintLogEntry::value(bool sender, const QString& column) const
{
    for (const PrintedValue& v : values)
        if (v.sender == sender && v.column == column)
            return v.value;
    return QString();
}

QString PrintLogEntry::recipientPhone() const
{
    const QString mobile = value(false, QStringLiteral("手机"));
    return mobile.isEmpty() ? value(false, QStringLiteral("电话")) : mobile;
}

QString PrintLogEntry::recipientKey() const
{
    QStringList parts;
    for (const char* column : {"姓名", "手机", "电话", "地址"})
        parts << value(false, QString::fromUtf8(column)).simplified();
    return parts.join(QChar(0x1f));
}

const RecordTable& PrintLog::table()
{
    static const RecordTable log = [] {
        RecordTable t{QStringLiteral("print_log"), {}, {}};
        for (const QString& name : storedColumns()) {
            const bool integer = name == "printed_at" || name == "template_number" || name == "sheet"
                                 || name == "reprint_of" || name == "place";
            t.columns.append({name, integer ? ColumnType::Integer : ColumnType::Text});
        }
        // Each grows at its end (or at one of a few places): adding a job's entries stays cheap.
        t.indexes = {{"printed_at"}, {"job", "sheet"}, {"template_number", "printed_at"}};
        return t;
    }();
    return log;
}

const RecordTable& PrintLog::keysTable()
{
    static const RecordTable keys = [] {
        RecordTable t{QStringLiteral("print_log_keys"), {}, {}};
        for (const QString& name : keyColumns()) {
            t.columns.append({name, ColumnType::Text});
            t.indexes.append({name});
        }
        return t;
    }();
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

bool PrintLog::hasPlaces()
{
    if (!m_hasPlaces)
        m_hasPlaces = m_connection.tableColumns(table().name).contains(QStringLiteral("place"));
    return *m_hasPlaces;
}

const RecordTable& PrintLog::pendingTable()
{
    static const RecordTable pending{QStringLiteral("print_log_pending"), {{QStringLiteral("job")}}, {{"job"}}};
    return pending;
}

void PrintLog::ensure()
{
    if (m_ensured || m_connection.readOnly())
        return;
    const bool hadKeys = m_connection.hasTable(keysTable().name);
    const bool hadLog = m_connection.hasTable(table().name);
    if (hadKeys && hadLog && m_connection.hasTable(pendingTable().name) && m_connection.hasTable(parcelsTable().name)
        && m_connection.hasTable(jobsTable().name) && hasPlaces()) {
        m_ensured = true;
        return;
    }
    m_connection.transaction([&] {
        const bool hadJobs = m_connection.hasTable(jobsTable().name);
        for (const RecordTable* t : {&table(), &keysTable(), &pendingTable(), &parcelsTable(), &jobsTable()})
            m_connection.ensureTable(*t);
        if (hadLog && !m_connection.tableColumns(table().name).contains(QStringLiteral("place"))) {
            // A log from before places: its entries keep no place (each form counted as a sheet).
            m_connection.execute(QStringLiteral("ALTER TABLE print_log ADD COLUMN place %1")
                                     .arg(QLatin1String(m_connection.onServer() ? "BIGINT" : "INTEGER")));
        }
        m_hasPlaces = true;
        if (!hadJobs) {
            // What was printed before jobs were confirmed went out with nothing to confirm it; a
            // book without entries yet has no such past.
            const bool logged =
                hadLog
                && (!m_connection.select(QStringLiteral("SELECT 1 FROM print_log LIMIT 1")).isEmpty()
                    || !m_connection.select(QStringLiteral("SELECT 1 FROM print_log_parcels LIMIT 1")).isEmpty());
            m_connection.insert(jobsTable().name,
                                {QStringLiteral("job"), QStringLiteral("printer_job"), QStringLiteral("confirmed_at")},
                                QVariantList{QString(), QString(),
                                             logged ? QDateTime::currentMSecsSinceEpoch() : qint64(0)});
        }
        if (!hadLog || hadKeys)
            return;
        // A log from before the keys' table: its keys move there, and their indexes on the log go.
        const QString columns = keyColumns().join(QStringLiteral(", "));
        m_connection.execute(
            QStringLiteral("INSERT INTO print_log_keys (id, %1) SELECT id, %1 FROM print_log").arg(columns));
        for (const QString& column : keyColumns())
            m_connection.execute(QStringLiteral("DROP INDEX IF EXISTS print_log_%1").arg(column));
    });
    m_ensured = true;
}

QVariantList PrintLog::storedRow(const PrintLogEntry& e)
{
    const QString phone = e.recipientPhone();
    return {e.printedAt.toMSecsSinceEpoch(),
            e.host,
            e.window,
            e.templateNumber,
            e.caption,
            e.printer,
            e.job,
            e.sheet,
            e.reprintOf,
            e.value(true, QStringLiteral("姓名")),
            e.recipientName(),
            phone,
            reversed(phone),
            e.value(false, QStringLiteral("收件单位")),
            e.recipientKey(),
            printedValuesJson(e.values),
            e.place};
}

void PrintLog::record(QList<PrintLogEntry>& entries)
{
    QVector<QVariantList> rows;
    rows.reserve(entries.size());
    for (const PrintLogEntry& e : entries)
        rows.append(storedRow(e));
    QVector<qint64> ids;
    m_connection.transaction([&] { ids = insertRows(rows); });
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].id = ids.value(i);
    indexPending();
}

QVector<qint64> PrintLog::insertRows(const QVector<QVariantList>& rows)
{
    if (m_connection.readOnly())
        throw Error(m_connection.readOnlyNotice());
    ensure();
    QVector<qint64> ids;
    m_connection.transaction([&] {
        ids = m_connection.insert(table().name, storedColumns(), rows);
        static const qsizetype jobColumn = storedColumns().indexOf(QStringLiteral("job"));
        QStringList jobs;
        for (const QVariantList& row : rows)
            if (const QString job = row.value(jobColumn).toString(); !jobs.contains(job))
                jobs << job;
        for (const QString& job : jobs)
            if (m_connection.select(QStringLiteral("SELECT 1 FROM print_log_pending WHERE job = ?1"), {job}).isEmpty())
                m_connection.insert(pendingTable().name, {QStringLiteral("job")}, QVariantList{job});
    });
    return ids;
}

qsizetype PrintLog::indexPending()
{
    if (m_connection.readOnly() || !m_connection.hasTable(pendingTable().name))
        return 0;
    const QString columns = keyColumns().join(QStringLiteral(", "));
    qsizetype indexed = 0;
    for (const QVariantList& row : m_connection.select(QStringLiteral("SELECT DISTINCT job FROM print_log_pending"))) {
        const QString job = row.value(0).toString();
        m_connection.transaction([&] {
            // Whoever takes the job off the list adds its keys; the other finds nothing to take.
            m_connection.execute(QStringLiteral("DELETE FROM print_log_pending WHERE job = ?1"), {job});
            if (m_connection.changes() == 0)
                return;
            m_connection.execute(QStringLiteral("INSERT INTO print_log_keys (id, %1) SELECT id, %1 FROM print_log l "
                                                "WHERE job = ?1 AND NOT EXISTS "
                                                "(SELECT 1 FROM print_log_keys k WHERE k.id = l.id)")
                                     .arg(columns),
                                 {job});
            indexed += m_connection.changes();
        });
    }
    return indexed;
}

PrintLogParcel PrintLog::parcel(const QList<PrintLogEntry>& entries)
{
    // Each entry [printed_at, host, window, template_number, caption, printer, job, sheet,
    // reprint_of, [values], place]; the ids are drawn at the hand-over.
    QString out;
    out.reserve(600 * entries.size());
    out += QLatin1Char('[');
    for (const PrintLogEntry& e : entries) {
        out += QLatin1String(out.size() > 1 ? ",[" : "[");
        appendNumber(out, e.printedAt.toMSecsSinceEpoch());
        for (const QString* text : {&e.host, &e.window}) {
            out += QLatin1Char(',');
            appendJsonString(out, *text);
        }
        out += QLatin1Char(',');
        appendNumber(out, e.templateNumber);
        for (const QString* text : {&e.caption, &e.printer, &e.job}) {
            out += QLatin1Char(',');
            appendJsonString(out, *text);
        }
        out += QLatin1Char(',');
        appendNumber(out, e.sheet);
        out += QLatin1Char(',');
        appendNumber(out, e.reprintOf);
        out += QLatin1Char(',');
        appendPrintedValuesJson(out, e.values);
        out += QLatin1Char(',');
        appendNumber(out, e.place);
        out += QLatin1Char(']');
    }
    out += QLatin1Char(']');
    return {entries.isEmpty() ? QString() : entries.first().job, entries.size(), qCompress(out.toUtf8(), 1)};
}

std::optional<QList<PrintLogEntry>> PrintLog::entriesOf(const QString& ids, const QByteArray& data)
{
    // qCompress's own header gives the size: checked before anything is allocated for it.
    constexpr quint32 largest = 256u << 20;
    if (data.size() < 4 || qFromBigEndian<quint32>(data.constData()) > largest)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(qUncompress(data), &error);
    const QStringList idTexts = ids.split(QLatin1Char(','));
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != idTexts.size())
        return std::nullopt;
    QList<PrintLogEntry> entries;
    for (const QJsonValue& item : doc.array()) {
        const QJsonArray a = item.toArray();
        bool numbered = false;
        const qint64 id = idTexts.at(entries.size()).toLongLong(&numbered);
        // Parcels from before places have ten items.
        if (!numbered || (a.size() != 10 && a.size() != 11) || !a.at(0).isDouble() || !a.at(9).isArray())
            return std::nullopt;
        entries.append(entryOf(id, a.toVariantList().mid(0, 9), valuesOf(a.at(9).toArray()), a.at(10).toInt()));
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
    if (m_connection.readOnly() || !m_connection.hasTable(parcelsTable().name))
        return 0;
    ensure();
    QStringList logColumns{QStringLiteral("id")};
    logColumns += storedColumns();
    QStringList keyColumnsWithId{QStringLiteral("id")};
    keyColumnsWithId += keyColumns();
    QList<qsizetype> keyAt;
    for (const QString& column : keyColumns())
        keyAt << storedColumns().indexOf(column);
    qsizetype added = 0;
    for (const QVariantList& job : m_connection.select(QStringLiteral("SELECT DISTINCT job FROM print_log_parcels"))) {
        m_connection.transaction([&] {
            const auto parcels =
                m_connection.select(QStringLiteral("SELECT ids, entries FROM print_log_parcels WHERE job = ?1"),
                                    {job.value(0)});
            QList<PrintLogEntry> entries;
            for (const QVariantList& parcel : parcels) {
                const auto decoded = entriesOf(parcel.value(0).toString(), parcel.value(1).toByteArray());
                if (!decoded)
                    return;   // kept as it is: nothing else holds what it held
                entries += *decoded;
            }
            // Whoever takes the job's parcels away expands them; the other finds nothing to take.
            m_connection.execute(QStringLiteral("DELETE FROM print_log_parcels WHERE job = ?1"), {job.value(0)});
            if (m_connection.changes() != parcels.size())
                return;
            QVector<QVariantList> rows, keys;
            rows.reserve(entries.size());
            keys.reserve(entries.size());
            for (const PrintLogEntry& e : entries) {
                const QVariantList stored = storedRow(e);
                QVariantList k{e.id};
                for (qsizetype c : keyAt)
                    k << stored.at(c);
                rows << (QVariantList{e.id} + stored);
                keys << k;
            }
            m_connection.insert(table().name, logColumns, rows);
            m_connection.insert(keysTable().name, keyColumnsWithId, keys);
            added += rows.size();
        });
    }
    return added;
}

QList<PrintLogEntry> PrintLog::handedOver()
{
    if (!m_connection.hasTable(parcelsTable().name))
        return {};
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
    const auto rows =
        m_connection.select(QStringLiteral("SELECT id, printed_at, host, \"window\", template_number, caption, "
                                           "printer, job, sheet, reprint_of, fields, %1 FROM print_log")
                                    .arg(QLatin1String(hasPlaces() ? "place" : "0"))
                                + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + order,
                            params);
    QList<PrintLogEntry> entries;
    entries.reserve(rows.size());
    for (const QVariantList& row : rows)
        entries.append(entryOf(row.value(0).toLongLong(), row.mid(1, 9),
                               printedValuesFromJson(row.value(10).toString()), row.value(11).toInt()));
    return entries;
}

namespace {

// One condition of a search: a column's value equal to `from`, or in [from, to) with either bound open;
// for a prefix, [from, from + prefixEnd): the text columns order by code point on either backend.
struct Range {
    QString column;
    QVariant from, to;
    bool equal = false;
    bool number = false;
    bool prefix = false;
};

// The condition as the indexes answer it, or (`scanned`) as an expression no index answers, for
// reading the newest rows in order instead; its values are appended to params.
QString rangeSql(const Range& r, bool scanned, QVariantList& params)
{
    if (scanned && r.prefix) {
        // Equal at the start, whatever order the column sorts in (a log from before its keys'
        // table may sort in the server's language).
        params << r.from;
        return QStringLiteral("substr(%1, 1, %2) = ?%3")
            .arg(r.column)
            .arg(r.from.toString().toUcs4().size())
            .arg(params.size());
    }
    QString expression = r.column;
    if (scanned && r.column != QLatin1String("id"))
        expression = QString::fromLatin1(r.number ? "(%1 + 0)" : "(%1 || '')").arg(r.column);
    const auto compare = [&](const char* op, const QVariant& value) {
        params << value;
        return QStringLiteral("%1 %2 ?%3").arg(expression, QLatin1String(op)).arg(params.size());
    };
    if (r.equal)
        return compare("=", r.from);
    QStringList parts;
    if (r.from.isValid())
        parts << compare(">=", r.from);
    if (r.to.isValid())
        parts << compare("<", r.to);
    return parts.join(QStringLiteral(" AND "));
}

}

QList<PrintLogEntry> PrintLog::search(const PrintLogQuery& query)
{
    if (!m_connection.hasTable(table().name))
        return {};
    // A log from before the keys' table is searched through its own indexes only where it cannot
    // be moved (a read-only file, which orders text by code point).
    ensure();
    const int limit = qMax(1, query.limit);
    const QList<PrintLogEntry> handedOver = this->handedOver();
    const QString newestFirst = QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(limit);
    const QString text = query.text.trimmed();
    // The text, the template and the dates each have an index: what one of them matches is read
    // by id when the matches are few; otherwise the newest rows are read in order until the page
    // is full, which then stops early.

    QList<Range> textMatches;   // any of them
    if (!text.isEmpty()) {
        for (const char* column : {"recipient_name", "sender_name", "recipient_unit", "recipient_phone"})
            textMatches.append({QLatin1String(column), text, text + prefixEnd, false, false, true});
        textMatches.append(
            {QStringLiteral("phone_reversed"), reversed(text), reversed(text) + prefixEnd, false, false, true});
    }
    QList<Range> filters;   // all of them
    if (query.templateNumber > 0)
        filters.append({QStringLiteral("template_number"), query.templateNumber, {}, true, true});
    const bool dated = query.from.isValid() || query.to.isValid();
    if (dated)
        filters.append({QStringLiteral("printed_at"),
                        query.from.isValid() ? QVariant(query.from.toMSecsSinceEpoch()) : QVariant(),
                        query.to.isValid() ? QVariant(query.to.toMSecsSinceEpoch()) : QVariant(), false, true});
    if (query.beforeId > 0)
        filters.append({QStringLiteral("id"), {}, query.beforeId, false, true});

    // The ids of one index's matches, newest first, when they are not too many to read at once.
    constexpr qsizetype manyIds = 20000;
    // `sources` are the queries naming ids (each without its LIMIT), with their parameters.
    const auto idsOf = [&](const QList<QPair<QString, QVariantList>>& sources) -> std::optional<QList<qint64>> {
        QList<qint64> ids;
        for (const auto& [sql, params] : sources) {
            for (const QVariantList& row :
                 m_connection.select(QStringLiteral("%1 LIMIT %2").arg(sql).arg(manyIds + 1 - ids.size()), params))
                ids << row.value(0).toLongLong();
            if (ids.size() > manyIds)
                return std::nullopt;
        }
        std::sort(ids.begin(), ids.end(), std::greater<qint64>());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    };
    // The rows of the table matching all the ranges, through its indexes.
    const auto indexed = [](const QString& table, const QList<Range>& all) {
        QVariantList params;
        QStringList where;
        for (const Range& r : all)
            where << rangeSql(r, false, params);
        return qMakePair(QStringLiteral("SELECT id FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND "))),
                         params);
    };
    std::optional<QList<qint64>> ids;
    if (!textMatches.isEmpty()) {
        QList<QPair<QString, QVariantList>> sources;
        // Pending jobs first: a job whose keys are added meanwhile is then found in one or the other.
        // Each by its name: a join would let a server's planner, misled by the table's usual emptiness,
        // read the whole log.
        const QVector<QVariantList> pending =
            m_connection.hasTable(pendingTable().name)
                ? m_connection.select(QStringLiteral("SELECT DISTINCT job FROM print_log_pending"))
                : QVector<QVariantList>();
        for (const QVariantList& job : pending) {
            QVariantList params{job.value(0)};
            QStringList any;
            for (const Range& r : textMatches)
                any << rangeSql(r, true, params);
            sources.append(
                {QStringLiteral("SELECT id FROM print_log WHERE job = ?1 AND (%1)").arg(any.join(QStringLiteral(" OR "))),
                 params});
        }
        // A log from before the keys' table still has their indexes itself.
        const QString keys = m_connection.hasTable(keysTable().name) ? keysTable().name : table().name;
        for (const Range& r : textMatches)
            sources.append(indexed(keys, {r}));
        ids = idsOf(sources);
    }
    // The template and the dates: one index holds both.
    if (!ids && (query.templateNumber > 0 || dated)) {
        QList<Range> dateAndTemplate;
        for (const Range& r : filters)
            if (r.column != QLatin1String("id"))
                dateAndTemplate.append(r);
        ids = idsOf({indexed(table().name, dateAndTemplate)});
    }

    // The conditions as no index answers them: only the order of the rows, or the ids named, is used.
    QVariantList params;
    QStringList where;
    for (const Range& r : filters)
        where << rangeSql(r, true, params);
    QStringList any;
    for (const Range& r : textMatches)
        any << rangeSql(r, true, params);
    if (!any.isEmpty())
        where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    QList<PrintLogEntry> found;
    if (!ids) {
        // Matches are many (or nothing but the order bounds them): the newest rows are read in
        // order until the page is full.
        found = read(where.join(QStringLiteral(" AND ")), params, newestFirst);
    } else {
        // Matches are few: only the rows the index named are read, newest first.
        const qsizetype chunk = 500;
        for (qsizetype at = 0; at < ids->size() && found.size() < limit; at += chunk) {
            QStringList list;
            for (qsizetype i = at; i < qMin(ids->size(), at + chunk); ++i)
                list << QString::number(ids->at(i));
            QStringList chunkWhere = where;
            chunkWhere << QStringLiteral("id IN (%1)").arg(list.join(QLatin1Char(',')));
            found += read(chunkWhere.join(QStringLiteral(" AND ")), params,
                          QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(limit - found.size()));
        }
    }
    // The same conditions over the jobs handed over and not yet expanded.
    const auto matches = [&](const PrintLogEntry& e) {
        if (!text.isEmpty()) {
            const QString phone = e.recipientPhone();
            if (!e.recipientName().startsWith(text) && !e.value(true, QStringLiteral("姓名")).startsWith(text)
                && !e.value(false, QStringLiteral("收件单位")).startsWith(text) && !phone.startsWith(text)
                && !phone.endsWith(text))
                return false;
        }
        const qint64 printedAt = e.printedAt.toMSecsSinceEpoch();
        return (query.templateNumber <= 0 || e.templateNumber == query.templateNumber)
               && (!query.from.isValid() || printedAt >= query.from.toMSecsSinceEpoch())
               && (!query.to.isValid() || printedAt < query.to.toMSecsSinceEpoch())
               && (query.beforeId <= 0 || e.id < query.beforeId);
    };
    QList<PrintLogEntry> page = withHandedOver(found, handedOver, matches, newerFirst, limit);
    markConfirmed(page);
    return page;
}

void PrintLog::stream(PrintLogQuery query, const std::function<bool(const QList<PrintLogEntry>&)>& page)
{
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
    m_connection.insert(jobsTable().name,
                        {QStringLiteral("job"), QStringLiteral("printer_job"), QStringLiteral("confirmed_at")},
                        QVariantList{job, printerJob, QDateTime::currentMSecsSinceEpoch()});
}

void PrintLog::markConfirmed(QList<PrintLogEntry>& entries)
{
    if (entries.isEmpty())
        return;
    if (!m_connection.hasTable(jobsTable().name)) {
        // A book from before confirmations (read only): nothing tells otherwise.
        for (PrintLogEntry& e : entries)
            e.confirmed = true;
        return;
    }
    if (!m_confirmedFrom) {
        const auto rows =
            m_connection.select(QStringLiteral("SELECT MIN(confirmed_at) FROM print_log_jobs WHERE job = ''"));
        m_confirmedFrom = rows.isEmpty() || !rows.first().value(0).isValid() ? 0 : rows.first().value(0).toLongLong();
    }
    QStringList jobs;
    for (const PrintLogEntry& e : entries)
        if (e.printedAt.toMSecsSinceEpoch() >= *m_confirmedFrom && !jobs.contains(e.job))
            jobs << e.job;
    QHash<QString, QString> accepted;
    constexpr qsizetype chunk = 100;
    for (qsizetype at = 0; at < jobs.size(); at += chunk) {
        QVariantList params;
        QStringList marks;
        for (qsizetype i = at; i < qMin(jobs.size(), at + chunk); ++i) {
            params << jobs.at(i);
            marks << QStringLiteral("?%1").arg(params.size());
        }
        for (const QVariantList& row :
             m_connection.select(QStringLiteral("SELECT job, printer_job FROM print_log_jobs WHERE job IN (%1)")
                                     .arg(marks.join(QLatin1Char(','))),
                                 params))
            accepted.insert(row.value(0).toString(), row.value(1).toString());
    }
    for (PrintLogEntry& e : entries) {
        const auto found = accepted.constFind(e.job);
        e.confirmed = found != accepted.constEnd() || e.printedAt.toMSecsSinceEpoch() < *m_confirmedFrom;
        e.printerJob = found != accepted.constEnd() ? found.value() : QString();
    }
}

QList<PrintLogEntry> PrintLog::entries(const QList<qint64>& ids)
{
    const QList<PrintLogEntry> handedOver = this->handedOver();
    QList<PrintLogEntry> found;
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
    out.reserve(64 * values.size());
    appendPrintedValuesJson(out, values);
    return out;
}

QList<PrintedValue> printedValuesFromJson(const QString& json)
{
    return valuesOf(QJsonDocument::fromJson(json.toUtf8()).array());
}

}
