#pragma once
#include "typesetting/PageUnits.h"

#include <QDialog>
#include <QImage>
#include <QPolygonF>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace corvane {

// The blank form's paper size in millimetres: the common sizes offered, any other typed.
class PaperSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaperSizeDialog(QWidget* parent = nullptr);
    struct PaperSize {
        Millimetres width;
        Millimetres length;
    };
    PaperSize paperSize() const;
    static const QList<PaperSize>& commonSizes();

private:
    QComboBox* m_sizes = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_length = nullptr;
};

// The photo with the form's four corners on it, top-left, top-right, bottom-right, bottom-left:
// found from the paper's edges when the dialog opens, for the clerk to confirm or put right. A
// corner is dragged on its own; a click where none is near places the next (or moves the nearest
// of four). The magnifier beside the photo shows the photo's own pixels at the pointer, and where
// the pointer leaves the photo, at the corner last touched: a click or drag in it puts that corner
// to an eighth of the photo's pixel, the arrow keys move it by one pixel. A click means the centre
// of the screen pixel clicked. "不需要校正" keeps the whole picture as it is.
class CornerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CornerDialog(const QImage& photo, QWidget* parent = nullptr);
    // In the photo's pixels; empty when the whole picture is the form.
    QPolygonF corners() const { return m_corners; }
    // Whether the corners shown were found in the photo (not yet placed by the clerk).
    bool foundAutomatically() const { return m_found; }
    QWidget* pictureWidget() const { return m_picture; }
    QWidget* magnifierWidget() const { return m_magnifier; }
    // The corner the magnifier and the arrow keys act on (-1: none yet).
    int currentCorner() const { return m_current; }

    // Where a click on the shown photo lands in the photo, and the screen pixel a point of the
    // photo is shown in.
    QPointF photoFromPicture(QPointF point) const;
    QPoint pictureFromPhoto(QPointF photoPoint) const;
    // The same for the magnifier as it shows now.
    QPointF photoFromMagnifier(QPointF point) const;
    QPoint magnifierFromPhoto(QPointF photoPoint) const;
    static constexpr int magnifierSize = 224;
    static constexpr int magnifierZoom = 4;   // screen pixels a photo pixel takes
    static constexpr int grabRadius = 10;     // screen pixels around a corner that take it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void findCorners();
    void placeCorner(int corner, QPointF photoPoint);
    void lookAt(QPointF photoPoint);
    void paintPicture();
    void paintMagnifier();
    void cornersChanged();

    QImage m_photo;
    double m_scaleX = 1;
    double m_scaleY = 1;
    QPolygonF m_corners;
    bool m_found = false;
    bool m_missed = false;   // the last search found nothing
    int m_current = -1;
    bool m_dragging = false;
    QPointF m_lookAt;   // the magnifier's middle, in the photo
    QPoint m_magnifierOrigin;
    QWidget* m_picture = nullptr;
    QWidget* m_magnifier = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_ok = nullptr;
};

}
