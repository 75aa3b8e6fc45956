#pragma once
#include "templates/ShopTemplate.h"
#include "typesetting/PageUnits.h"

#include <QList>
#include <QObject>
#include <QUndoStack>
#include <functional>
#include <optional>

namespace corvane {

// The template being designed, its selection and its undo history. Every change is one undoable
// step; a mouse gesture shows its changes as it goes and becomes one step when it ends.
class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(QObject* parent = nullptr);

    const ShopTemplate& shopTemplate() const { return m_template; }
    // A template to work on from scratch: history cleared, unmodified, nothing selected.
    void load(const ShopTemplate& shop, const QString& savedName);
    // The name the template was last saved or loaded under (empty: never saved).
    const QString& savedName() const { return m_savedName; }
    // The history stays: a step undone after saving makes the template changed again.
    void markSaved(const QString& name);
    bool modified() const { return !m_undo.isClean(); }
    // The template as it was last loaded or saved, which leaving without saving goes back to.
    const ShopTemplate& keptTemplate() const { return m_kept; }
    QUndoStack& undoStack() { return m_undo; }

    const QList<int>& selection() const { return m_selection; }
    void select(const QList<int>& boxes);
    bool isSelected(int box) const { return m_selection.contains(box); }

    // One undoable step.
    void change(const QString& text, const std::function<void(ShopTemplate&)>& edit);
    // A gesture: begin takes a snapshot, preview changes the template from that snapshot, end
    // makes what changed one step (nothing when nothing changed).
    void beginGesture();
    bool inGesture() const { return m_gestureStart.has_value(); }
    void preview(const std::function<void(ShopTemplate&, const ShopTemplate& start)>& edit);
    void endGesture(const QString& text);

    // Selection edits, each one step.
    void moveSelection(Millimetres right, Millimetres down);
    void alignSelection(Qt::Alignment edge);   // left, right, top or bottom edge of the first
    void spaceSelectionEvenly(Qt::Orientation orientation);
    void addBox(const ShopBox& box);
    void removeSelection();

    // Keeps a box inside the page (moving before shrinking).
    static void keepOnPage(ShopBox& box, const ShopTemplate& shop);

Q_SIGNALS:
    void changed();   // the template's content
    void selectionChanged();

private:
    friend class SnapshotCommand;
    void restore(const ShopTemplate& shop);

    ShopTemplate m_template;
    ShopTemplate m_kept;
    QString m_savedName;
    QList<int> m_selection;
    QUndoStack m_undo;
    std::optional<ShopTemplate> m_gestureStart;
};

}
