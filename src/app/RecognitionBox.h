#pragma once
#include <QObject>
#include <QString>
#include <QVector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace corvane {

struct RecognizedAddress;

// The boxes of a page that address recognition fills, by what they take.
struct RecognitionTargets {
    QLineEdit* name;
    QLineEdit* mobile;
    QLineEdit* phone;
    QLineEdit* postcode;
    QLineEdit* city;
    QLineEdit* address;
};

// A box to paste a block of text into and the button "识别" (Ctrl+Enter in the box): the page's
// boxes fill from what recognition finds, each filled box stays marked until it is edited, and
// what was missing or ambiguous is said in one line beside the box. The pages have no free room,
// so the box lies over the bottom edge of the page's grid, one line high until it takes the focus
// or holds text; no control of the page moves.
class RecognitionBox : public QObject {
    Q_OBJECT
public:
    RecognitionBox(QWidget* page, const RecognitionTargets& targets);

    QPlainTextEdit* textBox() const { return m_text; }
    QToolButton* button() const { return m_button; }
    QLabel* notes() const { return m_notes; }

    // "识别": fills the boxes from the text in the box.
    void recognize();

    // Whether a box is marked as filled by recognition.
    static bool isMarked(const QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(QLineEdit* box, const QString& text);
    void unmark(QLineEdit* box);
    void fitHeight();

    RecognitionTargets m_targets;
    QPlainTextEdit* m_text;
    QToolButton* m_button;
    QLabel* m_notes;
};

}
