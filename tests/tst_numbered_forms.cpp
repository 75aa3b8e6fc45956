// The forms' pre-printed numbers, as the clerk meets them: a batch to the CUPS test queue numbered
// from the first form's number (a wrong one refused first), shown on the preview's pages and
// logged one per form; a jammed form corrected in 打印记录 with the later ones following; the
// printed forms scanned in 核对 mode with a wrong one flagged; render --first-number.
#include "app/PrintLogWindow.h"
#include "book/Connection.h"
#include "output/PrintingSystem.h"
#include "output/ReportPage.h"
#include "outputwindows/PageImage.h"
#include "outputwindows/PaperNotice.h"
#include "outputwindows/PreviewPageView.h"
#include "outputwindows/PreviewWindow.h"
#include "printlog/PrintLog.h"
#include "printwindows/FirstNumberDialog.h"
#include "printwindows/PrintWindow.h"
#include "testsupport/AppTestSupport.h"
#include "testsupport/CupsPdfQueue.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/SetupDialogAnswer.h"
#include "typesetting/Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cups/cups.h>

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QVector<QStringList>;

// A box of EMS forms from EA000000014CN on, each with its check digit.
const QStringList box{"EA000000014CN", "EA000000028CN", "EA000000031CN", "EA000000045CN",
                      "EA000000059CN", "EA000000062CN", "EA000000076CN"};

QStringList recipient(int k)
{
    return {QStringLiteral("收件人%1").arg(k),     "上海", "",     "",  "南京东路",
            QStringLiteral("1390000000%1").arg(k), "",     "茶叶", "1", ""};
}

// Runs `inside` on the window named `name` while it is shown, until `inside` returns true.
void whenModal(const QString& name, const std::function<bool(QWidget*)>& inside)
{
    auto* poll = new QTimer(qApp);
    auto busy = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, name, inside, busy] {
        if (*busy)
            return;
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                shown = w;
        if (!shown)
            return;
        *busy = true;
        const bool done = inside(shown);
        *busy = false;
        if (done) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

QToolButton* previewButton(QWidget* preview, const QString& caption)
{
    for (QToolButton* b : preview->findChildren<QToolButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// The preview's pages are laid out and its 打 印 offered.
bool laidOut(PreviewWindow* preview)
{
    return preview->run() && preview->run()->status() == PageRun::Status::Finished && preview->reportPage()->available()
           && preview->windowHandle() && preview->windowHandle()->isExposed()
           && previewButton(preview, QStringLiteral("打 印"))->isEnabled();
}

// Presses 打 印 (the first form's number is asked then), reads each page's note of its forms'
// numbers and closes the preview.
QStringList printReadingNotes(PreviewWindow* preview)
{
    QTest::mouseClick(previewButton(preview, QStringLiteral("打 印")), Qt::LeftButton);
    QStringList notes;
    for (int page = 1; page <= preview->run()->pageCount(); ++page) {
        QTest::mouseClick(previewButton(preview, page == 1 ? QStringLiteral("首 页") : QStringLiteral("下一页")),
                          Qt::LeftButton);
        notes << preview->QRPreview()->image()->note();
    }
    QTest::mouseClick(previewButton(preview, QStringLiteral("关 闭")), Qt::LeftButton);
    return notes;
}

// The log, oldest first.
QList<PrintLogEntry> logged(Connection& book)
{
    QList<PrintLogEntry> entries = PrintLog(book).search({});
    std::reverse(entries.begin(), entries.end());
    return entries;
}

QStringList waybills(const QList<PrintLogEntry>& entries)
{
    QStringList numbers;
    for (const PrintLogEntry& e : entries)
        numbers << e.waybill;
    return numbers;
}

bool jobCompleted(const QList<PrintLogEntry>& entries)
{
    bool numbered = false;
    const int id = entries.isEmpty() ? 0 : entries.first().printerJob.toInt(&numbered);
    return numbered && cupsJob(cupsPdfQueueName(), id).state == IPP_JSTATE_COMPLETED;
}

void clickRowOf(QTableWidget* table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
}

int rowOf(const PrintLogWindow& window, const QString& recipientName)
{
    for (int row = 0; row < window.shown().size(); ++row)
        if (window.shown().at(row).recipientName() == recipientName)
            return row;
    return -1;
}

}

class NumberedFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void batchNumberedThenJamCorrectedThenChecked();
    void cancelPrintsNothingAndUnnumberedLogsNoNumbers();
    void formsStackedOnA4ShowTheirNumbersBySheet();
    void renderNumbersTheForms();
    void renderRefusesABadFirstNumber_data();
    void renderRefusesABadFirstNumber();
};

void NumberedFormsTest::initTestCase()
{
    installFontSubstitutions();
    // As the program sets it up at start-up.
    useFirstNumberDialog();
    const PrintingSystem& system = PrintingSystem::current();
    QVERIFY2(findCupsPdfQueue(system) >= 0, "no CUPS queue CorvanePDF here (scripts/cups-test-printer.sh adds it)");
    QCOMPARE(system.printerNames().value(system.defaultPrinterIndex()), cupsPdfQueueName());
}

// Five forms from EA000000014CN: a number with a wrong check digit is refused and the scan after
// it taken; each preview page names its form's number; the log holds one number per form. Sheet 3
// jams and its form goes onto EA000000045CN: it and the later two follow. Scanning the printed
// forms with one wrong flags that one, by its sheet and recipient.
void NumberedFormsTest::batchNumberedThenJamCorrectedThenChecked()
{
    Rows recipients;
    for (int k = 1; k <= 5; ++k)
        recipients << recipient(k);
    MainWindowFixture f(Rows{{"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"}}, recipients);
    f.form().createPrintWindows();
    PrintWindow& window = *f.form().printWindow(PrintWindowKind::Pd);
    QAction* entry = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
    QVERIFY(entry);

    QString refusal;
    QString range;
    bool stillOpenAfterRefusal = false;
    whenModal(QStringLiteral("FirstNumberDialog"), [&](QWidget* dialog) {
        auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("FirstNumber"));
        // A scanner types the number and Enter; the first check digit is wrong.
        QTest::keyClicks(number, QStringLiteral("EA000000015CN"));
        QTest::keyClick(number, Qt::Key_Return);
        refusal = dialog->findChild<QLabel*>(QStringLiteral("NumberProblem"))->text();
        stillOpenAfterRefusal = dialog->isVisible();
        // The refused number is selected: the next scan replaces it.
        QTest::keyClicks(number, QStringLiteral("ea000000014cn"));
        range = dialog->findChild<QLabel*>(QStringLiteral("NumberRange"))->text();
        QTest::keyClick(number, Qt::Key_Return);
        return true;
    });
    QStringList notes;
    bool printed = false;
    QVERIFY(whileOpen(
        window, [entry] { entry->trigger(); },
        [&](PrintWindow& w) {
            whenModal(QStringLiteral("QRStandardPreview"), [&](QWidget* shown) {
                auto* preview = qobject_cast<PreviewWindow*>(shown);
                if (!laidOut(preview))
                    return false;
                notes += printReadingNotes(preview);
                printed = !refusal.isEmpty();
                return true;
            });
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        }));
    QVERIFY2(printed, qPrintable(f.dialogs.texts().join(QLatin1Char(10))));
    QVERIFY2(refusal.contains(QStringLiteral("校验位应为 4")), qPrintable(refusal));
    QVERIFY(stillOpenAfterRefusal);
    QVERIFY2(range.contains(QStringLiteral("EA000000014CN … EA000000059CN（共 5 张）")), qPrintable(range));
    QStringList expectedNotes;
    for (int k = 0; k < 5; ++k)
        expectedNotes << QStringLiteral("单号 ") + box.at(k);
    QCOMPARE(notes, expectedNotes);

    Connection& book = f.form().connection();
    QTRY_VERIFY_WITH_TIMEOUT(jobCompleted(logged(book)), 60000);
    QList<PrintLogEntry> entries = logged(book);
    QCOMPARE(entries.size(), 5);
    QCOMPARE(waybills(entries), box.mid(0, 5));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(entries.at(k).recipientName(), QStringLiteral("收件人%1").arg(k + 1));

    // Sheet 3 jammed; its form went onto the next one in the box, EA000000045CN.
    PrintLogWindow logWindow(book);
    logWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logWindow));
    QString suggested;
    QString correctionRefusal;
    QStringList numbersAfterRefusal;
    whenModal(QStringLiteral("WaybillCorrectionDialog"), [&](QWidget* dialog) {
        auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("CorrectedNumber"));
        suggested = number->text();
        // A mistyped check digit changes nothing; the number typed again does.
        QTest::keyClicks(number, QStringLiteral("EA000000046CN"));
        QTest::keyClick(number, Qt::Key_Return);
        correctionRefusal = dialog->findChild<QLabel*>(QStringLiteral("CorrectionProblem"))->text();
        numbersAfterRefusal = waybills(logged(book));
        QTest::keyClicks(number, QStringLiteral("EA000000045CN"));
        QTest::keyClick(number, Qt::Key_Return);
        return true;
    });
    clickRowOf(logWindow.table(), rowOf(logWindow, QStringLiteral("收件人3")));
    QTest::mouseClick(logWindow.findChild<QPushButton*>(QStringLiteral("CorrectWaybill")), Qt::LeftButton);
    QCOMPARE(suggested, box.at(3));
    QVERIFY2(correctionRefusal.contains(QStringLiteral("校验位应为 5")), qPrintable(correctionRefusal));
    QCOMPARE(numbersAfterRefusal, box.mid(0, 5));
    const QStringList corrected{box.at(0), box.at(1), box.at(3), box.at(4), box.at(5)};
    QCOMPARE(waybills(logged(book)), corrected);
    // The log's rows show each form's number as it now stands.
    for (int k = 0; k < 5; ++k)
        QCOMPARE(logWindow.table()->item(rowOf(logWindow, QStringLiteral("收件人%1").arg(k + 1)), 11)->text(),
                 corrected.at(k));

    // The printed forms scanned in order; the fourth scan is a form from elsewhere in the box.
    QString summary;
    QString flagged;
    QColor flaggedColour;
    QColor rightColour;
    whenModal(QStringLiteral("WaybillCheckWindow"), [&](QWidget* check) {
        auto* scan = check->findChild<QLineEdit*>(QStringLiteral("CheckScan"));
        for (const QString& number : {box.at(0), box.at(1), box.at(3), box.at(6), box.at(5)}) {
            QTest::keyClicks(scan, number);
            QTest::keyClick(scan, Qt::Key_Return);
        }
        auto* table = check->findChild<QTableWidget*>(QStringLiteral("CheckTable"));
        flagged = table->item(3, 5)->text();
        flaggedColour = table->item(3, 0)->background().color();
        rightColour = table->item(2, 0)->background().color();
        summary = check->findChild<QLabel*>(QStringLiteral("CheckSummary"))->text();
        QTest::mouseClick(check->findChild<QPushButton*>(QStringLiteral("CloseCheck")), Qt::LeftButton);
        return true;
    });
    // Nothing selected: the newest job, the batch just printed.
    logWindow.table()->clearSelection();
    QTest::mouseClick(logWindow.findChild<QPushButton*>(QStringLiteral("CheckWaybills")), Qt::LeftButton);
    QVERIFY2(flagged.contains(QStringLiteral("第 4 张（收件人4）")) && flagged.contains(box.at(4)), qPrintable(flagged));
    QCOMPARE(flaggedColour, QColor(255, 205, 205));
    QVERIFY(rightColour != flaggedColour);
    QVERIFY2(summary.startsWith(QStringLiteral("核对完毕：共 5 份，扫描了 5 份，不符 1 份：第 4 张（收件人4）")),
             qPrintable(summary));
    logWindow.close();

    // The next batch on this template starts after the last number the log holds; 取消 prints nothing.
    QString offered;
    whenModal(QStringLiteral("FirstNumberDialog"), [&](QWidget* dialog) {
        offered = dialog->findChild<QLineEdit*>(QStringLiteral("FirstNumber"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelPrint")), Qt::LeftButton);
        return true;
    });
    QVERIFY(whileOpen(
        window, [entry] { entry->trigger(); },
        [&](PrintWindow& w) {
            whenModal(QStringLiteral("QRStandardPreview"), [&](QWidget* shown) {
                auto* preview = qobject_cast<PreviewWindow*>(shown);
                if (!laidOut(preview))
                    return false;
                QTest::mouseClick(previewButton(preview, QStringLiteral("打 印")), Qt::LeftButton);
                QTest::mouseClick(previewButton(preview, QStringLiteral("关 闭")), Qt::LeftButton);
                return true;
            });
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        }));
    QCOMPARE(offered, box.at(6));
    QCOMPARE(logged(book).size(), 5);
}

// 取消 in the number dialog prints nothing; 不编号 prints the batch without numbers.
void NumberedFormsTest::cancelPrintsNothingAndUnnumberedLogsNoNumbers()
{
    MainWindowFixture f(Rows{{"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"}},
                        Rows{recipient(1), recipient(2)});
    f.form().createPrintWindows();
    PrintWindow& window = *f.form().printWindow(PrintWindowKind::Pd);
    QAction* entry = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
    QStringList answers{QStringLiteral("CancelPrint"), QStringLiteral("PrintUnnumbered")};
    whenModal(QStringLiteral("FirstNumberDialog"), [&](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(answers.takeFirst()), Qt::LeftButton);
        return answers.isEmpty();
    });
    Connection& book = f.form().connection();
    int afterCancel = -1;
    QVERIFY(whileOpen(
        window, [entry] { entry->trigger(); },
        [&](PrintWindow& w) {
            whenModal(QStringLiteral("QRStandardPreview"), [&](QWidget* shown) {
                auto* preview = qobject_cast<PreviewWindow*>(shown);
                if (!laidOut(preview))
                    return false;
                QTest::mouseClick(previewButton(preview, QStringLiteral("打 印")), Qt::LeftButton);
                afterCancel = int(PrintLog(book).search({}).size());
                QTest::mouseClick(previewButton(preview, QStringLiteral("打 印")), Qt::LeftButton);
                QTest::mouseClick(previewButton(preview, QStringLiteral("关 闭")), Qt::LeftButton);
                return true;
            });
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        }));
    QCOMPARE(afterCancel, 0);
    QTRY_VERIFY_WITH_TIMEOUT(jobCompleted(logged(book)), 60000);
    QCOMPARE(waybills(logged(book)), (QStringList{QString(), QString()}));
}

// On a queue that takes only A4, two forms share a sheet: each preview page names both, in the
// order they go onto it, and the log gives each its sheet, place and number.
void NumberedFormsTest::formsStackedOnA4ShowTheirNumbersBySheet()
{
    const QString a4Queue = QStringLiteral("CorvaneA4Only");
    QVERIFY2(PrintingSystem::current().printerNames().contains(a4Queue),
             "no CUPS queue CorvaneA4Only here (scripts/cups-test-printer.sh adds it)");
    MainWindowFixture f(Rows{{"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"}},
                        Rows{recipient(1), recipient(2), recipient(3)});
    f.form().createPrintWindows();
    PrintWindow& window = *f.form().printWindow(PrintWindowKind::Pd);
    QAction* entry = f.form().templateMenu(PrintWindowKind::Pd)->findChild<QAction*>(QStringLiteral("EMS3"));
    QString range;
    whenModal(QStringLiteral("FirstNumberDialog"), [&](QWidget* dialog) {
        auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("FirstNumber"));
        QTest::keyClicks(number, box.at(0));
        range = dialog->findChild<QLabel*>(QStringLiteral("NumberRange"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("PrintNumbered")), Qt::LeftButton);
        return true;
    });
    QStringList notes;
    QVERIFY(whileOpen(
        window, [entry] { entry->trigger(); },
        [&](PrintWindow& w) {
            const auto chosen = answerSetupDialog(a4Queue);
            QTest::mouseClick(w.findChild<PaperNotice*>(QStringLiteral("PaperNotice"))->setupButton(), Qt::LeftButton);
            QVERIFY(chosen->seen);
            whenModal(QStringLiteral("QRStandardPreview"), [&](QWidget* shown) {
                auto* preview = qobject_cast<PreviewWindow*>(shown);
                if (!laidOut(preview))
                    return false;
                notes += printReadingNotes(preview);
                return true;
            });
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        }));
    QVERIFY2(range.contains(QStringLiteral("EA000000014CN … EA000000031CN（共 3 张）")), qPrintable(range));
    QCOMPARE(notes,
             (QStringList{QStringLiteral("单号 EA000000014CN、EA000000028CN"), QStringLiteral("单号 EA000000031CN")}));
    Connection& book = f.form().connection();
    QTRY_VERIFY_WITH_TIMEOUT(!logged(book).isEmpty() && logged(book).first().confirmed, 60000);
    QList<std::tuple<int, int, QString>> placed;
    for (const PrintLogEntry& e : logged(book))
        placed << std::make_tuple(e.sheet, e.place, e.waybill);
    QCOMPARE(placed, (QList<std::tuple<int, int, QString>>{{1, 1, box.at(0)}, {1, 2, box.at(1)}, {2, 1, box.at(2)}}));
}

// A batch of three from a courier's plain serial, across a carry into the next digit.
void NumberedFormsTest::renderNumbersTheForms()
{
    TemporaryAddressBook book;
    book.insert("outr", {"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"});
    for (int k = 1; k <= 3; ++k)
        book.insert("inr", recipient(k));
    const RenderRun run = runRenderInProcess({"--window", "pd", "--template", "1", "--printer", cupsPdfQueueName(),
                                              "--book", book.databasePath(), "--first-number", " sf1000000998 "});
    QVERIFY2(run.status == 0, qPrintable(run.errors));
    QVERIFY2(run.output.contains(QStringLiteral("numbered SF1000000998 to SF1000001000")), qPrintable(run.output));
    Connection c(book.databasePath());
    QTRY_VERIFY_WITH_TIMEOUT(jobCompleted(logged(c)), 60000);
    QCOMPARE(waybills(logged(c)), (QStringList{"SF1000000998", "SF1000000999", "SF1000001000"}));
}

void NumberedFormsTest::renderRefusesABadFirstNumber_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("told");
    QTest::newRow("check digit") << QStringList{"--first-number", "EA000000015CN"} << "校验位应为 4";
    QTest::newRow("neither form") << QStringList{"--first-number", "EA12345"} << "不是单号";
    QTest::newRow("box too short") << QStringList{"--first-number", "999999"} << "超出了它的位数";
    QTest::newRow("empty") << QStringList{"--first-number", " "} << "没有填写单号";
    QTest::newRow("without the log") << QStringList{"--first-number", "EA000000014CN", "--no-log"} << "--no-log";
}

// Told why, exit status 2, and nothing printed: the log stays empty.
void NumberedFormsTest::renderRefusesABadFirstNumber()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, told);
    TemporaryAddressBook book;
    book.insert("outr", {"王立新", "杭州", "青禾茶叶", "310012", "文三路", "13858123467"});
    for (int k = 1; k <= 3; ++k)
        book.insert("inr", recipient(k));
    const RenderRun run = runRenderInProcess(
        QStringList{"--window", "pd", "--template", "1", "--printer", cupsPdfQueueName(), "--book", book.databasePath()}
        + extra);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.errors.contains(QStringLiteral("--first-number")) && run.errors.contains(told), qPrintable(run.errors));
    QVERIFY2(!run.output.contains(QStringLiteral(" to ")), qPrintable(run.output));
    Connection c(book.databasePath());
    QCOMPARE(PrintLog(c).search({}).size(), 0);
}

QTEST_MAIN(NumberedFormsTest)
#include "tst_numbered_forms.moc"
