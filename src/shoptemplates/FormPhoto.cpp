#include "shoptemplates/FormPhoto.h"

#include <QBuffer>
#include <QPainter>
#include <QTransform>
#include <cmath>

namespace corvane {

QSize storedPictureSize(double widthMm, double lengthMm, QSize source)
{
    const double dots = storedDpi / 25.4;
    QSizeF size(widthMm * dots, lengthMm * dots);
    // A source with fewer pixels keeps its own resolution: scaling up adds bytes, not detail.
    if (source.isValid() && source.width() < size.width() && source.height() < size.height())
        size.scale(QSizeF(source), Qt::KeepAspectRatio);
    return QSize(qMax(1, int(std::lround(size.width()))), qMax(1, int(std::lround(size.height()))));
}

QImage straightenPicture(const QImage& photo, const QPolygonF& corners, QSize target)
{
    if (photo.isNull() || target.isEmpty())
        return {};
    const QPolygonF page({QPointF(0, 0), QPointF(target.width(), 0), QPointF(target.width(), target.height()),
                          QPointF(0, target.height())});
    QTransform transform;
    if (corners.isEmpty()) {
        transform =
            QTransform::fromScale(double(target.width()) / photo.width(), double(target.height()) / photo.height());
    } else if (corners.size() != 4 || !QTransform::quadToQuad(corners, page, transform) || !transform.isInvertible()) {
        return {};
    }
    QImage picture(target, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    painter.drawImage(QPointF(0, 0), photo);
    painter.end();
    return picture;
}

QByteArray storedPictureBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 85);
    return bytes;
}

}
