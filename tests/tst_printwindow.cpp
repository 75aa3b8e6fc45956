// The print windows end to end in the offscreen platform: opened from the main window's
// template menus on a selected sender and recipient, filled over the form picture, previewed
// through the page engine, moved and retyped, and kept as the user left them.
#include "testsupport/AppTestSupport.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"

#include "book/List.h"
#include "output/TemplateReportPage.h"
#include "printwindows/BatchQuery.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/TemplateMenus.h"
#include "printwindows/ViewBox.h"
#include "templates/BannerLabel.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

// outr: 姓名 城市 寄件单位 邮编 地址 手机 电话 签名 备注 年 月 日
const QStringList senderRow{"王立新",        "杭州",   "青禾茶叶", "310012", "文三路478号", "13858123467",
                            "0571-88001234", "王立新", "",         "2026",   "01",          "05"};
// inr / excel: 姓名 城市 收件单位 邮编 地址 手机 电话 内件品名 数量 备注
QStringList recipient(const QString& name, const QString& city = QStringLiteral("上海"))
{
    // The company column is derived from the name. For example, recipient("赵敏", "广州") gives 赵敏商行,
    // which the preview test later looks for in slot 10. The phone column is left empty.
    return QStringList{name, city,  name + QStringLiteral("商行"), "200001", "南京东路1号", "13900001111", "", "茶叶",
                       "2",  "易碎"};
}

// A thin wrapper so the preview tests read a page as a sheet. It returns what replay records, as a
// const value.
const RecordedSheet sheetOf(const QPicture& page)
{
    return replay(page);
}

// The text drawn at the top-left of slot K's box (baseline inside the box, start at its left).
bool drawnInSlot(const RecordedSheet& sheet, const QString& text, const TextSlot& slot)
{
    // If the text was never drawn, the slot check fails at once instead of comparing against a
    // missing position.
    const DrawnText* drawn = sheet.find(text);
    if (!drawn)
        return false;
    // The print rect is compared here, not the view rect, because the sheet comes from the page
    // engine's output.
    const QRect box = slot.rect.asQRect();
    // The baseline x may be up to 3 px from the box's left. The baseline y must be below the top
    // and at most one past QRect::bottom(), which is inclusive. For a box at y 100 with height 22,
    // bottom() is 121, so baselines at y 101 to 122 pass and one at y 100 fails.
    return qAbs(drawn->baseline.x() - box.x()) <= 3 && drawn->baseline.y() > box.top()
           && drawn->baseline.y() <= box.bottom() + 1;
}

}

// Each slot opens the main window in the offscreen platform through MainWindowFixture, so every
// case starts from a fresh form, fresh rows and fresh print windows. Only the printing double
// lives as long as the test object.
class TestPrintWindow : public QObject {
    Q_OBJECT
private:
    // Installed for the whole test object, so every fixture built by a slot sees the printers set
    // in initTestCase.
    InstalledPrintingDouble printing;

    // Dereferences the form's pointer without a check, so it relies on the form having made every
    // kind of print window.
    static PrintWindow& window(MainWindowFixture& f, PrintWindowKind kind) { return *f.form().printWindow(kind); }

    // Triggers a template entry of the main window and runs `inside` while its window is open.
    static bool openFromMenu(MainWindowFixture& f, PrintWindowKind kind, const QString& item,
                             const std::function<void(PrintWindow&)>& inside)
    {
        // The entry is looked up by its object name among the menu's children. A missing name
        // returns false, so the caller can report which item it was.
        QAction* action = f.form().templateMenu(kind)->findChild<QAction*>(item);
        if (!action)
            return false;
        // whileOpen triggers the action, which opens the modal window, then runs `inside`. Its
        // result is passed straight back to the test.
        return whileOpen(
            window(f, kind), [action] { action->trigger(); }, inside);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once, before any fixture builds a window, so every later font and metric comparison
        // runs against the same substitutions.
        installFontSubstitutions();
        // Replaces the double's printer list with this single printer for every test in this
        // object.
        printing.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"), 96)};
    }

    void startUpMakesTheFourWindowsHiddenInOrder()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        // Only direct children are taken, so widgets nested inside the print windows are not
        // counted. findChildren follows child order, so the comparison below also checks the order
        // of creation.
        const QList<PrintWindow*> windows = f.form().findChildren<PrintWindow*>(Qt::FindDirectChildrenOnly);
        QStringList names;
        for (PrintWindow* w : windows) {
            names << w->objectName();
            QVERIFY(!w->isVisible());
        }
        QCOMPARE(names, (QStringList{"DdForm", "EddForm", "PdForm", "PedForm"}));
        // Only the two batch kinds get a batch query here; Dd has none, and Edd is not checked.
        QVERIFY(window(f, PrintWindowKind::Pd).batch());
        QVERIFY(window(f, PrintWindowKind::Ped).batch());
        QVERIFY(!window(f, PrintWindowKind::Dd).batch());
        // The fixture has one sender row and one recipient row, and the batch query ends up
        // holding one row.
        QCOMPARE(window(f, PrintWindowKind::Pd).batch()->rows()->rowCount(), 1);
        // No template page is made until it is shown.
        for (int n = 1; n <= 33; ++n)
            QVERIFY(!window(f, PrintWindowKind::Dd).pageBuilt(n));
    }

    // Every entry of the four menus: right window, template, caption and height; only that
    // template shows, the tab row never does.
    void everyMenuEntryOpensItsWindowOnItsTemplate()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        int entries = 0;
        for (PrintWindowKind kind : allPrintWindowKinds) {
            for (const TemplateMenuRow& row : templateMenuRows()) {
                // Rows without a template number are menu entries that open no template, so they
                // are not counted.
                if (!row.templateNumber)
                    continue;
                // Each menu row names its item once per kind, in the order Dd, Pd, Edd, then Ped.
                // The same index mapping is used in the save-as test.
                const QString item = QString::fromLatin1(row.names[kind == PrintWindowKind::Dd    ? 0
                                                                   : kind == PrintWindowKind::Pd  ? 1
                                                                   : kind == PrintWindowKind::Edd ? 2
                                                                                                  : 3]);
                // A failing QVERIFY or QCOMPARE only returns from the lambda. This flag shows
                // afterwards whether the lambda ran all the way through.
                bool checked = false;
                const bool seen = openFromMenu(f, kind, item, [&](PrintWindow& w) {
                    const QString where = item + QLatin1Char(' ') + w.traits().objectName;
                    QVERIFY2(w.isModal(), qPrintable(where));
                    QCOMPARE(w.windowTitle(), QString::fromUtf8(row.windowCaption));
                    QCOMPARE(w.shownTemplate(), row.templateNumber);
                    // frameGeometry includes the window frame, so the menu row's height is the
                    // outer height. The width is compared as the client width.
                    QCOMPARE(w.frameGeometry().height(), row.height);
                    QCOMPARE(w.width(), w.traits().clientWidth);
                    // Only the chosen template's sheet is visible; the other 32 stay hidden.
                    for (int n = 1; n <= 33; ++n)
                        QCOMPARE(w.tabSheet(n)->isVisible(), n == row.templateNumber);
                    QVERIFY2(w.pageBuilt(row.templateNumber), qPrintable(where));
                    // The tool bar covers the tab row.
                    auto* bar = w.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->tabBar();
                    // The tab bar is mapped into window coordinates. Its bottom must stay above y
                    // 79, the height of Panel1 checked in the tool bar test, so the panel hides
                    // it.
                    const QRect tabs(bar->mapTo(&w, QPoint(0, 0)), bar->size());
                    QVERIFY2(tabs.bottom() < 79, qPrintable(QString::number(tabs.bottom())));
                    checked = true;
                });
                // `seen` fails if the menu item was missing; `checked` fails if the window never
                // ran the callback to its end.
                QVERIFY2(seen, qPrintable(item));
                QVERIFY2(checked, qPrintable(item));
                // After whileOpen returns, the modal window must be hidden again before the next
                // entry is triggered.
                QVERIFY(!window(f, kind).isVisible());
                ++entries;
            }
        }
        // 132 is four window kinds times the 33 menu rows that carry a template number.
        QCOMPARE(entries, 132);
    }

    void shunfengTwoThenThreeShowsOnlyTemplate18At642()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        // Template 9 is opened first, so the second open must hide 9 and resize the window from
        // 682 to 642.
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "N101", [](PrintWindow& w) {
            QCOMPARE(w.shownTemplate(), 9);
            QCOMPARE(w.frameGeometry().height(), 682);
        }));
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "N102", [](PrintWindow& w) {
            QCOMPARE(w.shownTemplate(), 18);
            QCOMPARE(w.frameGeometry().height(), 642);
            QCOMPARE(w.windowTitle(), QStringLiteral("顺丰快递单模板"));
            QVERIFY(!w.tabSheet(9)->isVisible());
            QVERIFY(w.tabSheet(18)->isVisible());
            // The page at 100 %, 25 px in, with the form picture under the boxes.
            QWidget* page = w.tabSheet(18)->findChild<QWidget*>(QStringLiteral("QuickRep18"));
            // The report page sits 25 px into the sheet at full size. The form picture below it is
            // 2 px shorter, 528 against the page's 530.
            QCOMPARE(page->geometry(), QRect(25, 0, 816, 530));
            auto* picture = page->findChild<QLabel*>(QStringLiteral("Image18"));
            QVERIFY(picture && !picture->pixmap().isNull());
            QCOMPARE(picture->geometry(), QRect(0, 0, 816, 528));
        }));
    }

    // The view boxes show the selected rows; the preview's page carries the same values in
    // the print boxes, the banner, and no picture.
    void previewCarriesTheSelectedRowsInThePrintBoxes()
    {
        // The second sender row has only a name and city. The sender grid stays on its first row,
        // so 王立新 is the sender.
        MainWindowFixture f(Rows{senderRow, {"张三", "北京"}}, Rows{recipient("李娜"), recipient("赵敏", "广州")});
        // Row 1 selects the second recipient, 赵敏, whose city is 广州.
        f.clickRow(QStringLiteral("DBGridEh2"), 1);   // the recipient grid
        QCOMPARE(f.form().recipients()->currentRow(), 1);
        // This is a reference to the window's own catalogue, taken before opening, so the slot
        // rects used below are the ones the page is laid out from.
        const Catalogue& catalogue = window(f, PrintWindowKind::Dd).model().catalogue();
        QList<std::shared_ptr<QPicture>> pages;
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "EMS1", [&](PrintWindow& w) {
            // The view box numbers are slot numbers: 1 the sender name, 7 the recipient name and
            // 12 the recipient city.
            QCOMPARE(w.viewBox(1)->lines(), QStringList{"王立新"});
            QCOMPARE(w.viewBox(7)->lines(), QStringList{"赵敏"});
            QCOMPARE(w.viewBox(12)->lines(), QStringList{"广州"});
            QVERIFY(w.viewBox(1)->isVisible());
            QCOMPARE(w.viewBox(1)->geometry(), QRect(120, 100, 97, 22));
            QVERIFY(w.bannerLabel(1)->isVisible());
            bool closedByItsButton = false;
            // The preview is driven while the modal window is still open. The flag reports whether
            // the preview was closed by its own button.
            pages = previewPages(w, &closedByItsButton);
            // The preview opened from the modal window takes the user's clicks.
            QVERIFY(closedByItsButton);
        }));
        // One sender and one selected recipient give exactly one page.
        QCOMPARE(pages.size(), 1);
        const RecordedSheet sheet = sheetOf(*pages.first());
        QVERIFY2(drawnInSlot(sheet, "王立新", catalogue.slot(1)), qPrintable(sheet.allText()));
        QVERIFY(drawnInSlot(sheet, "13858123467", catalogue.slot(2)));
        QVERIFY(drawnInSlot(sheet, "青禾茶叶", catalogue.slot(4)));
        QVERIFY(drawnInSlot(sheet, "赵敏", catalogue.slot(7)));
        QVERIFY(drawnInSlot(sheet, "赵敏商行", catalogue.slot(10)));
        QVERIFY(drawnInSlot(sheet, "广州", catalogue.slot(12)));
        QVERIFY(drawnInSlot(sheet, "易碎", catalogue.slot(20)));
        // The recipient that is not selected must not reach the page.
        QVERIFY(!sheet.find("李娜"));
        // The '|' characters are taken out of allText before the banner is searched for, so the
        // match doesn't depend on where they fall.
        QVERIFY2(sheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(sheet.allText()));
        // The preview page draws no image, so the form picture shown in the window is not printed.
        QCOMPARE(picturesDrawn(*pages.first()), 0);

        // The counter does see a picture when one is drawn.
        QPicture withPicture;
        QPainter painter(&withPicture);
        painter.drawImage(QPoint(0, 0), QImage(4, 4, QImage::Format_RGB32));
        painter.end();
        QCOMPARE(picturesDrawn(withPicture), 1);
    }

    void importWindowPrintsTheCurrentImportRow()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        // The row is put into the excel table before `imported()` is opened, so the import query
        // sees it.
        f.book.insert(QStringLiteral("excel"), recipient("周杰"));
        f.form().imported()->open();
        QList<std::shared_ptr<QPicture>> pages;
        // EMS2 opens the Edd window. That window takes its recipient from the import row, not from
        // the recipient grid that holds 李娜.
        QVERIFY(openFromMenu(f, PrintWindowKind::Edd, "EMS2", [&](PrintWindow& w) {
            QCOMPARE(w.viewBox(7)->lines(), QStringList{"周杰"});
            pages = previewPages(w);
        }));
        QCOMPARE(pages.size(), 1);
        QVERIFY(replay(*pages.first()).find("周杰"));
        QVERIFY(!replay(*pages.first()).find("李娜"));
    }

    void emptySenderStillGivesOneWaybill()
    {
        // No sender rows at all: sender view box 1 is empty, yet the preview still yields one page
        // with the recipient and the banner.
        MainWindowFixture f(Rows{}, Rows{recipient("李娜")});
        QList<std::shared_ptr<QPicture>> pages;
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "EMS1", [&](PrintWindow& w) {
            QVERIFY(w.viewBox(1)->lines().isEmpty());
            pages = previewPages(w);
        }));
        QCOMPARE(pages.size(), 1);
        const RecordedSheet sheet = replay(*pages.first());
        QVERIFY(sheet.find("李娜"));
        QVERIFY(!sheet.find("王立新"));
        QVERIFY2(sheet.allText().remove(QLatin1Char('|')).contains(bannerText()), qPrintable(sheet.allText()));
    }

    // Moves apply to every banner, view box and print box of all 33 templates, shown or not,
    // add up, and survive closing the window; the page shown later is made moved.
    void movesApplyToAllTemplatesAndAddUp()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        PrintWindow& w = window(f, PrintWindowKind::Dd);
        // A freshly built Dd catalogue is the unmoved reference, since the window's own copy
        // changes as the test moves it.
        const Catalogue before(PrintWindowKind::Dd);
        // Checks all 33 banners and all 597 slots, print and view rects alike, so templates that
        // were never shown are covered too.
        auto expectMoved = [&](int dx, int dy) {
            const Catalogue& now = w.model().catalogue();
            for (int n = 1; n <= 33; ++n)
                QCOMPARE(now.waybillTemplate(n).banner.asQPoint(),
                         before.waybillTemplate(n).banner.asQPoint() + QPoint(dx, dy));
            for (int k = 1; k <= 597; ++k) {
                QCOMPARE(now.slot(k).rect.asQRect(), before.slot(k).rect.asQRect().translated(dx, dy));
                QCOMPARE(now.slot(k).viewRect.asQRect(), before.slot(k).viewRect.asQRect().translated(dx, dy));
            }
        };
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "N99", [&](PrintWindow& win) {   // 申通 模板二: template 2
            // Edit1 with SpeedButton5 moves vertically: 10 gives (0, 10).
            win.findChild<QLineEdit*>("Edit1")->setText("10");
            win.findChild<QToolButton*>("SpeedButton5")->click();
            expectMoved(0, 10);
            QCOMPARE(win.viewBox(21)->geometry().topLeft(),
                     before.slot(21).viewRect.topLeft().asQPoint() + QPoint(0, 10));
            QCOMPARE(win.bannerLabel(2)->pos(), before.waybillTemplate(2).banner.asQPoint() + QPoint(0, 10));
            // The amount stays in Edit1, so a second click adds another 10, for 20. The next
            // amount, -20, brings the total back to 0.
            win.findChild<QToolButton*>("SpeedButton5")->click();
            expectMoved(0, 20);
            win.findChild<QLineEdit*>("Edit1")->setText("-20");
            win.findChild<QToolButton*>("SpeedButton5")->click();
            expectMoved(0, 0);
            // Left by Edit2 alone, whatever Edit1 holds; then with Edit1 empty.
            win.findChild<QLineEdit*>("Edit2")->setText("-5");
            win.findChild<QToolButton*>("SpeedButton6")->click();
            expectMoved(-5, 0);
            win.findChild<QLineEdit*>("Edit1")->clear();
            // After clearing Edit1, SpeedButton6 adds another -5, for -10. The vertical click with
            // an empty Edit1 is a no-op and shows no message.
            win.findChild<QToolButton*>("SpeedButton6")->click();
            win.findChild<QToolButton*>("SpeedButton5")->click();   // empty: nothing, no message
            expectMoved(-10, 0);
        }));
        // Not one dialog came up during all the moves above.
        QVERIFY(f.dialogs.messages.isEmpty());
        // Moving does not build template 14's page; it is first made when the window shows it.
        QVERIFY(!w.pageBuilt(14));
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "N98", [&](PrintWindow& win) {   // template 14
            // Edit2 keeps its text across closing and reopening the window, because the window is
            // hidden, not destroyed.
            QCOMPARE(win.findChild<QLineEdit*>("Edit2")->text(), QStringLiteral("-5"));
            QCOMPARE(win.viewBox(236)->geometry().topLeft(),
                     before.slot(236).viewRect.topLeft().asQPoint() + QPoint(-10, 0));
            QCOMPARE(win.bannerLabel(14)->pos(), before.waybillTemplate(14).banner.asQPoint() + QPoint(-10, 0));
        }));
        // The print boxes the engine lays out follow the model.
        TemplateReportPage& page = w.reportPage(14);
        page.fillBand();
        const BandElement* box = page.band.element("QRRichText236");
        QVERIFY(box);
        const TemplateRect expected = before.slot(236).rect;
        // The band works in tenths, so the expected x is the moved pixel x converted with
        // tenthsFromPixels. The y is unchanged because the vertical moves summed to 0.
        QCOMPARE(box->rect.x.value, tenthsFromPixels(expected.x - TemplatePixels(10)).value);
        QCOMPARE(box->rect.y.value, tenthsFromPixels(expected.y).value);
        // The other windows keep their own positions.
        const Catalogue& batchCopy = window(f, PrintWindowKind::Pd).model().catalogue();
        QCOMPARE(batchCopy.slot(236).rect.asQRect(), Catalogue(PrintWindowKind::Pd).slot(236).rect.asQRect());
    }

    void amountsThatDoNotConvertMoveNothing_data()
    {
        // `vertical` picks Edit1 with SpeedButton5 when true, or Edit2 with SpeedButton6 when
        // false, so the rows test both directions.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("letters") << "abc" << true;
        QTest::newRow("fraction") << "1.5" << true;
        QTest::newRow("trailing blank") << "10 " << false;
        QTest::newRow("sign alone") << "+" << true;
        QTest::newRow("blanks alone") << "   " << false;
        // 2147483648 is one past the largest 32-bit int, and -2147483649 one below the smallest.
        QTest::newRow("beyond 32 bits") << "2147483648" << true;
        QTest::newRow("below 32 bits") << "-2147483649" << false;
        QTest::newRow("hex prefix alone") << "0x" << true;
        QTest::newRow("two signs") << "--1" << false;
        QTest::newRow("full-width digits") << "１０" << true;
    }
    void amountsThatDoNotConvertMoveNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, vertical);
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        const Catalogue before(PrintWindowKind::Edd);
        QVERIFY(openFromMenu(f, PrintWindowKind::Edd, "EMS2", [&](PrintWindow& w) {
            // After the error the window stays open and the edit keeps the rejected text as typed.
            w.findChild<QLineEdit*>(vertical ? "Edit1" : "Edit2")->setText(text);
            w.findChild<QToolButton*>(vertical ? "SpeedButton5" : "SpeedButton6")->click();
            QCOMPARE(w.findChild<QLineEdit*>(vertical ? "Edit1" : "Edit2")->text(), text);
            QVERIFY(w.isVisible());
        }));
        // Exactly one dialog per failed move. Its text quotes the input and ends in a period,
        // which the model's Error message does not.
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(text)});
        QCOMPARE(f.dialogs.messages.first().icon, MessageIcon::Stop);
        // A failed conversion moves nothing: every slot and banner stands as in a fresh Edd
        // catalogue.
        const Catalogue& now = window(f, PrintWindowKind::Edd).model().catalogue();
        for (int k = 1; k <= 597; ++k)
            QCOMPARE(now.slot(k).rect.asQRect(), before.slot(k).rect.asQRect());
        for (int n = 1; n <= 33; ++n)
            QCOMPARE(now.waybillTemplate(n).banner.asQPoint(), before.waybillTemplate(n).banner.asQPoint());
    }

    void amountsThatConvert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("amount");
        QTest::newRow("blanks before") << "  7" << 7;
        QTest::newRow("plus") << "+12" << 12;
        QTest::newRow("minus") << "-3" << -3;
        // $1A is 1 × 16 + 10 = 26. x0f is 15. -$8 applies the sign to a hex amount, giving -8.
        QTest::newRow("dollar hex") << "$1A" << 26;
        QTest::newRow("0x hex") << "0x10" << 16;
        QTest::newRow("x hex") << "x0f" << 15;
        QTest::newRow("negative hex") << "-$8" << -8;
        QTest::newRow("leading zeros") << "007" << 7;
    }
    void amountsThatConvert()
    {
        QFETCH(QString, text);
        QFETCH(int, amount);
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        const Catalogue before(PrintWindowKind::Ped);
        // EMS4 opens the Ped window; only the horizontal move is used here.
        QVERIFY(openFromMenu(f, PrintWindowKind::Ped, "EMS4", [&](PrintWindow& w) {
            w.findChild<QLineEdit*>("Edit2")->setText(text);
            w.findChild<QToolButton*>("SpeedButton6")->click();
        }));
        QVERIFY(f.dialogs.messages.isEmpty());
        const Catalogue& now = window(f, PrintWindowKind::Ped).model().catalogue();
        // Slot 597 and template 33 are the last slot and the last template, so the move is seen to
        // reach the end of both ranges.
        QCOMPARE(now.slot(597).rect.asQRect(), before.slot(597).rect.asQRect().translated(amount, 0));
        QCOMPARE(now.waybillTemplate(33).banner.asQPoint(),
                 before.waybillTemplate(33).banner.asQPoint() + QPoint(amount, 0));
    }

    // 设置字体 starts from "MS Sans Serif" 11 px, then from the last confirmed font; the type
    // goes to every ordinary view and print box, never to large-type slots or banners.
    void typeChangeReachesOrdinaryBoxesOnly()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        PrintWindow& w = window(f, PrintWindowKind::Pd);
        // The scripted chooser stands in for the font dialog. It records each font it is offered
        // and answers with `answer` and `answerColour`.
        ScriptedFontChooser chooser;
        w.setFontChooser(&chooser);
        QFont twenty(QStringLiteral("宋体"));
        twenty.setPixelSize(20);
        twenty.setItalic(true);
        chooser.answer = twenty;
        chooser.answerColour = Qt::darkBlue;
        const Catalogue before(PrintWindowKind::Pd);
        // N28 shows template 15 in the Pd window; SpeedButton1 is 设置字体.
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "N28", [&](PrintWindow& win) {   // template 15
            win.findChild<QToolButton*>("SpeedButton1")->click();
            QCOMPARE(win.viewBox(254)->font().pixelSize(), 20);
            // Slot 470 is large type, so it keeps its 56 px while ordinary slot 254 takes 20 px.
            // Banner 15 keeps bannerFont().
            QCOMPARE(win.viewBox(470)->font().pixelSize(), 56);
            QCOMPARE(win.bannerLabel(15)->font(), bannerFont());
        }));
        // The dialog is offered once, starting from MS Sans Serif at 11 px.
        QCOMPARE(chooser.offered.size(), 1);
        QCOMPARE(chooser.offered.first().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(chooser.offered.first().pixelSize(), 11);
        const Catalogue& now = w.model().catalogue();
        // Large-type slots keep their whole font from the fresh catalogue. Every other slot takes
        // the chosen size, italic and dark blue.
        for (int k = 1; k <= 597; ++k) {
            const TextSlot& slot = now.slot(k);
            if (slot.largeType) {
                QCOMPARE(slot.font, before.slot(k).font);
            } else {
                QCOMPARE(slot.font.pixelSize(), 20);
                QVERIFY(slot.font.italic());
                QCOMPARE(slot.colour, QColor(Qt::darkBlue));
            }
        }
        int large = 0;
        for (int k = 1; k <= 597; ++k)
            large += now.slot(k).largeType;
        // Eleven of the 597 slots are large type, the same eleven listed in the model test.
        QCOMPARE(large, 11);
        // Print boxes take the same type as their view boxes; the banner keeps its own. (The type as
        // chosen: 王立新 in 20 px italic needs two lines of its box, and shrinking to fit would
        // print it smaller.)
        w.model().setShrinkToFit(false);
        TemplateReportPage& page = w.reportPage(15);
        page.fillBand();
        QCOMPARE(page.band.element("QRRichText254")->font.family(), QStringLiteral("宋体"));
        QVERIFY(page.band.element("QRRichText254")->font.italic());
        // Pixel sizes turn into points at 72/96: 20 px becomes 15 pt and 56 px becomes 42 pt. The
        // banner stays at 12 pt and upright.
        QCOMPARE(page.band.element("QRRichText254")->font.pointSize(), 15);
        QCOMPARE(page.band.element("QRRichText470")->font.pointSize(), 42);
        QCOMPARE(page.band.element("QRLabel15")->font.pointSize(), 12);
        QVERIFY(!page.band.element("QRLabel15")->font.italic());

        // Next time the dialog starts from the confirmed font; a cancel changes nothing.
        chooser.confirm = false;
        QVERIFY(openFromMenu(f, PrintWindowKind::Pd, "EMS3",
                             [](PrintWindow& win) { win.findChild<QToolButton*>("SpeedButton1")->click(); }));
        // The second offer starts from 20 px, the size confirmed last time. After the cancel, slot
        // 1 still has 20 px.
        QCOMPARE(chooser.offered.last().pixelSize(), 20);
        // `now` refers to the window's live catalogue, so it shows the state after the cancel.
        QCOMPARE(now.slot(1).font.pixelSize(), 20);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void toolBarAsTabulated_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("previewCaption");
        QTest::addColumn<int>("closeX");
        QTest::addColumn<int>("pageControlHeight");
        // Edd puts its close button one pixel further right, at 155. The batch kinds get an 18 px
        // taller page control: 618 against 600.
        QTest::newRow("TDdForm") << int(PrintWindowKind::Dd) << "单张预览" << 154 << 600;
        QTest::newRow("TEddForm") << int(PrintWindowKind::Edd) << "单张预览" << 155 << 600;
        QTest::newRow("TPdForm") << int(PrintWindowKind::Pd) << "批量预览" << 154 << 618;
        QTest::newRow("TPedForm") << int(PrintWindowKind::Ped) << "批量预览" << 154 << 618;
    }
    void toolBarAsTabulated()
    {
        QFETCH(int, kind);
        QFETCH(QString, previewCaption);
        QFETCH(int, closeX);
        QFETCH(int, pageControlHeight);
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        PrintWindow& w = window(f, PrintWindowKind(kind));
        auto button = [&w](const char* name) { return w.findChild<QToolButton*>(QLatin1String(name)); };
        QCOMPARE(button("SpeedButton1")->text(), QStringLiteral("设置字体"));
        // The buttons are 73 wide and sit side by side: 8 + 73 = 81, and 81 + 73 = 154.
        QCOMPARE(button("SpeedButton1")->geometry(), QRect(8, 2, 73, 73));
        QCOMPARE(button("SpeedButton3")->text(), previewCaption);
        QCOMPARE(button("SpeedButton3")->geometry(), QRect(81, 2, 73, 73));
        QCOMPARE(button("SpeedButton4")->text(), QStringLiteral("关闭窗口"));
        QCOMPARE(button("SpeedButton4")->geometry(), QRect(closeX, 2, 73, 73));
        auto* group = w.findChild<QGroupBox*>("GroupBox1");
        QCOMPARE(group->title(), QStringLiteral("调整打印位置"));
        QCOMPARE(group->geometry(), QRect(432, 16, 435, 57));
        QCOMPARE(w.findChild<QLineEdit*>("Edit1")->geometry(), QRect(89, 24, 41, 21));
        QCOMPARE(w.findChild<QLineEdit*>("Edit2")->geometry(), QRect(296, 24, 41, 21));
        QCOMPARE(button("SpeedButton5")->geometry(), QRect(144, 24, 57, 21));
        QCOMPARE(button("SpeedButton6")->geometry(), QRect(352, 24, 57, 21));
        // SpeedButton5 and the edits sit inside GroupBox1, so their geometries are relative to the
        // group box, not the window.
        QCOMPARE(button("SpeedButton5")->parentWidget(), group);
        QCOMPARE(w.findChild<QLabel*>("Label1")->text(), QStringLiteral("上下移动"));
        QCOMPARE(w.findChild<QLabel*>("Label2")->text(), QStringLiteral("左右移动"));
        // The page control starts at y 55, under Panel1, which is 79 high, so the panel covers its
        // tab row.
        QCOMPARE(w.findChild<QTabWidget*>("PageControl1")->geometry(),
                 QRect(0, 55, w.traits().clientWidth, pageControlHeight));
        QCOMPARE(w.findChild<QTabWidget*>("PageControl1")->count(), 33);
        QCOMPARE(w.findChild<QFrame*>("Panel1")->geometry(), QRect(0, 0, 881, 79));
        // The window offers only a close box, with no minimise or maximise.
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    }

    // Closing by the close box hides the window as 关闭窗口 does, and a later preview lays the
    // page out again from the rows current then.
    // 另存为自定义模板 stands on the tool bar of every window that can make a copy, in the room
    // beside 自动缩小字号, its caption whole; it hands over the shown template as the window prints it.
    void saveAsShopTemplateIsOnTheToolBar()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜")});
        // The print windows are created explicitly here before their tool bars are inspected.
        f.form().createPrintWindows();
        for (PrintWindowKind kind : allPrintWindowKinds) {
            PrintWindow& w = window(f, kind);
            // The button is found before opening and used again after the callback is cleared, so
            // both runs check the same widget.
            QToolButton* saveAs = w.findChild<QToolButton*>("SaveAsShopTemplate");
            QVERIFY(saveAs);
            // The EMS entry of the window's menu (PopupMenu1, 2, 5, 6 name it EMS1, EMS3, EMS2, EMS4).
            const int menu = kind == PrintWindowKind::Dd    ? 0
                             : kind == PrintWindowKind::Pd  ? 1
                             : kind == PrintWindowKind::Edd ? 2
                                                            : 3;
            // Row 0 of the menu rows is the EMS row, so `ems` opens template 1 in each kind of
            // window.
            const QString ems = QString::fromLatin1(templateMenuRows()[0].names[size_t(menu)]);
            std::optional<WaybillTemplate> handed;
            // The callback captures the handed template; the test needs the optional to tell
            // "never called" from "called".
            w.saveAsShopTemplate = [&handed](const WaybillTemplate& t) { handed = t; };
            QVERIFY(openFromMenu(f, kind, ems, [&](PrintWindow& open) {
                QVERIFY(saveAs->isVisible());
                QCOMPARE(saveAs->text(), QStringLiteral("另存为自定义模板"));
                // The caption whole, inside the button's frame and padding.
                QVERIFY(saveAs->fontMetrics().horizontalAdvance(saveAs->text()) + 6 <= saveAs->width());
                const QWidget* panel = open.findChild<QWidget*>("Panel1");
                // The button must lie inside Panel1 and overlap none of the named neighbours. A
                // missing neighbour also fails, with its name as the message.
                QVERIFY(panel->rect().contains(saveAs->geometry()));
                for (const char* other : {"ShrinkToFit", "GroupBox1", "SaveCalibration", "RestoreCalibration",
                                          "AlignmentSheet", "SpeedButton4"}) {
                    const QWidget* neighbour = panel->findChild<QWidget*>(QLatin1String(other));
                    QVERIFY2(neighbour && !neighbour->geometry().intersects(saveAs->geometry()), other);
                }
                open.findChild<QLineEdit*>("Edit1")->setText("7");
                // Real mouse clicks reach the buttons through the modal window. Moving 7 down
                // first shows that the handed template carries the move.
                QTest::mouseClick(open.findChild<QToolButton*>("SpeedButton5"), Qt::LeftButton);
                QTest::mouseClick(saveAs, Qt::LeftButton);
                // Saving as a shop template closes the print window.
                QVERIFY(!open.isVisible());
            }));
            QVERIFY(handed);
            QCOMPARE(handed->number, 1);
            // The handed template is template 1 as printed: its first slot is 7 px lower than in a
            // fresh catalogue of the same kind.
            QCOMPARE(handed->textSlots.first().rect.y.value, Catalogue(kind).slot(1).rect.y.value + 7);
            // With no callback set, the button is hidden the next time the window opens.
            w.saveAsShopTemplate = nullptr;
            QVERIFY(openFromMenu(f, kind, ems, [&](PrintWindow&) { QVERIFY(!saveAs->isVisible()); }));
        }
    }

    void closeBoxHidesAndKeepsTheWindow()
    {
        MainWindowFixture f(Rows{senderRow}, Rows{recipient("李娜"), recipient("赵敏")});
        PrintWindow& w = window(f, PrintWindowKind::Dd);
        // Closing through win.close() instead of 关闭窗口 must hide the window too, while keeping the
        // built page.
        QVERIFY(whileOpen(
            w, [&] { f.form().templateMenu(PrintWindowKind::Dd)->findChild<QAction*>("EMS1")->trigger(); },
            [](PrintWindow& win) { win.close(); }));
        QVERIFY(!w.isVisible());
        QVERIFY(w.pageBuilt(1));
        // The second recipient is selected after the first close. The preview must then show 赵敏,
        // so the page is laid out again from the current rows.
        f.clickRow(QStringLiteral("DBGridEh2"), 1);
        QList<std::shared_ptr<QPicture>> pages;
        QVERIFY(openFromMenu(f, PrintWindowKind::Dd, "EMS1", [&](PrintWindow& win) { pages = previewPages(win); }));
        QCOMPARE(pages.size(), 1);
        QVERIFY(replay(*pages.first()).find("赵敏"));
    }
};

QTEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
