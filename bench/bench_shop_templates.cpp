// The shop's templates: the designer opening a template of 60 boxes over a 3,000 x 2,000 picture,
// a drag's repaint, a template file's export and import, and what 200 templates in the book add to
// start-up (reading them and the four windows' catalogues).
#include "addressbook/Connection.h"
#include "designer/DesignCanvas.h"
#include "designer/TemplateDesigner.h"
#include "shoptemplates/FormPhoto.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"
#include "templates/Catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace corvane;

namespace {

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

void report(const char* what, double ms, double goal)
{
    std::printf("%-58s %8.2f ms  (goal <= %.0f ms) %s\n", what, ms, goal, ms <= goal ? "ok" : "OVER");
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString bookPath = dir.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(bookPath);
    Connection connection(bookPath);
    connection.Open();
    const ShopTemplate shop = sixtyBoxes();
    const SlotRows rows{[](const QString& c) { return c + QStringLiteral("的内容"); },
                        [](const QString& c) { return c + QStringLiteral("的内容"); }};

    {
        TemplateDesigner designer(connection, rows);
        designer.show();
        QApplication::processEvents();
        QList<double> opens;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            designer.open(shop, shop.name);
            designer.canvas()->repaint();
            opens << timer.nsecsElapsed() / 1e6;
        }
        report("designer opens 60 boxes over a 3000 x 2000 picture", median(opens), 150);

        DesignCanvas* canvas = designer.canvas();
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
        designer.document().undoStack().setClean();
    }

    {
        const QString file = dir.filePath(QStringLiteral("t.zip"));
        QList<double> exports, imports;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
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
            installBookTemplates(connection);
            reads << timer.nsecsElapsed() / 1e6;
            timer.restart();
            for (PrintWindowKind kind : allPrintWindowKinds)
                if (Catalogue(kind).count() != Catalogue::templateCount + 200)
                    std::printf("catalogue without the shop's templates\n");
            with << timer.nsecsElapsed() / 1e6;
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
