/*
 * Two dialogs for starting a template from a photo of a blank form. PaperSizeDialog offers a fixed
 * list of sizes plus a last entry that unlocks two spin boxes, and paperSize reads the spin boxes
 * either way. CornerDialog shows the photo fitted to the window, runs findFormCorners once on
 * opening, and keeps the corners in m_corners in photo pixels. Mouse events on the picture and
 * magnifier, taken in eventFilter, and the arrow keys all go through placeCorner, which clamps and
 * stores a corner before cornersChanged refreshes the hint, the 拉正 button and both views.
 */
#include "designer/FormPhotoDialogs.h"

#include "shoptemplates/FormPhoto.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace corvane {

const QList<PaperSizeDialog::PaperSize>& PaperSizeDialog::commonSizes()
{
    // Built once; its order is the combo box's order, and the entry after the last is the typed
    // size.
    static const QList<PaperSize> sizes{{Millimetres(230), Millimetres(127)},
                                        {Millimetres(230), Millimetres(150)},
                                        {Millimetres(241), Millimetres(140)},
                                        {Millimetres(216), Millimetres(140)},
                                        {Millimetres(100), Millimetres(180)}};
    return sizes;
}

PaperSizeDialog::PaperSizeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("快递单的纸张尺寸"));
    auto* form = new QFormLayout(this);
    m_sizes = new QComboBox(this);
    for (const PaperSize& size : commonSizes())
        m_sizes->addItem(QStringLiteral("%1 × %2 毫米").arg(size.width.value).arg(size.length.value));
    m_sizes->addItem(QStringLiteral("其他尺寸"));
    form->addRow(QStringLiteral("纸张："), m_sizes);
    const auto spin = [this](double value) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(10, 1000);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setValue(value);
        return box;
    };
    // The combo opens on index 0, the first common size, and currentIndexChanged doesn't fire for
    // that, so the matching values and the disabled state are set here by hand.
    m_width = spin(230);
    m_length = spin(127);
    form->addRow(QStringLiteral("宽："), m_width);
    form->addRow(QStringLiteral("高："), m_length);
    connect(m_sizes, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Picking a common size copies its numbers into the disabled spin boxes, so paperSize
        // reads the same two boxes in every case.
        const bool other = index >= commonSizes().size();
        m_width->setEnabled(other);
        m_length->setEnabled(other);
        if (!other) {
            m_width->setValue(commonSizes().at(index).width.value);
            m_length->setValue(commonSizes().at(index).length.value);
        }
    });
    m_width->setEnabled(false);
    m_length->setEnabled(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

PaperSizeDialog::PaperSize PaperSizeDialog::paperSize() const
{
    return {Millimetres(m_width->value()), Millimetres(m_length->value())};
}

CornerDialog::CornerDialog(const QImage& photo, QWidget* parent) : QDialog(parent), m_photo(photo)
{
    setWindowTitle(QStringLiteral("点选快递单的四个角"));
    auto* layout = new QVBoxLayout(this);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    // Fitted within 900 × 560 keeping the aspect ratio, never enlarged past the photo. A 4000 ×
    // 3000 photo shows at 746 × 560, as QSize::scaled truncates, giving scaleX 0.1865 and scaleY
    // 0.18667.
    const QSize shown = photo.size().scaled(QSize(900, 560), Qt::KeepAspectRatio).boundedTo(photo.size());
    // Each way its own ratio: the shown size is rounded to whole pixels each way.
    m_scaleX = photo.width() > 0 ? double(shown.width()) / photo.width() : 1;
    m_scaleY = photo.height() > 0 ? double(shown.height()) / photo.height() : 1;
    auto* row = new QHBoxLayout;
    m_picture = new QWidget(this);
    m_picture->setObjectName(QStringLiteral("CornerPicture"));
    m_picture->setFixedSize(shown);
    // The picture is a plain QWidget: its painting and mouse handling come through this dialog's
    // eventFilter.
    m_picture->installEventFilter(this);
    // Tracking lets moves with no button held steer the magnifier.
    m_picture->setMouseTracking(true);
    m_picture->setCursor(Qt::CrossCursor);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    m_magnifier = new QWidget(this);
    m_magnifier->setObjectName(QStringLiteral("CornerMagnifier"));
    m_magnifier->setFixedSize(magnifierSize, magnifierSize);
    m_magnifier->installEventFilter(this);
    m_magnifier->setCursor(Qt::CrossCursor);
    side->addWidget(m_magnifier);
    auto* magnifierHint =
        new QLabel(QStringLiteral("放大镜：在这里点击或拖动，把刚选的角放到纸边的交点上；方向键每次移动一个像素。"),
                   this);
    magnifierHint->setWordWrap(true);
    magnifierHint->setFixedWidth(magnifierSize);
    side->addWidget(magnifierHint);
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("拉正"), QDialogButtonBox::AcceptRole);
    QPushButton* find = buttons->addButton(QStringLiteral("自动找角"), QDialogButtonBox::ActionRole);
    QPushButton* again = buttons->addButton(QStringLiteral("重新点选"), QDialogButtonBox::ResetRole);
    QPushButton* whole = buttons->addButton(QStringLiteral("不需要校正"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // No button becomes the default on gaining focus.
    for (QPushButton* button : {m_ok, find, again, whole, cancel})
        button->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // An empty corner list is how corners() reports that no straightening is wanted.
    connect(whole, &QPushButton::clicked, this, [this] {
        m_corners.clear();
        accept();
    });
    connect(find, &QPushButton::clicked, this, &CornerDialog::findCorners);
    // Back to the state before any corner, so the next click on the photo places the first one.
    connect(again, &QPushButton::clicked, this, [this] {
        m_corners.clear();
        m_found = false;
        m_missed = false;
        m_current = -1;
        cornersChanged();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The search runs once as the dialog opens; the 自动找角 button runs it again.
    findCorners();
}

void CornerDialog::findCorners()
{
    // Not found: what the clerk placed stays, to be clicked on from there.
    const QPolygonF found = findFormCorners(m_photo);
    // Only a full set of four counts; a miss leaves m_corners and m_current as they were and sets
    // m_missed for the hint.
    m_found = found.size() == 4;
    m_missed = !m_found;
    if (m_found) {
        m_corners = found;
        m_current = 0;
        // The first found corner becomes current and the magnifier starts on it.
        lookAt(m_corners.first());
    }
    cornersChanged();
}

void CornerDialog::cornersChanged()
{
    // 拉正 needs all four corners; 不需要校正 needs none.
    m_ok->setEnabled(m_corners.size() == 4);
    if (m_found)
        m_hint->setText(QStringLiteral("已自动找到快递单的四个角，请核对：不准的角可以拖动，或在右边的放大镜里点准。"));
    else if (m_corners.size() < 4)
        m_hint->setText(
            (m_missed ? QStringLiteral("没有自动找到快递单的四个角（单子要完整地放在比纸暗的桌面上拍）。") : QString())
            + QStringLiteral("照片是斜着拍的？依次点击快递单的左上、右上、右下、左下四个角，图片会被拉正。"));
    else
        m_hint->setText(QStringLiteral("四个角都已选好：不准的角可以拖动，或在右边的放大镜里点准。"));
    m_picture->update();
    m_magnifier->update();
}

QPointF CornerDialog::photoFromPicture(QPointF point) const
{
    // The centre of the screen pixel under the point: with scaleX 0.5, x 10.7 becomes (10 + 0.5) /
    // 0.5 = 21 in the photo.
    return QPointF((std::floor(point.x()) + 0.5) / m_scaleX, (std::floor(point.y()) + 0.5) / m_scaleY);
}

QPoint CornerDialog::pictureFromPhoto(QPointF photoPoint) const
{
    // Floors rather than rounds, so it gives back the pixel clicked: 21 × 0.5 = 10.5 floors to 10.
    return QPoint(int(std::floor(photoPoint.x() * m_scaleX)), int(std::floor(photoPoint.y() * m_scaleY)));
}

QPointF CornerDialog::photoFromMagnifier(QPointF point) const
{
    // Each magnifier screen pixel covers a quarter of a photo pixel: x 9.3 maps to origin + 9.5 /
    // 4 = origin + 2.375.
    return QPointF(m_magnifierOrigin) + QPointF(std::floor(point.x()) + 0.5, std::floor(point.y()) + 0.5) / magnifierZoom;
}

QPoint CornerDialog::magnifierFromPhoto(QPointF photoPoint) const
{
    const QPointF at = (photoPoint - QPointF(m_magnifierOrigin)) * magnifierZoom;
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

void CornerDialog::lookAt(QPointF photoPoint)
{
    m_lookAt = photoPoint;
    // Whole photo pixels to the magnifier's edge, so each shows as a square of the same size.
    const double half = magnifierSize / 2.0 / magnifierZoom;
    // half is 224 / 2 / 4 = 28 photo pixels; the origin is floored to a whole pixel so the
    // magnifier's grid lines up with the photo's pixels.
    m_magnifierOrigin = QPoint(int(std::floor(photoPoint.x() - half)), int(std::floor(photoPoint.y() - half)));
    m_magnifier->update();
}

void CornerDialog::placeCorner(int corner, QPointF photoPoint)
{
    // Kept within the photo, edges included, so a drag past the border pins the corner on it.
    const QPointF kept(std::clamp(photoPoint.x(), 0.0, double(m_photo.width())),
                       std::clamp(photoPoint.y(), 0.0, double(m_photo.height())));
    // A new corner is asked for with index m_corners.size() and appended.
    if (corner >= m_corners.size())
        m_corners << kept;
    else
        m_corners[corner] = kept;
    m_current = corner;
    // A placement by hand means the corners are no longer just the found ones, which changes the
    // hint.
    m_found = false;
    cornersChanged();
}

bool CornerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two drawing widgets are handled here.
    if (watched != m_picture && watched != m_magnifier)
        return QDialog::eventFilter(watched, event);
    const bool onPicture = watched == m_picture;
    switch (event->type()) {
    // Paint is consumed here, as these widgets draw nothing of their own.
    case QEvent::Paint: onPicture ? paintPicture() : paintMagnifier(); return true;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // A press in the magnifier only moves the current corner, and does nothing before one
        // exists.
        if (!onPicture) {
            if (m_current >= 0) {
                m_dragging = true;
                placeCorner(m_current, photoFromMagnifier(mouse->position()));
            }
            return true;
        }
        const QPointF point = photoFromPicture(mouse->position());
        // The corner under the pointer, else the next one, else the nearest of four.
        int corner = -1;
        double nearest = 0;
        // Distance is measured on screen, from the pointer to each corner scaled into the picture.
        for (int i = 0; i < m_corners.size(); ++i) {
            const double distance =
                QLineF(mouse->position(), QPointF(m_corners.at(i).x() * m_scaleX, m_corners.at(i).y() * m_scaleY)).length();
            if (corner < 0 || distance < nearest) {
                corner = i;
                nearest = distance;
            }
        }
        // A new corner is added when there are none, or when fewer than four exist and the nearest
        // is over grabRadius away; with four, any click moves the nearest. With two corners and
        // the nearest 30 screen pixels off, the click becomes corner 2.
        if (corner < 0 || (nearest > grabRadius && m_corners.size() < 4))
            corner = int(m_corners.size());
        m_dragging = true;
        placeCorner(corner, point);
        // Looks at the stored, clamped corner rather than the raw click.
        lookAt(m_corners.at(corner));
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (onPicture) {
            const QPointF point = photoFromPicture(mouse->position());
            // A drag moves the corner chosen at the press; the magnifier follows the pointer
            // whether dragging or not.
            if (m_dragging && (mouse->buttons() & Qt::LeftButton) && m_current >= 0)
                placeCorner(m_current, point);
            lookAt(point);
        } else if (m_dragging && (mouse->buttons() & Qt::LeftButton) && m_current >= 0) {
            // Dragging in the magnifier doesn't call lookAt, so the view stays put while the
            // corner moves in it.
            placeCorner(m_current, photoFromMagnifier(mouse->position()));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        // After a press or drag in the magnifier, it recentres on where the corner ended.
        if (!onPicture && m_current >= 0)
            lookAt(m_corners.at(m_current));
        return true;
    case QEvent::Leave:
        // Off the photo the magnifier goes back to the corner last touched, for putting it right.
        if (onPicture && m_current >= 0 && m_current < m_corners.size())
            lookAt(m_corners.at(m_current));
        // Returning false lets the picture widget still receive its Leave event.
        return false;
    default: return QDialog::eventFilter(watched, event);
    }
}

void CornerDialog::keyPressEvent(QKeyEvent* event)
{
    // With no current corner the keys keep their usual dialog behaviour.
    if (m_current < 0 || m_current >= m_corners.size())
        return QDialog::keyPressEvent(event);
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left: step = QPointF(-1, 0); break;
    case Qt::Key_Right: step = QPointF(1, 0); break;
    case Qt::Key_Up: step = QPointF(0, -1); break;
    case Qt::Key_Down: step = QPointF(0, 1); break;
    default: return QDialog::keyPressEvent(event);
    }
    // One whole photo pixel per press, clamped like any placement, with the magnifier recentred on
    // the result.
    placeCorner(m_current, m_corners.at(m_current) + step);
    lookAt(m_corners.at(m_current));
}

namespace {

// A corner's mark: a cross whose arms stop short of the point, which stays in sight.
void drawCornerMark(QPainter& painter, QPointF at, double gap, double arm)
{
    painter.drawLine(at + QPointF(-gap - arm, 0), at + QPointF(-gap, 0));
    painter.drawLine(at + QPointF(gap, 0), at + QPointF(gap + arm, 0));
    painter.drawLine(at + QPointF(0, -gap - arm), at + QPointF(0, -gap));
    painter.drawLine(at + QPointF(0, gap), at + QPointF(0, gap + arm));
}

}

void CornerDialog::paintPicture()
{
    QPainter painter(m_picture);
    // Smooth scaling for the fitted photo; antialiasing is turned on after it, for the outline and
    // marks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_picture->rect(), m_photo);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF shown;
    // Corners are scaled by the same two ratios as the photo, so the marks sit on the pixels
    // shown.
    for (const QPointF& corner : std::as_const(m_corners))
        shown << QPointF(corner.x() * m_scaleX, corner.y() * m_scaleY);
    painter.setPen(QPen(QColor(230, 30, 30, 160), 1));
    painter.drawPolyline(shown);
    // The outline closes only once all four exist; before that it is an open path in click order.
    if (shown.size() == 4)
        painter.drawLine(shown.last(), shown.first());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // The current corner's mark is yellow, the rest red.
        painter.setPen(QPen(i == m_current ? QColor(255, 200, 0) : QColor(230, 30, 30), 2));
        drawCornerMark(painter, shown.at(i), 3, 7);
    }
}

void CornerDialog::paintMagnifier()
{
    QPainter painter(m_magnifier);
    painter.fillRect(m_magnifier->rect(), Qt::darkGray);
    // 224 / 4 = 56 photo pixels across, drawn into 224 screen pixels, each as a 4 × 4 block.
    const int across = magnifierSize / magnifierZoom;
    // The photo's own pixels, each a square: no smoothing.
    painter.drawImage(QRect(0, 0, across * magnifierZoom, across * magnifierZoom), m_photo,
                      QRect(m_magnifierOrigin, QSize(across, across)));
    painter.setRenderHint(QPainter::Antialiasing);
    const auto shown = [this](QPointF p) { return (p - QPointF(m_magnifierOrigin)) * double(magnifierZoom); };
    painter.setPen(QPen(QColor(230, 30, 30, 160), 1));
    // Consecutive corners are joined; with four, i reaches 3 and the modulo closes the edge back
    // to corner 0.
    for (qsizetype i = 0; i + 1 < m_corners.size() || (m_corners.size() == 4 && i < 4); ++i)
        painter.drawLine(shown(m_corners.at(i)), shown(m_corners.at((i + 1) % m_corners.size())));
    for (qsizetype i = 0; i < m_corners.size(); ++i) {
        painter.setPen(QPen(i == m_current ? QColor(255, 200, 0) : QColor(230, 30, 30), 1));
        drawCornerMark(painter, shown(m_corners.at(i)), 4, 14);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one so the frame's right and bottom lines fall inside the widget.
    painter.drawRect(m_magnifier->rect().adjusted(0, 0, -1, -1));
}

}
