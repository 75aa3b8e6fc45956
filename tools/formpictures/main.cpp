// Draws the blank form picture of every template into a directory, as JPEG files named the
// way the catalogue's resources expect them.
#include "FormSheet.h"
#include "templates/BannerLabel.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSet>

#include <cstdio>

using namespace corvane;

namespace {

// Encodes the image as JPEG into memory at the given quality; on failure it returns an empty
// array, which main treats as a write error.
QByteArray encode(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image))
        return {};
    return bytes;
}

// The picture as the print window shows it, with every print box and the banner drawn over it,
// for checking by eye that each box sits on its field and the banner clears the form's print.
QImage overlay(const WaybillTemplate& t, const QImage& picture)
{
    // Everything below is drawn in template units and scaled by the painter, so a 800×500 band
    // gives a 1200×750 image.
    constexpr qreal zoom = 1.5;
    QImage image((QSizeF(t.band.asQSize()) * zoom).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(zoom, zoom);
    // The picture is stretched into the template's picture rectangle whatever its own pixel size,
    // so the boxes are checked against where the print window shows it.
    painter.drawImage(QRectF(t.pictureRect.asQRect()), picture);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    for (const TextSlot& slot : t.textSlots) {
        painter.setPen(QPen(QColor(220, 0, 0), 0.8));
        painter.setBrush(QColor(255, 0, 0, 28));
        painter.drawRect(QRectF(slot.rect.asQRect()));
        painter.setFont(slot.font);
        painter.setPen(QColor(0, 0, 200, 150));
        // Large-type slots get a four-character sample and the rest their column name, wrapped
        // inside the box, so overflow shows at a glance.
        const QString sample = slot.largeType ? QStringLiteral("乌鲁木齐") : slot.column;
        painter.drawText(QRectF(slot.rect.asQRect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sample);
        painter.setFont(small);
        painter.setPen(QColor(220, 0, 0));
        // The slot number goes in the box's lower right corner, 16 units in from the right edge.
        painter.drawText(QPointF(slot.rect.asQRect().right() - 16, slot.rect.asQRect().bottom() - 1),
                         QString::number(slot.number));
    }
    // The banner's area is its template position with the banner label's fixed size, drawn dashed
    // so it stands apart from the print boxes.
    const QRectF banner(QPointF(t.banner.asQPoint()), QSizeF(bannerLabelSize().asQSize()));
    painter.setPen(QPen(QColor(0, 120, 255), 0.8, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(banner);
    painter.setFont(bannerFont());
    painter.setPen(QColor(0, 0, 0, 170));
    painter.drawText(banner, Qt::AlignLeft | Qt::AlignTop, bannerText());
    painter.setFont(small);
    painter.setPen(Qt::black);
    // A caption names the template along the bottom edge, 2 units above the band's bottom.
    painter.drawText(QPointF(4, t.band.height.value - 2),
                     QStringLiteral("template %1 %2 %3").arg(t.number).arg(t.company, t.variant));
    return image;
}

}

int main(int argc, char* argv[])
{
    // Defaults to the offscreen platform so drawing works without a display, but keeps any
    // platform the caller set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    installFontSubstitutions();
    const QStringList args = app.arguments().mid(1);
    // Accepts either one argument or exactly three with --overlay in the middle.
    if (args.size() != 1 && !(args.size() == 3 && args.at(1) == QStringLiteral("--overlay"))) {
        std::fputs("usage: formpictures <output directory> [--overlay <directory>]\n", stderr);
        return 2;
    }
    const QString overlayDir = args.size() == 3 ? args.at(2) : QString();
    // The overlay directory is made first, so a bad path stops the run before any picture is
    // written.
    if (!overlayDir.isEmpty() && !QDir().mkpath(overlayDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(overlayDir));
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    // Pictures are shared between the windows' copies; draw each distinct one once, for the
    // boxes and banners of every copy that shows it.
    QList<Catalogue> catalogues;
    // Builds one catalogue per print window kind; their templates can point at the same picture
    // resource.
    for (PrintWindowKind kind : allPrintWindowKinds)
        catalogues.emplace_back(kind);
    QSet<QString> done;
    for (const Catalogue& catalogue : catalogues) {
        for (const WaybillTemplate& t : catalogue.templates()) {
            if (done.contains(t.pictureResource))
                continue;
            done.insert(t.pictureResource);
            QList<WaybillTemplate> copies;
            // Collects every template showing this picture, t included, so the sheet sees the
            // fields of all copies.
            for (const Catalogue& other : catalogues)
                for (const WaybillTemplate& copy : other.templates())
                    if (copy.pictureResource == t.pictureResource)
                        copies << copy;
            FormSheet sheet(copies);
            const QImage image = sheet.draw(3);
            // Large enough to look like a scan, small enough to carry: aim at 40-120 KB
            // (a high-resolution scan may be larger).
            const qint64 limit = image.width() > 2000 ? 600'000 : 115'000;
            // Starts at quality 92 and steps down by 4 while over the limit, stopping at 40. That
            // makes at most 14 encodings, and the last one is written even if it is still too
            // large.
            int quality = 92;
            QByteArray bytes = encode(image, quality);
            while (bytes.size() > limit && quality > 40)
                bytes = encode(image, quality -= 4);
            // Only the resource's file name is kept, placed in the output directory.
            const QString name = QFileInfo(t.pictureResource).fileName();
            QFile file(out.filePath(name));
            // An empty array here means the encoder failed.
            if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
            std::printf("%s  %lld bytes  quality %d", qPrintable(name), static_cast<long long>(bytes.size()), quality);
            if (!sheet.unlabelled().isEmpty())
                std::printf("  unlabelled: %s", qPrintable(sheet.unlabelled().join(QStringLiteral(", "))));
            std::printf("\n");
            if (!overlayDir.isEmpty()) {
                const QString overlayName =
                    QDir(overlayDir).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".png"));
                // The overlay shows only t's boxes and banner, the first template found with this
                // picture, not those of its other copies.
                if (!overlay(t, image).save(overlayName)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(overlayName));
                    return 1;
                }
            }
        }
    }
    // Reached only when every picture was written; any failure earlier returns 1 and leaves the
    // files already written in place.
    return 0;
}
