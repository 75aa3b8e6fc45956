// Order reports: import of 10,000 orders with one-cell addresses into a book, the mapping dialog
// opened on a report of 100,000 rows, and how many parcels come out with every field right over
// reports made here from the division table in each header set the import knows.
#include "../tests/testsupport/ParcelText.h"
#include "Timing.h"
#include "app/OrderColumnsDialog.h"
#include "book/Connection.h"
#include "book/OrderImport.h"
#include "orders/OrderReport.h"
#include "recognition/AddressRecognizer.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

using namespace corvane;

namespace {

using test::textOf;

// These are the three report layouts generate can write. main checks accuracy in each, and the
// enum's value also shifts each set's seed.
enum class HeaderSet { Marketplace, Divisions, ShortHeaders };

// A generated report holds the bytes as written to disk and the parcels the reader must give back,
// in report order.
struct Generated {
    QByteArray bytes;
    QVector<QStringList> parcels;   // as textOf gives them
};

// Quotes a cell only if it holds a comma or a double quote, doubling any quote inside: a"b becomes
// "a""b", and plain text passes unchanged.
QString csvCell(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// `orders` orders of recipients all over the country, every seventh a second order of the
// recipient before it (one parcel), written as the header set's back-end writes them.
Generated generate(HeaderSet set, int orders, quint32 seed)
{
    // Addresses come from the built-in division table, so each recipient's province, city and
    // district is one the table knows.
    const DivisionTable& table = DivisionTable::builtIn();
    // A fixed seed gives the same report on every run, so accuracy figures can be compared between
    // runs.
    QRandomGenerator random(seed);
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "黄", "赵",
                               "吴", "周", "徐", "孙", "马", "朱", "胡"};
    const QStringList given{"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛"};
    const QStringList streets{"文三路", "中山路", "人民路", "解放大道", "建设街", "和平路", "新华街", "学院路"};
    const QStringList buildings{"东部软件园", "华贸中心", "阳光花园", "金融大厦", "锦绣小区"};
    const QStringList goods{"连衣裙", "龙井茶", "保温杯", "手机壳", "台灯", "书包", "运动鞋"};

    Generated out;
    QStringList lines;
    switch (set) {
    case HeaderSet::Marketplace:
        lines << QStringLiteral(
            "订单编号 ,买家会员名, 收货人姓名,收货地址 ,联系电话,联系手机,宝贝标题 ,宝贝总数量,买家留言");
        break;
    case HeaderSet::Divisions:
        lines << QStringLiteral(
            "订单号,收件人,收件人手机,收件省份,收件城市,收件区县,街道,详细地址,邮编,商品名称,商品数量,订单备注");
        break;
    case HeaderSet::ShortHeaders: lines << QStringLiteral("订单号,收货人,手机,电话,收货地址,商品,数量,备注"); break;
    }
    struct Recipient {
        QString name, mobile, province, city, district, street, postcode, expectedCity, expectedAddress;
    } r;
    QStringList parcel;
    for (int i = 0; i < orders; ++i) {
        // Orders 7, 14, 21 and so on keep r from the order before, so they share its recipient and
        // fold into its parcel.
        const bool again = i > 0 && i % 7 == 0;
        if (!again) {
            // A district is picked uniformly. Its city and that city's province are then reached
            // by index, so the three always agree.
            const auto& district = table.districts()[int(random.bounded(int(table.districts().size())))];
            const auto& city = table.cities()[district.city];
            const auto& province = table.provinces()[city.province];
            r.name = surnames[int(random.bounded(int(surnames.size())))] + given[int(random.bounded(int(given.size())))];
            // The mobile has eleven digits: 1, a second digit from 3 to 9, then nine digits
            // zero-padded. For example, 5 and 42 give 15000000042.
            r.mobile =
                QStringLiteral("1%1%2").arg(3 + random.bounded(7)).arg(random.bounded(1000000000), 9, 10, QLatin1Char('0'));
            r.province = province.full;
            r.city = city.full;
            r.district = district.full;
            r.street = streets[int(random.bounded(int(streets.size())))] + QString::number(1 + random.bounded(300))
                       + QStringLiteral("号");
            // Postcodes run from 100000 to 899999.
            r.postcode = QString::number(100000 + random.bounded(800000));
            r.expectedCity = city.shown;
            // A building and a room after the house number, written apart as buyers type them.
            if (random.bounded(3) == 0)
                r.street += QLatin1Char(' ') + buildings[int(random.bounded(int(buildings.size())))]
                            + QStringLiteral(" %1幢%2室").arg(1 + random.bounded(9)).arg(101 + random.bounded(20));
            // Municipalities leave the city out of the expected address, and the spaces typed
            // between street, building and room are removed.
            r.expectedAddress = province.full + (province.municipality ? QString() : city.full) + district.full
                                + QString(r.street).remove(QLatin1Char(' '));
        }
        // Marketplace numbers are 33 followed by 1000000000000000 + i; for example, order 5 is
        // 331000000000000005. The other sets use N5.
        const QString number = set == HeaderSet::Marketplace ? QStringLiteral("33%1").arg(1000000000000000LL + i)
                                                             : QStringLiteral("N%1").arg(i);
        const QString item = goods[int(random.bounded(int(goods.size())))];
        const int quantity = 1 + int(random.bounded(5));
        const QString remark = random.bounded(4) == 0 ? QStringLiteral("周末送") : QString();
        QStringList cells;
        // Province, city, district and street are separated by spaces, with the postcode in
        // parentheses; both one-cell sets use this cell.
        const QString oneCell =
            QStringLiteral("%1 %2 %3 %4(%5)").arg(r.province, r.city, r.district, r.street, r.postcode);
        switch (set) {
        case HeaderSet::Marketplace:
            // The number wrapped as ="…" and the mobile led by an apostrophe are the guards in
            // this set's name. The expected parcel holds both bare, so the reader must strip them.
            // The 联系电话 cell stays empty.
            cells = {QStringLiteral("=\"%1\"").arg(number),
                     QStringLiteral("buyer%1").arg(i),
                     r.name,
                     oneCell,
                     QString(),
                     QLatin1Char('\'') + r.mobile,
                     item,
                     QString::number(quantity),
                     remark};
            break;
        case HeaderSet::Divisions:
            // Each division gets its own column; 街道 is left empty, and the street, with any
            // building and room, goes into 详细地址.
            cells = {number,
                     r.name,
                     r.mobile,
                     r.province,
                     r.city,
                     r.district,
                     QString(),
                     r.street,
                     r.postcode,
                     item,
                     QString::number(quantity),
                     remark};
            break;
        case HeaderSet::ShortHeaders:
            cells = {number, r.name, r.mobile, QString(), oneCell, item, QString::number(quantity), remark};
            break;
        }
        // Quoting comes after the cells are built, so a guarded number is written as "=""33…""" in
        // the file.
        for (QString& c : cells)
            c = csvCell(c);
        lines << cells.join(QLatin1Char(','));

        if (again) {
            // A repeat order changes the previous parcel: its number is appended after a comma,
            // its item and remark are added once each after a full-width semicolon, and quantities
            // are summed. For example, N6 with 台灯 ×2 then N7 with 书包 ×3 gives N6,N7, 台灯；书包 and 5.
            QStringList& last = out.parcels.last();
            last[0] += QLatin1Char(',') + number;
            if (!last[7].split(QStringLiteral("；")).contains(item))
                last[7] += QStringLiteral("；") + item;
            last[8] = QString::number(last[8].toInt() + quantity);
            if (!remark.isEmpty() && !last[9].split(QStringLiteral("；")).contains(remark))
                last[9] = last[9].isEmpty() ? remark : last[9] + QStringLiteral("；") + remark;
        } else {
            // Expected fields by index: 0 numbers, 1 name, 2 mobile, 3 an empty field, 4 the shown
            // city, 5 the address, 6 postcode, 7 items, 8 quantity, 9 remarks. The merging above
            // indexes into this layout.
            out.parcels << QStringList{number,     r.name,         r.mobile,
                                       QString(),  r.expectedCity, r.expectedAddress,
                                       r.postcode, item,           QString::number(quantity),
                                       remark};
        }
    }
    // Rows end in CRLF, the last one included.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (set == HeaderSet::Marketplace) {
        // The marketplace report is encoded as GB18030, which contains GBK.
        QStringEncoder gbk("GB18030");
        out.bytes = gbk.encode(text);
    } else {
        // ShortHeaders gets a UTF-8 byte order mark; Divisions is plain UTF-8.
        out.bytes = (set == HeaderSet::ShortHeaders ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Returns true only when the file opens and every byte is written; otherwise main exits with
    // 1.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(book);
    Connection connection(book);
    connection.open();

    // Accuracy, in each header set.
    const struct {
        HeaderSet set;
        const char* name;
    } sets[] = {{HeaderSet::Marketplace, "GBK, one-cell address, guards"},
                {HeaderSet::Divisions, "UTF-8, province/city/district columns"},
                {HeaderSet::ShortHeaders, "UTF-8 with BOM, one-cell address"}};
    bool allGood = true;
    for (const auto& s : sets) {
        // Each set has 5,000 orders, which makes 4,286 parcels, since 714 of them (every seventh
        // after the first) merge into the parcel before.
        const Generated report = generate(s.set, 5000, 20240509 + quint32(s.set));
        const QString path = dir.filePath(QStringLiteral("accuracy.csv"));
        if (!writeFile(path, report.bytes))
            return 1;
        // One reader supplies the header for column recognition; a second reads the whole report
        // with the columns recognised.
        const OrderReport read = OrderReportReader(path).read(recognizeOrderColumns(OrderReportReader(path).header()));
        int right = 0;
        QStringList wrong;
        for (qsizetype i = 0; i < report.parcels.size(); ++i) {
            // Parcels the reader did not return are compared with an empty list, so they count as
            // wrong.
            const QStringList got = i < read.parcels.size() ? textOf(read.parcels[i]) : QStringList{};
            if (got == report.parcels[i])
                ++right;
            else if (wrong.size() < 3)
                wrong << report.parcels[i].join(QLatin1Char('|')) + QStringLiteral("  got  ")
                             + got.join(QLatin1Char('|'));
        }
        const double share = 100.0 * right / double(report.parcels.size());
        // A set passes only with at least 99 % right and exactly as many parcels as expected, so
        // extra parcels fail it too.
        allGood = allGood && share >= 99.0 && read.parcels.size() == report.parcels.size();
        std::printf("orders: %-40s %d of %d parcels every field right (%.2f %%, goal >= 99 %%)\n", s.name, right,
                    int(report.parcels.size()), share);
        for (const QString& w : wrong)
            std::printf("    e.g. %s\n", qPrintable(w));
    }

    // 10,000 orders with one-cell addresses, read and put into the book.
    const QString tenThousand = dir.filePath(QStringLiteral("10000.csv"));
    if (!writeFile(tenThousand, generate(HeaderSet::Marketplace, 10000, 7).bytes))
        return 1;
    int parcels = 0;
    // Each of the three runs imports the same file into the same book.
    const double importMs =
        medianMs(3, [&] { parcels = int(importOrderReport(connection, tenThousand).parcels.size()); });
    std::printf("orders: import of 10,000 orders (%d parcels) into the book: %.0f ms (goal <= 1500 ms)\n", parcels,
                importMs);

    // One wholesale buyer: 100,000 orders of one recipient, each of goods of its own, one parcel.
    const QString oneBuyer = dir.filePath(QStringLiteral("one-buyer.csv"));
    {
        // Every line has the same recipient with a different item, and lines end in LF alone.
        QByteArray bytes = "订单号,收货人,手机,收货地址,商品,数量\n";
        for (int i = 0; i < OrderReportLimits::MaxOrders; ++i)
            bytes += QStringLiteral("%1,张三,13800138000,浙江省 杭州市 西湖区 文三路90号,货品%1,1\n").arg(i).toUtf8();
        if (!writeFile(oneBuyer, bytes))
            return 1;
    }
    const double oneBuyerMs = medianMs(3, [&] {
        OrderReportReader reader(oneBuyer);
        reader.read(recognizeOrderColumns(reader.header()));
    });
    std::printf("orders: 100,000 orders of one buyer read as one parcel: %.0f ms\n", oneBuyerMs);

    // The mapping dialog on a report of 100,000 rows whose headers are not known.
    const QString hundredThousand = dir.filePath(QStringLiteral("100000.csv"));
    {
        QByteArray bytes = "单号,客户,电话号码,送货地址,货品\n";
        // Every row repeats one recipient, with the house number cycling through 500 values.
        for (int i = 0; i < 100000; ++i)
            bytes += QStringLiteral("U%1,周九,13700137000,江苏省 南京市 鼓楼区 中山路%2号(210000),台灯\n")
                         .arg(i)
                         .arg(i % 500)
                         .toUtf8();
        if (!writeFile(hundredThousand, bytes))
            return 1;
    }
    const double dialogMs = medianMs(5, [&] {
        OrderReportReader start(hundredThousand);
        // Only the first OrderColumnsDialog::ShownRows rows are read for the dialog, together with
        // the columns orderColumnsFor gives for this header.
        OrderColumnsDialog dialog(hundredThousand, start.header(), start.firstRows(OrderColumnsDialog::ShownRows),
                                  orderColumnsFor(connection, start.header()));
        dialog.show();
        // One pass of the event loop runs, so showing the dialog is part of the timed work.
        QApplication::processEvents();
    });
    std::printf("orders: mapping dialog shown on a 100,000-row report: %.0f ms (goal <= 300 ms)\n", dialogMs);
    // The one-buyer time has no goal and is not part of this verdict; the program returns 0 either
    // way.
    allGood = allGood && importMs <= 1500 && dialogMs <= 300;
    std::printf("orders: %s\n", allGood ? "every goal met" : "A GOAL IS MISSED");
    return 0;
}
