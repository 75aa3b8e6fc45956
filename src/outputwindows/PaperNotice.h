#pragma once
#include <QFrame>

class QLabel;
class QToolButton;

namespace corvane {

class ReportPage;
struct SheetPlan;

// A strip that says, before anything is printed, how the printer will put the forms on paper
// when it will not take their own size ("打印机不支持自定义纸张：每页 2 张 A4"), with 打印机设置
// beside it. Hidden while there is nothing to say.
class PaperNotice : public QFrame {
    Q_OBJECT
public:
    explicit PaperNotice(QWidget* parent = nullptr);

    // Empty hides the strip.
    void setNotice(const QString& text);
    // What the plan says, with the detail as the tool tip.
    void showPlan(const SheetPlan& plan);
    // The plan of printing `page` as its settings stand; a printer that cannot be opened is told.
    void showPlanOf(const ReportPage& page);
    QString notice() const;
    QLabel* textLabel() const { return m_text; }
    QToolButton* setupButton() const { return m_setup; }

Q_SIGNALS:
    // 打印机设置 was pressed.
    void setupRequested();

private:
    QLabel* m_text = nullptr;
    QToolButton* m_setup = nullptr;
};

}
