// The preview window over a real page run: status, progress, thumbnails, zoom, keys, the
// setup and print buttons, closing (also in the middle of a batch or of a print run).
#include "output/PageRun.h"
#include "outputwindows/PageImage.h"
#include "outputwindows/PaperNotice.h"
#include "outputwindows/PreviewPageView.h"
#include "outputwindows/PreviewWindow.h"
#include "outputwindows/ThumbGrid.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PreviewLayout.h"
#include "testsupport/PrintingTestDouble.h"

#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace corvane;
using namespace corvane::test;

class TestPreviewWindow : public QObject {
    Q_OBJECT
private:
    // Stands in for the printing system. Each test reads its recorded jobs and setup requests and
    // may set its answer to the setup dialog.
    InstalledPrintingDouble system;

private Q_SLOTS:
    // Runs before every test function, undoing the printers, the recorded jobs and requests, and
    // the setup answer that earlier tests changed.
    void init()
    {
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"))};
        system.jobs.clear();
        system.setupRequests.clear();
        system.answerSetup = nullptr;
    }

    void singleWaybill()
    {
        OutputWaybill waybill;
        QString statusAtOpen;
        QStringList statusAfter;
        int thumbRows = -1;
        QString progressPanel;
        QString caption;
        QRect geometry;
        QStringList captions;
        // previewOpened fires before anything is laid out, which is why the status then reads 第
        // 1/0 页. Values are captured into locals and compared only after preview() returns.
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            statusAtOpen = window->statusPanel(1)->text();
            caption = window->windowTitle();
            geometry = window->frameGeometry();
            for (int i = 1; i <= 10; ++i)
                captions << window->button(i)->text();
            QCOMPARE(window->tabs()->tabText(0), QStringLiteral("缩略图"));
            // whenLaidOut runs its callback once the run has laid the page out; here the count has
            // reached 1 and the view holds a page.
            whenLaidOut(waybill.page, window, [&, window] {
                statusAfter << window->statusPanel(1)->text();
                thumbRows = window->thumbGrid()->rowCount();
                progressPanel = window->statusPanel(0)->text();
                QVERIFY(window->QRPreview()->image()->hasPage());
            });
        });
        waybill.page.preview();
        QCOMPARE(waybill.beforePrintCalls, 1);
        QCOMPARE(statusAtOpen, QStringLiteral("第 1/0 页"));
        QCOMPARE(statusAfter, QStringList{QStringLiteral("第 1/1 页")});
        QCOMPARE(thumbRows, 1);
        QCOMPARE(progressPanel, QStringLiteral("0%"));
        QCOMPARE(caption, QStringLiteral("打印预览"));
        // Buttons are numbered 1 to 10 in this order; the other tests click them by these numbers,
        // e.g. 3 is 缩放100%, 8 is 设 置, 9 is 打 印 and 10 is 关 闭.
        QCOMPARE(captions, (QStringList{"合适大小", "合适宽度", "缩放100%", "首 页", "上一页", "下一页", "末 页",
                                        "设 置", "打 印", "关 闭"}));
        // The window fills the primary screen's available area rather than opening at a default
        // size.
        QCOMPARE(geometry, QGuiApplication::primaryScreen()->availableGeometry());
        QVERIFY(!waybill.page.previewRun());   // released with the window
        QVERIFY(waybill.page.available());
    }

    void batchCountsUpWhilePageOneStaysInView()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(40));
        QStringList statuses;
        QStringList progressTexts;
        int rowsAtEnd = 0;
        int pageInView = 0;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            // Each pageAvailable records the status. The count grows while the first page stays
            // current, so only the number after the slash changes.
            connect(window->run(), &PageRun::pageAvailable, this,
                    [&, window](int) { statuses << window->statusPanel(1)->text(); });
            connect(window->run(), &PageRun::progressChanged, this, [&, window](int) {
                const QString text = window->statusPanel(0)->text();
                // Only changes are recorded, so repeated signals with the same percentage leave
                // one entry.
                if (progressTexts.isEmpty() || progressTexts.last() != text)
                    progressTexts << text;
            });
            whenLaidOut(waybill.page, window, [&, window] {
                rowsAtEnd = window->thumbGrid()->rowCount();
                pageInView = window->QRPreview()->pageNumber();
            });
        });
        waybill.page.preview();
        QStringList expected;
        // Forty rows give 第 1/2 页 through 第 1/40 页, then 第 1/40 页 once more when the run ends;
        // forty entries in all.
        for (int n = 2; n <= 40; ++n)
            expected << QStringLiteral("第 1/%1 页").arg(n);
        expected << QStringLiteral("第 1/40 页");   // the last page, at the end of the run
        QCOMPARE(statuses, expected);
        QStringList percents{QStringLiteral("0%")};   // 2% is below the 5% step
        // Nineteen steps of 5 from 5% to 95%, then an empty panel once the run has finished.
        for (int p = 5; p <= 95; p += 5)
            percents << QString::number(p) + QLatin1Char('%');
        percents << QString();
        QCOMPARE(progressTexts, percents);
        QCOMPARE(rowsAtEnd, 40);
        QCOMPARE(pageInView, 1);
    }

    void zoom()
    {
        OutputWaybill waybill;
        QSize at100;
        int fitZoom = 0;
        int expectedFit = 0;
        int afterBadZoom = 0;
        QSize afterBadSize;
        QPoint centred;
        QPoint expectedCentre;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [&, window] {
                PreviewPageView* view = window->QRPreview();
                QCOMPARE(view->zoomMode(), PreviewPageView::ZoomMode::FitPage);
                const QSize area = view->maximumViewportSize();
                // The fit zoom is the smaller of the two ratios. For an area of 1000 by 600:
                // 1000/869*95 rounds to 109 and 600/480*95 rounds to 119, so 109 is expected.
                expectedFit = qMin(qRound(area.width() / 869.0 * 95), qRound(area.height() / 480.0 * 95));
                fitZoom = view->zoom();
                window->button(3)->click();
                at100 = view->image()->size();
                // A centred image sits half the spare space from each edge; where the image is
                // larger than the viewport, the offset is clamped to 0.
                expectedCentre =
                    QPoint(qMax(0, (area.width() - at100.width()) / 2), qMax(0, (area.height() - at100.height()) / 2));
                centred = view->image()->pos();
                // Both 1 and 2001 lie outside what the view accepts. Neither call changes the
                // zoom, so it stays at the 100 set by button 3 and the image keeps its size.
                view->setZoom(1);
                view->setZoom(2001);
                afterBadZoom = view->zoom();
                afterBadSize = view->image()->size();
            });
        });
        waybill.page.preview();
        QCOMPARE(fitZoom, expectedFit);
        QCOMPARE(at100, QSize(873, 484));
        QCOMPARE(centred, expectedCentre);
        QCOMPARE(afterBadZoom, 100);
        QCOMPARE(afterBadSize, QSize(873, 484));
    }

    void keysAndButtonsMoveBetweenPages_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("button");   // 0: the key is used
        QTest::addColumn<int>("expectedPage");
        QTest::newRow("Ctrl+PageDown: last") << 2 << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 0 << 6;
        QTest::newRow("Shift+PageDown: next") << 2 << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << 0 << 3;
        // With Shift held as well, Ctrl+PageDown moves one page on rather than to the last page.
        QTest::newRow("Ctrl+Shift+PageDown: next")
            << 2 << int(Qt::Key_PageDown) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << 3;
        QTest::newRow("PageUp: previous") << 4 << int(Qt::Key_PageUp) << 0 << 0 << 3;
        QTest::newRow("Ctrl+PageUp: first") << 4 << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 0 << 1;
        QTest::newRow("Home") << 4 << int(Qt::Key_Home) << 0 << 0 << 1;
        QTest::newRow("End") << 2 << int(Qt::Key_End) << 0 << 0 << 6;
        // At either end, a move past the first or last page leaves the page where it is, as in the
        // 下一页 on the last page row.
        QTest::newRow("PageUp on page 1") << 1 << int(Qt::Key_PageUp) << 0 << 0 << 1;
        QTest::newRow("首 页") << 4 << 0 << 0 << 4 << 1;
        QTest::newRow("上一页") << 4 << 0 << 0 << 5 << 3;
        QTest::newRow("下一页") << 4 << 0 << 0 << 6 << 5;
        QTest::newRow("末 页") << 2 << 0 << 0 << 7 << 6;
        QTest::newRow("下一页 on the last page") << 6 << 0 << 0 << 6 << 6;
    }
    void keysAndButtonsMoveBetweenPages()
    {
        QFETCH(int, startPage);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, button);
        QFETCH(int, expectedPage);
        OutputWaybill waybill;
        waybill.useRows(numberedRows(6));
        int page = 0;
        int selectedRow = -1;
        QString status;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [&, window] {
                // The page is chosen first, so that each row's key or button starts from its own
                // page.
                window->showPage(startPage);
                if (button)
                    window->button(button)->click();
                else
                    QTest::keyClick(window->QRPreview(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                page = window->QRPreview()->pageNumber();
                selectedRow = window->thumbGrid()->currentRow();
                status = window->statusPanel(1)->text();
                QVERIFY(window->QRPreview()->image()->hasPage());
            });
        });
        waybill.page.preview();
        QCOMPARE(page, expectedPage);
        QCOMPARE(status, QStringLiteral("第 %1/6 页").arg(expectedPage));
        // The thumbnail rows count from 0, so the selection is one less than the page shown.
        QCOMPARE(selectedRow, expectedPage - 1);
    }

    void selectingAThumbnailShowsItsPage()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(4));
        int page = 0;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [&, window] {
                // Row 2, counted from 0, is the third thumbnail, so page 3 comes into view.
                window->thumbGrid()->selectRow(2);
                page = window->QRPreview()->pageNumber();
            });
        });
        waybill.page.preview();
        QCOMPARE(page, 3);
    }

    void lastPageDuringABatchShowsTheUnfinishedPageEmpty()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(8));
        PreviewWindow* preview = nullptr;
        bool emptyWhileLaidOut = false;
        int pageShown = 0;
        bool filledLater = false;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            preview = window;
            whenLaidOut(waybill.page, window, [&, window] { filledLater = window->QRPreview()->image()->hasPage(); });
        });
        // The fixture's handler is kept and called first, so beforePrintCalls still counts rows
        // while the test adds its own step.
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            if (waybill.beforePrintCalls == 6) {
                // The last page reachable at this moment is the unfinished one. It is shown empty,
                // and filledLater confirms that it is drawn once the run ends.
                preview->button(7)->click();   // 末 页: page 5 is being laid out
                pageShown = preview->QRPreview()->pageNumber();
                emptyWhileLaidOut = !preview->QRPreview()->image()->hasPage();
            }
        };
        waybill.page.preview();
        QCOMPARE(pageShown, 5);
        QVERIFY(emptyWhileLaidOut);
        QVERIFY(filledLater);
    }

    void closingDuringABatchStopsBeforeTheNextRow()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(100));
        PreviewWindow* preview = nullptr;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) { preview = window; });
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            // Closing at the tenth row must stop the run before the eleventh row is laid out, so
            // beforePrintCalls stays 10.
            if (waybill.beforePrintCalls == 10)
                preview->button(10)->click();
        };
        QPointer<PreviewWindow> watch;
        // A second connection that keeps a QPointer, so the test can see whether the window object
        // was deleted after it closed.
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) { watch = window; });
        waybill.page.preview();
        QCOMPARE(waybill.beforePrintCalls, 10);
        QVERIFY(!waybill.page.previewRun());
        QVERIFY(waybill.page.available());
        // The window is deleted through a posted DeferredDelete. Delivering those events is what
        // lets the QPointer clear.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
        // A new preview lays the page out again, in a new window.
        waybill.page.band.beforePrint = handler;
        connect(&waybill.page, &ReportPage::previewOpened, this,
                [&](PreviewWindow* window) { whenLaidOut(waybill.page, window, [] {}); });
        waybill.page.preview();
        QCOMPARE(waybill.beforePrintCalls, 110);
    }

    // The preview window closes only by its close button or the title bar's close box; Escape,
    // which a dialog takes as "reject", must not hide it behind the run's back.
    void escapeNeitherHidesTheWindowNorLeavesTheRunGoing()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(30));
        QPointer<PreviewWindow> preview;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) { preview = window; });
        bool visibleAfterEscape = false;
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            if (waybill.beforePrintCalls == 10) {
                // Escape is pressed at the tenth row. The run must keep going, which the close at
                // row 20 and the final count of 20 show.
                QTest::keyClick(preview, Qt::Key_Escape);
                visibleAfterEscape = preview && preview->isVisible();
            }
            if (waybill.beforePrintCalls == 20 && preview)
                preview->close();
        };
        waybill.page.preview();
        QVERIFY(visibleAfterEscape);
        QCOMPARE(waybill.beforePrintCalls, 20);
        QVERIFY(!waybill.page.previewRun());
        QVERIFY(waybill.page.available());
    }

    void setupGreysTheZoomButtonsAndLimitsThePages()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(5));
        // The setup answer returns false, as if the dialog were cancelled; the request is still
        // recorded below.
        system.answerSetup = [](PrinterSetupRequest&) { return false; };
        QList<bool> enabled;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [&, window] {
                window->button(8)->click();
                for (int i = 1; i <= 10; ++i)
                    enabled << window->button(i)->isEnabled();
            });
        });
        waybill.page.preview();
        // After the setup, the three zoom buttons are disabled, while the page, setup, print and
        // close buttons stay enabled.
        QCOMPARE(enabled, (QList<bool>{false, false, false, true, true, true, true, true, true, true}));
        QCOMPARE(system.setupRequests.size(), 1);
        // The setup is offered pages 1 to 5, matching the five rows laid out for the preview.
        QCOMPARE(system.setupRequests.first().minPage, 1);
        QCOMPARE(system.setupRequests.first().maxPage, 5);
        QCOMPARE(system.setupRequests.first().toPage, 5);
    }

    void printButtonLaysThePageOutAgainForThePrinter()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(3));
        int pagesKept = 0;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [&, window] {
                // Each click starts its own print run, so the three rows are laid out again each
                // time: 3 for the preview + 3 + 3 = 9 calls and two jobs.
                window->button(9)->click();
                window->button(9)->click();
                pagesKept = window->run()->pagesFinished();
            });
        });
        waybill.page.preview();
        QCOMPARE(waybill.beforePrintCalls, 9);
        QCOMPARE(system.jobs.size(), 2);
        QCOMPARE(system.jobs.first().sheets.size(), 3);
        // The preview run keeps its three finished pages after the print runs.
        QCOMPARE(pagesKept, 3);
    }

    void closingThePreviewDuringAPrintRunAbortsTheJob()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(6));
        PreviewWindow* preview = nullptr;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            preview = window;
            whenLaidOut(waybill.page, window, [window] { window->button(9)->click(); });
        });
        auto handler = waybill.page.band.beforePrint;
        waybill.page.band.beforePrint = [&](DetailBand& band, bool& print) {
            handler(band, print);
            // Six calls lay out the preview; the three more reach the third row of the print run,
            // where the window is closed.
            if (waybill.beforePrintCalls == 6 + 3)   // third row of the print run
                preview->close();
        };
        waybill.page.preview();
        QCOMPARE(waybill.beforePrintCalls, 9);
        QCOMPARE(system.jobs.size(), 1);
        // The job is aborted and never ended, and the page is available again afterward.
        QVERIFY(system.jobs.first().aborted);
        QVERIFY(!system.jobs.first().ended);
        QVERIFY(waybill.page.available());
    }

    void thumbnailGeometryFollowsThePaper()
    {
        OutputWaybill waybill;
        ThumbGrid::Geometry geometry;
        int width = 0;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [&, window] {
                geometry = window->thumbGrid()->thumbLayout();
                width = window->thumbGrid()->width();
            });
        });
        waybill.page.preview();
        // The column is 4 pixels narrower than the grid, and the thumbnail 20 pixels narrower
        // again, 10 on each side as offsetX shows.
        QCOMPARE(geometry.columnWidth, width - 4);
        QCOMPARE(geometry.thumbWidth, width - 24);
        // The height follows the paper's 2300 by 1270 proportion, less the caption's text height.
        // For example, a thumbnail 230 wide is 127 high minus textHeight.
        QCOMPARE(geometry.thumbHeight, qRound(geometry.thumbWidth * 1270.0 / 2300.0 - geometry.textHeight));
        QCOMPARE(geometry.offsetX, 10);
    }

    // A printer that will not take the form's size: the preview says so, with how many forms go
    // on each sheet; its 打印机设置 opens the setup, and a printer that takes the size, chosen
    // there, clears the notice (so does one chosen with 设 置); one that does not brings it back.
    void paperNoticeFollowsThePrinterChosen()
    {
        system.printers = {PrintingTestDouble::a4OnlyPrinter(QStringLiteral("Office")),
                           PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"))};
        // The A4-only printer is the default, so the notice shows as soon as the window opens.
        system.defaultIndex = 0;
        // Answers are taken in order: the notice's button chooses Waybills (notice cleared), the
        // first 设 置 chooses Office (notice back), the second chooses Waybills again (cleared).
        QList<int> answers{1, 0, 1};
        system.answerSetup = [&answers](PrinterSetupRequest& request) {
            request.printerIndex = answers.takeFirst();
            return true;
        };
        OutputWaybill waybill;
        waybill.useRows(numberedRows(3));
        QStringList notices;
        bool shownAtOpen = false;
        int pages = 0;
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            PaperNotice* notice = window->findChild<PaperNotice*>(QStringLiteral("PaperNotice"));
            QVERIFY(notice);
            whenLaidOut(waybill.page, window, [&, window, notice] {
                shownAtOpen = notice->isVisible();
                pages = waybill.page.previewRun()->pageCount();
                notices << notice->textLabel()->text();
                QCOMPARE(notice->setupButton()->text(), QStringLiteral("打印机设置"));
                QTest::mouseClick(notice->setupButton(), Qt::LeftButton);
                notices << notice->notice();
                QTest::mouseClick(window->button(8), Qt::LeftButton);
                notices << notice->notice();
                QVERIFY(notice->isVisible());
                QTest::mouseClick(window->button(8), Qt::LeftButton);
                notices << notice->notice();
                QVERIFY(!notice->isVisible());
            });
        });
        waybill.page.preview();
        QVERIFY(shownAtOpen);
        QCOMPARE(pages, 2);   // three 127 mm forms, two on each A4 page
        const QString twoOnA4 = QStringLiteral("打印机不支持自定义纸张：每页 2 张 A4");
        QCOMPARE(notices, (QStringList{twoOnA4, QString(), twoOnA4, QString()}));
        QCOMPARE(system.setupRequests.size(), 3);
        // The last printer chosen stays in the page's settings after the window closes.
        QCOMPARE(waybill.page.printerSettings.printerIndex, 1);
    }

    // On A4 paper a 230 mm waybill is wider than the page: the page image and its thumbnails
    // show the page, with nothing of the band drawn beyond its outline.
    void nothingIsDrawnBeyondThePage()
    {
        system.printers = {PrintingTestDouble::a4OnlyPrinter(QStringLiteral("A4"))};
        OutputWaybill waybill;
        waybill.useRows(numberedRows(2));
        // The page is laid out straight into a PageRun, without a preview window, so the drawing
        // itself can be inspected.
        PageRun run(system);
        waybill.page.layout(run);
        QCOMPARE(run.settings().paperWidth, 2100.0);
        const std::unique_ptr<QPicture> page = run.page(1);
        QVERIFY(page);
        const int w = 149, h = 213;   // a thumbnail of the 193 px wide list
        // The image is 40 pixels wider than the thumbnail and filled dark grey. Any other colour
        // in that strip means something was drawn beyond the page.
        QImage image(w + 40, h, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        QPainter painter(&image);
        drawPageImage(painter, *page, w, h);
        painter.end();
        // The middle of the thumbnail is white, showing that the page was drawn at all before the
        // strip is checked.
        QCOMPARE(image.pixelColor(w / 2, h / 2), QColor(Qt::white));   // the page itself
        for (int y = 0; y < h; ++y)
            for (int x = w; x < w + 40; ++x)
                QVERIFY2(image.pixelColor(x, y) == QColor(Qt::darkGray),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_preview_window.moc"
