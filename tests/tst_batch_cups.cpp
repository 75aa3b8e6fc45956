// A batch window's batch printed through the real CUPS queue (the cups-pdf test printer):
// one job, one sheet per row, in row order, every sheet with the same sender.
#include "testsupport/AppTestSupport.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/PdfPageImages.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"

#include "book/Connection.h"
#include "printlog/PrintLog.h"

#include "output/TemplateReportPage.h"
#include "printing/QtPrintingSystem.h"
#include "printwindows/PrintWindow.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QImage>

#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>
#include <cups/cups.h>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

// The queue's PDF keeps no text, so rows are told apart by ink: a full block is one em wide.
const QString block = QString(QChar(0x2588));

// Whole ems of ink in a box given in pixels of the template (11 pt type).
int emsOfInk(const QImage& image, const QRect& pixels)
{
    const QRect region(qRound(pixels.x() * 254.0 / 96) - 5, qRound(pixels.y() * 254.0 / 96) - 5,
                       qRound(pixels.width() * 254.0 / 96) + 10, qRound(pixels.height() * 254.0 / 96) + 10);
    return qRound(inkIn(image, region).width() / (11 * 254.0 / 72));
}

// A book with one sender and `count` recipients.
void fillBook(TemporaryAddressBook& book, int count)
{
    book.insert("outr", {"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"});
    for (int k = 1; k <= count; ++k)
        book.insert("inr", {QStringLiteral("收件人%1").arg(k), "上海", "商行", "200001", "南京东路",
                            QStringLiteral("1390000000%1").arg(k)});
}
}

class TestBatchCups : public QObject {
    Q_OBJECT
private:
    QtPrintingSystem system;
    int queueIndex = -1;

private Q_SLOTS:
    void initTestCase()
    {
        installFontSubstitutions();
        queueIndex = findCupsPdfQueue(system);
        if (queueIndex < 0)
            QFAIL("No CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
    }

    void batchArrivesAsOneJobWithOneSheetPerRow()
    {
        // Row k's recipient 姓名 is k blocks; the sender's 姓名 is two blocks on every sheet.
        Rows recipients;
        for (int k = 1; k <= 3; ++k)
            recipients << QStringList{block.repeated(k), "上海", "商行", "200001", "南京东路", "13900001234"};
        MainWindowFixture f(Rows{{block.repeated(2), "杭州", "青禾茶叶", "310012", "文三路", "13858123467"}}, recipients);
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Pd);
        const QString title = QStringLiteral("corvane-test-batchwindow-%1").arg(QCoreApplication::applicationPid());
        for (const QString& old : cupsPdfFiles(title))
            QFile::remove(QDir(cupsPdfDirectory()).filePath(old));
        QAction* entry = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
        const int newestBefore = newestCupsJobId(cupsPdfQueueName());
        QVERIFY(printShownTemplate(w, entry, system, queueIndex, title));
        // One job, not one per waybill: the print service holds every job the print made.
        QCOMPARE(cupsJobsAfter(cupsPdfQueueName(), newestBefore, title).size(), 1);
        const QString pdf = waitForNewCupsPdf(title);
        QVERIFY2(!pdf.isEmpty(), "no PDF arrived from the queue within 30 s");
        const QString info = toolOutput(QStringLiteral("pdfinfo"), {pdf});
        QCOMPARE(QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt(), 3);
        // Template 1: slot 1 (sender 姓名) at 120, 100; slot 7 (recipient 姓名) at 120, 216.
        const Catalogue& catalogue = w.model().catalogue();
        for (int sheet = 1; sheet <= 3; ++sheet) {
            const QImage image = pdfPageAt254Dpi(pdf, sheet);
            QVERIFY(!image.isNull());
            QCOMPARE(emsOfInk(image, catalogue.slot(7).rect.asQRect()), sheet);
            QCOMPARE(emsOfInk(image, catalogue.slot(1).rect.asQRect()), 2);
        }
        QFile::remove(pdf);
    }

    // render to a queue that takes no custom size (two forms on each A4 sheet), not the default
    // one: the log names that queue, numbers the sheets and places, and holds the print service's
    // job, which carries a title as the window's jobs do.
    void renderToAnA4OnlyQueueLogsItsSheetsPlacesAndJob()
    {
        const QString a4Only = QStringLiteral("CorvaneA4Only");
        if (!system.printerNames().contains(a4Only))
            QFAIL("No CUPS queue CorvaneA4Only here (scripts/cups-test-printer.sh adds it)");
        QVERIFY(QtPrintingSystem().printerNames().at(QtPrintingSystem().defaultPrinterIndex()) != a4Only);
        TemporaryAddressBook book;
        fillBook(book, 3);
        const RenderRun run =
            runRenderInProcess({"--window", "pd", "--template", "1", "--printer", a4Only, "--book", book.databasePath()});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // Told as the print window tells it.
        QVERIFY2(run.errors.contains(QStringLiteral("打印机不支持自定义纸张：每页 2 张 A4")), qPrintable(run.errors));
        Connection c(book.databasePath());
        QList<PrintLogEntry> logged = PrintLog(c).search({});
        std::reverse(logged.begin(), logged.end());
        QList<QPair<int, int>> places;
        for (const PrintLogEntry& e : logged) {
            places << qMakePair(e.sheet, e.place);
            QCOMPARE(e.printer, a4Only);
            QVERIFY(e.confirmed);
        }
        QCOMPARE(places, (QList<QPair<int, int>>{{1, 1}, {1, 2}, {2, 1}}));
        bool numbered = false;
        const int job = logged.first().printerJob.toInt(&numbered);
        QVERIFY2(numbered, qPrintable(logged.first().printerJob));
        const QString title = cupsJob(a4Only, job).title;
        QVERIFY2(title.startsWith(QStringLiteral("Corvane · ")) && title.endsWith(QStringLiteral(" · 3 张")),
                 qPrintable(title));
    }

    // A book the log cannot be written to: render sends nothing and says why (unless --no-log).
    void renderSendsNothingTheLogCannotTake()
    {
        TemporaryAddressBook writable;
        fillBook(writable, 1);
        ReadOnlyBookCopy copy(writable.databasePath());
        // Jobs are told by their ids, which only grow (the service forgets old jobs), and by the
        // title render gives them (other programs print to the queue too).
        const QString title =
            QStringLiteral("Corvane · %1 · 1 张").arg(Catalogue(PrintWindowKind::Dd).waybillTemplate(1).caption);
        const auto newest = [&title] {
            int id = 0;
            for (const CupsJob& job : cupsJobs(cupsPdfQueueName()))
                if (job.title == title)
                    id = job.id;
            return id;
        };
        const int before = newest();
        const RenderRun refused = runRenderInProcess(
            {"--window", "dd", "--template", "1", "--printer", cupsPdfQueueName(), "--book", copy.file()});
        QCOMPARE(refused.status, 1);
        for (const QString& part :
             {QStringLiteral("没有打印"), QDir::toNativeSeparators(copy.file()), QStringLiteral("--no-log")})
            QVERIFY2(refused.errors.contains(part), qPrintable(refused.errors));
        QCOMPARE(newest(), before);

        const RenderRun unlogged = runRenderInProcess(
            {"--window", "dd", "--template", "1", "--printer", cupsPdfQueueName(), "--book", copy.file(), "--no-log"});
        QVERIFY2(unlogged.status == 0, qPrintable(unlogged.errors));
        QVERIFY(newest() > before);
    }
};

QTEST_MAIN(TestBatchCups)
#include "tst_batch_cups.moc"
