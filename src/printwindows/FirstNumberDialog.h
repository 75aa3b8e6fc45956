#pragma once
#include "core/InstallableService.h"
#include "printlog/WaybillNumber.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class Connection;
class PrintLogRecorder;
class TemplateReportPage;
class PreviewWindow;

// What the clerk is asked before a batch prints: the number pre-printed on the first form in the
// printer, from which every following form's number is known.
struct FirstWaybillRequest {
    QString caption;   // the template's
    int forms = 1;     // forms the job prints
    std::optional<WaybillNumber> suggested;
};

struct FirstWaybillAnswer {
    bool print = true;                    // false: nothing prints
    std::optional<WaybillNumber> first;   // none: printed without numbers
};

// Asks for the first form's number. The real service is the dialog, set by the program at
// start-up; without it (no clerk to ask) batches print without numbers.
class FirstWaybillQuestion : public InstallableService<FirstWaybillQuestion> {
public:
    virtual ~FirstWaybillQuestion() = default;
    virtual FirstWaybillAnswer ask(QWidget* parent, const FirstWaybillRequest& request);
    static FirstWaybillQuestion& builtIn();
};

void useFirstNumberDialog();

// The line edit a barcode scanner types into (followed by Enter), the range first … last of the
// job, and a refusal in the clerk's words for a number of neither form or a box too short for
// the job. 打印 prints numbered, 不编号 without numbers, 取消 nothing.
class FirstNumberDialog : public QDialog {
    Q_OBJECT
public:
    FirstNumberDialog(const FirstWaybillRequest& request, QWidget* parent = nullptr);

    QLineEdit* numberBox() const { return m_number; }
    QLabel* rangeLabel() const { return m_range; }
    QLabel* problemLabel() const { return m_problem; }
    const FirstWaybillAnswer& answer() const { return m_answer; }

private:
    void showRange();
    void printNumbered();

    int m_forms;
    QLineEdit* m_number;
    QLabel* m_range;
    QLabel* m_problem;
    FirstWaybillAnswer m_answer;
};

// The job's numbers from `first`, as "EA000000014CN … EA000000045CN（共 4 张）"; empty and `problem`
// set when the box's numbering ends before the job does.
QString waybillRangeText(const WaybillNumber& first, int forms, QString* problem = nullptr);

// The number after the newest one the log holds for the template; none when it holds none.
std::optional<WaybillNumber> nextWaybillInLog(Connection& book, int templateNumber);

// Asks the first form's number before `page` prints a batch of `rows` forms (those of its page
// range), hands it to the recorder and shows the numbers on the preview's pages. False: nothing
// prints.
bool askFirstWaybill(QWidget* parent, Connection& book, TemplateReportPage& page, int rows, PrintLogRecorder& recorder,
                     PreviewWindow* preview);

}
