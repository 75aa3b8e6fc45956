#include "shoptemplates/FormPhoto.h"

#include <QBuffer>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace corvane {

QSize storedPictureSize(Millimetres width, Millimetres length, QSize source)
{
    const double dots = storedDpi / 25.4;
    QSizeF size(width.value * dots, length.value * dots);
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

namespace {

// A grey picture read between pixels: a pixel's value stands at its centre (+0.5).
class GreyPicture {
public:
    // Read in place where the photo is 32-bit already (a decoded JPEG is): a large photo is not
    // copied again.
    explicit GreyPicture(const QImage& image)
        : m_image(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                      ? image
                      : image.convertToFormat(QImage::Format_RGB32))
    {}
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    int at(int x, int y) const { return qGray(reinterpret_cast<const QRgb*>(m_image.constScanLine(y))[x]); }
    double sample(QPointF p) const
    {
        const double x = std::clamp(p.x() - 0.5, 0.0, width() - 1.0);
        const double y = std::clamp(p.y() - 0.5, 0.0, height() - 1.0);
        const int x0 = std::min(int(x), width() - 2);
        const int y0 = std::min(int(y), height() - 2);
        const double fx = x - x0;
        const double fy = y - y0;
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy)
               + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }

private:
    QImage m_image;
};

// The threshold between the two kinds of grey a histogram holds most of (Otsu's).
int splittingGrey(const GreyPicture& grey)
{
    std::array<double, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[size_t(grey.at(x, y))];
    const double total = double(grey.width()) * grey.height();
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += i * histogram[size_t(i)];
    double below = 0, belowSum = 0, best = -1;
    int threshold = 128;
    for (int i = 0; i < 256; ++i) {
        below += histogram[size_t(i)];
        belowSum += i * histogram[size_t(i)];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double between = below * above * std::pow(belowSum / below - (sum - belowSum) / above, 2);
        if (between > best) {
            best = between;
            threshold = i;
        }
    }
    return threshold;
}

// The form's pixels nearest each corner of the picture, along the diagonals: its corners to within
// a few pixels of the small picture. The form is what the ground (the dark that reaches the
// picture's edge) leaves, its largest piece, printed lines and text included.
std::optional<QPolygonF> roughCorners(const GreyPicture& grey, int threshold)
{
    const int w = grey.width();
    const int h = grey.height();
    enum : signed char { Unseen = 0, Ground = 1 };
    std::vector<int> mark(size_t(w) * size_t(h), Unseen);
    std::vector<int> stack;
    const auto dark = [&](int x, int y) { return grey.at(x, y) <= threshold; };
    const auto flood = [&](int start, int label, const auto& belongs) {
        qsizetype size = 0;
        mark[size_t(start)] = label;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            const int x = at % w;
            const int y = at / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int n = ny * w + nx;
                if (mark[size_t(n)] == Unseen && belongs(nx, ny)) {
                    mark[size_t(n)] = label;
                    stack.push_back(n);
                }
            }
        }
        return size;
    };
    for (int x = 0; x < w; ++x)
        for (const int y : {0, h - 1})
            if (mark[size_t(y * w + x)] == Unseen && dark(x, y))
                flood(y * w + x, Ground, dark);
    for (int y = 0; y < h; ++y)
        for (const int x : {0, w - 1})
            if (mark[size_t(y * w + x)] == Unseen && dark(x, y))
                flood(y * w + x, Ground, dark);
    int label = Ground;
    int bestLabel = -1;
    qsizetype bestSize = 0;
    const auto notGround = [](int, int) { return true; };
    for (int start = 0; start < w * h; ++start) {
        if (mark[size_t(start)] != Unseen)
            continue;
        const qsizetype size = flood(start, ++label, notGround);
        if (size > bestSize) {
            bestSize = size;
            bestLabel = label;
        }
    }
    // A form fills a good part of its photo, and does not run off it.
    if (bestLabel < 0 || bestSize < qsizetype(w) * h / 20)
        return std::nullopt;
    QPointF corner[4];
    double score[4] = {-1e18, -1e18, -1e18, -1e18};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (mark[size_t(y * w + x)] != bestLabel)
                continue;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                return std::nullopt;
            const double scores[4] = {double(-x - y), double(x - y), double(x + y), double(y - x)};
            for (int i = 0; i < 4; ++i)
                if (scores[i] > score[i]) {
                    score[i] = scores[i];
                    corner[i] = QPointF(x + 0.5, y + 0.5);
                }
        }
    return QPolygonF({corner[0], corner[1], corner[2], corner[3]});
}

struct EdgeLine {
    QPointF point;
    QPointF direction;   // of unit length
};

// Where the paper ends across the line from `from` to `to` (roughly its edge): at points along
// it, the outermost fall from the paper's grey to the ground's, found where the grey crosses
// halfway between the two, and a line fitted through them.
std::optional<EdgeLine> traceEdge(const GreyPicture& grey, QPointF from, QPointF to, QPointF inside, double reach)
{
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    if (length < 20)
        return std::nullopt;
    const QPointF unit = along / length;
    QPointF outward(unit.y(), -unit.x());
    const QPointF middle = (from + to) / 2;
    if (QPointF::dotProduct(inside - middle, outward) > 0)
        outward = -outward;
    constexpr double step = 0.5;
    constexpr int strip = 3;   // pixels either side along the edge, averaged against noise
    const int samples = int(2 * reach / step) + 1;
    std::vector<QPointF> found;
    constexpr int places = 48;
    std::vector<double> profile(static_cast<size_t>(samples));
    for (int k = 0; k < places; ++k) {
        // Clear of the corners, where the other edge would be read.
        const QPointF base = from + along * (0.1 + 0.8 * k / (places - 1));
        for (int i = 0; i < samples; ++i) {
            const QPointF p = base + outward * (-reach + i * step);
            double sum = 0;
            for (int j = -strip; j <= strip; ++j)
                sum += grey.sample(p + unit * double(j));
            profile[size_t(i)] = sum / (2 * strip + 1);
        }
        // The steepest fall going outward, and of falls nearly as steep the outermost: a line
        // printed near the form's edge is inside it.
        double steepest = 0;
        for (int i = 2; i < samples; ++i)
            steepest = std::min(steepest, profile[size_t(i)] - profile[size_t(i - 2)]);
        if (steepest > -8)
            continue;
        int fall = -1;
        for (int i = samples - 1; i >= 2 && fall < 0; --i)
            if (profile[size_t(i)] - profile[size_t(i - 2)] <= 0.6 * steepest)
                fall = i - 1;
        // The greys either side a little away from the fall, and where the profile crosses
        // halfway between them.
        const int margin = int(3 / step);
        const int reachInside = std::max(0, fall - 2 * margin);
        const int reachOutside = std::min(samples - 1, fall + 2 * margin);
        double paper = 0, ground = 0;
        for (int i = reachInside; i <= fall - margin; ++i)
            paper = std::max(paper, profile[size_t(i)]);
        ground = 255;
        for (int i = fall + margin; i <= reachOutside; ++i)
            ground = std::min(ground, profile[size_t(i)]);
        if (paper - ground < 15)
            continue;
        const double half = (paper + ground) / 2;
        std::optional<double> crossing;
        for (int i = std::max(1, fall - margin); i <= std::min(samples - 1, fall + margin); ++i) {
            const double a = profile[size_t(i - 1)];
            const double b = profile[size_t(i)];
            if (a >= half && b < half) {
                crossing = (i - 1 + (a - half) / (a - b)) * step - reach;
                break;
            }
        }
        if (crossing)
            found.push_back(base + outward * *crossing);
    }
    // A line through them by least squares across it, twice: the second time without the points
    // the first left far off (a thumb, a fold).
    std::optional<EdgeLine> line;
    for (int round = 0; round < 2; ++round) {
        if (found.size() < places / 3)
            return std::nullopt;
        QPointF centre;
        for (const QPointF& p : found)
            centre += p;
        centre /= double(found.size());
        double xx = 0, xy = 0, yy = 0;
        for (const QPointF& p : found) {
            const QPointF d = p - centre;
            xx += d.x() * d.x();
            xy += d.x() * d.y();
            yy += d.y() * d.y();
        }
        const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
        line = EdgeLine{centre, QPointF(std::cos(angle), std::sin(angle))};
        if (round == 1)
            break;
        const QPointF across(-line->direction.y(), line->direction.x());
        std::vector<double> distances;
        for (const QPointF& p : found)
            distances.push_back(std::abs(QPointF::dotProduct(p - centre, across)));
        std::vector<double> sorted = distances;
        std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2), sorted.end());
        const double limit = std::max(1.0, 3 * sorted[sorted.size() / 2]);
        std::vector<QPointF> kept;
        for (size_t i = 0; i < found.size(); ++i)
            if (distances[i] <= limit)
                kept.push_back(found[i]);
        found = std::move(kept);
    }
    return line;
}

std::optional<QPointF> meet(const EdgeLine& a, const EdgeLine& b)
{
    const double cross = a.direction.x() * b.direction.y() - a.direction.y() * b.direction.x();
    if (std::abs(cross) < 0.2)   // nearly parallel: no corner
        return std::nullopt;
    const QPointF d = b.point - a.point;
    const double t = (d.x() * b.direction.y() - d.y() * b.direction.x()) / cross;
    return a.point + a.direction * t;
}

}

QPolygonF findFormCorners(const QImage& photo)
{
    if (photo.width() < 40 || photo.height() < 40)
        return {};
    // The region first, on a picture of at most 800 pixels across, then the edges on the photo.
    const double shrink = std::max(1.0, std::max(photo.width(), photo.height()) / 800.0);
    const QImage small = shrink > 1 ? photo.scaled(QSize(int(photo.width() / shrink), int(photo.height() / shrink)),
                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    : photo;
    const GreyPicture smallGrey(small);
    const std::optional<QPolygonF> rough = roughCorners(smallGrey, splittingGrey(smallGrey));
    if (!rough)
        return {};
    const double sx = double(photo.width()) / small.width();
    const double sy = double(photo.height()) / small.height();
    QPolygonF corners;
    for (const QPointF& p : *rough)
        corners << QPointF(p.x() * sx, p.y() * sy);
    const GreyPicture grey(photo);
    const QPointF inside = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
    const double reach = 4 * std::max(sx, sy) + 8;
    std::optional<EdgeLine> edges[4];
    for (int i = 0; i < 4; ++i) {
        edges[i] = traceEdge(grey, corners[i], corners[(i + 1) % 4], inside, reach);
        if (!edges[i])
            return {};
    }
    QPolygonF found;
    for (int i = 0; i < 4; ++i) {
        const std::optional<QPointF> corner = meet(*edges[(i + 3) % 4], *edges[i]);
        // The lines meet near where the region has its corner, or the edges were misread.
        if (!corner || QLineF(*corner, corners[i]).length() > 3 * reach)
            return {};
        found << *corner;
    }
    return found;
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
