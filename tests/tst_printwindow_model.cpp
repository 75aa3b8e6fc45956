// The print window's model without any widget: the amount conversion, moves and type over all
// 33 templates of the window's own catalogue copy.
#include "core/Error.h"
#include "printwindows/MoveAmount.h"
#include "printwindows/PrintWindowModel.h"
#include "printwindows/SavedCalibration.h"

#include <QtTest>

using namespace corvane;

namespace {

// The top-left of a slot's print rect, used to compare places between a model and a fresh
// catalogue.
QPoint placeOf(const Catalogue& c, int slot)
{
    return c.slot(slot).rect.topLeft().asQPoint();
}

}

// Tests PrintWindowModel, tryConvertMoveAmount and convertMoveAmount, and Calibration directly,
// with no window or widget involved.
class TestPrintWindowModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "10" << true << 10;
        QTest::newRow("negative") << "-20" << true << -20;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("blanks before") << "   5" << true << 5;
        QTest::newRow("blanks before sign") << "  -5" << true << -5;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // Written as int(-2147483648LL) because 2147483648 does not fit in an int, so a plain
        // -2147483648 literal would not have type int.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("dollar") << "$ff" << true << 255;
        QTest::newRow("x") << "X10" << true << 16;
        QTest::newRow("0x") << "0x7FFFFFFF" << true << 2147483647;
        // Hex takes the full 32 bits, so $FFFFFFFF reads as -1. A 33rd bit ($100000000) is
        // rejected below.
        QTest::newRow("hex uses all 32 bits") << "$FFFFFFFF" << true << -1;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        // Leading blanks are accepted, but a blank after or inside the digits is not, and neither
        // is a tab before them.
        QTest::newRow("blank after") << "5 " << false << 0;
        QTest::newRow("blank inside") << "1 0" << false << 0;
        QTest::newRow("fraction") << "2.0" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("blank between sign and digits") << "- 5" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("too small") << "-2147483649" << false << 0;
        QTest::newRow("hex too large") << "$100000000" << false << 0;
        QTest::newRow("dollar alone") << "$" << false << 0;
        // Without $, x or 0x the digits are decimal, so 1a is rejected.
        QTest::newRow("hex digit in decimal") << "1a" << false << 0;
        QTest::newRow("tab before") << "\t5" << false << 0;
    }
    void conversion()
    {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(int, value);
        // Preset to a value no row expects; it is compared only when conversion succeeds.
        int result = 12345;
        QCOMPARE(tryConvertMoveAmount(text, &result), converts);
        if (converts) {
            QCOMPARE(result, value);
            // The throwing form gives the same value through `.value`. On failure it throws Error
            // with a message that quotes the input and has no closing period.
            QCOMPARE(convertMoveAmount(text).value, value);
        } else {
            try {
                convertMoveAmount(text);
                QFAIL("converted");
            } catch (const Error& e) {
                QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }

    void movesReachEveryItemOnceAndEmptyDoesNothing()
    {
        PrintWindowModel model(PrintWindowKind::Dd);
        const Catalogue built(PrintWindowKind::Dd);
        int changes = 0;
        // Counts layoutChanged so the test can check that only the moves that apply emit it.
        connect(&model, &PrintWindowModel::layoutChanged, this, [&] { ++changes; });
        // Empty text returns false and emits nothing in either direction.
        QVERIFY(!model.moveVertically(QString()));
        QVERIFY(!model.moveHorizontally(QString()));
        QCOMPARE(changes, 0);
        // Each move that applies emits once: two moves, two signals.
        QVERIFY(model.moveVertically(QStringLiteral("3")));
        QVERIFY(model.moveHorizontally(QStringLiteral("-7")));
        QCOMPARE(changes, 2);
        // Every slot is shifted by (-7, 3) in both its print and view rect, with its size
        // unchanged.
        for (int k = 1; k <= 597; ++k) {
            QCOMPARE(model.catalogue().slot(k).rect.asQRect(), built.slot(k).rect.asQRect().translated(-7, 3));
            QCOMPARE(model.catalogue().slot(k).viewRect.asQRect(), built.slot(k).viewRect.asQRect().translated(-7, 3));
            QCOMPARE(model.catalogue().slot(k).rect.size().asQSize(), built.slot(k).rect.size().asQSize());
        }
        for (int n = 1; n <= 33; ++n) {
            QCOMPARE(model.catalogue().waybillTemplate(n).banner.asQPoint(),
                     built.waybillTemplate(n).banner.asQPoint() + QPoint(-7, 3));
            // Picture rects and band sizes do not move; only boxes and banners do.
            QCOMPARE(model.catalogue().waybillTemplate(n).pictureRect.asQRect(),
                     built.waybillTemplate(n).pictureRect.asQRect());
            QCOMPARE(model.catalogue().waybillTemplate(n).band.asQSize(), built.waybillTemplate(n).band.asQSize());
        }
        // Text that does not convert throws, emits no signal, and leaves the earlier (-7, 3) in
        // place.
        try {
            model.moveVertically(QStringLiteral("x"));
            QFAIL("moved");
        } catch (const Error&) {}
        QCOMPARE(changes, 2);
        QCOMPARE(model.catalogue().slot(1).rect.asQRect(), built.slot(1).rect.asQRect().translated(-7, 3));
    }

    // Moves past 2^31 in all: the sum is kept whole, the items stop far off the page in the
    // direction moved (never wrapping round to the other side), and the opposite moves bring
    // every item back exactly.
    void movesBeyondTheIntRangeAddUpAndComeBack_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<qint64>("total");
        // 2147483647 × 2 = 4294967294, past any 32-bit sum. Twice -2147483648 gives -4294967296.
        QTest::newRow("down twice the largest") << QStringList{"2147483647", "2147483647"} << qint64(4294967294);
        QTest::newRow("up twice the smallest") << QStringList{"-2147483648", "-2147483648"} << qint64(-4294967296);
        // $7FFFFFFF is 2147483647, and adding 1 gives 2147483648.
        QTest::newRow("$7FFFFFFF then 1") << QStringList{"$7FFFFFFF", "1"} << qint64(2147483648);
        // 2147483647 - 2147483637 = 10, so a large move that is mostly undone leaves the boxes 10
        // px off.
        QTest::newRow("largest, then back but 10") << QStringList{"2147483647", "-2147483637"} << qint64(10);
    }
    void movesBeyondTheIntRangeAddUpAndComeBack()
    {
        QFETCH(QStringList, amounts);
        QFETCH(qint64, total);
        PrintWindowModel model(PrintWindowKind::Pd);
        const Catalogue built(PrintWindowKind::Pd);
        // Each amount is applied both vertically and horizontally, so x and y both reach `total`.
        for (const QString& amount : amounts) {
            QVERIFY(model.moveVertically(amount));
            QVERIFY(model.moveHorizontally(amount));
        }
        // moved() keeps the 64-bit sum even though every amount is a 32-bit int.
        QCOMPARE(model.catalogue().moved().y, total);
        QCOMPARE(model.catalogue().moved().x, total);
        // The expected place is place + total clamped to ±farthestPlace, so a huge total stops
        // items at the limit on the side moved.
        const auto expected = [total](int place) {
            return int(qBound(-qint64(Catalogue::farthestPlace), place + total, qint64(Catalogue::farthestPlace)));
        };
        for (int k : {1, 7, 464, 597}) {
            const QRect moved = model.catalogue().slot(k).rect.asQRect();
            const QRect original = built.slot(k).rect.asQRect();
            QCOMPARE(moved.top(), expected(original.top()));
            QCOMPARE(moved.left(), expected(original.left()));
            QCOMPARE(moved.size(), original.size());
            // The item never ends up on the opposite side of where it started, so the place does
            // not wrap.
            QVERIFY(total > 0 ? moved.top() >= original.top() : moved.top() <= original.top());
        }
        QCOMPARE(model.catalogue().waybillTemplate(5).banner.y.value, expected(built.waybillTemplate(5).banner.y.value));
        for (const QString& amount : amounts) {
            // The reverse move negates the text. For -2147483648 this gives 2147483648, which no
            // single move accepts, so it is split into two moves of 1073741824 (2^30).
            const QString back = amount.startsWith(QLatin1Char('-')) ? amount.mid(1) : QLatin1Char('-') + amount;
            if (back == QStringLiteral("2147483648")) {   // beyond a single move: two halves
                QVERIFY(model.moveVertically(QStringLiteral("1073741824")));
                QVERIFY(model.moveVertically(QStringLiteral("1073741824")));
                QVERIFY(model.moveHorizontally(QStringLiteral("1073741824")));
                QVERIFY(model.moveHorizontally(QStringLiteral("1073741824")));
                continue;
            }
            QVERIFY(model.moveVertically(back));
            QVERIFY(model.moveHorizontally(back));
        }
        // Every slot and banner returns exactly. The clamp applies to where items are placed, not
        // to the sum kept in moved().
        for (int k = 1; k <= 597; ++k) {
            QCOMPARE(model.catalogue().slot(k).rect.asQRect(), built.slot(k).rect.asQRect());
            QCOMPARE(model.catalogue().slot(k).viewRect.asQRect(), built.slot(k).viewRect.asQRect());
        }
        for (int n = 1; n <= 33; ++n)
            QCOMPARE(model.catalogue().waybillTemplate(n).banner.asQPoint(), built.waybillTemplate(n).banner.asQPoint());
    }

    void typeStartsFromTheDialogFaceAndKeepsLargeType()
    {
        PrintWindowModel model(PrintWindowKind::Ped);
        // The dialog starts from MS Sans Serif at 11 px, not bold, before any type is set.
        QCOMPARE(model.dialogFont().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(model.dialogFont().pixelSize(), 11);
        QVERIFY(!model.dialogFont().bold());
        QFont font(QStringLiteral("黑体"));
        font.setPointSize(14);
        font.setUnderline(true);
        model.setType(font, Qt::red);
        // setType makes the chosen font and colour the dialog's next starting point.
        QCOMPARE(model.dialogFont(), font);
        QCOMPARE(model.dialogColour(), QColor(Qt::red));
        // These eleven slots keep their own font, checked here as staying bold. Every other slot
        // takes the chosen font as is.
        const QList<int> large{464, 465, 466, 467, 468, 469, 470, 491, 509, 528, 597};
        for (int k = 1; k <= 597; ++k) {
            if (large.contains(k))
                QCOMPARE(model.catalogue().slot(k).font.bold(), true);
            else
                QCOMPARE(model.catalogue().slot(k).font, font);
        }
    }

    // 保存位置 keeps a place for the template it was saved for; the others stand where they were.
    void aSavedPlaceBelongsToItsTemplate()
    {
        PrintWindowModel model(PrintWindowKind::Dd);
        const Catalogue built(PrintWindowKind::Dd);
        Calibration saved;
        // The saved move is keyed by the template's number as text: "1" means template 1.
        saved.setMove(QStringLiteral("1"), TemplateShift(15, 20));
        model.takeSaved(saved);
        // The saved place is laid over template 1 when it is shown.
        model.showTemplate(1);
        QCOMPARE(placeOf(model.catalogue(), 1), placeOf(built, 1) + QPoint(15, 20));
        // Template 14 has no saved entry, so both its slot and its banner stand as built.
        model.showTemplate(14);
        QCOMPARE(placeOf(model.catalogue(), 236), placeOf(built, 236));
        QCOMPARE(model.catalogue().waybillTemplate(14).banner, built.waybillTemplate(14).banner);
        // Moves of the run apply to every template on top of its own place.
        QVERIFY(model.moveVertically(QStringLiteral("5")));
        QCOMPARE(placeOf(model.catalogue(), 236), placeOf(built, 236) + QPoint(0, 5));
        model.showTemplate(1);
        QCOMPARE(placeOf(model.catalogue(), 1), placeOf(built, 1) + QPoint(15, 25));
        // Saved again: that is its place now, and the run's move is spent.
        Calibration now = currentCalibration(model);
        QCOMPARE(now.templateMoves.value(QStringLiteral("1")), TemplateShift(15, 25));
        QVERIFY(!now.templateMoves.contains(QStringLiteral("14")));
        // Once that is taken back, template 1 stays at (15, 25), template 14 returns to its built
        // place, and the run's move is zero.
        model.takeSaved(now);
        QCOMPARE(placeOf(model.catalogue(), 1), placeOf(built, 1) + QPoint(15, 25));
        model.showTemplate(14);
        QCOMPARE(placeOf(model.catalogue(), 236), placeOf(built, 236));
        QCOMPARE(model.runMove(), TemplateShift());
    }

    // A copy made from a moved window holds the moves: they are not laid over it again.
    void aCopyThatJoinsLaterTakesNoEarlierMoves()
    {
        PrintWindowModel model(PrintWindowKind::Edd);
        // The window is moved (15, 20) before the copy is made, so the copied boxes already carry
        // that move.
        QVERIFY(model.moveVertically(QStringLiteral("20")));
        QVERIFY(model.moveHorizontally(QStringLiteral("15")));
        const WaybillTemplate printed = model.catalogue().waybillTemplate(1);
        installShopTemplates({shopFromWaybill(printed, QStringLiteral("副本"))});
        // Loading puts the installed shop template after the built ones, at templateCount + 1.
        model.loadShopTemplates();
        model.showTemplate(Catalogue::templateCount + 1);
        const WaybillTemplate& copy = model.catalogue().waybillTemplate(Catalogue::templateCount + 1);
        // The copy's rects equal the moved template's, so the window's earlier moves are not laid
        // over the copy a second time.
        QCOMPARE(copy.textSlots.size(), printed.textSlots.size());
        for (qsizetype i = 0; i < copy.textSlots.size(); ++i)
            QCOMPARE(copy.textSlots.at(i).rect, printed.textSlots.at(i).rect);
        QCOMPARE(copy.banner, printed.banner);
        // Later moves reach it as they reach every template.
        QVERIFY(model.moveVertically(QStringLiteral("3")));
        QCOMPARE(copy.textSlots.first().rect.topLeft().asQPoint(),
                 printed.textSlots.first().rect.topLeft().asQPoint() + QPoint(0, 3));
        model.showTemplate(1);
        QCOMPARE(model.catalogue().waybillTemplate(1).textSlots.first().rect.topLeft().asQPoint(),
                 printed.textSlots.first().rect.topLeft().asQPoint() + QPoint(0, 3));
        // Clears the installed shop templates so later tests start without them.
        installShopTemplates({});
    }

    // A place saved for the whole window before places were kept per template still stands for
    // every template but a copy that already holds it.
    void anOldWindowPlaceStaysButNotOnACopyHoldingIt()
    {
        const Catalogue built(PrintWindowKind::Dd);
        // A copy of template 2 with every box already shifted by (15, 20), the same as the old
        // window-wide place.
        WaybillTemplate moved = built.waybillTemplate(2);
        for (TextSlot& slot : moved.textSlots)
            slot.rect.moveTopLeft(
                TemplatePoint{TemplatePixels(slot.rect.x.value + 15), TemplatePixels(slot.rect.y.value + 20)});
        ShopTemplate drawn;
        drawn.name = QStringLiteral("自己画的");
        drawn.boxes.append(ShopBox{});
        // Installed in this order, the moved copy, the unmoved copy and the drawn template become
        // templates 34, 35 and 36 of a catalogue built afterwards.
        installShopTemplates({shopFromWaybill(moved, QStringLiteral("移过的副本")),
                              shopFromWaybill(built.waybillTemplate(2), QStringLiteral("原样副本")), drawn});
        const Catalogue catalogue(PrintWindowKind::Dd);
        // The old form has only moveX and moveY for the whole window and no per-template entries.
        const std::optional<Calibration> old =
            Calibration::fromJson(QStringLiteral(R"({"moveX":15,"moveY":20,"shrinkToFit":true})"));
        QVERIFY(old);
        // Every built-in template takes the old place (15, 20).
        for (int n = 1; n <= Catalogue::templateCount; ++n)
            QCOMPARE(old->moveFor(catalogue, n), TemplateShift(15, 20));
        // Template 34 already holds the shift, so it gets none. The unmoved copy (35) and the
        // drawn template (36) take it.
        QCOMPARE(old->moveFor(catalogue, 34), TemplateShift());
        QCOMPARE(old->moveFor(catalogue, 35), TemplateShift(15, 20));
        QCOMPARE(old->moveFor(catalogue, 36), TemplateShift(15, 20));
        // A template's own place, once saved, is its place; written and read back alike.
        Calibration newer = *old;
        // Shop templates are keyed as shop: followed by their name. An explicit zero for 35
        // overrides the old window place.
        newer.setMove(QStringLiteral("shop:原样副本"), TemplateShift());
        newer.setMove(QStringLiteral("7"), TemplateShift(-3, 4));
        // The entries survive a round trip through toJson and fromJson.
        const std::optional<Calibration> read = Calibration::fromJson(newer.toJson());
        QVERIFY(read);
        // 35 now has no shift, 7 has its own (-3, 4), 8 still takes the old place, and 34 still
        // gets nothing.
        QCOMPARE(read->moveFor(catalogue, 35), TemplateShift());
        QCOMPARE(read->moveFor(catalogue, 7), TemplateShift(-3, 4));
        QCOMPARE(read->moveFor(catalogue, 8), TemplateShift(15, 20));
        QCOMPARE(read->moveFor(catalogue, 34), TemplateShift());
        installShopTemplates({});
    }
    // 恢复默认 takes the window's type away: a shop template's boxes are in their own face again.
    void aShopTemplateGetsItsOwnFaceBackWhenTheTypeIsRestored()
    {
        ShopTemplate shop;
        shop.name = QStringLiteral("黑体的");
        ShopBox box;
        box.face = QStringLiteral("Noto Sans CJK SC");
        box.sizePx = 18;
        shop.boxes = {box};
        installShopTemplates({shop});
        PrintWindowModel model(PrintWindowKind::Dd);
        // The first slot after the built-in ones belongs to the shop template's only box.
        const int slot = Catalogue::slotCount + 1;
        QCOMPARE(model.catalogue().slot(slot).font.family(), QStringLiteral("Noto Sans CJK SC"));
        QFont type(QStringLiteral("宋体"));
        type.setPixelSize(20);
        // The window's type replaces the box's own face, as it does for built-in slots.
        model.setType(type, Qt::blue);
        QCOMPARE(model.catalogue().slot(slot).font.family(), QStringLiteral("宋体"));
        // Resetting with no calibration gives the box back its own face, its 18 px at 96 dpi and
        // black.
        resetModel(model, std::nullopt);
        QCOMPARE(model.catalogue().slot(slot).font.family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(fontPixelSizeAt96(model.catalogue().slot(slot).font), 18);
        QCOMPARE(model.catalogue().slot(slot).colour, QColor(Qt::black));
        installShopTemplates({});
    }
};

QTEST_MAIN(TestPrintWindowModel)
#include "tst_printwindow_model.moc"
