/*
 * Shows the pages of a run as a one-column table of thumbnails, one row per page, with the page
 * number in each cell's top-left corner. The delegate only fills each cell's background and hands
 * the cell rectangle and row to paintThumb. paintThumb renders page row + 1 from the PageRun on
 * demand and keeps the pixmap in a row-keyed cache. setPaper and every resize go through
 * computeGeometry, which sizes columns and rows from the widget width and paper proportions,
 * empties the cache and emits geometryChanged.
 */
#include "outputwindows/ThumbGrid.h"

#include "output/DeviceScale.h"
#include "output/PageRun.h"
#include "outputwindows/PageImage.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPicture>
#include <QStyledItemDelegate>

namespace corvane {

class ThumbDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's Qt parent, so the grid deletes it.
    explicit ThumbDelegate(ThumbGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell itself first, highlighted when selected.
        const bool selected = option.state & QStyle::State_Selected;
        // Filled before paintThumb runs, so the thumbnail and page number are drawn over it.
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.button());
        m_grid->paintThumb(painter, option.rect, index.row());
    }

private:
    ThumbGrid* m_grid;
};

ThumbGrid::ThumbGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("ThumbGrid"));
    setColumnCount(1);
    setRowCount(0);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setBackgroundRole(QPalette::Button);
    viewport()->setBackgroundRole(QPalette::Button);
    setItemDelegate(new ThumbDelegate(this));
    computeGeometry();
}

void ThumbGrid::setPaper(double widthTenths, double lengthTenths, bool landscape)
{
    m_paperWidth = widthTenths;
    m_paperLength = lengthTenths;
    m_landscape = landscape;
    computeGeometry();
}

// Repaints the viewport only when row min(before, rows - 1) is visible: growing from 3 to 5 rows
// checks row 3, shrinking from 5 to 2 checks row 1, and with 0 rows nothing is repainted.
void ThumbGrid::setPageRows(int rows)
{
    const int before = rowCount();
    if (before == rows)
        return;
    setRowCount(rows);
    // Only rows that come into view need painting; new rows below it cost nothing.
    const QRect firstNew = visualRect(model()->index(qMin(before, rows - 1), 0));
    if (rows > 0 && firstNew.intersects(viewport()->rect()))
        viewport()->update(firstNew.united(viewport()->rect()));
}

// With the default paper, a 200-pixel-wide grid and a 16-pixel font: column 196, thumbnail width
// 176, and the portrait ratio 2970 / 2100 gives 176 × 1.414 - 16 ≈ 233 for thumbHeight, with
// offsetX 10.
void ThumbGrid::computeGeometry()
{
    Geometry g;
    g.textHeight = QFontMetrics(font()).height();   // the text height of "P"
    g.columnWidth = width() - 4;
    g.thumbWidth = g.columnWidth - 20;
    const double ratio = m_landscape ? m_paperWidth / m_paperLength : m_paperLength / m_paperWidth;
    g.thumbHeight = roundHalfEven(g.thumbWidth * ratio - g.textHeight);
    const int rowHeight = qMax(1, g.thumbHeight);
    g.offsetX = roundHalfEven((g.columnWidth - g.thumbWidth) / 2.0);
    g.offsetY = roundHalfEven((rowHeight - g.thumbHeight) / 2.0);
    m_geometry = g;
    m_thumbs.clear();
    setColumnWidth(0, qMax(1, g.columnWidth));
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // The default height only reaches rows created later, so existing rows are resized one by one.
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, rowHeight);
    Q_EMIT geometryChanged();
}

void ThumbGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    computeGeometry();
}

void ThumbGrid::paintThumb(QPainter* painter, const QRect& cell, int row) const
{
    const QRect target(QPoint(cell.left() + m_geometry.offsetX, cell.top() + 10),
                       QPoint(cell.right() + 1 - 30, cell.bottom() + 1 - 10));
    // Needs a run that still exists (the QPointer clears itself when the run is deleted) and a
    // target wider and taller than 4 pixels; otherwise only the number is drawn.
    if (m_run && target.width() > 4 && target.height() > 4) {
        QPixmap* thumb = m_thumbs.object(row);
        // A cached pixmap rendered for another size counts as a miss; if the run yields no page,
        // nothing is cached and the next paint asks again.
        if (!thumb || thumb->size() != target.size()) {
            thumb = nullptr;
            if (std::unique_ptr<QPicture> page = m_run->page(row + 1)) {
                QPixmap drawn(target.size());
                drawn.fill(Qt::transparent);
                QPainter thumbPainter(&drawn);
                drawPageImage(thumbPainter, *page, target.width(), target.height());
                thumbPainter.end();
                thumb = new QPixmap(drawn);
                m_thumbs.insert(row, thumb);
            }
        }
        if (thumb)
            painter->drawPixmap(target.topLeft(), *thumb);
    }
    const QString number = QString::number(row + 1);
    const QFontMetrics metrics(font());
    const QRect label(cell.topLeft(), QSize(metrics.horizontalAdvance(number), metrics.height()));
    painter->fillRect(label, palette().button());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setFont(font());
    painter->drawText(label, Qt::AlignLeft | Qt::AlignTop, number);
}

}
