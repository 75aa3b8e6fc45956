// Batch printing: the batch windows' own connection and query, re-run on every activation,
// one page per row in row order with one sender, the single page of an empty or failed query,
// and the tool bar's note of sender and count.
#include "testsupport/AppTestSupport.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"

#include "book/List.h"
#include "core/Error.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "printwindows/BatchQuery.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/ViewBox.h"
#include "templates/BannerLabel.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

// The first field is the sender name looked for in slot 1 and the third the company looked for in
// slot 4; every page of a batch must carry both.
const QStringList senderRow{"王立新", "杭州",   "青禾茶叶", "310012", "文三路478号", "13858123467",
                            "",       "王立新", "",         "2026",   "01",          "05"};
// A second sender, listed first in some fixtures so that grid row 1 selects the other one; its
// name must then appear on no page.
const QStringList otherSender{"陈静", "宁波", "海曙文具", "315000", "中山西路9号", "13700002222"};

// Name, company and the last field all derive from the given name, so each page can be matched to
// exactly one row; for a name N the last field is 备注N, checked in slot 20.
QStringList recipientRow(const QString& name)
{
    return QStringList{name,          "上海", name + "商行", "200001", "南京东路",
                       "13900001234", "",     "茶叶",        "1",      "备注" + name};
}

// True only when the text was drawn at all and its baseline starts within 3 px of the slot's left
// edge, lies below the slot's top and is at most one pixel past QRect::bottom(); for a slot at y
// 216 with height 20, bottom() is 235, so baselines at 217 through 236 pass.
bool drawnInSlot(const RecordedSheet& sheet, const QString& text, const TextSlot& slot)
{
    // find gives null for text never drawn, and the && below stops before that pointer is read.
    const DrawnText* drawn = sheet.find(text);
    const QRect box = slot.rect.asQRect();
    return drawn && qAbs(drawn->baseline.x() - box.x()) <= 3 && drawn->baseline.y() > box.top()
           && drawn->baseline.y() <= box.bottom() + 1;
}

}

class TestBatch : public QObject {
    Q_OBJECT
private:
    // Records every print job the windows send; it lives across all tests, so tests that count
    // jobs clear it first.
    InstalledPrintingDouble printing;

    // Looks the action up by object name in that window kind's template menu and fails if it is
    // absent; otherwise the result is whileOpen's, which gets the window, a trigger that fires the
    // action, and the checks to run.
    static bool openFromMenu(MainWindowFixture& f, PrintWindowKind kind, const QString& item,
                             const std::function<void(PrintWindow&)>& inside)
    {
        QAction* action = f.form().templateMenu(kind)->findChild<QAction*>(item);
        return action
               && whileOpen(
                   *f.form().printWindow(kind), [action] { action->trigger(); }, inside);
    }

private Q_SLOTS:
    void initTestCase()
    {
        installFontSubstitutions();
        // Every test sees this single-printer list.
        printing.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"), 96)};
    }

    void threeRowsGiveThreePagesInRowOrderWithOneSender()
    {
        // otherSender comes first so that grid row 1 is the sender the pages must show.
        MainWindowFixture f(Rows{otherSender, senderRow},
                            Rows{recipientRow("孙悦"), recipientRow("周强"), recipientRow("吴敏")});
        f.clickRow(QStringLiteral("DBGridEh1"), 1);   // the sender grid: 王立新
        QCOMPARE(f.form().senders()->currentRow(), 1);
        // Taken before opening so the catalogue's slot rectangles can still be read after the
        // window has closed.
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Pd);
        const Catalogue& catalogue = w.model().catalogue();
        QList<std::shared_ptr<QPicture>> pages;
        QStringList firstRowAfterPreview;
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3", [&](PrintWindow& win) {
            // The summary names the selected sender and the row count, three here.
            QCOMPARE(win.findChild<QLabel*>("BatchSummary")->text(), QStringLiteral("寄件人：王立新 · 共 3 张"));
            pages = previewPages(win);
            // The batch leaves the query on its last row; activation brings back the first.
            win.activateWindow();
            QTRY_VERIFY(win.isActiveWindow());
            // The slot-7 view shows the query's current recipient; after activation it must be the
            // first row again.
            firstRowAfterPreview = win.viewBox(7)->lines();
        }));
        QCOMPARE(pages.size(), 3);
        const QStringList names{"孙悦", "周强", "吴敏"};
        for (int k = 0; k < 3; ++k) {
            const RecordedSheet sheet = replay(*pages.at(k));
            // On page k only row k's recipient may appear, in slot 7 and its remark in slot 20,
            // alongside the one selected sender.
            QVERIFY2(drawnInSlot(sheet, names.at(k), catalogue.slot(7)), qPrintable(sheet.allText()));
            QVERIFY(drawnInSlot(sheet, "备注" + names.at(k), catalogue.slot(20)));
            QVERIFY(drawnInSlot(sheet, "王立新", catalogue.slot(1)));
            QVERIFY(drawnInSlot(sheet, "青禾茶叶", catalogue.slot(4)));
            QVERIFY(!sheet.find("陈静"));
            for (int other = 0; other < 3; ++other)
                if (other != k)
                    QVERIFY(!sheet.find(names.at(other)));
            // The banner is matched after removing the '|' characters from the recorded text.
            QVERIFY2(sheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(sheet.allText()));
        }
        QCOMPARE(firstRowAfterPreview, QStringList{"孙悦"});
    }

    void recipientAddedAfterStartUpIsInTheNextBatch()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipientRow("孙悦")});
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Pd);
        // The query read at start-up holds the single row.
        QCOMPARE(w.batch()->rows()->rowCount(), 1);
        // Added on the recipient page, through the main window's own list.
        List& recipients = *f.form().recipients();
        // The row goes in through the main window's list, not through the batch query, so only a
        // re-run can see it.
        recipients.append();
        recipients.field(QStringLiteral("姓名")).setText(QStringLiteral("新来的"));
        recipients.post();
        QCOMPARE(w.batch()->rows()->rowCount(), 1);   // a snapshot until activated
        QList<std::shared_ptr<QPicture>> pages;
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3", [&](PrintWindow& win) {
            // Activation re-ran the query, so the new row is counted and printed as page 2, after
            // the existing row.
            QCOMPARE(win.batch()->rows()->rowCount(), 2);
            QCOMPARE(win.batchSummary(), QStringLiteral("寄件人：王立新 · 共 2 张"));
            pages = previewPages(win);
        }));
        QCOMPARE(pages.size(), 2);
        QVERIFY(replay(*pages.at(1)).find("新来的"));
    }

    void emptyImportListGivesOnePageWithTheSender()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipientRow("孙悦")});
        // The Ped window's query reads the excel table (renamed away in the failed-requery test),
        // which this fixture leaves empty, so the recipient given here never reaches it.
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Ped);
        QList<std::shared_ptr<QPicture>> pages;
        QVERIFY(openFromMenu(f, PrintWindowKind::Ped, "EMS4", [&](PrintWindow& win) {
            QVERIFY(win.viewBox(7)->lines().isEmpty());
            QCOMPARE(win.viewBox(1)->lines(), QStringList{"王立新"});
            // With no rows the summary says so and still promises one page, which carries only the
            // sender.
            QCOMPARE(win.batchSummary(), QStringLiteral("寄件人：王立新 · 收件人为空，共 1 张"));
            pages = previewPages(win);
        }));
        QCOMPARE(pages.size(), 1);
        const RecordedSheet sheet = replay(*pages.first());
        QVERIFY(drawnInSlot(sheet, "王立新", w.model().catalogue().slot(1)));
        QVERIFY(!sheet.find("孙悦"));
        QVERIFY2(sheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(sheet.allText()));
    }

    // A query that cannot run again reaches the error box, stays closed, and gives the single
    // page; the next activation that succeeds opens it again.
    void failedRequeryGivesTheErrorAndTheSinglePage()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipientRow("孙悦")});
        // Renaming the table makes the Ped window's query fail to run.
        f.book.exec(QStringLiteral("alter table excel rename to excel_away"));
        PrintWindow& w = *f.form().printWindow(PrintWindowKind::Ped);
        QList<std::shared_ptr<QPicture>> pages;
        QVERIFY(openFromMenu(f, PrintWindowKind::Ped, "EMS4", [&](PrintWindow& win) {
            // The failed query is left inactive, so no row is shown in slot 7.
            QVERIFY(!win.batch()->rows()->isActive());
            QVERIFY(win.viewBox(7)->lines().isEmpty());
            QCOMPARE(win.batchSummary(), QStringLiteral("寄件人：王立新 · 收件人未能读取，共 1 张"));
            pages = previewPages(win);
        }));
        // One box for the opening, not one for every activation that follows it.
        QCOMPARE(f.dialogs.messages.size(), 1);
        // The box uses the stop icon, and its text carries the engine's message naming the missing
        // table.
        QCOMPARE(f.dialogs.messages.first().icon, MessageIcon::Stop);
        QVERIFY2(f.dialogs.messages.first().text.contains(QStringLiteral("excel")),
                 qPrintable(f.dialogs.texts().join('\n')));
        QCOMPARE(pages.size(), 1);
        QVERIFY(replay(*pages.first()).find("王立新"));

        // The table is restored and a row added, so the next opening must run the query and show
        // that row.
        f.book.exec(QStringLiteral("alter table excel_away rename to excel"));
        f.book.insert(QStringLiteral("excel"), recipientRow("郑导"));
        // Cleared so the check below counts only boxes from the second opening.
        f.dialogs.clear();
        QVERIFY(openFromMenu(f, PrintWindowKind::Ped, "EMS4", [&](PrintWindow& win) {
            QVERIFY(win.batch()->rows()->isActive());
            QCOMPARE(win.viewBox(7)->lines(), QStringList{"郑导"});
        }));
        QVERIFY(f.dialogs.messages.isEmpty());
        Q_UNUSED(w);
    }

    void changingTheSenderChangesTheNextBatch()
    {
        MainWindowFixture f(Rows{senderRow, otherSender}, Rows{recipientRow("孙悦"), recipientRow("周强")});
        QList<std::shared_ptr<QPicture>> pages;
        // Grid row 1 is otherSender here, since senderRow comes first.
        f.clickRow(QStringLiteral("DBGridEh1"), 1);
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "N30", [&](PrintWindow& win) {   // 顺丰 模板一
            QCOMPARE(win.batchSummary(), QStringLiteral("寄件人：陈静 · 共 2 张"));
            pages = previewPages(win);
        }));
        QCOMPARE(pages.size(), 2);
        for (const auto& page : pages) {
            QVERIFY(replay(*page).find("陈静"));
            // The sender not selected appears on no page.
            QVERIFY(!replay(*page).find("王立新"));
        }
    }

    // A clerk clicking the batch window (or Alt+Tab) while its batch is laid out for the preview
    // or for the printer: the run's rows are neither moved nor read again, so every row gives
    // exactly one page and one sheet, in order; the query is re-run once the run is over.
    void activationDuringARunNeitherMovesNorRerunsTheQuery()
    {
        Rows recipients;
        QStringList names;
        // Forty rows give the runs many progress steps, each of which activates the window below.
        for (int k = 1; k <= 40; ++k) {
            names << QStringLiteral("收件人%1").arg(k);
            recipients << recipientRow(names.last());
        }
        MainWindowFixture f(Rows{senderRow}, recipients);
        // The job list is cleared so that exactly one job from this test can be counted.
        printing.jobs.clear();
        QList<std::shared_ptr<QPicture>> pages;
        int activations = 0;
        int rowsAfterwards = 0;
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3", [&](PrintWindow& win) {
            TemplateReportPage& page = win.reportPage(win.shownTemplate());
            // Every progress step of either run activates the window; a row added on the way
            // would show in a re-run query.
            const auto activate = [&] {
                // Only the first activation adds a recipient; a query re-run during the run would
                // then give 41 pages or sheets, or move a later row out of its place.
                if (activations++ == 0)
                    f.book.insert(QStringLiteral("inr"), recipientRow(QStringLiteral("半路加的")));
                QEvent activation(QEvent::WindowActivate);
                // sendEvent delivers the activation at once, inside the progress signal, so no
                // window manager or event-loop turn is needed.
                QCoreApplication::sendEvent(&win, &activation);
            };
            QPointer<PreviewWindow> preview;
            // The preview's run exists only once the preview opens, so the hook on its progress is
            // made here.
            connect(&page, &ReportPage::previewOpened, &win, [&](PreviewWindow* opened) {
                preview = opened;
                connect(page.previewRun(), &PageRun::progressChanged, &win, activate);
            });
            // The printer run is hooked the same way when printing starts from the preview.
            connect(&page, &ReportPage::printStarted, &win,
                    [&](PageRun* run, QWidget*) { connect(run, &PageRun::progressChanged, &win, activate); });
            QTimer poll;
            // Polls every 5 ms until the preview is open and its run is Finished with the page
            // available, then collects the laid-out pages, prints from the preview and closes it.
            connect(&poll, &QTimer::timeout, &win, [&] {
                PageRun* run = page.previewRun();
                if (!preview || !run || run->status() != PageRun::Status::Finished || !page.available())
                    return;
                poll.stop();
                // Runs number their pages from 1; release hands each page to the shared pointer.
                for (int n = 1; n <= run->pagesFinished(); ++n)
                    pages << std::shared_ptr<QPicture>(run->page(n).release());
                preview->button(9)->click();   // 打 印
                preview->close();
            });
            poll.start(5);
            // The poll timer and the captured locals must outlive both runs, which the code
            // expects to be over by the time this click returns.
            win.findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
            // Removes the page's hooks to the window so the activation below adds no row and hooks
            // nothing.
            disconnect(&page, nullptr, &win, nullptr);
            win.activateWindow();
            // Once the runs are over activation re-runs the query: 40 rows plus the one added on
            // the way make 41.
            QTRY_COMPARE(win.batch()->rows()->rowCount(), 41);
            rowsAfterwards = win.batch()->rows()->rowCount();
        }));
        // At least 20 activations show that the mid-run path was really taken.
        QVERIFY2(activations >= 20, qPrintable(QString::number(activations)));
        QCOMPARE(rowsAfterwards, 41);
        QCOMPARE(pages.size(), 40);
        QCOMPARE(printing.jobs.size(), 1);
        // Forty pages and forty sheets in one job, each with its row's name in order, show the
        // runs kept their rows.
        QCOMPARE(printing.jobs.first().sheets.size(), 40);
        // The window reference no longer exists here, so the catalogue is reached through the
        // form.
        const Catalogue& catalogue = f.form().printWindow(PrintWindowKind::Pd)->model().catalogue();
        for (int k = 0; k < 40; ++k) {
            QVERIFY2(drawnInSlot(replay(*pages.at(k)), names.at(k), catalogue.slot(7)), qPrintable(names.at(k)));
            QVERIFY2(printing.jobs.first().sheets.at(k).find(names.at(k)), qPrintable(names.at(k)));
        }
    }

    // The preview keeps its own caption and an empty third panel; the print job is named for
    // what it is, since a queue shows a job without a name as untitled.
    void previewCaptionStaysAndTheJobIsNamed()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipientRow("孙悦"), recipientRow("周强"), recipientRow("吴敏")});
        printing.jobs.clear();
        QString caption, panel, windowCaption;
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3", [&](PrintWindow& win) {
            // The window's caption is kept to build the expected job name below.
            windowCaption = win.windowTitle();
            TemplateReportPage& page = win.reportPage(win.shownTemplate());
            QPointer<PreviewWindow> preview;
            connect(&page, &ReportPage::previewOpened, &win, [&](PreviewWindow* opened) { preview = opened; });
            QTimer poll;
            connect(&poll, &QTimer::timeout, &win, [&] {
                if (!preview || !page.previewRun() || !page.available())
                    return;
                poll.stop();
                caption = preview->windowTitle();
                // Panel index 2 is the third panel, which must hold no text.
                panel = preview->statusPanel(2)->text();
                preview->button(9)->click();   // 打 印
                preview->close();
            });
            poll.start(5);
            win.findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
            disconnect(&page, nullptr, &win, nullptr);
        }));
        QVERIFY(!windowCaption.isEmpty());
        QCOMPARE(caption, QStringLiteral("打印预览"));
        QCOMPARE(panel.trimmed(), QString());
        QCOMPARE(printing.jobs.size(), 1);
        // The job name joins the window caption and the row count, three sheets here.
        QCOMPARE(printing.jobs.first().documentName, QStringLiteral("Corvane · %1 · 3 张").arg(windowCaption));
    }

    // 关闭窗口 while the window's preview is open closes the preview first and then the window,
    // whose modal loop has ended: the menu opens it again. While a print of it runs, the close
    // is refused.
    void closeWhilePreviewOrPrintIsOpen()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipientRow("孙悦"), recipientRow("周强")});
        QPointer<PreviewWindow> preview;
        bool visibleDuringPrint = false;
        bool previewGone = false;
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3", [&](PrintWindow& win) {
            TemplateReportPage& page = win.reportPage(win.shownTemplate());
            // Every progress step of the print tries to close the window and records whether it is
            // still visible; the close must be refused.
            connect(&page, &ReportPage::printStarted, &win, [&](PageRun* run, QWidget*) {
                connect(run, &PageRun::progressChanged, &win, [&] {
                    pressClose(win);
                    visibleDuringPrint = win.isVisible();
                });
            });
            connect(&page, &ReportPage::previewOpened, &win, [&](PreviewWindow* opened) { preview = opened; });
            QTimer poll;
            connect(&poll, &QTimer::timeout, &win, [&] {
                if (!preview || !page.previewRun() || !page.available())
                    return;
                poll.stop();
                preview->button(9)->click();   // 打 印, with a close tried on the way
                // Pressed after printing, while the preview is still open, so the close goes
                // through the preview first.
                pressClose(win);
            });
            poll.start(5);
            win.findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
            disconnect(&page, nullptr, &win, nullptr);
            // The preview counts as gone when it was deleted, which clears the QPointer, or is
            // only hidden.
            previewGone = !preview || !preview->isVisible();
            QVERIFY(!win.isVisible());
        }));
        QVERIFY(visibleDuringPrint);
        QVERIFY(previewGone);
        // Reopening from the menu proves the window's modal loop ended with the close.
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3", [](PrintWindow& win) { QVERIFY(win.isVisible()); }));
    }

    void ownConnectionFailsWithTheEnginesText()
    {
        // The book is built with false; the test expects the query's own connection then to fail
        // to open.
        TemporaryAddressBook book(false);
        try {
            // BatchQuery opens its own connection in its constructor, which must throw Error
            // carrying the engine's message.
            BatchQuery query(QStringLiteral("select * from inr"));
            QFAIL("a missing database opened");
        } catch (const Error& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }
};

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
