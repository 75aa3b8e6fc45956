// Printing through the real CUPS queue (the cups-pdf test printer): the PDF that arrives has
// the waybill's size, the right sheets, and the print boxes where the template puts them.
#include "output/PageRun.h"
#include "output/PrinterDevice.h"
#include "output/TemplateReportPage.h"
#include "printing/QtPrintingSystem.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PdfPageImages.h"

#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>
#include <cups/cups.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString block = QString(QChar(0x2588));   // full block: its ink starts at the pen position

struct PdfFacts {
    int pages = 0;
    QSizeF pointSize;
};

PdfFacts pdfInfo(const QString& path)
{
    const QString out = toolOutput(QStringLiteral("pdfinfo"), {path});
    PdfFacts facts;
    facts.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out).captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    facts.pointSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return facts;
}

}

class TestPrintCups : public QObject {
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

    void oneWaybillArrivesAsOneSheetOfItsSizeWithTheBoxInPlace()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{[](const QString& column) {
                                             return column == QStringLiteral("姓名") ? block : QStringLiteral("寄件");
                                         },
                                         [](const QString&) { return QStringLiteral("收件"); }});
        page.setPrintingSystem(&system);
        page.printerSettings.printerIndex = queueIndex;
        page.reportTitle = QStringLiteral("corvane-test-single");
        const QSet<QString> before = cupsPdfFiles(page.reportTitle);
        QVERIFY(page.printJob());
        const QString pdf = waitForNewCupsPdf(page.reportTitle, before);
        QVERIFY2(!pdf.isEmpty(), "no PDF arrived from the queue within 30 s");

        const PdfFacts facts = pdfInfo(pdf);
        QCOMPARE(facts.pages, 1);
        QVERIFY2(qAbs(facts.pointSize.width() * 25.4 / 72 - 230) < 0.5,
                 qPrintable(QString::number(facts.pointSize.width())));
        QVERIFY2(qAbs(facts.pointSize.height() * 25.4 / 72 - 127) < 0.5,
                 qPrintable(QString::number(facts.pointSize.height())));

        // Slot 1 (sender 姓名) is at 120, 100 px: 317.5, 264.6 tenths from the sheet's corner.
        const QImage image = pdfPageAt254Dpi(pdf, 1);
        QVERIFY(!image.isNull());
        const QRect ink = inkIn(image, QRect(290, 240, 200, 80));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(qAbs(ink.left() - 317.5) <= 5, qPrintable(QStringLiteral("left %1").arg(ink.left())));
        QVERIFY2(qAbs(ink.top() - 264.6) <= 5, qPrintable(QStringLiteral("top %1").arg(ink.top())));
        QFile::remove(pdf);
    }

    void batchWithPageRangeSendsOneJobOfTwoSheets()
    {
        // Recipient 姓名 of row k is k blocks, so each sheet tells which row it carries.
        OutputRowsDataSet rows(numberedRows(5));
        Catalogue catalogue(PrintWindowKind::Pd);
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{[](const QString&) { return QStringLiteral("寄件"); },
                                         [&rows](const QString& column) {
                                             return column == QStringLiteral("姓名") ? block.repeated(rows.position + 1)
                                                                                     : QString();
                                         }});
        page.dataSet = &rows;
        page.setPrintingSystem(&system);
        page.printerSettings.printerIndex = queueIndex;
        page.printerSettings.firstPage = 2;
        page.printerSettings.lastPage = 3;
        int handlerCalls = 0;
        auto handler = page.band.beforePrint;
        page.band.beforePrint = [&](DetailBand& band, bool& print) {
            ++handlerCalls;
            handler(band, print);
        };
        page.reportTitle = QStringLiteral("corvane-test-batch");
        const QSet<QString> before = cupsPdfFiles(page.reportTitle);
        const int newestBefore = newestCupsJobId(cupsPdfQueueName());
        QVERIFY(page.printJob());
        QCOMPARE(handlerCalls, 5);
        // One job, not one per waybill: the print service holds every job the call made.
        QCOMPARE(cupsJobsAfter(cupsPdfQueueName(), newestBefore, page.reportTitle).size(), 1);
        const QString pdf = waitForNewCupsPdf(page.reportTitle, before);
        QVERIFY2(!pdf.isEmpty(), "no PDF arrived from the queue within 30 s");
        const PdfFacts facts = pdfInfo(pdf);
        QCOMPARE(facts.pages, 2);
        // Slot 7 (recipient 姓名) at 120, 216 px, 100 px wide; a block is one em (11 pt = 38.8 tenths).
        const double em = 11 * 254.0 / 72;
        for (int sheet = 1; sheet <= 2; ++sheet) {
            const QImage image = pdfPageAt254Dpi(pdf, sheet);
            const QRect ink = inkIn(image, QRect(300, 560, 300, 70));
            QCOMPARE(qRound(ink.width() / em), sheet + 1);
        }
        QFile::remove(pdf);
    }

    // Closing the preview during a print run cancels the report page: the job is aborted and
    // none of the sheets laid out so far reaches the queue; a Cancel of the run prints them.
    void cancellingThePageAbortsTheJobOnTheQueue_data()
    {
        QTest::addColumn<bool>("wholePage");
        QTest::addColumn<int>("sheetsArriving");
        QTest::newRow("report page cancelled") << true << 0;
        QTest::newRow("run cancelled") << false << 3;
    }
    void cancellingThePageAbortsTheJobOnTheQueue()
    {
        QFETCH(bool, wholePage);
        QFETCH(int, sheetsArriving);
        OutputRowsDataSet rows(numberedRows(6));
        Catalogue catalogue(PrintWindowKind::Pd);
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{[](const QString&) { return QStringLiteral("寄件"); },
                                         [](const QString&) { return QStringLiteral("收件"); }});
        page.dataSet = &rows;
        page.setPrintingSystem(&system);
        page.printerSettings.printerIndex = queueIndex;
        auto handler = page.band.beforePrint;
        int handlerCalls = 0;
        page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            if (++handlerCalls == 3) {
                if (wholePage)
                    page.endPreview();
                else
                    page.activeRun()->cancel();
            }
        };
        page.reportTitle = wholePage ? QStringLiteral("corvane-test-aborted") : QStringLiteral("corvane-test-cancelled");
        const QSet<QString> before = cupsPdfFiles(page.reportTitle);
        const int newestBefore = newestCupsJobId(cupsPdfQueueName());
        QVERIFY(page.printJob());
        QCOMPARE(handlerCalls, 3);
        const QList<CupsJob> jobs = cupsJobsAfter(cupsPdfQueueName(), newestBefore, page.reportTitle);
        if (sheetsArriving == 0) {
            // The print service never heard of the job, so nothing of it can print later.
            QVERIFY2(jobs.isEmpty(), qPrintable(QStringLiteral("job %1 reached the queue").arg(jobs.value(0).id)));
            QCOMPARE(cupsPdfFiles(page.reportTitle), before);
            return;
        }
        QCOMPARE(jobs.size(), 1);
        const QString pdf = waitForNewCupsPdf(page.reportTitle, before);
        QVERIFY2(!pdf.isEmpty(), "no PDF arrived from the queue within 30 s");
        QCOMPARE(pdfInfo(pdf).pages, sheetsArriving);
        QFile::remove(pdf);
    }

    // Cancel once the sheets are on their way: the job is cancelled at the print service, which
    // prints none of it, and the message says so with the count of sheets that went out.
    void cancelWhileSendingCancelsTheJobAtThePrintService()
    {
        OutputRowsDataSet rows(numberedRows(6));
        Catalogue catalogue(PrintWindowKind::Pd);
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{[](const QString&) { return QStringLiteral("寄件"); },
                                         [](const QString&) { return QStringLiteral("收件"); }});
        page.dataSet = &rows;
        page.setPrintingSystem(&system);
        page.printerSettings.printerIndex = queueIndex;
        page.reportTitle = QStringLiteral("corvane-test-send-cancelled");
        int sendings = 0;
        connect(&page, &ReportPage::printStarted, this, [&](PageRun* run, QWidget*) {
            connect(run, &PageRun::sendingStarted, this, [&sendings, run] {
                ++sendings;
                run->cancel();
            });
        });
        const QSet<QString> before = cupsPdfFiles(page.reportTitle);
        QString message;
        try {
            page.printJob();
        } catch (const JobCancelled& e) {
            message = e.message();
        }
        QCOMPARE(sendings, 1);
        QVERIFY2(message.contains(QStringLiteral("CorvanePDF")) && message.contains(QStringLiteral("6 张中已送出 0 张")),
                 qPrintable(message));
        const int job = QRegularExpression(QStringLiteral("作业 (\\d+)")).match(message).captured(1).toInt();
        QVERIFY2(job > 0, qPrintable(message));
        // Cancelled is a final state at the print service: the job prints nothing, now or later.
        QTRY_COMPARE_WITH_TIMEOUT(cupsJob(cupsPdfQueueName(), job).state, int(IPP_JSTATE_CANCELED), 10000);
        QCOMPARE(cupsJobsAfter(cupsPdfQueueName(), job - 1, page.reportTitle).size(), 1);
        QCOMPARE(cupsPdfFiles(page.reportTitle), before);
    }

    // The print service's id for the job is told once the service holds the whole job (it confirms
    // the job's log entries), and not for a job refused at the hand-over, which never reaches it.
    void theJobIdIsToldOnceTheServiceAcceptedTheJob()
    {
        OutputRowsDataSet rows(numberedRows(2));
        Catalogue catalogue(PrintWindowKind::Pd);
        TemplateReportPage page(catalogue.waybillTemplate(1),
                                SlotRows{[](const QString&) { return QStringLiteral("寄件"); },
                                         [](const QString&) { return QStringLiteral("收件"); }});
        page.dataSet = &rows;
        page.setPrintingSystem(&system);
        page.printerSettings.printerIndex = queueIndex;
        page.reportTitle = QStringLiteral("corvane-test-accepted-%1").arg(QCoreApplication::applicationPid());
        QStringList accepted;
        bool refuse = false;
        connect(&page, &ReportPage::printStarted, this, [&](PageRun* run, QWidget*) {
            connect(run, &PageRun::jobAccepted, this, [&accepted](const QString& id) { accepted << id; });
            connect(run, &PageRun::handingOver, this, [&refuse, run] {
                if (refuse)
                    run->refuseHandOver(QStringLiteral("不送"));
            });
        });
        QVERIFY(page.printJob());
        QCOMPARE(accepted.size(), 1);
        const int job = accepted.first().toInt();
        QCOMPARE(cupsJob(cupsPdfQueueName(), job).title, page.reportTitle);

        refuse = true;
        QVERIFY_THROWS_EXCEPTION(JobCancelled, page.printJob());
        QCOMPARE(accepted.size(), 1);
        QFile::remove(waitForNewCupsPdf(page.reportTitle));
    }
};

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"
