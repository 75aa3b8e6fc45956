#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class PageRun;

// The small window shown while a report page prints: a gauge, a percentage and Cancel.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(PageRun* run, QWidget* parent = nullptr);

    QProgressBar* gauge() const { return m_gauge; }
    QLabel* info() const { return m_info; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // A progress notification: only multiples of 5 are shown.
    void showProgress(int percent);

private:
    PageRun* m_run;
    QProgressBar* m_gauge;
    QLabel* m_info;
    QPushButton* m_cancelButton;
};

}
