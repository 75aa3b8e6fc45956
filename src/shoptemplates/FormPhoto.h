#pragma once
#include "typesetting/PageUnits.h"

#include <QByteArray>
#include <QImage>
#include <QPolygonF>
#include <QSize>

namespace corvane {

// A picture of the blank form made into a template's picture: straightened when taken at an angle,
// scaled to the page at no more than storedDpi, kept as JPEG.
constexpr double storedDpi = 200;

// The picture's size for a page of these millimetres: storedDpi, or the source's own resolution
// when that is lower (never enlarged).
QSize storedPictureSize(Millimetres width, Millimetres length, QSize source);

// The part of `photo` inside `corners` (the form's top-left, top-right, bottom-right and bottom-left
// corners, in the photo's pixels) mapped onto an upright picture of `target` size by a projective
// transform. An empty polygon takes the whole photo as it is. A null image when the corners do not
// make a quadrilateral the transform can invert.
QImage straightenPicture(const QImage& photo, const QPolygonF& corners, QSize target);

// The form's top-left, top-right, bottom-right and bottom-left corners in a photo of it lying on a
// darker ground, in the photo's pixels (a pixel's centre at +0.5): each edge of the paper traced to
// a fraction of a pixel along its length and the four lines met. Empty when the photo shows no
// such quadrilateral (a ground as light as the paper, a form cut off by the photo's edge).
QPolygonF findFormCorners(const QImage& photo);

// JPEG bytes of a picture (quality 85).
QByteArray storedPictureBytes(const QImage& picture);

}
