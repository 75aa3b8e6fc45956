/*
 * Turns print log entries into one line per order, naming its courier and waybill number. Each
 * source feeds entries into a Collector: entries already in hand, a time range read page by page,
 * or a set of named jobs. For each order the Collector keeps the newest form by print time, then
 * entry id, then the order's place on the form. finish() drops orders whose newest form had no
 * number and sorts the rest by that same key. Couriers come from the template caption through a
 * fixed table, and when the table has no match, from the caption with its template suffix cut off.
 * The list is written as GBK CSV, with every cell checked before the file is touched, or as an
 * xlsx workbook through XlsxWriter.
 */
#include "printlog/Shipments.h"
#include "core/Error.h"
#include "core/OutputFile.h"
#include "workbooks/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <tuple>

namespace corvane {

namespace {

// The catalogue's couriers (as its captions name them) and the names marketplaces give them in
// their shipping forms. A caption is matched by the first courier it contains.
struct CourierName {
    const char* catalogue;
    const char* marketplace;
};
const CourierName courierNames[] = {
    {"EMS", "EMS"},       {"申通", "申通快递"},     {"天天", "天天快递"}, {"韵达", "韵达快递"}, {"国通", "国通快递"},
    {"汇通", "百世快递"}, {"CCES", "CCES快递"},     {"速尔", "速尔快递"}, {"顺丰", "顺丰速运"}, {"中通", "中通快递"},
    {"圆通", "圆通速递"}, {"宅急送", "宅急送"},     {"德邦", "德邦快递"}, {"全一", "全一快递"}, {"能达", "能达速递"},
    {"信丰", "信丰物流"}, {"联昊通", "联昊通速递"}, {"增益", "增益速递"}, {"安捷", "安捷快递"}, {"快捷", "快捷快递"},
    {"龙邦", "龙邦速递"}, {"全峰", "全峰快递"},     {"优速", "优速快递"},
};

// A caption naming no courier the table knows: the caption without its "…模板".
QString courierOf(const QString& caption)
{
    // The table is tried first. Only a caption it does not know is trimmed by hand.
    const QString known = marketplaceCourier(caption);
    if (!known.isEmpty())
        return known;
    QString name = caption.trimmed();
    // The longer suffix is tried first because it ends with the shorter one, and only one suffix
    // is cut. A caption that is nothing but the suffix is kept whole rather than emptied.
    for (const QString& tail : {QStringLiteral("快递单模板"), QStringLiteral("模板")}) {
        if (name.endsWith(tail) && name.size() > tail.size()) {
            name.chop(tail.size());
            break;
        }
    }
    return name;
}

// The newest form seen for each order.
class Collector {
public:
    void add(const PrintLogEntry& entry)
    {
        // Orders are trimmed, blanks are dropped and repeats are kept once, in first-seen order.
        // So `place` counts distinct orders: {" A", "A", "", "B"} gives A at 0 and B at 1.
        QStringList orders;
        for (const QString& order : entry.orders)
            if (!order.trimmed().isEmpty() && !orders.contains(order.trimmed()))
                orders << order.trimmed();
        // A form shipping no order is only counted, never listed.
        if (orders.isEmpty()) {
            ++m_list.formsWithoutOrders;
            return;
        }
        const Printed printed{entry.printedAt.toMSecsSinceEpoch(), entry.id, 0};
        for (qsizetype i = 0; i < orders.size(); ++i) {
            Latest& latest = m_byOrder[orders.at(i)];
            // An empty order marks an entry that operator[] has just created, since listed orders
            // are never empty. An existing entry is replaced only by a strictly later key.
            if (latest.line.order.isEmpty() || latest.printed.before(printed)) {
                latest.printed = printed;
                latest.printed.place = i;
                // The newest form wins even when it carries no waybill. Such an order is then
                // counted in ordersWithoutNumber, although an older form of it had a number.
                latest.line = {orders.at(i), courierOf(entry.caption), entry.waybill.trimmed()};
            }
        }
    }

    ShipmentList finish()
    {
        QList<Latest> all;
        all.reserve(m_byOrder.size());
        // QHash iterates in no fixed order, so the sort below restores print order.
        for (auto it = m_byOrder.cbegin(); it != m_byOrder.cend(); ++it) {
            if (it->line.waybill.isEmpty())
                ++m_list.ordersWithoutNumber;
            else
                all << *it;
        }
        // Orders from one form share `at` and `id`, so they keep their order from the form through
        // `place`.
        std::sort(all.begin(), all.end(), [](const Latest& a, const Latest& b) { return a.printed.before(b.printed); });
        m_list.lines.reserve(all.size());
        for (const Latest& latest : all)
            m_list.lines << latest.line;
        // The counts and lines are moved out, so finish() is called once, after the last add().
        return std::move(m_list);
    }

private:
    struct Printed {
        qint64 at = 0;
        qint64 id = 0;
        qsizetype place = 0;   // the order's place among its parcel's
        bool before(const Printed& other) const
        {
            return std::tie(at, id, place) < std::tie(other.at, other.id, other.place);
        }
    };
    struct Latest {
        Printed printed;
        ShipmentLine line;
    };
    QHash<QString, Latest> m_byOrder;
    ShipmentList m_list;
};

QString shownName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// A cell of a CSV line, quoted when it holds a separator, a quote, a line break or blanks at an end.
QString csvCell(const QString& text)
{
    // A cell such as a,b becomes "a,b", and say "hi" becomes "say ""hi""" with each inner quote
    // doubled. A cell with a blank at either end is quoted too, so the blank is kept.
    const bool quoted = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                        || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quoted)
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The first character of `text` GBK cannot hold; empty when it holds them all.
QString outsideGbk(const QString& text)
{
    // A fresh encoder and decoder for each call, so no error state is carried over from other
    // text.
    QStringEncoder encoder("GBK");
    QStringDecoder decoder("GBK");
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character. A lone high surrogate at the end is tested
        // alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const QByteArray bytes = encoder.encode(character);
        const QString back = decoder.decode(bytes);
        // A character fails when either side flags an error or the round trip gives back something
        // else.
        if (encoder.hasError() || decoder.hasError() || back != character)
            return character;
        // Skips the low surrogate that was just tested with its pair.
        i += length - 1;
    }
    return {};
}

}

QString marketplaceCourier(const QString& caption)
{
    // The first row whose catalogue name appears anywhere in the caption wins, ignoring case. So
    // for a caption holding two names, the table's order decides.
    for (const CourierName& row : courierNames)
        if (caption.contains(QString::fromUtf8(row.catalogue), Qt::CaseInsensitive))
            return QString::fromUtf8(row.marketplace);
    return {};
}

QStringList ShipmentList::header()
{
    return {QStringLiteral("订单号"), QStringLiteral("物流公司"), QStringLiteral("运单号")};
}

QString ShipmentList::summary() const
{
    QString text = QStringLiteral("共 %1 个订单").arg(lines.size());
    QStringList left;
    if (ordersWithoutNumber)
        left << QStringLiteral("%1 个订单的快递单打印时没有运单号").arg(ordersWithoutNumber);
    if (formsWithoutOrders)
        left << QStringLiteral("%1 张快递单没有订单号").arg(formsWithoutOrders);
    // The left-out counts are added only when nonzero. With none, the text is just the order count
    // and the closing mark.
    if (!left.isEmpty())
        text += QStringLiteral("；") + left.join(QStringLiteral("，")) + QStringLiteral("，未列入");
    return text + QStringLiteral("。");
}

ShipmentList ShipmentList::of(const QList<PrintLogEntry>& entries)
{
    Collector collector;
    for (const PrintLogEntry& entry : entries)
        collector.add(entry);
    return collector.finish();
}

ShipmentList ShipmentList::printedBetween(PrintLog& log, const QDateTime& from, const QDateTime& to)
{
    PrintLogQuery query;
    query.from = from;
    query.to = to;
    query.limit = 2000;
    Collector collector;
    // Every page goes into the one collector, so the newest form of an order is chosen across page
    // boundaries.
    log.stream(query, [&collector](const QList<PrintLogEntry>& page) {
        for (const PrintLogEntry& entry : page)
            collector.add(entry);
        return true;
    });
    return collector.finish();
}

ShipmentList ShipmentList::ofJobs(PrintLog& log, const QStringList& jobs)
{
    Collector collector;
    QStringList read;
    for (const QString& job : jobs) {
        // A job named twice is read once. Otherwise its no-order forms would be counted twice.
        if (read.contains(job))
            continue;   // a form counted twice would be told twice
        read << job;
        for (const PrintLogEntry& entry : log.jobFrom(job, 1))
            collector.add(entry);
    }
    return collector.finish();
}

void ShipmentList::writeCsv(const QString& fileName) const
{
    // Checked before any work, so a system without GBK gets its own message.
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        throw Error(QStringLiteral("无法写入“%1”：系统不支持 GBK 编码").arg(shownName(fileName)));
    QStringDecoder decoder("GBK");
    QString text = header().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const ShipmentLine& line : lines) {
        for (const QString& cell : {line.order, line.courier, line.waybill}) {
            // Each cell there and back: a character GBK has not comes back as another.
            encoder.resetState();
            decoder.resetState();
            const QString back = decoder.decode(encoder.encode(cell));
            if (!encoder.hasError() && !decoder.hasError() && back == cell)
                continue;
            // When no single character fails, but the cell as a whole does not survive the round
            // trip, the whole cell is named.
            QString character = outsideGbk(cell);
            if (character.isEmpty())
                character = cell;
            // The code point is the first one in the named text, in upper-case hex: the euro sign
            // gives 20AC.
            throw Error(QStringLiteral("无法写入“%1”：订单“%2”的“%3”含有 GBK 编码写不下的字符“%4”（U+%5）；"
                                       "可以改存为 Excel 工作簿（.xlsx）")
                            .arg(shownName(fileName), line.order, cell, character,
                                 QString::number(character.toUcs4().value(0), 16).toUpper()));
        }
        // A line is appended only after all three of its cells pass.
        text += csvCell(line.order) + QLatin1Char(',') + csvCell(line.courier) + QLatin1Char(',')
                + csvCell(line.waybill) + QStringLiteral("\r\n");
    }
    encoder.resetState();
    // The header and all lines are encoded together, once.
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw Error(QStringLiteral("无法写入“%1”：GBK 编码出错").arg(shownName(fileName)));
    // The bytes go to a temporary path, and only output.commit() puts them at the file's name. Any
    // failure throws before commit is reached.
    OutputFile output(fileName);
    QFile file(output.temporaryPath());
    // A short write or a failed flush counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("写入“%1”失败：%2").arg(shownName(fileName), file.errorString()));
    file.close();
    output.commit();
}

void ShipmentList::writeXlsx(const QString& fileName) const
{
    // Column 0 gives the order and column 1 the courier. Any other column gives the waybill.
    XlsxWriter::save(fileName, header(), int(lines.size()), [this](int row, int column) {
        const ShipmentLine& line = lines.at(row);
        return column == 0 ? line.order : column == 1 ? line.courier : line.waybill;
    });
}

}
