#pragma once
#include "templates/ShopTemplate.h"
#include "templates/SlotRows.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace corvane {

class DesignDocument;

// The page at a zoom, with millimetre rulers along the top and the left, the form's picture under
// the boxes. Boxes are selected (Ctrl adds), dragged and resized (the handle at the lower right)
// with the mouse; a drag over the empty page draws a new box, with Ctrl or Shift it selects what
// it touches; the arrow keys move the selection by 0.1 mm, with Shift by 1 mm; Delete removes it.
// A box shows its text in the lines and type the paper carries (the page engine's fitting, as the
// print windows shrink it by default).
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    DesignCanvas(DesignDocument& document, QWidget* parent = nullptr);

    static constexpr int rulerWidth = 24;
    static constexpr int handleSize = 7;

    // Screen pixels per millimetre (96 dpi at 1.0).
    double pixelsPerMm() const { return m_pixelsPerMm; }
    void setZoom(double zoom);   // 1.0: 96 dpi
    double zoom() const { return m_pixelsPerMm * 25.4 / 96.0; }

    // The template's picture; drawn under the boxes, never printed.
    void setPicture(const QImage& picture);
    // What the boxes show: the rows' values when set, else the column each prints.
    void setLiveRows(const SlotRows& rows, bool live);

    QPointF widgetFromMm(QPointF mm) const;
    QPointF mmFromWidget(QPointF point) const;
    QRectF boxRect(int box) const;   // widget coordinates
    QString boxText(const ShopBox& box) const;
    // The lines box `box` shows: those the paper prints, whole lines inside the box only.
    QStringList boxLines(int box) const;
    // The type they are printed in.
    QFont boxFont(int box) const;

    // A drag over the empty page shorter than this (screen pixels either way) is a click.
    static constexpr int smallestDrawnBox = 4;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Gesture { None, Move, Resize, Band, Draw };
    struct Fitted {
        ShopBox box;   // what the fitting depends on: the box at the page's origin
        QString value;
        QStringList lines;
        QFont font;
        bool made = false;
    };
    const Fitted& fitted(int box) const;
    int boxAt(QPointF point) const;
    bool onHandle(int box, QPointF point) const;
    void paintRulers(QPainter& painter, const QRect& exposed);
    void refit();

    DesignDocument& m_document;
    double m_pixelsPerMm = 96.0 / 25.4;
    QImage m_picture;
    QPixmap m_scaledPicture;   // the picture at the current zoom
    SlotRows m_rows;
    bool m_live = false;
    Gesture m_gesture = Gesture::None;
    QPointF m_pressPoint;
    QRectF m_band;
    mutable QList<Fitted> m_fitted;   // by box
};

}
