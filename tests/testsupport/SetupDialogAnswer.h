#pragma once
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace corvane::test {

// While it lives, answers the next printer setup dialog.
struct SetupAnswer {
    bool seen = false;
    QStringList printers;   // what the dialog offered
    QPointer<QTimer> poll;
    ~SetupAnswer() { delete poll; }
};

// Answers the next printer setup dialog as a clerk does: picks `printer` in its list and presses
// the confirm button, or presses Cancel when `printer` is empty.
std::shared_ptr<SetupAnswer> answerSetupDialog(const QString& printer);

}
