// A printer that will not take the form's own size: the print window and the preview say so,
// and how many forms go on each sheet, before anything is printed, with 打印机设置 beside the
// notice; choosing another printer there changes the notice; the sheets that reach the queue
// carry the forms as the notice said.
#include "testsupport/AppTestSupport.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/PdfPageImages.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/SetupDialogAnswer.h"

#include "output/PrintingSystem.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PaperNotice.h"
#include "outputwindows/PreviewWindow.h"
#include "outputwindows/PrinterSetupDialog.h"
#include "printwindows/PrintWindow.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cups/cups.h>
#include <memory>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

const QString a4Queue = QStringLiteral("CorvaneA4Only");
const QString twoOnA4 = QStringLiteral("打印机不支持自定义纸张：每页 2 张 A4");

// The queue's PDF keeps no text, so forms are told apart by ink: a full block is one em wide.
const QString block = QString(QChar(0x2588));

int newestJob(const QString& queue)
{
    const QList<CupsJob> jobs = cupsJobs(queue);
    return jobs.isEmpty() ? 0 : jobs.last().id;
}

// The state of the first job on `queue` after job `after` with title `title`; 0 when none yet.
int jobStateAfter(const QString& queue, int after, const QString& title)
{
    int state = 0;
    for (const CupsJob& job : cupsJobs(queue))
        if (job.id > after && job.title == title)
            state = job.state;
    return state;
}

// Whole ems of ink in a box of the template (pixels), `down` tenths of a millimetre lower.
int emsOfInk(const QImage& image, const QRect& pixels, int down)
{
    const QRect region(qRound(pixels.x() * 254.0 / 96) - 5, qRound(pixels.y() * 254.0 / 96) - 5 + down,
                       qRound(pixels.width() * 254.0 / 96) + 10, qRound(pixels.height() * 254.0 / 96) + 10);
    return qRound(inkIn(image, region).width() / (11 * 254.0 / 72));
}

}

class TestPaperNotice : public QObject {
    Q_OBJECT
private:
    int a4Index = -1;

private Q_SLOTS:
    void initTestCase()
    {
        installFontSubstitutions();
        findCupsPdfQueue(PrintingSystem::current());
        a4Index = int(PrintingSystem::current().printerNames().indexOf(a4Queue));
        QVERIFY2(a4Index >= 0, "no CUPS queue CorvaneA4Only here (scripts/cups-test-printer.sh adds it)");
        QVERIFY2(PrintingSystem::current().printerNames().contains(cupsPdfQueueName()),
                 "no CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
    }

    // The clerk's way: the default queue takes the form's size (no notice); 设 置 in the preview
    // picks the A4-only queue and the preview says so; its 打印机设置 opens the setup again; the
    // print window says so too, its 打印机设置 switches back (no notice) and forth; 打 印 then
    // sends a batch of five as three A4 sheets, two forms on each, the fifth alone.
    void noticeFollowsThePrinterAndTheSheetsMatchIt()
    {
        Rows recipients;
        for (int k = 1; k <= 5; ++k)
            recipients << QStringList{block.repeated(k), "上海", "商行", "200001", "南京东路", "13900001234"};
        MainWindowFixture f(Rows{{block.repeated(2), "杭州", "青禾茶叶", "310012", "文三路", "13858123467"}}, recipients);
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Pd);
        QAction* entry = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
        QVERIFY(entry);
        const QString title = QStringLiteral("corvane-test-papernotice-%1").arg(QCoreApplication::applicationPid());
        for (const QString& old : cupsPdfFiles(title))
            QFile::remove(QDir(cupsPdfDirectory()).filePath(old));

        QString windowNoticeAtFirst = QStringLiteral("unset");
        QStringList previewNoticeAtOpen;   // of each preview
        QStringList previewNoticeAfterSetup;
        QList<int> previewPages;
        bool previewNoticeButtonOpensSetup = false;
        QStringList windowNotices;   // after each step in the print window
        QStringList offered;
        int jobBefore = 0;
        const bool opened = whileOpen(
            w, [entry] { entry->trigger(); },
            [&](PrintWindow& win) {
                PaperNotice* notice = win.findChild<PaperNotice*>(QStringLiteral("PaperNotice"));
                if (!notice)
                    return;
                windowNoticeAtFirst = notice->notice();
                TemplateReportPage& page = win.reportPage(win.shownTemplate());
                page.reportTitle = title;

                // Each preview, once laid out: 设 置 → the A4-only queue, or 打 印 on the last.
                QPointer<PreviewWindow> preview;
                connect(&page, &ReportPage::previewOpened, &win, [&preview](PreviewWindow* p) { preview = p; });
                int pass = 0;
                auto* poll = new QTimer(&win);
                connect(poll, &QTimer::timeout, &win, [&] {
                    if (!preview || !page.previewRun() || page.previewRun()->status() != PageRun::Status::Finished)
                        return;
                    poll->stop();
                    auto* shown = preview->findChild<PaperNotice*>(QStringLiteral("PaperNotice"));
                    previewPages << page.previewRun()->pageCount();
                    previewNoticeAtOpen << shown->notice();
                    if (pass == 3) {
                        jobBefore = newestJob(a4Queue);
                        QTest::mouseClick(preview->button(9), Qt::LeftButton);   // 打 印
                    } else {
                        const auto chosen = answerSetupDialog(a4Queue);
                        QTest::mouseClick(preview->button(8), Qt::LeftButton);   // 设 置
                        offered = chosen->printers;
                        previewNoticeAfterSetup << shown->notice();
                        if (pass == 1) {
                            const auto again = answerSetupDialog(QString());
                            QTest::mouseClick(shown->setupButton(), Qt::LeftButton);
                            previewNoticeButtonOpensSetup = again->seen;
                        }
                    }
                    QTest::mouseClick(preview->button(10), Qt::LeftButton);   // 关 闭
                });
                auto* previewButton = win.findChild<QToolButton*>(QStringLiteral("SpeedButton3"));
                const auto previewOnce = [&] {
                    ++pass;
                    poll->start(10);
                    QTest::mouseClick(previewButton, Qt::LeftButton);
                    windowNotices << notice->notice();
                };
                previewOnce();
                // The print window's own 打印机设置: back to the queue that takes the form's size.
                const auto toCustom = answerSetupDialog(cupsPdfQueueName());
                QTest::mouseClick(notice->setupButton(), Qt::LeftButton);
                windowNotices << (toCustom->seen ? notice->notice() : QStringLiteral("no dialog"));
                previewOnce();
                previewOnce();
                delete poll;
            });
        QVERIFY(opened);
        QCOMPARE(windowNoticeAtFirst, QString());
        QVERIFY2(offered.contains(a4Queue), qPrintable(offered.join(QLatin1Char(','))));
        // Laid out on the queue that takes the form's size, on it again, then on A4.
        QCOMPARE(previewPages, (QList<int>{5, 5, 3}));
        QCOMPARE(previewNoticeAtOpen, (QStringList{QString(), QString(), twoOnA4}));
        QCOMPARE(previewNoticeAfterSetup, (QStringList{twoOnA4, twoOnA4}));
        QVERIFY(previewNoticeButtonOpensSetup);
        QCOMPARE(windowNotices, (QStringList{twoOnA4, QString(), twoOnA4, twoOnA4}));
        QVERIFY(w.findChild<PaperNotice*>(QStringLiteral("PaperNotice"))->textLabel()->text() == twoOnA4);

        // The job on the A4-only queue: three A4 sheets, forms 1 and 2 on the first (the second
        // 127 mm lower), 3 and 4 on the second, 5 alone on the third.
        QTRY_VERIFY_WITH_TIMEOUT(jobStateAfter(a4Queue, jobBefore, title) == IPP_JSTATE_COMPLETED, 60000);
        const QSet<QString> files = cupsPdfFiles(title);
        QCOMPARE(files.size(), 1);
        const QString pdf = QDir(cupsPdfDirectory()).filePath(*files.begin());
        const QString info = toolOutput(QStringLiteral("pdfinfo"), {pdf});
        QCOMPARE(QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt(), 3);
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        QVERIFY2(qAbs(size.captured(1).toDouble() * 25.4 / 72 - 210) < 1, qPrintable(info));
        QVERIFY2(qAbs(size.captured(2).toDouble() * 25.4 / 72 - 297) < 1, qPrintable(info));
        // Template 1: slot 1 (sender 姓名) at 120, 100; slot 7 (recipient 姓名) at 120, 216; 1270 tenths high.
        const Catalogue& catalogue = w.model().catalogue();
        const QRect sender = catalogue.slot(1).rect.asQRect();
        const QRect recipient = catalogue.slot(7).rect.asQRect();
        for (int sheet = 1; sheet <= 3; ++sheet) {
            const QImage image = pdfPageAt254Dpi(pdf, sheet);
            QVERIFY(!image.isNull());
            for (int place = 0; place < 2; ++place) {
                const int form = (sheet - 1) * 2 + place + 1;
                const int down = place * 1270;
                QCOMPARE(emsOfInk(image, recipient, down), form <= 5 ? form : 0);
                QCOMPARE(emsOfInk(image, sender, down), form <= 5 ? 2 : 0);
            }
        }
        QFile::remove(pdf);
    }
};

QTEST_MAIN(TestPaperNotice)
#include "tst_paper_notice.moc"
