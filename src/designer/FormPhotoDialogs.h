#pragma once
#include <QDialog>
#include <QImage>
#include <QPolygonF>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace corvane {

// The blank form's paper size in millimetres: the common sizes offered, any other typed.
class PaperSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaperSizeDialog(QWidget* parent = nullptr);
    QSizeF sizeMm() const;
    struct CommonSize {
        double widthMm;
        double lengthMm;
    };
    static const QList<CommonSize>& commonSizes();

private:
    QComboBox* m_sizes = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_length = nullptr;
};

// The photo with the form's four corners clicked on it, top-left, top-right, bottom-right,
// bottom-left; "不需要校正" keeps the whole picture as it is.
class CornerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CornerDialog(const QImage& photo, QWidget* parent = nullptr);
    // In the photo's pixels; empty when the whole picture is the form.
    QPolygonF corners() const { return m_corners; }
    // What a click at `point` on the shown picture adds (tests click through this widget).
    QWidget* pictureWidget() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_photo;
    double m_scale = 1;
    QPolygonF m_corners;
    QWidget* m_picture = nullptr;
    QPushButton* m_ok = nullptr;
};

}
