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

// A box to paste a block of text into and the button "识别" (Ctrl+Enter in the box): every box
// recognition governs takes what the block gives, and what it did not give is emptied, so nothing
// of an earlier block stays. A filled box is marked green, an emptied one amber for the clerk,
// until it is edited or the page sets it; what was missing or ambiguous is said in one line. The pages have no free room,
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

    enum class Mark { None, Recognized, NotFound };
    // How recognition marked a box: filled from the last block, emptied for the clerk, or neither.
    static Mark mark(const QLineEdit* box);
    static bool isMarked(const QLineEdit* box) { return mark(box) == Mark::Recognized; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(QLineEdit* box, const QString& text);
    static void unmark(QLineEdit* box);
    static void showMark(QLineEdit* box);
    void fitHeight();
    void showNotes(const QString& notes);

    RecognitionTargets m_targets;
    QPlainTextEdit* m_text;
    QToolButton* m_button;
    QLabel* m_notes;
};

}
