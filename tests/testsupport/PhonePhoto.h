#pragma once
// A phone's photo of a blank waybill form, made here: the form (white paper with the fields'
// frames and captions printed in red) lying on a darker, uneven table, taken at an angle
// (perspective), turned, with the sensor's noise. The form's true corners and fields are known,
// so what is read from the photo can be measured against them.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QRectF>
#include <QTransform>
#include <QtMath>
#include <vector>

namespace corvane::test {

struct PhonePhoto {
    QImage image;
    QPolygonF corners;        // the paper's corners in the photo: top-left, top-right, bottom-right, bottom-left
    QTransform formToPhoto;   // millimetres on the form to the photo's pixels
    double widthMm = 230;
    double lengthMm = 127;
    QList<QRectF> fieldsMm;   // the printed fields, in millimetres from the form's top-left corner
};

struct PhonePhotoShot {
    QSize size{4000, 3000};
    double turnDegrees = 4;
    double tilt = 0.06;   // how much narrower the far edge looks than the near one
    double fill = 0.82;   // the share of the photo's width the form takes
    int noise = 6;        // the sensor's noise, grey levels either way
    int blur = 0;         // the lens's blur: a box this many pixels either way, twice
    quint32 seed = 7;
};

// A box blur across (`across`) or down the picture, `radius` pixels either way, the edges held.
inline void boxBlur(QImage& image, int radius, bool across)
{
    const int length = across ? image.width() : image.height();
    const int lines = across ? image.height() : image.width();
    std::vector<QRgb> line(size_t(length), 0);
    for (int l = 0; l < lines; ++l) {
        const auto pixel = [&](int i) -> QRgb& {
            return across ? reinterpret_cast<QRgb*>(image.scanLine(l))[i] : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = pixel(i);
        int r = 0, g = 0, b = 0;
        const auto at = [&](int i) { return line[size_t(qBound(0, i, length - 1))]; };
        for (int i = -radius; i <= radius; ++i) {
            r += qRed(at(i));
            g += qGreen(at(i));
            b += qBlue(at(i));
        }
        const int n = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgb(r / n, g / n, b / n);
            r += qRed(at(i + radius + 1)) - qRed(at(i - radius));
            g += qGreen(at(i + radius + 1)) - qGreen(at(i - radius));
            b += qBlue(at(i + radius + 1)) - qBlue(at(i - radius));
        }
    }
}

inline PhonePhoto phonePhoto(const PhonePhotoShot& shot = {})
{
    PhonePhoto photo;
    const double w = photo.widthMm;
    const double l = photo.lengthMm;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            photo.fieldsMm << QRectF(12 + column * 72, 22 + row * 24, 64, 8 + (row % 2) * 6);

    // Where the corners land: the form centred, its far (top) edge narrower, then turned.
    const QPointF centre(shot.size.width() / 2.0, shot.size.height() / 2.0);
    const double across = shot.size.width() * shot.fill;
    const double down = across * l / w;
    const double narrow = across * shot.tilt / 2;
    QPolygonF flat({QPointF(-across / 2 + narrow, -down / 2), QPointF(across / 2 - narrow, -down / 2),
                    QPointF(across / 2, down / 2), QPointF(-across / 2, down / 2)});
    const QTransform turn = QTransform().rotate(shot.turnDegrees);
    for (const QPointF& p : flat)
        photo.corners << centre + turn.map(p);
    QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, l), QPointF(0, l)}), photo.corners,
                           photo.formToPhoto);

    photo.image = QImage(shot.size, QImage::Format_RGB32);
    QPainter painter(&photo.image);
    // An uneven table, lighter towards one side.
    QLinearGradient table(QPointF(0, 0), QPointF(shot.size.width(), shot.size.height()));
    table.setColorAt(0, QColor(70, 62, 55));
    table.setColorAt(1, QColor(118, 104, 92));
    painter.fillRect(photo.image.rect(), table);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(photo.formToPhoto);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(246, 244, 238));
    painter.drawRect(QRectF(0, 0, w, l));
    // A frame printed close to the paper's edge, as many forms have.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(200, 40, 40), 0.4));
    painter.drawRect(QRectF(3, 3, w - 6, l - 6));
    painter.drawLine(QPointF(3, 16), QPointF(w - 3, 16));
    QFont caption(QStringLiteral("Noto Sans CJK SC"));
    caption.setPixelSize(4);
    painter.setFont(caption);
    for (const QRectF& field : std::as_const(photo.fieldsMm)) {
        painter.drawRect(field);
        painter.drawText(field.topLeft() + QPointF(0, -1), QStringLiteral("收件人地址"));
    }
    painter.end();
    for (int pass = 0; pass < 2 && shot.blur > 0; ++pass) {
        boxBlur(photo.image, shot.blur, true);
        boxBlur(photo.image, shot.blur, false);
    }

    // The sensor's noise.
    QRandomGenerator random(shot.seed);
    for (int y = 0; y < photo.image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.image.scanLine(y));
        for (int x = 0; x < photo.image.width(); ++x) {
            const int n = int(random.bounded(2 * shot.noise + 1)) - shot.noise;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return photo;
}

}
