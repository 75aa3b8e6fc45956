/*
 * Puts a paste box, a "识别" button and a notes label onto a page, and fills six of the page's line
 * edits from recognizeAddress. Each box's mark lives in the dynamic property
 * recognitionMarkProperty: no value means unmarked, an empty string means emptied for the clerk,
 * and any other text means filled. The event filter watches that property on every target, so each
 * setProperty call restyles the box through showMark, whichever code made it. A textChanged
 * handler ends the mark once the text differs from what recognition put in. fitHeight refolds the
 * paste box on each text or focus change.
 */
#include "app/RecognitionBox.h"
#include "app/PageParts.h"
#include "core/Error.h"
#include "recognition/AddressRecognizer.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QToolButton>

namespace corvane {

namespace {

// Both pages' grids end at 504; the box covers the grid's last row only while folded.
constexpr int boxLeft = 300, boxWidth = 574, bottom = 503, foldedHeight = 22, openHeight = 96;

// Each style replaces the box's whole style sheet; the box's own sheet is kept in the property
// "unmarkedStyle" and put back once the mark ends.
const QString recognizedStyle =
    QStringLiteral("QLineEdit { border: 1px solid #2f8f46; padding: 0 2px; background: #e3f6e3; }");
const QString notFoundStyle =
    QStringLiteral("QLineEdit { border: 1px solid #d07800; padding: 0 2px; background: #ffe9b8; }");
const QString notFoundHint = QStringLiteral("未识别到，请补全");

}

RecognitionBox::RecognitionBox(QWidget* page, const RecognitionTargets& targets) : QObject(page), m_targets(targets)
{
    m_text = new QPlainTextEdit(page);
    m_text->setObjectName(QStringLiteral("RecognizeText"));
    m_text->setFont(songTi(12));
    m_text->setTabChangesFocus(true);
    m_text->setPlaceholderText(QStringLiteral("粘贴姓名、电话、地址，按“识别”或Ctrl+Enter填入上面的框"));
    m_text->setToolTip(QStringLiteral("粘贴一段收件信息，如：张三 138-0013-8000 浙江杭州西湖区文三路138号"));
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #3c78c8; background: #fffef4; }"));
    // Filtered so that focus in and focus out refold the box through fitHeight.
    m_text->installEventFilter(this);

    m_button = addButton(page, {"RecognizeButton", "识别", 880, bottom - foldedHeight, 65, foldedHeight});
    m_button->setToolTip(QStringLiteral("识别粘贴的文字 (Ctrl+Enter)"));

    m_notes = new QLabel(page);
    m_notes->setObjectName(QStringLiteral("RecognizeNotes"));
    m_notes->setFont(songTi(12));
    m_notes->setStyleSheet(
        QStringLiteral("QLabel { color: #b00000; background: #fff4d6; border: 1px solid #e0b060; padding: 0 3px; }"));
    m_notes->setGeometry(4, bottom - foldedHeight, boxLeft - 8, foldedHeight);
    m_notes->hide();

    connect(m_button, &QToolButton::clicked, this, &RecognitionBox::recognize);
    // Ctrl with either Return or the keypad Enter; as widget shortcuts they fire only while the
    // paste box has the focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, m_text, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &RecognitionBox::recognize);
    }
    connect(m_text, &QPlainTextEdit::textChanged, this, &RecognitionBox::fitHeight);
    for (QLineEdit* box : {targets.name, targets.mobile, targets.phone, targets.postcode, targets.city, targets.address}) {
        // Saved once here, before anything can mark the box, so that showMark can restore the
        // page's own style, placeholder and tooltip.
        box->setProperty("unmarkedStyle", box->styleSheet());
        box->setProperty("unmarkedPlaceholder", box->placeholderText());
        box->setProperty("unmarkedToolTip", box->toolTip());
        box->installEventFilter(this);
        // Any change but the one recognition made ends the mark: an edit, or the page setting the box.
        connect(box, &QLineEdit::textChanged, this, [box](const QString& text) {
            const QVariant recognized = box->property(recognitionMarkProperty);
            if (recognized.isValid() && text != recognized.toString())
                unmark(box);
        });
    }
    fitHeight();
}

void RecognitionBox::recognize()
{
    // Default-built, so when the recognizer throws, every box is emptied and marked amber, and the
    // error's message is the only note.
    RecognizedAddress found;
    const QString text = m_text->toPlainText();
    // A press with nothing pasted must not wipe what the clerk typed.
    if (text.trimmed().isEmpty()) {
        showNotes(QStringLiteral("识别框是空的：先把一段收件信息粘贴进来"));
        return;
    }
    try {
        found = recognizeAddress(text);
    } catch (const Error& e) {
        found.notes = QStringList{e.message()};
    }
    // Each of the six boxes is filled even when its field came back empty, which marks it NotFound
    // instead of leaving text from an earlier block.
    fill(m_targets.name, found.name);
    fill(m_targets.mobile, found.mobile);
    fill(m_targets.phone, found.phone);
    fill(m_targets.postcode, found.postcode);
    fill(m_targets.city, found.city);
    fill(m_targets.address, found.address);
    // An empty list joins to an empty string, which hides the label.
    showNotes(found.notes.join(QStringLiteral("；")));
}

void RecognitionBox::showNotes(const QString& notes)
{
    m_notes->setText(notes);
    m_notes->setToolTip(notes);
    m_notes->setVisible(!notes.isEmpty());
    // Raised because the label overlaps the page's grid.
    m_notes->raise();
}

RecognitionBox::Mark RecognitionBox::mark(const QLineEdit* box)
{
    const QVariant recognized = box->property(recognitionMarkProperty);
    if (!recognized.isValid())
        return Mark::None;
    return recognized.toString().isEmpty() ? Mark::NotFound : Mark::Recognized;
}

// Every governed box takes the new block's text, empty when the block gave none, and counts as
// changed by the clerk, so that "修改" writes what the form shows.
void RecognitionBox::fill(QLineEdit* box, const QString& text)
{
    // Unmarked first and marked last: the textChanged that setText fires then meets no mark to
    // compare against, and the property change at the end is what restyles the box.
    unmark(box);
    box->setText(text);
    box->setModified(true);
    box->setProperty(recognitionMarkProperty, text);
}

void RecognitionBox::unmark(QLineEdit* box)
{
    box->setProperty(recognitionMarkProperty, QVariant());
}

// The look follows the mark, however it was set or ended.
void RecognitionBox::showMark(QLineEdit* box)
{
    const Mark now = mark(box);
    box->setStyleSheet(now == Mark::Recognized ? recognizedStyle
                       : now == Mark::NotFound ? notFoundStyle
                                               : box->property("unmarkedStyle").toString());
    box->setPlaceholderText(now == Mark::NotFound ? notFoundHint : box->property("unmarkedPlaceholder").toString());
    box->setToolTip(now == Mark::NotFound ? QStringLiteral("粘贴的文字里没有找到这一项，请补全或核对")
                                          : box->property("unmarkedToolTip").toString());
}

bool RecognitionBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        fitHeight();
    // Every watched object passes here; only the line edits restyle, since the cast fails for the
    // paste box.
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == recognitionMarkProperty)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            showMark(box);
    return QObject::eventFilter(watched, event);
}

// Folded to one line over the grid's last row while empty and out of focus.
void RecognitionBox::fitHeight()
{
    // With the page's numbers: when focused or holding text, the box is 96 high and its top is at
    // 503 - 96 = 407; otherwise it is 22 high, its top is at 481, and it has no scroll bar.
    const bool open = m_text->hasFocus() || !m_text->toPlainText().isEmpty();
    const int height = open ? openHeight : foldedHeight;
    m_text->setVerticalScrollBarPolicy(open ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_text->setGeometry(boxLeft, bottom - height, boxWidth, height);
    // Raised after each resize so that the grown box and the button stay above the grid.
    m_text->raise();
    m_button->raise();
}

}
