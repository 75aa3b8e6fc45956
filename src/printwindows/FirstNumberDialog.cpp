/*
 * Asks the clerk for the waybill number pre-printed on the first form in the printer and derives
 * every later form's number from it. askFirstWaybill counts the forms the job prints from the page
 * range and forms per sheet, suggests the number after the newest logged one, and asks through
 * FirstWaybillQuestion::current(). The built-in question answers "print, unnumbered";
 * useFirstNumberDialog installs the dialog-backed question. The answer goes to the
 * PrintLogRecorder and, when a preview is given, becomes a note on each sheet listing that sheet's
 * numbers.
 */
#include "printwindows/FirstNumberDialog.h"

#include "book/Connection.h"
#include "output/SheetPlan.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewPageView.h"
#include "outputwindows/PreviewWindow.h"
#include "printlog/PrintLog.h"
#include "printwindows/PrintLogRecorder.h"
#include "templates/WaybillTemplate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Rejecting the dialog, through 取消 or by closing it, answers "do not print"; an accepted dialog
// returns its own answer.
class FirstNumberDialogQuestion : public FirstWaybillQuestion {
public:
    FirstWaybillAnswer ask(QWidget* parent, const FirstWaybillRequest& request) override
    {
        FirstNumberDialog dialog(request, parent);
        if (dialog.exec() != QDialog::Accepted)
            return {false, std::nullopt};
        return dialog.answer();
    }
};

}

// The fallback opens no window: it always prints, unnumbered.
FirstWaybillAnswer FirstWaybillQuestion::ask(QWidget*, const FirstWaybillRequest&)
{
    return {true, std::nullopt};
}

FirstWaybillQuestion& FirstWaybillQuestion::builtIn()
{
    // A function-local static gives one shared instance, built on first use.
    static FirstWaybillQuestion unnumbered;
    return unnumbered;
}

void useFirstNumberDialog()
{
    // The question object is static, so the pointer given to setReal stays valid after this
    // returns.
    static FirstNumberDialogQuestion dialog;
    FirstWaybillQuestion::setReal(&dialog);
}

// The last number is the first advanced by forms−1; four forms from N end at N+3. A forms value of
// 0 or below is treated as a single form.
QString waybillRangeText(const WaybillNumber& first, int forms, QString* problem)
{
    const std::optional<WaybillNumber> last = first.advanced(qMax(0, forms - 1));
    if (!last) {
        if (problem)
            *problem =
                QStringLiteral("从 %1 数 %2 张，单号超出了它的位数：请核对第一张的单号").arg(first.text()).arg(forms);
        return QString();
    }
    if (forms <= 1)
        return QStringLiteral("%1（共 1 张）").arg(first.text());
    return QStringLiteral("%1 … %2（共 %3 张）").arg(first.text(), last->text()).arg(forms);
}

std::optional<WaybillNumber> nextWaybillInLog(Connection& book, int templateNumber)
{
    // A book that never logged a sheet has no log yet.
    if (!book.hasTable(PrintLog::table().name))
        return std::nullopt;
    // Newest entries come first, and entries without a waybill are skipped. The first numbered
    // entry decides alone: if its text does not parse, the result is none, and older entries are
    // not tried.
    PrintLogQuery query;
    query.templateNumber = templateNumber;
    // Newest first: the last form numbered, unless hundreds were printed since without numbers.
    for (const PrintLogEntry& entry : PrintLog(book).search(query)) {
        if (entry.waybill.isEmpty())
            continue;
        const std::optional<WaybillNumber> last = WaybillNumber::parse(entry.waybill);
        return last ? last->advanced(1) : std::nullopt;
    }
    return std::nullopt;
}

// m_forms is at least 1, so the intro and the range never mention zero forms.
FirstNumberDialog::FirstNumberDialog(const FirstWaybillRequest& request, QWidget* parent)
    : QDialog(parent), m_forms(qMax(1, request.forms))
{
    setObjectName(QStringLiteral("FirstNumberDialog"));
    setWindowTitle(QStringLiteral("快递单编号"));
    auto* intro = new QLabel(
        QStringLiteral("%1，共 %2 张。请输入或扫描打印机里第一张快递单上印的单号：").arg(request.caption).arg(m_forms),
        this);
    intro->setWordWrap(true);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("FirstNumber"));
    m_number->setPlaceholderText(QStringLiteral("如 EA000000014CN"));
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("NumberRange"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("NumberProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #c00000;"));
    auto* print = new QPushButton(QStringLiteral("打印"), this);
    print->setObjectName(QStringLiteral("PrintNumbered"));
    auto* unnumbered = new QPushButton(QStringLiteral("不编号"), this);
    unnumbered->setObjectName(QStringLiteral("PrintUnnumbered"));
    unnumbered->setToolTip(QStringLiteral("不记单号，照常打印"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelPrint"));
    // A scanner ends the number with Enter: that prints the number read, never another button.
    for (QPushButton* button : {print, unnumbered, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(unnumbered);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_number);
    layout->addWidget(m_range);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());

    // The range label follows each keystroke. Enter from a scanner takes the same path as the 打印
    // button.
    connect(m_number, &QLineEdit::textChanged, this, &FirstNumberDialog::showRange);
    connect(m_number, &QLineEdit::returnPressed, this, &FirstNumberDialog::printNumbered);
    connect(print, &QPushButton::clicked, this, &FirstNumberDialog::printNumbered);
    // 不编号 accepts the dialog with no number, so ask reports print=true and first=none.
    connect(unnumbered, &QPushButton::clicked, this, [this] {
        m_answer = {true, std::nullopt};
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (request.suggested) {
        m_number->setText(request.suggested->text());
        // The next scan replaces the suggestion.
        m_number->selectAll();
    }
    // Called once here so a prefilled suggestion already shows its range before any typing.
    showRange();
    m_number->setFocus();
}

void FirstNumberDialog::showRange()
{
    // Text that does not parse just clears the range; the reason is only shown when printing is
    // tried.
    const std::optional<WaybillNumber> first = WaybillNumber::parse(m_number->text());
    m_range->setText(first ? QStringLiteral("本次单号：") + waybillRangeText(*first, m_forms) : QString());
}

void FirstNumberDialog::printNumbered()
{
    QString problem;
    // A number that parses but runs out of digits before the last form is refused too, and
    // waybillRangeText supplies the message.
    std::optional<WaybillNumber> first = WaybillNumber::parse(m_number->text(), &problem);
    if (first && waybillRangeText(*first, m_forms, &problem).isEmpty())
        first.reset();
    if (!first) {
        m_problem->setText(problem);
        // The next scan replaces what was refused.
        m_number->selectAll();
        m_number->setFocus();
        return;
    }
    m_problem->clear();
    // The answer is set before accept because ask reads it only after exec returns.
    m_answer = {true, first};
    accept();
}

bool askFirstWaybill(QWidget* parent, Connection& book, TemplateReportPage& page, int rows, PrintLogRecorder& recorder,
                     PreviewWindow* preview)
{
    // A print already running ignores the press: nothing to ask.
    if (!page.available())
        return true;
    // The forms go onto paper as the preview lays them out: several on a sheet when the printer
    // stacks them, from the first sheet of a page range on.
    PageRun* run = preview ? preview->run() : nullptr;
    // When the preview has a run, the sheet plan is taken from it; perSheet is at least 1.
    const int perSheet = qMax(1, (run ? printSheetPlan(*run, page) : printSheetPlan(page)).formsPerSheet);
    // Example with 2 forms per sheet: firstPage 3 gives firstForm 4. With lastPage 5 and rows 9,
    // endForm is min(9,10)=9, so forms is 5. With firstPage 0 the job starts at form 0; with
    // lastPage 0 it runs to the last row.
    const int firstForm = qMax(0, page.printerSettings.firstPage - 1) * perSheet;
    const int endForm = page.printerSettings.lastPage > 0 ? qMin(rows, page.printerSettings.lastPage * perSheet) : rows;
    const int forms = qMax(1, endForm - firstForm);
    FirstWaybillRequest request;
    request.caption = page.waybillTemplate().caption;
    request.forms = forms;
    request.suggested = nextWaybillInLog(book, page.waybillTemplate().number);
    const FirstWaybillAnswer answer = FirstWaybillQuestion::current().ask(parent, request);
    if (!answer.print)
        return false;
    // The recorder is told on both paths, including none for an unnumbered job.
    recorder.setFirstWaybill(answer.first);
    if (!preview)
        return true;
    if (!answer.first) {
        // An unnumbered job clears any note left on the preview from an earlier answer.
        preview->QRPreview()->setPageNote({});
        return true;
    }
    const WaybillNumber first = *answer.first;
    // Sheet s (counting from 1) holds forms (s−1)·perSheet up to s·perSheet−1, cut off at endForm;
    // forms before firstForm get no number. With firstForm 4 and perSheet 2, sheet 3 shows first
    // and first+1, and sheet 1 shows no note. The values are captured by copy, so the note
    // outlives this call.
    preview->QRPreview()->setPageNote([first, perSheet, firstForm, endForm](int sheet) {
        QStringList numbers;
        for (int form = (sheet - 1) * perSheet; form < sheet * perSheet && form < endForm; ++form)
            if (form >= firstForm)
                if (const std::optional<WaybillNumber> number = first.advanced(form - firstForm))
                    numbers << number->text();
        return numbers.isEmpty() ? QString() : QStringLiteral("单号 ") + numbers.join(QStringLiteral("、"));
    });
    return true;
}

}
