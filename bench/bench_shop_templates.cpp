// The shop's templates: the designer opening a template of 60 boxes over a 3,000 x 2,000 picture,
// a drag's repaint, a template file's export and import, what 200 templates in the book add to
// start-up (reading them and the four windows' catalogues), and how near its fields a template made
// from a phone's photo prints, with the corners as a clerk gets them.
#include "../tests/testsupport/PhonePhoto.h"
#include "book/Connection.h"
#include "designer/DesignCanvas.h"
#include "designer/FormPhotoDialogs.h"
#include "designer/TemplateDesigner.h"
#include "shoptemplates/FormPhoto.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"
#include "templates/Catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace corvane;

namespace {

// Sixty boxes, four to a row across fifteen rows. Box i sits at x = 5 + (i % 4) * 55 and y = 5 +
// (i / 4) * 8 and measures 50 x 6 mm. The last row starts at y = 117 and ends at 123, inside the
// 127 mm length; the rightmost box ends at 220, inside the 230 mm width. The 3000 x 2000 picture
// carries a 6 px vertical line every 150 px.
ShopTemplate sixtyBoxes()
{
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(QColor(250, 235, 225));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(200, 60, 60), 6));
    for (int x = 0; x < 3000; x += 150)
        painter.drawLine(x, 0, x, 2000);
    painter.end();
    ShopTemplate shop;
    shop.name = QStringLiteral("六十个框");
    shop.widthMm = 230;
    shop.lengthMm = 127;
    shop.picture = storedPictureBytes(picture);
    for (int i = 0; i < 60; ++i) {
        ShopBox box;
        box.xMm = 5 + (i % 4) * 55;
        box.yMm = 5 + (i / 4) * 8;
        box.widthMm = 50;
        box.heightMm = 6;
        box.column = QStringLiteral("地址");
        shop.boxes.append(box);
    }
    return shop;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Prints the time against its goal and marks it ok when it is at or under the goal.
void report(const char* what, double ms, double goal)
{
    std::printf("%-58s %8.2f ms  (goal <= %.0f ms) %s\n", what, ms, goal, ms <= goal ? "ok" : "OVER");
}

// How far from its field the worst box of the photo's form prints when the template is made with
// these corners: the form straightened by them, each box lined up on its field as the picture shows
// it, printed where the page engine puts it (whole pixels at 96 dpi).
double worstBoxMm(const test::PhonePhoto& photo, const QPolygonF& corners)
{
    // Maps the four corners, in the order top-left, top-right, bottom-right, bottom-left, onto the
    // form's page in mm. When no such mapping exists the result is 1e9, so any goal shows OVER.
    QTransform photoToPage;
    if (!QTransform::quadToQuad(corners,
                                QPolygonF({QPointF(0, 0), QPointF(photo.widthMm, 0),
                                           QPointF(photo.widthMm, photo.lengthMm), QPointF(0, photo.lengthMm)}),
                                photoToPage))
        return 1e9;
    double worst = 0;
    for (const QRectF& field : photo.fieldsMm) {
        // Each field goes from form mm into the photo through formToPhoto, then onto the page
        // through the corners' mapping.
        const QPointF topLeft = photoToPage.map(photo.formToPhoto.map(field.topLeft()));
        const QPointF bottomRight = photoToPage.map(photo.formToPhoto.map(field.bottomRight()));
        // Position and size are each rounded to 0.001 mm and passed through whole pixels and back.
        // Right and bottom therefore come from the snapped left and top plus a separately snapped
        // width and height.
        const double left = mmFromPixels(pixelsFromMm(std::round(topLeft.x() * 1000) / 1000));
        const double top = mmFromPixels(pixelsFromMm(std::round(topLeft.y() * 1000) / 1000));
        const double right = left + mmFromPixels(pixelsFromMm(std::round((bottomRight.x() - topLeft.x()) * 1000) / 1000));
        const double bottom = top + mmFromPixels(pixelsFromMm(std::round((bottomRight.y() - topLeft.y()) * 1000) / 1000));
        // The result is the largest distance, over all fields, between any edge as printed and the
        // same edge of its field.
        worst = std::max({worst, std::abs(left - field.left()), std::abs(top - field.top()),
                          std::abs(right - field.right()), std::abs(bottom - field.bottom())});
    }
    return worst;
}

// A left press and release at the same point, both sent synchronously, so the widget has handled
// the click when this returns.
void press(QWidget* widget, QPoint at)
{
    QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &up);
}

// A clerk's miss: 1 or 2 screen pixels either way, each way.
QPoint miss(QRandomGenerator& random)
{
    // bounded(1, 3) gives 1 or 2 and bounded(2) picks the sign, so neither axis is ever off by 0.
    const auto one = [&] { return int(random.bounded(1, 3)) * (random.bounded(2) ? 1 : -1); };
    return QPoint(one(), one());
}

void reportMm(const char* what, double mm, double goal)
{
    std::printf("%-58s %8.2f mm  (goal <= %.2f mm) %s\n", what, mm, goal, mm <= goal ? "ok" : "OVER");
}

void photoTemplate()
{
    const test::PhonePhoto photo = test::phonePhoto();
    QElapsedTimer timer;
    timer.start();
    // The timed span is only the dialog's construction, which includes finding the corners in the
    // photo.
    CornerDialog dialog(photo.image);
    const double opening = timer.nsecsElapsed() / 1e6;
    dialog.show();
    QApplication::processEvents();
    QWidget* picture = dialog.pictureWidget();
    QWidget* magnifier = dialog.magnifierWidget();
    QEvent leave(QEvent::Leave);
    std::printf("phone photo 4000 x 3000, turned 4 deg, at an angle; shown %d x %d\n", picture->width(),
                picture->height());
    std::printf("%-58s %8.2f ms\n", "corner dialog opens, corners found in the photo", opening);
    double cornerMiss = 0;
    // The farthest automatic corner is measured only when the dialog has four corners; otherwise
    // the figure stays 0.
    for (int i = 0; i < 4 && dialog.corners().size() == 4; ++i)
        cornerMiss = std::max(cornerMiss, QLineF(dialog.corners().at(i), photo.corners.at(i)).length());
    std::printf("%-58s %8.2f px  (of the photo)\n", "automatic corners: farthest from the paper's corner", cornerMiss);
    reportMm("automatic corners: worst box from its field", worstBoxMm(photo, dialog.corners()), 0.5);

    // The same clicks through the old mapping (a pixel's corner, the width's ratio both ways)
    // and through the dialog, with and without the magnifier.
    const double oldScale = double(picture->width()) / photo.image.width();
    // A fixed seed, so every run draws the same misses.
    QRandomGenerator random(11);
    constexpr int trials = 40;
    double exactOld = 0, exactNew = 0, offOld = 0, offNew = 0, refined = 0;
    for (int trial = 0; trial < trials; ++trial) {
        QPolygonF oldExact, oldOff, clicked, newExact;
        QPoint picks[4];
        for (int i = 0; i < 4; ++i) {
            // The true corner's screen point and a missed click next to it. The old mapping
            // divides both axes by the width's ratio, while the new one asks the dialog.
            const QPoint exact = dialog.pictureFromPhoto(photo.corners.at(i));
            picks[i] = exact + miss(random);
            oldExact << QPointF(exact) / oldScale;
            oldOff << QPointF(picks[i]) / oldScale;
            newExact << dialog.photoFromPicture(exact);
        }
        for (int i = 0; i < 4; ++i)
            press(picture, picks[i]);
        // The dialog's corners after the four missed clicks, taken before the magnifier
        // corrections below change them.
        clicked = dialog.corners();
        // Each corner taken again on the photo where it was put, then clicked in the magnifier,
        // a screen pixel or two off there too.
        for (int i = 0; i < 4; ++i) {
            press(picture, dialog.pictureFromPhoto(dialog.corners().at(i)));
            QApplication::sendEvent(picture, &leave);
            press(magnifier, dialog.magnifierFromPhoto(photo.corners.at(i)) + miss(random));
        }
        // Each way keeps its worst box over all 40 trials.
        exactOld = std::max(exactOld, worstBoxMm(photo, oldExact));
        exactNew = std::max(exactNew, worstBoxMm(photo, newExact));
        offOld = std::max(offOld, worstBoxMm(photo, oldOff));
        offNew = std::max(offNew, worstBoxMm(photo, clicked));
        refined = std::max(refined, worstBoxMm(photo, dialog.corners()));
    }
    std::printf("%-58s %8.2f mm  (before: pixel corner, x ratio both ways)\n", "exact clicks, before", exactOld);
    std::printf("%-58s %8.2f mm\n", "exact clicks: worst box from its field", exactNew);
    std::printf("%-58s %8.2f mm  (%d tries)\n", "clicks 1-2 px off, before", offOld, trials);
    std::printf("%-58s %8.2f mm  (%d tries)\n", "clicks 1-2 px off, pixel centres, no magnifier", offNew, trials);
    reportMm("clicks 1-2 px off, put right in the magnifier (1-2 px off)", refined, 0.5);

    // A rougher shot: turned the other way, blurred and noisier. Its corners come from
    // findFormCorners alone, with no dialog.
    test::PhonePhotoShot rougher;
    rougher.turnDegrees = -4;
    rougher.blur = 2;
    rougher.noise = 16;
    const test::PhonePhoto blurred = test::phonePhoto(rougher);
    reportMm("automatic corners, photo blurred and noisier, turned -4 deg",
             worstBoxMm(blurred, findFormCorners(blurred.image)), 0.5);
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    photoTemplate();
    QTemporaryDir dir;
    const QString bookPath = dir.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(bookPath);
    Connection connection(bookPath);
    connection.open();
    const ShopTemplate shop = sixtyBoxes();
    // Both row functions give the column name followed by 的内容.
    const SlotRows rows{[](const QString& c) { return c + QStringLiteral("的内容"); },
                        [](const QString& c) { return c + QStringLiteral("的内容"); }};

    {
        TemplateDesigner designer(connection, rows);
        designer.show();
        QApplication::processEvents();
        QList<double> opens;
        // Seven opens of the same template, each with a synchronous repaint of the canvas; the
        // median is reported.
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            designer.open(shop, shop.name);
            designer.canvas()->repaint();
            opens << timer.nsecsElapsed() / 1e6;
        }
        report("designer opens 60 boxes over a 3000 x 2000 picture", median(opens), 150);

        DesignCanvas* canvas = designer.canvas();
        // One gesture over boxes 10 to 12. Frame f previews them moved f * 0.05 mm from where the
        // gesture began, so frame 200 has them 10 mm to the right. The reported figure is the
        // total time divided by the 200 frames.
        designer.document().select({10, 11, 12});
        designer.document().beginGesture();
        QElapsedTimer timer;
        timer.start();
        constexpr int frames = 200;
        for (int f = 1; f <= frames; ++f) {
            designer.document().preview([f](ShopTemplate& t, const ShopTemplate& start) {
                for (int b : {10, 11, 12})
                    t.boxes[b].xMm = start.boxes.at(b).xMm + f * 0.05;
            });
            canvas->repaint();
        }
        designer.document().endGesture(QStringLiteral("移动"));
        report("a drag repaints the canvas, a frame", timer.nsecsElapsed() / 1e6 / frames, 8);
        // The undo stack is marked clean before the designer goes out of scope at the end of the
        // block.
        designer.document().undoStack().setClean();
    }

    {
        const QString file = dir.filePath(QStringLiteral("t.zip"));
        QList<double> exports, imports;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            // Each round exports the template and reads the file back. The result must compare
            // equal to the original, or a line is printed.
            writeTemplateFile(shop, file);
            exports << timer.nsecsElapsed() / 1e6;
            timer.restart();
            const ShopTemplate back = readTemplateFile(file);
            imports << timer.nsecsElapsed() / 1e6;
            if (!(back == shop))
                std::printf("import did not give the template back\n");
        }
        report("export of that template to a file", median(exports), 100);
        report("import of that file (every check, picture decoded)", median(imports), 100);
    }

    {
        ShopTemplateStore store(connection);
        // 200 templates saved in one transaction. They cycle through the catalogue's waybill
        // templates numbered from 1 by i % templateCount + 1 and are named 模板0 to 模板199.
        connection.transaction([&] {
            const Catalogue catalogue(PrintWindowKind::Dd);
            for (int i = 0; i < 200; ++i)
                store.save(shopFromWaybill(catalogue.waybillTemplate(i % Catalogue::templateCount + 1),
                                           QStringLiteral("模板%1").arg(i)),
                           false);
        });
        // The main window reads them once it shows (off the start-up path); what start-up itself
        // does with them is the four print windows' catalogues.
        QList<double> reads, with, without;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            // After installing, the catalogue of every kind in allPrintWindowKinds must hold
            // templateCount + 200 entries. The timing of building them is the "with" figure.
            installBookTemplates(connection);
            reads << timer.nsecsElapsed() / 1e6;
            timer.restart();
            for (PrintWindowKind kind : allPrintWindowKinds)
                if (Catalogue(kind).count() != Catalogue::templateCount + 200)
                    std::printf("catalogue without the shop's templates\n");
            with << timer.nsecsElapsed() / 1e6;
            // Installing an empty list removes the shop's templates, so the "without" figure
            // builds the catalogues alone. The reported cost is the difference of the two medians.
            installShopTemplates({});
            timer.restart();
            for (PrintWindowKind kind : allPrintWindowKinds)
                (void)Catalogue(kind);
            without << timer.nsecsElapsed() / 1e6;
        }
        report("200 shop templates add to the four windows' catalogues", median(with) - median(without), 20);
        std::printf("%-58s %8.2f ms  (after the main window shows)\n",
                    "200 shop templates read from the book and installed", median(reads));
    }
    return 0;
}
