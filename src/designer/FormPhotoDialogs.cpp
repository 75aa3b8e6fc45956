#include "designer/FormPhotoDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

const QList<PaperSizeDialog::CommonSize>& PaperSizeDialog::commonSizes()
{
    static const QList<CommonSize> sizes{{230, 127}, {230, 150}, {241, 140}, {216, 140}, {100, 180}};
    return sizes;
}

PaperSizeDialog::PaperSizeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("快递单的纸张尺寸"));
    auto* form = new QFormLayout(this);
    m_sizes = new QComboBox(this);
    for (const CommonSize& size : commonSizes())
        m_sizes->addItem(QStringLiteral("%1 × %2 毫米").arg(size.widthMm).arg(size.lengthMm));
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
    m_width = spin(230);
    m_length = spin(127);
    form->addRow(QStringLiteral("宽："), m_width);
    form->addRow(QStringLiteral("高："), m_length);
    connect(m_sizes, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool other = index >= commonSizes().size();
        m_width->setEnabled(other);
        m_length->setEnabled(other);
        if (!other) {
            m_width->setValue(commonSizes().at(index).widthMm);
            m_length->setValue(commonSizes().at(index).lengthMm);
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

QSizeF PaperSizeDialog::sizeMm() const
{
    return QSizeF(m_width->value(), m_length->value());
}

CornerDialog::CornerDialog(const QImage& photo, QWidget* parent) : QDialog(parent), m_photo(photo)
{
    setWindowTitle(QStringLiteral("点选快递单的四个角"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("照片是斜着拍的？依次点击快递单的左上、右上、右下、左下四个角，图片会被拉正。"), this));
    const QSize shown = photo.size().scaled(QSize(900, 560), Qt::KeepAspectRatio).boundedTo(photo.size());
    m_scale = photo.width() > 0 ? double(shown.width()) / photo.width() : 1;
    m_picture = new QWidget(this);
    m_picture->setObjectName(QStringLiteral("CornerPicture"));
    m_picture->setFixedSize(shown);
    m_picture->installEventFilter(this);
    m_picture->setCursor(Qt::CrossCursor);
    layout->addWidget(m_picture);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("拉正"), QDialogButtonBox::AcceptRole);
    m_ok->setEnabled(false);
    QPushButton* again = buttons->addButton(QStringLiteral("重新点选"), QDialogButtonBox::ResetRole);
    QPushButton* whole = buttons->addButton(QStringLiteral("不需要校正"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(whole, &QPushButton::clicked, this, [this] {
        m_corners.clear();
        accept();
    });
    connect(again, &QPushButton::clicked, this, [this] {
        m_corners.clear();
        m_ok->setEnabled(false);
        m_picture->update();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CornerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_picture)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_corners.size() < 4) {
            m_corners << mouse->position() / m_scale;
            m_ok->setEnabled(m_corners.size() == 4);
            m_picture->update();
        }
        return true;
    }
    if (event->type() == QEvent::Paint) {
        QPainter painter(m_picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_picture->rect(), m_photo);
        painter.setPen(QPen(Qt::red, 2));
        QPolygonF shown;
        for (const QPointF& corner : std::as_const(m_corners))
            shown << corner * m_scale;
        painter.drawPolyline(shown);
        if (shown.size() == 4)
            painter.drawLine(shown.last(), shown.first());
        for (const QPointF& p : std::as_const(shown))
            painter.drawEllipse(p, 5, 5);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}
