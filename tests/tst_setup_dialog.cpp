// The printer setup dialog: after a preview run it offers that run's pages, from page 1 to the
// last; it has only controls whose choices printing uses, says in Chinese what it does, and its
// choices reach the next print of the report page.
#include "output/PageRun.h"
#include "outputwindows/PreviewWindow.h"
#include "outputwindows/PrinterSetupDialog.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/OutputFixtures.h"
#include "testsupport/PreviewLayout.h"
#include "testsupport/PrintingTestDouble.h"

#include "typesetting/Fonts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace corvane;
using namespace corvane::test;

namespace {

// Builds the base request shared by the tests: two printers with the first one selected. Callers
// add page limits or earlier choices as each case needs.
PrinterSetupRequest twoPrinters()
{
    PrinterSetupRequest request;
    request.printers = {QStringLiteral("Waybills"), QStringLiteral("Office")};
    request.printerIndex = 0;
    return request;
}

// Every text the dialog shows: labels, buttons, the printer box's entries.
QStringList shownTexts(const QDialog& dialog)
{
    // The window title comes first, so it is checked along with the controls. Only widgets visible
    // to the dialog are collected, so a hidden control does not count, such as the file name field
    // while a real printer is chosen.
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog))
            texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&dialog))
            texts << button->text();
    return texts;
}

}

class TestSetupDialog : public QObject {
    Q_OBJECT
private:
    // This printing double is shared by every test. init() resets it, so no test sees jobs,
    // requests or an answer left by another.
    InstalledPrintingDouble system;

private Q_SLOTS:
    void initTestCase() { installFontSubstitutions(); }
    // Runs before each test. It installs two fresh printers and clears the recorded jobs, the
    // setup requests and any answer callback.
    void init()
    {
        system.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills")),
                           PrintingTestDouble::customSizePrinter(QStringLiteral("Office"))};
        system.jobs.clear();
        system.setupRequests.clear();
        system.answerSetup = nullptr;
    }

    // "设 置" after a 5-page preview: the dialog shows pages 1 to 5, and a range chosen in it
    // decides which sheets the next print sends.
    void rangeOfTheLastRun()
    {
        OutputWaybill waybill;
        waybill.useRows(numberedRows(5));
        int shownFrom = 0, shownTo = 0, lowest = 0, highest = 0;
        bool allPagesChosen = false;
        int clampedTo = 0;
        // Plays the user's part in the setup request. The locals are captured by reference so the
        // checks after preview() can read what the dialog first showed. Setting the last page to 9
        // is clamped by QSpinBox to its maximum of 5, and then the range is set back to 3. The
        // request is overwritten only when the dialog is accepted; returning false leaves it
        // untouched.
        system.answerSetup = [&](PrinterSetupRequest& request) {
            PrinterSetupDialog dialog(request);
            shownFrom = dialog.fromPageBox()->value();
            shownTo = dialog.toPageBox()->value();
            lowest = dialog.fromPageBox()->minimum();
            highest = dialog.toPageBox()->maximum();
            allPagesChosen = dialog.allPagesButton()->isChecked();
            dialog.pageRangeButton()->click();
            dialog.fromPageBox()->setValue(2);
            dialog.toPageBox()->setValue(3);
            dialog.toPageBox()->setValue(9);   // beyond the run's pages: kept at 5
            clampedTo = dialog.toPageBox()->value();
            dialog.toPageBox()->setValue(3);
            dialog.confirmButton()->click();
            if (dialog.result() != QDialog::Accepted)
                return false;
            request = dialog.choices();
            return true;
        };
        // Once the preview window has laid out its pages, the test clicks its button 8. The checks
        // below expect that click to reach the answerSetup callback above.
        connect(&waybill.page, &ReportPage::previewOpened, this, [&](PreviewWindow* window) {
            whenLaidOut(waybill.page, window, [window] { window->button(8)->click(); });
        });
        // The checks that follow rely on the setup answer having run by the time preview()
        // returns.
        waybill.page.preview();
        QCOMPARE(shownFrom, 1);
        QCOMPARE(shownTo, 5);
        QCOMPARE(lowest, 1);
        QCOMPARE(highest, 5);
        QVERIFY(allPagesChosen);
        QCOMPARE(clampedTo, 5);
        // The accepted range of 2 to 3 is kept in the page's printerSettings, and the print below
        // uses it.
        QCOMPARE(waybill.page.printerSettings.firstPage, 2);
        QCOMPARE(waybill.page.printerSettings.lastPage, 3);

        // With the stored range of 2 to 3 from the 5-page run, the single job holds two sheets,
        // carrying rows 2 and 3.
        waybill.page.print();
        QCOMPARE(system.jobs.size(), 1);
        QCOMPARE(system.jobs.first().sheets.size(), 2);
        QVERIFY(system.jobs.first().sheets.at(0).find(QStringLiteral("行2")));
        QVERIFY(system.jobs.first().sheets.at(1).find(QStringLiteral("行3")));
    }

    // Before a preview has finished the limits are 1 to 9999 (a range 7 to 9 is accepted then).
    void rangeWithoutAFinishedRun()
    {
        PrinterSetupRequest request = twoPrinters();
        // minPage 0 stands for "no finished run". Even so, the first-page box still starts at 1
        // and the last-page box at the maximum of 9999.
        request.minPage = 0;
        request.maxPage = 9999;
        PrinterSetupDialog dialog(request);
        QCOMPARE(dialog.fromPageBox()->value(), 1);
        QCOMPARE(dialog.toPageBox()->value(), 9999);
        dialog.pageRangeButton()->click();
        dialog.fromPageBox()->setValue(7);
        dialog.toPageBox()->setValue(9);
        // accept() is called directly rather than clicking the confirm button. The result is then
        // checked to be Accepted.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const PrinterSetupRequest chosen = dialog.choices();
        QVERIFY(chosen.pageRange);
        QCOMPARE(chosen.fromPage, 7);
        QCOMPARE(chosen.toPage, 9);
    }

    // Printer, copies, pages and orientation; nothing else, all in Chinese; the confirm button
    // says that it keeps the settings, since it prints nothing.
    void onlyUsedControlsInChinese()
    {
        PrinterSetupRequest request = twoPrinters();
        request.minPage = 1;
        request.maxPage = 5;
        PrinterSetupDialog dialog(request);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("打印设置"));
        QCOMPARE(dialog.confirmButton()->text(), QStringLiteral("使用此设置"));
        // The box holds the two printers plus the PDF entry, which is appended at index 2.
        QCOMPARE(dialog.printerBox()->count(), 3);
        QCOMPARE(dialog.printerBox()->itemText(2), QStringLiteral("PDF 文件"));
        // No free-text field while a printer is chosen; the file name only for a PDF file.
        for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            QVERIFY2(!edit->isVisibleTo(&dialog) || qobject_cast<QSpinBox*>(edit->parent()),
                     qPrintable(edit->objectName()));
        // Switching to the PDF entry makes the file name field visible. The counts below cover all
        // child widgets, visible or not.
        dialog.printerBox()->setCurrentIndex(2);
        QVERIFY(dialog.fileNameEdit()->isVisibleTo(&dialog));
        QCOMPARE(dialog.findChildren<QSpinBox*>().size(), 3);       // copies, from, to
        QCOMPARE(dialog.findChildren<QRadioButton*>().size(), 4);   // all pages, range, portrait, landscape
        // The pattern matches two or more Latin letters in a row. "PDF" is removed first, so "PDF
        // 文件" leaves " 文件" and passes. The loop takes each text by value, so the removal does not
        // change the list.
        const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
        for (QString text : shownTexts(dialog))
            QVERIFY2(!text.remove(QStringLiteral("PDF")).contains(english), qPrintable(text));
        // A button may mention 打印 only together with 设置. So "打印设置" passes, while a bare "打印"
        // fails.
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            QVERIFY2(!button->text().contains(QStringLiteral("打印")) || button->text().contains(QStringLiteral("设置")),
                     qPrintable(button->text()));
    }

    // Each row gives the printer index to pick, the number of copies and whether to choose
    // landscape.
    void choicesComeBack_data()
    {
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("second printer, 3 copies, landscape") << 1 << 3 << true;
        QTest::newRow("first printer, 1 copy, portrait") << 0 << 1 << false;
    }
    void choicesComeBack()
    {
        QFETCH(int, printer);
        QFETCH(int, copies);
        QFETCH(bool, landscape);
        PrinterSetupRequest request = twoPrinters();
        // The request starts on the other printer and the opposite orientation. The result can
        // then only match if the dialog reports the user's changes rather than its starting
        // values. For example, the row with printer 1 starts at index 0 and in portrait.
        request.printerIndex = 1 - printer;
        request.orientation = landscape ? PageOrientation::Portrait : PageOrientation::Landscape;
        PrinterSetupDialog dialog(request);
        dialog.printerBox()->setCurrentIndex(printer);
        dialog.copiesBox()->setValue(copies);
        (landscape ? dialog.landscapeButton() : dialog.portraitButton())->click();
        dialog.confirmButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const PrinterSetupRequest chosen = dialog.choices();
        QCOMPARE(chosen.printerIndex, printer);
        // Picking a real printer leaves the output file name empty. With no range clicked,
        // pageRange comes back false.
        QVERIFY(chosen.outputFileName.isEmpty());
        QCOMPARE(chosen.copies, copies);
        QCOMPARE(chosen.orientation, landscape ? PageOrientation::Landscape : PageOrientation::Portrait);
        QVERIFY(!chosen.pageRange);
    }

    // A range that runs backwards, or a PDF file without a name, is refused with a message.
    void badChoicesAreRefused()
    {
        // Records each message box the dialog raises, so the refusal texts can be compared.
        AnsweringDialogs dialogs;
        PrinterSetupRequest request = twoPrinters();
        request.minPage = 1;
        request.maxPage = 5;
        PrinterSetupDialog dialog(request);
        dialog.pageRangeButton()->click();
        dialog.fromPageBox()->setValue(4);
        dialog.toPageBox()->setValue(2);
        // A first page of 4 with a last page of 2 is refused. The dialog stays rejected and
        // exactly one message is recorded.
        dialog.confirmButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.last().text, QStringLiteral("起始页不能大于结束页！"));

        // The range is fixed to 4..4, then the PDF entry is chosen with no name, which leads to
        // the second refusal. The same dialog object is reused after a refusal.
        dialog.toPageBox()->setValue(4);
        dialog.printerBox()->setCurrentIndex(2);
        dialog.confirmButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialogs.messages.last().text, QStringLiteral("请指定 PDF 文件名！"));

        // Once a name is given, the confirm button is accepted. The choices keep both that name
        // and the earlier first page of 4.
        dialog.fileNameEdit()->setText(QStringLiteral("/tmp/运单.pdf"));
        dialog.confirmButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choices().outputFileName, QStringLiteral("/tmp/运单.pdf"));
        QCOMPARE(dialog.choices().fromPage, 4);
    }

    // Reopened, the dialog shows what was chosen last: a PDF file, its name, the range.
    void showsTheLastChoices()
    {
        // printerIndex is still 0 here, yet the dialog is expected to select the PDF entry because
        // outputFileName is set.
        PrinterSetupRequest request = twoPrinters();
        request.minPage = 1;
        request.maxPage = 5;
        request.pageRange = true;
        request.fromPage = 2;
        request.toPage = 4;
        request.copies = 2;
        request.outputFileName = QStringLiteral("/tmp/a.pdf");
        PrinterSetupDialog dialog(request);
        QCOMPARE(dialog.printerBox()->currentText(), QStringLiteral("PDF 文件"));
        QCOMPARE(dialog.fileNameEdit()->text(), QStringLiteral("/tmp/a.pdf"));
        QVERIFY(dialog.pageRangeButton()->isChecked());
        QCOMPARE(dialog.fromPageBox()->value(), 2);
        QCOMPARE(dialog.toPageBox()->value(), 4);
        QCOMPARE(dialog.copiesBox()->value(), 2);
        // A screenshot of the dialog is saved only when CORVANE_SHOT_DIR is set and not empty.
        const QString shot = qEnvironmentVariable("CORVANE_SHOT_DIR");
        if (!shot.isEmpty())
            dialog.grab().save(shot + QStringLiteral("/setup_dialog.png"));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The included .moc file is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSetupDialog)
#include "tst_setup_dialog.moc"
