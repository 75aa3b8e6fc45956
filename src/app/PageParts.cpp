/*
 * Builds the fixed-position parts of a page: a background picture, labelled input boxes, flat tool
 * buttons, ruled section titles and popup menus. It also moves text between a page's boxes and the
 * fields of a List row. Boxes and the InputBox table that made them are paired by index, and every
 * read and write here relies on that. RowForm keeps the row it filled its boxes from, by id and
 * values, and modify writes back there. lookAgain compares that row with the list as it now
 * stands, and withRefusalNote adds what the last look found to a StaleRowError thrown inside its
 * handler.
 */
#include "app/PageParts.h"
#include "app/DataGrid.h"
#include "book/List.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "typesetting/Fonts.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

#include <limits>

namespace corvane {

QFont clearLatinSongTi(int pixelSize)
{
    QFont font = songTi(pixelSize);
    // A list of families takes no substitutions: 宋体's stand-ins are named after the sans face.
    QStringList families{QStringLiteral("DejaVu Sans")};
    for (const FaceStandIn& face : faceStandIns()) {
        if (face.windowsFace == QStringLiteral("宋体"))
            families << face.families;
    }
    font.setFamilies(families);
    return font;
}

QLabel* addBackground(QWidget* page, const char* name, const QString& picture)
{
    auto* image = new QLabel(page);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(0, 0, 982, 522);
    image->setPixmap(QPixmap(picture));
    // lower() puts the picture under every sibling, including those made before it.
    image->lower();
    return image;
}

QVector<QLineEdit*> addInputBoxes(QWidget* page, const QVector<InputBox>& boxes, int height)
{
    QVector<QLineEdit*> edits;
    for (const InputBox& box : boxes) {
        auto* label = new QLabel(QString::fromUtf8(box.label), page);
        label->setObjectName(QStringLiteral("Label") + QLatin1String(box.name));
        label->setFont(songTi());
        label->adjustSize();
        // The label ends 6 px left of the box and is centred on its height: a label 26 px wide and
        // 14 high before a box at left 88 with height 20 goes to x 56 and box.top + 3.
        label->move(box.left - 6 - label->width(), box.top + (height - label->height()) / 2);

        auto* edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(box.name));
        edit->setFont(songTi());
        edit->setGeometry(box.left, box.top, box.width, height);
        // Whatever length the column holds: the default limit would cut a long field on its next edit.
        edit->setMaxLength(std::numeric_limits<int>::max());
        // Flat: a thin line instead of the sunken frame.
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7a96b8; padding: 0 2px; }"));
        label->setBuddy(edit);
        // Tab runs from box to box in table order, and the returned vector keeps that same order
        // for the index pairing with the table.
        if (!edits.isEmpty())
            QWidget::setTabOrder(edits.last(), edit);
        edits << edit;
    }
    return edits;
}

QToolButton* addButton(QWidget* page, const PageButton& place)
{
    auto* button = new QToolButton(page);
    button->setObjectName(QLatin1String(place.name));
    button->setText(QString::fromUtf8(place.caption));
    button->setFont(songTi(12));
    button->setAutoRaise(true);
    button->setGeometry(place.left, place.top, place.width, place.height);
    // Without focus, a click leaves the keyboard in the input box the user was typing in.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #8fa8c8; border-radius: 2px; background: rgba(255,255,255,150); }"
        "QToolButton:hover { background: #ffffff; border-color: #3c78c8; }"
        "QToolButton:pressed { background: #d6e4f7; }"
        "QToolButton:disabled { color: #9a9a9a; border-color: #c8c8c8; }"));
    return button;
}

void addSectionTitle(QWidget* page, const QString& title, int titleLeft, int titleTop, int ruleTop, int ruleRight)
{
    auto* label = new QLabel(title, page);
    label->setFont(songTi(14, true));
    label->setStyleSheet(QStringLiteral("QLabel { color: #0000ff; }"));
    label->adjustSize();
    label->move(titleLeft, titleTop);
    // The rule runs on both sides of the title.
    const QRect spans[] = {{8, ruleTop - 1, titleLeft - 12, 2},
                           {titleLeft + label->width() + 4, ruleTop - 1, ruleRight - titleLeft - label->width() - 4, 2}};
    // The left span runs from x 8 to 4 px before the title, and the right span from 4 px after it
    // to ruleRight, each 2 px high around ruleTop; with a title at 40 that is 64 px wide and
    // ruleRight 836, the spans are 8..36 and 108..836.
    for (const QRect& span : spans) {
        auto* rule = new QFrame(page);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        rule->setGeometry(span);
    }
}

QMenu* addPopupMenu(QWidget* owner, const char* name, const QVector<QPair<const char*, const char*>>& entries)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QLatin1String(name));
    for (const auto& [entryName, caption] : entries) {
        // Actions keep the order of entries, so callers can reach them by index.
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QLatin1String(entryName));
    }
    return menu;
}

void setTexts(const QVector<QLineEdit*>& boxes, const QStringList& texts)
{
    for (int i = 0; i < boxes.size(); ++i) {
        // QStringList::value gives an empty string past the end, so a shorter list empties the
        // remaining boxes; setText also resets the modified flag, and an invalid QVariant removes
        // the mark.
        boxes[i]->setText(texts.value(i));
        boxes[i]->setProperty(recognitionMarkProperty, QVariant());
    }
}

void clearTexts(const QVector<QLineEdit*>& boxes)
{
    setTexts(boxes, {});
}

bool allEmpty(const QVector<QLineEdit*>& boxes)
{
    return std::all_of(boxes.begin(), boxes.end(), [](QLineEdit* box) { return box->text().isEmpty(); });
}

void writeBoxes(List& list, const QVector<InputBox>& table, const QVector<QLineEdit*>& boxes, bool onlyModified)
{
    // Box i writes to table[i].column, so the table needs at least as many entries as there are
    // boxes.
    for (int i = 0; i < boxes.size(); ++i)
        if (!onlyModified || boxes[i]->isModified())
            list.field(QString::fromUtf8(table[i].column)).setText(boxes[i]->text());
}

void readBoxes(List& list, const QVector<InputBox>& table, const QVector<QLineEdit*>& boxes)
{
    QStringList texts;
    for (const InputBox& box : table)
        texts << list.field(QString::fromUtf8(box.column)).text();
    setTexts(boxes, texts);
}

RowForm::RowForm(List* list, const QVector<InputBox>& table, const QVector<QLineEdit*>& boxes)
    : m_list(list), m_table(table), m_boxes(boxes)
{}

void RowForm::fillFromCurrent()
{
    readBoxes(*m_list, m_table, m_boxes);
    // A negative id means no row was read, as on an empty list, and the form then binds to
    // nothing.
    const ReadRow row = m_list->readRow(m_list->currentRow());
    m_row = row.id < 0 ? std::nullopt : std::optional<ReadRow>(row);
}

void RowForm::modify(QWidget* page)
{
    if (!m_row) {
        Dialogs::hint(page, QStringLiteral("当前修改记录为空！"));
        return;
    }
    // The row goes in as it was read; only boxes the user changed are then written, so untouched
    // columns are not overwritten with the values shown.
    m_list->edit(*m_row);
    writeBoxes(*m_list, m_table, m_boxes, true);
    m_list->post();
    Dialogs::hint(page, QStringLiteral("修改记录成功！"));
}

RowForm::Outcome RowForm::lookAgain()
{
    // Every return records its outcome in m_lastLook, which withRefusalNote reads.
    m_lastLook = Outcome::Unchanged;
    if (!m_row)
        return m_lastLook;
    const int at = m_list->rowWithId(m_row->id);
    if (at < 0) {
        m_row.reset();
        clearTexts(m_boxes);
        return m_lastLook = Outcome::Gone;
    }
    const ReadRow now = m_list->readRow(at);
    if (now == *m_row)
        return m_lastLook;
    // The clerk's typing was made against the old values: it goes, and the row as it is now shows.
    QStringList texts;
    for (const InputBox& box : m_table)
        texts << now.values.value(m_list->columnIndex(QString::fromUtf8(box.column)));
    setTexts(m_boxes, texts);
    m_row = now;
    return m_lastLook = Outcome::Reloaded;
}

namespace {

// What the clerk is told of an outcome, after the refusal's own message.
QString refusalNote(RowForm::Outcome outcome)
{
    using Outcome = RowForm::Outcome;
    switch (outcome) {
    case Outcome::Reloaded: return QStringLiteral("\n上面的输入框已换成这条记录现在的内容，请核对后重新修改。");
    case Outcome::Gone: return QStringLiteral("\n正在修改的记录已不在列表中，输入框已清空。");
    case Outcome::Unchanged: break;
    }
    return QString();
}

}

void RowForm::withRefusalNote(const std::function<void()>& handler)
{
    // Cleared first, so a look made before this handler adds no note to its refusal.
    m_lastLook = Outcome::Unchanged;
    try {
        handler();
    } catch (const StaleRowError& e) {
        // Only StaleRowError is rethrown with the note appended, which is nothing for Unchanged;
        // any other exception passes through unchanged.
        throw StaleRowError(e.message() + refusalNote(m_lastLook));
    }
}

void showPage(QWidget* page)
{
    // A page inside a QTabWidget sits in its inner stacked widget, so the tab widget is searched
    // for among all ancestors; with none found, nothing changes.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* pages = qobject_cast<QTabWidget*>(w)) {
            pages->setCurrentWidget(page);
            return;
        }
    }
}

void deleteSelectedRows(QWidget* page, DataGrid* grid)
{
    const QVector<int> rows = grid->selectedRows();
    if (rows.isEmpty()) {
        Dialogs::hint(page,
                      QStringLiteral("请单击左边的序号选中一条记录或拖选一段记录，\r\n"
                                     "也可以用Ctrl及Shift来进行多选，然后再删除记录。"),
                      MessageIcon::Information);
        return;
    }
    grid->deleteWithQuestion();
}

void runGuarded(QWidget* where, List* list, const std::function<void()>& handler)
{
    // The cleanup cancels the list's pending change, and with no list there is nothing to cancel.
    Dialogs::runGuarded(where, handler, [list] {
        if (list)
            list->cancel();
    });
}

}
