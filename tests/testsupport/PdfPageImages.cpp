/*
 * Renders one PDF page to a greyscale image with pdftoppm and finds the bounding box of dark
 * pixels inside a region, so tests can measure where ink landed on the page.
 */
#include "testsupport/PdfPageImages.h"

#include "testsupport/ExternalTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace corvane::test {

QImage pdfPageAt254Dpi(const QString& pdf, int page)
{
    // The process id keeps concurrent test processes from writing to the same temporary file.
    const QString prefix =
        QDir::temp().filePath(QStringLiteral("corvane-pdf-page-%1").arg(QCoreApplication::applicationPid()));
    runToolQuietly(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"),
                                                QString::number(page), QStringLiteral("-l"), QString::number(page),
                                                QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    // With -singlefile the tool writes prefix.png with no page-number suffix; the image is loaded,
    // then the file is removed.
    QImage image(prefix + QStringLiteral(".png"));
    QFile::remove(prefix + QStringLiteral(".png"));
    // At 254 dpi one pixel is a tenth of a millimetre.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QRect inkIn(const QImage& image, const QRect& region)
{
    QRect ink;
    // The region is clamped to the image, and each line is indexed by byte, which needs one byte
    // per pixel as the Grayscale8 image gives; each pixel below 128 widens the box, and no ink
    // leaves an empty QRect.
    for (int y = qMax(0, region.top()); y <= qMin(image.height() - 1, region.bottom()); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = qMax(0, region.left()); x <= qMin(image.width() - 1, region.right()); ++x)
            if (line[x] < 128)
                ink |= QRect(x, y, 1, 1);
    }
    return ink;
}

}
