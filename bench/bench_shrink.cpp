// Type that shrinks to fit: over every slot of the 33 templates of the four print windows, with an
// address set of long company names, 30-60 character addresses with building and room numbers and
// 12-digit landlines with extensions, the share of values printed whole (shrinking on, and as the
// boxes cut with it off); and what shrinking costs a 2,000-row batch, into the preview's page store
// and to PDF.
//
// Usage: bench_shrink [--rows N] [--batch N] [--only store|pdf] [--shrink on|off]
//   N: address rows laid out on every template (100); rows of the timed batch (2,000);
//   --only: time only that batch, --shrink: only with shrinking on or off (to profile one side).
#include "Timing.h"
#include "output/PageRun.h"
#include "output/PrintingSystem.h"
#include "output/ReportDataSet.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFilePrintingSystem.h"
#include "templates/Catalogue.h"
#include "templates/TemplateFilling.h"
#include "typesetting/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace corvane;

namespace {

// Row r of the address set, the same on every run (a fixed linear congruential sequence).
class AddressSet : public ReportDataSet {
public:
    explicit AddressSet(int count) : m_count(count) {}
    bool isOpen() const override { return true; }
    int recordCount() const override { return m_count; }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_count; }
    int row() const { return m_row; }

    // The value of `column` in row `row`; the sender's date columns give a date.
    static QString value(int row, const QString& column)
    {
        static const QStringList surnames{"张", "王", "李",   "赵",   "刘",   "陈",
                                          "杨", "黄", "欧阳", "司马", "诸葛", "慕容"};
        static const QStringList given{"伟", "芳", "建国", "秀英", "立新", "海燕", "志强", "晓明", "古丽", "文博"};
        static const QStringList places{"北京市海淀区",
                                        "上海市浦东新区",
                                        "广东省广州市天河区",
                                        "广东省深圳市南山区",
                                        "浙江省杭州市西湖区",
                                        "四川省成都市高新区",
                                        "湖北省武汉市江汉区",
                                        "江苏省南京市鼓楼区",
                                        "新疆维吾尔自治区乌鲁木齐市天山区",
                                        "内蒙古自治区呼和浩特市赛罕区",
                                        "黑龙江省哈尔滨市南岗区",
                                        "广西壮族自治区南宁市青秀区"};
        static const QStringList cities{"北京", "上海", "广州",     "深圳",     "杭州",   "成都",
                                        "武汉", "南京", "乌鲁木齐", "呼和浩特", "哈尔滨", "南宁"};
        static const QStringList roads{"中关村大街", "世纪大道",     "天河北路", "科技园南区高新南七道",
                                       "文三路",     "天府大道北段", "建设大道", "中山北路",
                                       "人民路",     "新华东街",     "西大直街", "民族大道"};
        static const QStringList buildings{"国际金融中心", "华星时代广场",   "科技园创业大厦", "环球贸易中心",
                                           "中关村大厦",   "万达广场写字楼", "软件园二期"};
        static const QStringList trades{"国际商贸物流发展", "电子科技",     "文化传媒",   "农业科技开发",
                                        "建筑工程设计",     "医疗器械销售", "进出口贸易", "信息技术服务"};
        static const QStringList goods{"茶叶礼盒", "合同文件", "电子元器件样品", "服装", "书籍资料", "医疗器械配件"};
        const quint32 h = mix(quint32(row) * 2654435761u + quint32(qHash(column)));
        const int i = int(row % 12);
        if (column == QStringLiteral("姓名") || column == QStringLiteral("签名"))
            return surnames[i] + given[h % given.size()];
        if (column == QStringLiteral("城市"))
            return cities[i];
        if (column == QStringLiteral("寄件单位") || column == QStringLiteral("收件单位")) {
            // Long names, some very long, as companies register them.
            QString name = cities[(i + 5) % 12] + trades[h % trades.size()] + QStringLiteral("有限公司");
            if (h % 3 == 0)
                name = places[(i + 5) % 12] + trades[(h >> 4) % trades.size()] + QStringLiteral("集团股份有限公司");
            if (h % 7 == 0)
                name += QStringLiteral("第%1分公司").arg(h % 30 + 1);
            return name;
        }
        if (column == QStringLiteral("地址")) {
            // 30-60 characters: province to street, number, building, floor and room.
            QString address = places[i] + roads[(h >> 3) % roads.size()] + QStringLiteral("%1号").arg(h % 1500 + 1)
                              + buildings[(h >> 7) % buildings.size()];
            address += QStringLiteral("%1座%2层%3室").arg(QChar(u'A' + int(h % 4))).arg(h % 40 + 2).arg(1200 + h % 80);
            if (h % 4 == 0)
                address += QStringLiteral("（请放前台，工作日9:00-18:00送达）");
            return address;
        }
        if (column == QStringLiteral("手机"))
            return QStringLiteral("1%1").arg(3000000000ull + h % 900000000ull);
        if (column == QStringLiteral("电话"))
            return QStringLiteral("0%1-%2转%3")
                .arg(10 + h % 990, 3, 10, QLatin1Char('0'))
                .arg(60000000 + (h >> 5) % 30000000)
                .arg(800 + h % 200);
        if (column == QStringLiteral("邮编"))
            return QString::number(100000 + h % 800000);
        if (column == QStringLiteral("内件品名"))
            return goods[h % goods.size()];
        if (column == QStringLiteral("数量"))
            return QString::number(1 + h % 20);
        if (column == QStringLiteral("备注"))
            return h % 2 ? QStringLiteral("易碎品，轻拿轻放，请先电话联系") : QString();
        if (column == QStringLiteral("年"))
            return QStringLiteral("2026");
        if (column == QStringLiteral("月"))
            return QString::number(1 + h % 12);
        if (column == QStringLiteral("日"))
            return QString::number(1 + h % 28);
        return QString();
    }

private:
    static quint32 mix(quint32 x)
    {
        x ^= x >> 16;
        x *= 0x7feb352du;
        x ^= x >> 15;
        x *= 0x846ca68bu;
        return x ^ (x >> 16);
    }
    int m_count;
    int m_row = 0;
};

TemplateReportPage* makePage(WaybillTemplate& waybillTemplate, AddressSet& rows, PrintingSystem& system)
{
    // The sender of a batch is one row of the set; each page takes the next recipient.
    auto* page = new TemplateReportPage(waybillTemplate,
                                        SlotRows{[](const QString& column) { return AddressSet::value(7, column); },
                                                 [&rows](const QString& column) {
                                                     return AddressSet::value(rows.row() + 11, column);
                                                 }});
    page->dataSet = &rows;
    page->showProgress = false;
    page->setPrintingSystem(&system);
    return page;
}

struct Share {
    long values = 0;
    long cut = 0;
    double percentWhole() const { return values ? 100.0 * double(values - cut) / double(values) : 100.0; }
};

// Every slot of every template of every window over `rows` rows of the set, laid out by the check.
Share wholeShare(int rows, bool shrink)
{
    NoPrintingSystem none;
    Share share;
    for (PrintWindowKind window : allPrintWindowKinds) {
        Catalogue catalogue(window);
        catalogue.setShrinkToFit(shrink);
        for (int n = 1; n <= Catalogue::templateCount; ++n) {
            AddressSet set(rows);
            WaybillTemplate& t = catalogue.waybillTemplate(n);
            std::unique_ptr<TemplateReportPage> page(makePage(t, set, none));
            share.cut += page->checkLayout().size();
            for (int r = 0; r < rows; ++r)
                for (const TextSlot& slot : t.textSlots) {
                    const SlotRows values{[](const QString& c) { return AddressSet::value(7, c); },
                                          [r](const QString& c) { return AddressSet::value(r + 11, c); }};
                    share.values += slotText(slot, values).trimmed().isEmpty() ? 0 : 1;
                }
        }
    }
    return share;
}

// This thread's processor time: the machine is shared, and a batch's wall-clock time follows
// whatever else runs beside it.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Processor seconds to lay a batch of `rows` out on the pd window's template 1 towards `destination`.
double batchSeconds(PrintingSystem& system, int rows, bool shrink, PageRun::Destination destination)
{
    Catalogue catalogue(PrintWindowKind::Pd);
    catalogue.setShrinkToFit(shrink);
    AddressSet set(rows);
    std::unique_ptr<TemplateReportPage> page(makePage(catalogue.waybillTemplate(1), set, system));
    PageRun run(system);
    run.setDestination(destination);
    const double start = threadSeconds();
    page->layout(run);
    return threadSeconds() - start;
}

}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    const QStringList args = app.arguments();
    auto option = [&args](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : fallback;
    };
    const int rows = option("--rows", 100);
    const int batch = option("--batch", 2000);
    auto text = [&args](const char* name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString only = text("--only");
    const QString side = text("--shrink");

    QElapsedTimer timer;
    timer.start();
    const Share on = only.isEmpty() ? wholeShare(rows, true) : Share{};
    const Share off = only.isEmpty() ? wholeShare(rows, false) : Share{};
    if (only.isEmpty())
        std::printf("shrink: %ld values (4 windows x 33 templates x %d rows, every slot): %.2f %% printed whole with "
                    "自动缩小字号 on, %.2f %% with it off (%.1f s)\n",
                    on.values, rows, on.percentWhole(), off.percentWhole(), timer.nsecsElapsed() / 1e9);

    // The whole print path of one batch, from the rows to the page store or the finished PDF, with
    // shrinking off and on in turn, so that neither side pays for a warm-up; the median of each.
    QTemporaryDir dir;
    PdfFilePrintingSystem pdf(dir.filePath(QStringLiteral("batch.pdf")));
    struct Path {
        const char* name;
        const char* part;
        PrintingSystem* system;
        PageRun::Destination destination;
    };
    NoPrintingSystem none;
    constexpr int rounds = 7;
    for (const Path& path : {Path{"into the page store", "store", &none, PageRun::Destination::Preview},
                             Path{"printed to PDF", "pdf", &pdf, PageRun::Destination::Printer}}) {
        if (!only.isEmpty() && only != QLatin1String(path.part))
            continue;
        std::vector<double> seconds[2];
        for (int round = 0; round < rounds; ++round)
            for (int shrink = 0; shrink < 2; ++shrink)
                if (side.isEmpty() || side == QLatin1String(shrink ? "on" : "off"))
                    seconds[shrink].push_back(batchSeconds(*path.system, batch, shrink == 1, path.destination));
        if (!side.isEmpty())
            continue;
        const double offSeconds = median(seconds[0]);
        const double onSeconds = median(seconds[1]);
        std::printf("shrink: %d-row batch %s, whole print path (processor time, median of %d): %.3f s off, %.3f s "
                    "on (%+.1f %%)\n",
                    batch, path.name, rounds, offSeconds, onSeconds, 100.0 * (onSeconds - offSeconds) / offSeconds);
    }
    std::printf("shrink: goals: >= 99.5 %% whole with shrinking on; a batch costs <= 10 %% more with it on\n");
    return 0;
}
