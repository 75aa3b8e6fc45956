/*
 * Keeps the template being designed, its box selection and a QUndoStack whose steps hold
 * whole-template copies. Each edit goes through change, which copies the template, runs the edit
 * and pushes a SnapshotCommand only if something differs. A gesture keeps its starting copy in
 * m_gestureStart, rebuilds the template from it on each preview, and pushes one command at
 * endGesture. Undo and redo call restore, which swaps the template and drops selected indices that
 * no longer exist.
 */
#include "designer/DesignDocument.h"

#include <QUndoCommand>
#include <algorithm>

namespace corvane {

// A step as the template before and after it.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument& document, const QString& text, ShopTemplate before, ShopTemplate after)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after))
    {}
    // Undo puts back the full copy taken before the step; nothing is diffed.
    void undo() override { m_document.restore(m_before); }
    void redo() override
    {
        // Pushed after the change was made (gestures, edits): the first redo has nothing to do.
        if (m_applied)
            m_document.restore(m_after);
        m_applied = true;
    }

private:
    DesignDocument& m_document;
    ShopTemplate m_before;
    ShopTemplate m_after;
    // Set by the redo that QUndoStack::push makes; only later redos restore m_after.
    bool m_applied = false;
};

DesignDocument::DesignDocument(QObject* parent) : QObject(parent)
{}

void DesignDocument::load(const ShopTemplate& shop, const QString& savedName)
{
    // An open gesture would otherwise end in a step against the previous template's snapshot.
    m_gestureStart.reset();
    m_undo.clear();
    m_template = shop;
    m_kept = shop;
    m_savedName = savedName;
    m_selection.clear();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

void DesignDocument::markSaved(const QString& name)
{
    m_savedName = name;
    m_kept = m_template;
    // The clean index moves to the current step, so modified() turns false, and true again on any
    // undo or redo away from it.
    m_undo.setClean();
}

void DesignDocument::select(const QList<int>& boxes)
{
    // Indices outside the box list and repeats are dropped, keeping first-seen order: {2, 9, 2}
    // with 3 boxes gives {2}.
    QList<int> valid;
    for (int b : boxes)
        if (b >= 0 && b < m_template.boxes.size() && !valid.contains(b))
            valid << b;
    if (valid == m_selection)
        return;
    m_selection = valid;
    Q_EMIT selectionChanged();
}

void DesignDocument::restore(const ShopTemplate& shop)
{
    m_template = shop;
    // A restored template may have fewer boxes, as after undoing an added box; indices past its
    // end leave the selection.
    QList<int> kept;
    for (int b : std::as_const(m_selection))
        if (b < m_template.boxes.size())
            kept << b;
    m_selection = kept;
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

void DesignDocument::change(const QString& text, const std::function<void(ShopTemplate&)>& edit)
{
    ShopTemplate before = m_template;
    edit(m_template);
    // An edit that leaves the template equal pushes no step and emits nothing.
    if (m_template == before)
        return;
    m_undo.push(new SnapshotCommand(*this, text, std::move(before), m_template));
    Q_EMIT changed();
}

void DesignDocument::beginGesture()
{
    m_gestureStart = m_template;
}

void DesignDocument::preview(const std::function<void(ShopTemplate&, const ShopTemplate& start)>& edit)
{
    if (!m_gestureStart)
        return;
    // Each preview starts again from the snapshot, not from the last preview, so repeated previews
    // don't pile up.
    ShopTemplate next = *m_gestureStart;
    edit(next, *m_gestureStart);
    m_template = std::move(next);
    Q_EMIT changed();
}

void DesignDocument::endGesture(const QString& text)
{
    if (!m_gestureStart)
        return;
    // The gesture is closed before the comparison, so an unchanged template still ends it; preview
    // already emitted changed.
    ShopTemplate before = std::move(*m_gestureStart);
    m_gestureStart.reset();
    if (m_template == before)
        return;
    m_undo.push(new SnapshotCommand(*this, text, std::move(before), m_template));
}

void DesignDocument::keepOnPage(ShopBox& box, const ShopTemplate& shop)
{
    // Size is clamped to the page first, then position to what is left: on a 230 mm page a 40 mm
    // box at x 215 moves to x 190; a 300 mm box becomes 230 wide at x 0.
    box.widthMm = std::clamp(box.widthMm, 0.5, shop.widthMm);
    box.heightMm = std::clamp(box.heightMm, 0.5, shop.lengthMm);
    box.xMm = std::clamp(box.xMm, 0.0, shop.widthMm - box.widthMm);
    box.yMm = std::clamp(box.yMm, 0.0, shop.lengthMm - box.heightMm);
}

void DesignDocument::moveSelection(Millimetres right, Millimetres down)
{
    const QList<int> boxes = m_selection;
    change(QStringLiteral("移动"), [&](ShopTemplate& t) {
        for (int b : boxes) {
            ShopBox& box = t.boxes[b];
            // Rounded to a thousandth of a millimetre so repeated small moves don't gather
            // floating-point residue.
            box.xMm = std::round((box.xMm + right.value) * 1000) / 1000;
            box.yMm = std::round((box.yMm + down.value) * 1000) / 1000;
            keepOnPage(box, t);
        }
    });
}

void DesignDocument::alignSelection(Qt::Alignment edge)
{
    if (m_selection.size() < 2)
        return;
    const QList<int> boxes = m_selection;
    change(QStringLiteral("对齐"), [&](ShopTemplate& t) {
        // A copy of the first box in selection order, taken before the loop changes it. Only the
        // first matching flag among left, right, top, bottom is used.
        const ShopBox first = t.boxes.at(boxes.first());
        for (int b : boxes) {
            ShopBox& box = t.boxes[b];
            if (edge & Qt::AlignLeft)
                box.xMm = first.xMm;
            else if (edge & Qt::AlignRight)
                box.xMm = first.xMm + first.widthMm - box.widthMm;
            else if (edge & Qt::AlignTop)
                box.yMm = first.yMm;
            else if (edge & Qt::AlignBottom)
                box.yMm = first.yMm + first.heightMm - box.heightMm;
            keepOnPage(box, t);
        }
    });
}

void DesignDocument::spaceSelectionEvenly(Qt::Orientation orientation)
{
    if (m_selection.size() < 3)
        return;
    QList<int> boxes = m_selection;
    const bool across = orientation == Qt::Horizontal;
    change(QStringLiteral("等距"), [&](ShopTemplate& t) {
        const auto start = [&](int b) { return across ? t.boxes.at(b).xMm : t.boxes.at(b).yMm; };
        const auto extent = [&](int b) { return across ? t.boxes.at(b).widthMm : t.boxes.at(b).heightMm; };
        // Sorted by leading edge, so the outermost two boxes keep their places and those between
        // are spread.
        std::sort(boxes.begin(), boxes.end(), [&](int a, int b) { return start(a) < start(b); });
        double used = 0;
        for (int b : boxes)
            used += extent(b);
        const double from = start(boxes.first());
        const double to = start(boxes.last()) + extent(boxes.last());
        // Boxes at x 0, 30, 100 with widths 10, 10, 20: used 40, span 0 to 120, gap (120 − 40) / 2
        // = 40, so they land at 0, 50, 100.
        const double gap = (to - from - used) / double(boxes.size() - 1);
        double at = from;
        for (int b : boxes) {
            (across ? t.boxes[b].xMm : t.boxes[b].yMm) = std::round(at * 1000) / 1000;
            at += extent(b) + gap;
        }
    });
}

void DesignDocument::addBox(const ShopBox& box)
{
    change(QStringLiteral("添加框"), [&](ShopTemplate& t) {
        ShopBox added = box;
        keepOnPage(added, t);
        t.boxes.append(added);
    });
    // The appended box is last, so it becomes the only selection.
    select({int(m_template.boxes.size()) - 1});
}

void DesignDocument::removeSelection()
{
    QList<int> boxes = m_selection;
    if (boxes.isEmpty())
        return;
    // Removing from the highest index down keeps the lower indices valid during removal.
    std::sort(boxes.begin(), boxes.end(), std::greater<int>());
    // Cleared before the change, so listeners to changed never see indices into the shorter list.
    m_selection.clear();
    change(QStringLiteral("删除框"), [&](ShopTemplate& t) {
        for (int b : boxes)
            t.boxes.removeAt(b);
    });
    Q_EMIT selectionChanged();
}

}
