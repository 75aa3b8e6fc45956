#pragma once
#include "book/List.h"
#include "typesetting/Fonts.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class QAbstractButton;
class QFont;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;

namespace corvane {

class DataGrid;

// One labelled input box of a page: the label stands left of the box on the same line.
struct InputBox {
    const char* label;
    const char* name;     // object name, e.g. "Edit10"
    const char* column;   // list column it edits (or searches)
    int left, top, width;
};

struct PageButton {
    const char* name;
    const char* caption;
    int left, top, width, height;
};

// 宋体 for Han text with Latin letters from a sans face: the Ming face's l reads as 1 ("Exce1").
QFont clearLatinSongTi(int pixelSize = 14);

// The picture that covers a page (982 x 522), below all its controls.
QLabel* addBackground(QWidget* page, const char* name, const QString& picture);
QVector<QLineEdit*> addInputBoxes(QWidget* page, const QVector<InputBox>& boxes, int height);
QToolButton* addButton(QWidget* page, const PageButton& button);
// A bold blue section title on a horizontal rule that ends at ruleRight.
void addSectionTitle(QWidget* page, const QString& title, int titleLeft, int titleTop, int ruleTop, int ruleRight);
QMenu* addPopupMenu(QWidget* owner, const char* name, const QVector<QPair<const char*, const char*>>& entries);

// Set on a box that recognition filled or emptied (its value: the text recognition put there).
inline constexpr char recognitionMarkProperty[] = "recognitionMark";

// Sets texts the way the program does: the modification flag and any recognition mark are cleared.
void setTexts(const QVector<QLineEdit*>& boxes, const QStringList& texts);
void clearTexts(const QVector<QLineEdit*>& boxes);
bool allEmpty(const QVector<QLineEdit*>& boxes);   // untrimmed: blanks count as text

// Writes each box into its column of the list's new or changed row; with onlyModified, only the
// boxes the user changed.
void writeBoxes(List& list, const QVector<InputBox>& table, const QVector<QLineEdit*>& boxes, bool onlyModified = false);
// Fills the boxes from the current row's columns.
void readBoxes(List& list, const QVector<InputBox>& table, const QVector<QLineEdit*>& boxes);
// A page's input boxes in modify mode, bound to the row they were filled from by its id: "修改"
// writes there, whichever row the list stands on by then, and only while the row still holds
// what was read.
class RowForm {
public:
    RowForm(List* list, const QVector<InputBox>& table, const QVector<QLineEdit*>& boxes);

    // Fills the boxes from the current row and binds them to it (to nothing on an empty list).
    void fillFromCurrent();
    // "修改": writes the changed boxes into the bound row and says so; bound to nothing, says that.
    // Throws StaleRowError when the row was changed or removed elsewhere.
    void modify(QWidget* page);
    void release() { m_row.reset(); }
    bool bound() const { return m_row.has_value(); }
    qint64 boundId() const { return m_row ? m_row->id : -1; }

    // After the list was read again on a refusal: a bound row changed elsewhere is shown as it is
    // now (the boxes refilled, still bound); one no longer listed leaves modify mode.
    enum class Outcome { Unchanged, Reloaded, Gone };
    Outcome lookAgain();
    // Runs a handler that may meet a refusal; the refusal's message then also tells what became
    // of the form.
    void withRefusalNote(const std::function<void()>& handler);

private:
    List* m_list;
    QVector<InputBox> m_table;
    QVector<QLineEdit*> m_boxes;
    std::optional<ReadRow> m_row;
    Outcome m_lastLook = Outcome::Unchanged;
};

// Makes `page` the shown page of the page control it lies on.
void showPage(QWidget* page);

// "删除": the selected rows of the grid go after one question; with none selected, a hint.
void deleteSelectedRows(QWidget* page, DataGrid* grid);

// Runs a handler; an error reaches the standard error box and a half-made row change is dropped,
// so the page stays as it was.
void runGuarded(QWidget* where, List* list, const std::function<void()>& handler);

}
