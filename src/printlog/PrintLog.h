#pragma once
#include "book/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

class WaybillNumber;

// One print box's text on a printed sheet.
struct PrintedValue {
    int slot = 0;
    bool sender = false;   // the sender's row, else the recipient's
    QString column;        // the row's column it was read from
    QString field;         // as the clerk names the box ("收件人城市")
    QString value;         // the whole text printed in it
};

// One waybill sheet sent to a printer.
struct PrintLogEntry {
    qint64 id = 0;
    QDateTime printedAt;   // UTC, milliseconds
    QString host;          // the station
    QString window;        // "dd", "edd", "pd", "ped"
    int templateNumber = 0;
    QString caption;   // the template's company caption ("EMS快递单模板")
    QString printer;
    QString job;            // the same for every sheet of one print job
    int sheet = 0;          // the paper sheet, 1-based, in the job
    int place = 0;          // the form's place on its sheet, 1-based; 0 in logs from before places
    qint64 reprintOf = 0;   // the entry this sheet reprints; 0 for a first print
    QString waybill;        // the number pre-printed on the form; empty when none was given
    QStringList orders;     // the shop's orders the parcel ships
    QList<PrintedValue> values;
    // The printing system's id of the job once it accepted it; empty while it is not confirmed
    // (not yet sent, refused, or the program ended in between). Not stored with the entry.
    QString printerJob;
    bool confirmed = false;

    // The printed text of the first box reading this column of the sender's or recipient's row.
    QString value(bool sender, const QString& column) const;
    QString recipientName() const { return value(false, QStringLiteral("姓名")); }
    // The recipient's mobile, else the telephone.
    QString recipientPhone() const;
    // Identifies the recipient for the 24-hour check: name, phones and address.
    QString recipientKey() const;
};

// Entries of one job as the hand-over stores them, made ahead while the job is laid out.
struct PrintLogParcel {
    QString job;
    qsizetype entries = 0;
    QByteArray data;
};

struct PrintLogQuery {
    // Matched at the start of the recipient's or sender's name, the recipient's unit or phone, the
    // form's number or one of the orders, and at the end of the phone (its last digits); empty
    // matches all.
    QString text;
    int templateNumber = 0;   // 0: any
    QDateTime from;           // inclusive; invalid: no bound
    QDateTime to;             // exclusive; invalid: no bound
    int limit = 500;
    qint64 beforeId = 0;   // only entries older than this one; 0: from the newest

    // The one rule of a search: every entry read, from the log or from a parcel, passes it.
    bool matches(const PrintLogEntry& entry) const;
};

// The print log the book keeps: every sheet sent to a printer, newest first when read.
//
// A job reaches the printer with its entries stored as a few compressed parcels (handOver): rows
// in the log and its indexes cost the book (on a server, the cores the layout shares) several times
// as much. Right after the hand-over they are expanded into the log and its search keys in one
// transaction (expandParcels); until then, and after a crash in between, every reader reads the
// parcels too, through the same rule (PrintLogQuery::matches). The search keys (searchKeys) are a
// table of their own, one row a key: they land on random pages of a large index, which the log's
// own rows, added at its end, do not.
class PrintLog {
public:
    explicit PrintLog(Connection& connection) : m_connection(connection) {}

    static const RecordTable& table();
    static const RecordTable& keysTable();      // an entry's search keys, by its id
    static const RecordTable& parcelsTable();   // the jobs handed over and not yet expanded
    // The jobs the printing system accepted, with its id for each.
    static const RecordTable& jobsTable();
    // Creates the tables in a book without them (not on a read-only book).
    void ensure();

    // The printing system accepted the job as `printerJob`: its entries are confirmed.
    void confirm(const QString& job, const QString& printerJob);
    // Entries of one job, compressed; no ids yet.
    static PrintLogParcel parcel(const QList<PrintLogEntry>& entries);
    // Stores the parcels with ids drawn for their entries, in one transaction (or joining an open
    // one), and returns the ids in the parcels' order.
    QVector<qint64> handOver(const QList<PrintLogParcel>& parcels);
    // The entries of a stored parcel (its data) with the ids stored beside it, comma-separated;
    // none when either is damaged.
    static std::optional<QList<PrintLogEntry>> entriesOf(const QString& ids, const QByteArray& data);
    // Turns every parcel into log entries and their keys, a job per transaction; a job another
    // connection is expanding at the same time is left to it, a damaged one where it is. Returns
    // the entries added.
    qsizetype expandParcels();
    // The form `entryId` was printed on is numbered `number` and the later forms of its job the
    // numbers following it (a jammed form and those after it), in one transaction. Throws
    // corvane::Error.
    void renumber(qint64 entryId, const WaybillNumber& number);
    // The job never reached the printer: nothing of it stays, in parcels or in the log.
    void abandon(const QString& job);

    QList<PrintLogEntry> search(const PrintLogQuery& query);
    QList<PrintLogEntry> entries(const QList<qint64>& ids);   // in the order asked
    // The forms of paper sheets `fromSheet` to the end of the job, in the order printed.
    QList<PrintLogEntry> jobFrom(const QString& job, int fromSheet);
    // Every entry the query matches (its limit is the size of each page read), newest first, page
    // by page: memory stays the same however long the log. `page` returns false to stop.
    void stream(PrintLogQuery query, const std::function<bool(const QList<PrintLogEntry>&)>& page);
    // Entries of the template printed at or after `since`.
    QList<PrintLogEntry> printedSince(int templateNumber, const QDateTime& since);

    // What a search finds an entry by: each text that a search text matches at its start.
    static QStringList searchKeys(const PrintLogEntry& entry);

private:
    // Sets each entry's confirmation from the jobs' table.
    void markConfirmed(QList<PrintLogEntry>& entries);
    // Log rows matching `where` (each a candidate: the caller applies the rule) in `order`.
    QList<PrintLogEntry> read(const QString& where, const QVariantList& params, const QString& order);
    // The entries of every job handed over and not yet expanded.
    QList<PrintLogEntry> handedOver();
    // The ids an index names for the query's text, or its template and dates, newest first; none
    // when no index narrows the query or the matches are too many to list.
    std::optional<QList<qint64>> candidateIds(const PrintLogQuery& query);
    // Takes the entry's search keys out of their table (as they were made from it).
    void removeKeys(const PrintLogEntry& entry);

    Connection& m_connection;
    bool m_ensured = false;   // asked before every write
};

// One entry as a line of JSON (no line break): what `corvane log` writes for it; "status" is
// "未确认" for a job the printing system never confirmed, else "已确认".
QByteArray printLogJsonLine(const PrintLogEntry& entry);

// The values as one JSON array, and back (a damaged text gives no values).
QString printedValuesJson(const QList<PrintedValue>& values);
QList<PrintedValue> printedValuesFromJson(const QString& json);

}
