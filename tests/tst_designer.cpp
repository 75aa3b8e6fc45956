// The designer window as the clerk uses it: leaving without saving, undo from a field and after
// saving, boxes drawn with the mouse, the canvas's lines against the paper's, and a phone's photo
// of the form straightened by corners found in it or put right in the magnifier.
#include "book/Connection.h"
#include "designer/DesignCanvas.h"
#include "designer/FormPhotoDialogs.h"
#include "designer/TemplateDesigner.h"
#include "shoptemplates/FormPhoto.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "testsupport/AddressBookRows.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/PdfWords.h"
#include "testsupport/PhonePhoto.h"
#include "testsupport/RenderCommandRun.h"
#include "typesetting/Fonts.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString longAddress =
    QStringLiteral("浙江省杭州市西湖区文三路478号华星时代广场B座1203室靠近学院路口的快递柜旁边请放门卫处");

QString book(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("data.mdb"));
}

void makeBook(const QString& path)
{
    makeSenderAndRecipientBook(path, longAddress, QStringLiteral("杭州"));
}

void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A point of the page no box covers, away from the boxes by `room` screen pixels.
QPoint emptyPlace(const DesignCanvas& canvas, int boxes, int room)
{
    for (int y = DesignCanvas::rulerWidth + room; y < canvas.height() - room; y += 4)
        for (int x = DesignCanvas::rulerWidth + room; x < canvas.width() - room; x += 4) {
            const QRect around(x - room, y - room, 2 * room, 2 * room);
            bool free = true;
            for (int b = 0; b < boxes && free; ++b)
                free = !canvas.boxRect(b).intersects(around);
            if (free)
                return QPoint(x, y);
        }
    return {};
}

// Typed as a keyboard with an input method gives it: a key event for each character.
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(widget, (from + to) / 2);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
}

}

class DesignerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // As the program does on starting: the templates' faces stand in for by installed ones.
    void initTestCase() { installFontSubstitutions(); }
    void cleanup() { installShopTemplates({}); }

    // 不保存 leaves the template as it was saved: reopened, the window shows that, unmarked, and
    // Ctrl+S saves that.
    void leavingWithoutSavingDiscards()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        TemplateDesigner designer(connection, SlotRows{});
        designer.newFromBuiltIn(1);
        showActive(designer);
        DesignCanvas* canvas = designer.canvas();
        const ShopTemplate start = designer.document().shopTemplate();
        const QPoint from = canvas->boxRect(0).center().toPoint();
        drag(canvas, from, from + QPoint(0, 68));
        QVERIFY(designer.document().shopTemplate().boxes.at(0).yMm > start.boxes.at(0).yMm + 10);
        QVERIFY(designer.isWindowModified());

        dialogs.choices = {1};   // 不保存
        QVERIFY(designer.close());
        QCOMPARE(dialogs.messages.size(), 1);
        showActive(designer);
        QCOMPARE(designer.document().shopTemplate(), start);
        QVERIFY(!designer.isWindowModified());
        QVERIFY(!designer.document().undoStack().canUndo());

        QTest::keyClick(&designer, Qt::Key_S, Qt::ControlModifier);
        const std::optional<ShopTemplate> saved = ShopTemplateStore(connection).find(start.name);
        QVERIFY(saved.has_value());
        QCOMPARE(saved->boxes, start.boxes);
        // Nothing changed, nothing asked on the way out.
        QVERIFY(designer.close());
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // Ctrl+Z in a field being typed in takes back the typing; once the field holds what the
    // template holds, and after saving, it takes back the template's steps, and the template
    // is changed again.
    void undoFromAFieldAndAfterSaving()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        TemplateDesigner designer(connection, SlotRows{});
        designer.newFromBuiltIn(1);
        showActive(designer);
        DesignDocument& document = designer.document();
        DesignCanvas* canvas = designer.canvas();
        const ShopTemplate start = document.shopTemplate();

        auto* name = designer.findChild<QLineEdit*>("TemplateName");
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        type(name, "店里的");
        QCOMPARE(name->text(), start.name + "店里的");
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(name->text(), start.name);   // the field's own undo
        QCOMPARE(document.shopTemplate(), start);

        const QPoint from = canvas->boxRect(0).center().toPoint();
        drag(canvas, from, from + QPoint(40, 0));
        const ShopTemplate moved = document.shopTemplate();
        QVERIFY(!(moved == start));
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        type(name, "店里的模板");
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(ShopTemplateStore(connection).contains("店里的模板"));
        QVERIFY(!designer.isWindowModified());
        QVERIFY(name->hasFocus());

        // Still in the name field: the name, then the drag, come back out.
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document.shopTemplate().name, start.name);
        QCOMPARE(name->text(), start.name);
        QVERIFY(designer.isWindowModified());
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document.shopTemplate(), start);
        QTest::keyClick(name, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(document.shopTemplate().boxes, moved.boxes);

        // A length typed and entered is a step; Ctrl+Z in its field takes it back.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->boxRect(2).center().toPoint());
        auto* x = designer.findChild<QDoubleSpinBox*>("BoxX");
        const double before = document.shopTemplate().boxes.at(2).xMm;
        x->setFocus();
        x->selectAll();
        QTest::keyClicks(x, "44.5");
        QTest::keyClick(x, Qt::Key_Return);
        QCOMPARE(document.shopTemplate().boxes.at(2).xMm, 44.5);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document.shopTemplate().boxes.at(2).xMm, before);
        QVERIFY(qAbs(x->value() - before) < 0.005);
        document.undoStack().setClean();
    }

    // A drag over the empty page draws a box of what it spans, one step; a click or a drag with
    // Ctrl draws none.
    void dragOnTheEmptyPageDrawsABox()
    {
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        TemplateDesigner designer(connection, SlotRows{});
        designer.newFromBuiltIn(1);
        showActive(designer);
        DesignCanvas* canvas = designer.canvas();
        canvas->setZoom(2.0);
        DesignDocument& document = designer.document();
        const qsizetype boxes = document.shopTemplate().boxes.size();
        const QPoint from = emptyPlace(*canvas, int(boxes), 50);
        QVERIFY(!from.isNull());

        QTest::mouseClick(canvas, Qt::LeftButton, {}, from);
        QCOMPARE(document.shopTemplate().boxes.size(), boxes);
        drag(canvas, from, from + QPoint(2, 40));   // too narrow to be meant
        QCOMPARE(document.shopTemplate().boxes.size(), boxes);

        drag(canvas, from + QPoint(30, 20), from - QPoint(30, 20));   // drawn up and to the left
        QCOMPARE(document.shopTemplate().boxes.size(), boxes + 1);
        const ShopBox drawn = document.shopTemplate().boxes.last();
        const QPointF topLeft = canvas->mmFromWidget(from - QPoint(30, 20));
        QVERIFY(qAbs(drawn.xMm - topLeft.x()) < 0.001);
        QVERIFY(qAbs(drawn.yMm - topLeft.y()) < 0.001);
        QVERIFY(qAbs(drawn.widthMm - 60 / canvas->pixelsPerMm()) < 0.002);
        QVERIFY(qAbs(drawn.heightMm - 40 / canvas->pixelsPerMm()) < 0.002);
        QCOMPARE(document.selection(), QList<int>{int(boxes)});

        // With Ctrl the drag selects what it touches.
        drag(canvas, from - QPoint(40, 30), from + QPoint(40, 30), Qt::ControlModifier);
        QCOMPARE(document.shopTemplate().boxes.size(), boxes + 1);
        QVERIFY(document.selection().contains(int(boxes)));

        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document.shopTemplate().boxes.size(), boxes);
        document.undoStack().setClean();
    }

    // A long address breaks into the same lines on the canvas as on the paper.
    void theCanvasBreaksLinesAsThePaper_data()
    {
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<int>("sizePx");
        QTest::addColumn<bool>("bold");
        QTest::newRow("narrow") << 41.3 << 15 << true;
        QTest::newRow("wide, small type") << 77.7 << 13 << false;
        QTest::newRow("large type") << 58.9 << 21 << true;
    }

    void theCanvasBreaksLinesAsThePaper()
    {
        QFETCH(double, widthMm);
        QFETCH(int, sizePx);
        QFETCH(bool, bold);
        QTemporaryDir dir;
        makeBook(book(dir));
        AnsweringDialogs dialogs;
        Connection connection(book(dir));
        ShopTemplate shop;
        shop.name = QStringLiteral("长地址");
        ShopBox address;
        address.xMm = 20;
        address.yMm = 30;
        address.widthMm = widthMm;
        address.heightMm = 60;
        address.column = QStringLiteral("地址");
        address.sizePx = sizePx;
        address.bold = bold;
        shop.boxes << address;
        const SlotRows rows{[](const QString&) { return QString(); },
                            [](const QString& column) { return column == "地址" ? longAddress : QString(); }};
        TemplateDesigner designer(connection, rows);
        designer.open(shop);
        showActive(designer);
        QAction* live = designer.findChild<QAction*>("LiveFill");
        QTest::mouseClick(designer.findChild<QToolBar*>("DesignerTools")->widgetForAction(live), Qt::LeftButton);
        QVERIFY(live->isChecked());
        const QStringList shown = designer.canvas()->boxLines(0);
        QVERIFY2(shown.size() >= 2, qPrintable(shown.join('|')));
        QCOMPARE(shown.join(QString()), longAddress);
        QTest::keyClick(&designer, Qt::Key_S, Qt::ControlModifier);

        const QString pdf = dir.filePath("paper.pdf");
        const RenderRun run =
            runRenderInProcess({"--window", "dd", "--template", shop.name, "--book", book(dir), "--pdf", pdf});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // The paper's words inside the box, read top to bottom: a word more than a millimetre
        // below the line's first starts the next line.
        constexpr double pointsPerMm = 72.0 / 25.4;
        struct Word {
            double top;
            double left;
            QString text;
        };
        QList<Word> words;
        for (const QString& placed : placedWords(pdf)) {
            const qsizetype at = placed.lastIndexOf(" @ ");
            const QStringList edges = placed.mid(at + 3).split(',');
            const Word word{edges.at(1).toDouble() / pointsPerMm, edges.at(0).toDouble() / pointsPerMm, placed.left(at)};
            if (word.left >= address.xMm - 1 && word.left < address.xMm + address.widthMm && word.top >= address.yMm - 1
                && word.top < address.yMm + address.heightMm)
                words << word;
        }
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.top < b.top; });
        QList<QList<Word>> lines;
        for (const Word& word : std::as_const(words)) {
            if (lines.isEmpty() || word.top - lines.last().first().top > 1.0)
                lines.append(QList<Word>());
            lines.last() << word;
        }
        QStringList printed;
        for (QList<Word>& line : lines) {
            std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
            QString text;
            for (const Word& word : std::as_const(line))
                text += word.text;
            printed << text;
        }
        QCOMPARE(shown, printed);
    }

    // Corners found in a phone's photo of the form, within a fraction of the photo's pixel.
    void cornersAreFoundInAPhoto_data()
    {
        QTest::addColumn<double>("turn");
        QTest::addColumn<double>("tilt");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("noise");
        QTest::newRow("4000 x 3000, turned 4°") << 4.0 << 0.06 << QSize(4000, 3000) << 0 << 6;
        QTest::newRow("turned back 4°, steeper") << -4.0 << 0.12 << QSize(4000, 3000) << 0 << 6;
        QTest::newRow("blurred, noisier") << 4.0 << 0.06 << QSize(4000, 3000) << 2 << 16;
        QTest::newRow("square on, small photo") << 0.0 << 0.0 << QSize(1200, 900) << 0 << 6;
    }

    void cornersAreFoundInAPhoto()
    {
        QFETCH(double, turn);
        QFETCH(double, tilt);
        QFETCH(QSize, size);
        QFETCH(int, blur);
        QFETCH(int, noise);
        PhonePhotoShot shot;
        shot.blur = blur;
        shot.noise = noise;
        shot.turnDegrees = turn;
        shot.tilt = tilt;
        shot.size = size;
        const PhonePhoto photo = phonePhoto(shot);
        const QPolygonF found = findFormCorners(photo.image);
        QCOMPARE(found.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(QLineF(found.at(i), photo.corners.at(i)).length() < 0.5,
                     qPrintable(QStringLiteral("corner %1: found %2,%3, is %4,%5")
                                    .arg(i)
                                    .arg(found.at(i).x())
                                    .arg(found.at(i).y())
                                    .arg(photo.corners.at(i).x())
                                    .arg(photo.corners.at(i).y())));
    }

    // No corners rather than wrong ones: a photo with no form, a form running off the photo.
    void noCornersWhereThereIsNoWholeForm()
    {
        QImage plain(1200, 900, QImage::Format_RGB32);
        plain.fill(QColor(120, 110, 100));
        QVERIFY(findFormCorners(plain).isEmpty());
        PhonePhotoShot shot;
        shot.size = QSize(1200, 900);
        shot.fill = 1.05;
        QVERIFY(findFormCorners(phonePhoto(shot).image).isEmpty());
        QVERIFY(findFormCorners(QImage()).isEmpty());

        // The dialog says so and takes the corners clicked in order.
        CornerDialog dialog(plain);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.foundAutomatically());
        QVERIFY(dialog.corners().isEmpty());
        QPushButton* straighten = nullptr;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "拉正")
                straighten = button;
        QVERIFY(straighten && !straighten->isEnabled());
        QVERIFY(dialog.findChild<QLabel*>() && dialog.findChildren<QLabel*>().first()->text().startsWith("没有自动找到"));
        const QList<QPoint> clicks{{60, 50}, {600, 40}, {620, 400}, {40, 420}};
        for (const QPoint& click : clicks)
            QTest::mouseClick(dialog.pictureWidget(), Qt::LeftButton, {}, click);
        QVERIFY(straighten->isEnabled());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(dialog.pictureFromPhoto(dialog.corners().at(i)), clicks.at(i));
    }

    // The dialog opens with the corners found; a click means the centre of the pixel clicked,
    // each way at its own ratio; a corner is dragged alone; the magnifier and the arrow keys put
    // the corner last touched right to a fraction of the photo's pixel.
    void cornerPickingIsExact()
    {
        const PhonePhoto photo = phonePhoto();
        CornerDialog dialog(photo.image);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.foundAutomatically());
        QCOMPARE(dialog.corners().size(), 4);
        QWidget* picture = dialog.pictureWidget();
        QCOMPARE(picture->size(), QSize(746, 560));
        const double sx = 746.0 / 4000;
        const double sy = 560.0 / 3000;

        // Started over, a click at pixel (100, 200) is that pixel's centre.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "重新点选")
                QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(dialog.corners().isEmpty());
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(100, 200));
        QCOMPARE(dialog.corners().size(), 1);
        QVERIFY(qAbs(dialog.corners().at(0).x() - 100.5 / sx) < 1e-9);
        QVERIFY(qAbs(dialog.corners().at(0).y() - 200.5 / sy) < 1e-9);
        for (int i = 1; i < 4; ++i)
            QTest::mouseClick(picture, Qt::LeftButton, {}, dialog.pictureFromPhoto(photo.corners.at(i)) + QPoint(2, -1));
        QCOMPARE(dialog.corners().size(), 4);

        // The first corner dragged onto the form's corner; the others stay.
        const QPolygonF before = dialog.corners();
        drag(picture, QPoint(100, 200), dialog.pictureFromPhoto(photo.corners.at(0)) + QPoint(1, 2));
        QCOMPARE(dialog.currentCorner(), 0);
        QVERIFY(QLineF(dialog.corners().at(0), photo.corners.at(0)).length() < 3 / sx);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(dialog.corners().at(i), before.at(i));

        // Off the photo, the magnifier shows that corner: a click on the form's corner in it
        // puts the corner within an eighth of a pixel.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(picture, &leave);
        QWidget* magnifier = dialog.magnifierWidget();
        QTest::mouseClick(magnifier, Qt::LeftButton, {}, dialog.magnifierFromPhoto(photo.corners.at(0)));
        QVERIFY(QLineF(dialog.corners().at(0), photo.corners.at(0)).length() <= std::sqrt(2.0) * 0.5 / 4 + 1e-9);
        const QPointF placed = dialog.corners().at(0);
        QTest::keyClick(&dialog, Qt::Key_Left);
        QTest::keyClick(&dialog, Qt::Key_Down);
        QCOMPARE(dialog.corners().at(0), placed + QPointF(-1, 1));

        // The third corner, taken where it was clicked 2 px off, put right in the magnifier.
        drag(picture, dialog.pictureFromPhoto(before.at(2)), dialog.pictureFromPhoto(before.at(2)));
        QCOMPARE(dialog.currentCorner(), 2);
        QApplication::sendEvent(picture, &leave);
        QTest::mouseClick(magnifier, Qt::LeftButton, {}, dialog.magnifierFromPhoto(photo.corners.at(2)));
        QVERIFY(QLineF(dialog.corners().at(2), photo.corners.at(2)).length() <= std::sqrt(2.0) * 0.5 / 4 + 1e-9);
    }
};

QTEST_MAIN(DesignerTest)
#include "tst_designer.moc"
