/*
 * Saves and restores a window's position and type defaults as JSON in the book's settings, one
 * value per window kind. A Calibration holds a general move, per-template moves keyed by
 * templateKey, optional ordinary type with a colour, and the shrink flag. moveFor prefers a
 * template's own move, else the general move unless a shop template already contains it.
 * applyCalibration lays a calibration onto a catalogue, resetModel onto a live window model, and
 * currentCalibration reads it back from the model. Shift arithmetic saturates at the qint64 limits
 * instead of overflowing.
 */
#include "printwindows/SavedCalibration.h"

#include "book/BookSettings.h"
#include "printwindows/PrintWindowModel.h"
#include "templates/Catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace corvane {

namespace {

QString settingName(PrintWindowKind window)
{
    return QStringLiteral("calibration.") + printWindowKindName(window);
}

// 0.26458333 mm to the pixel, at 96 pixels to the inch.
constexpr double millimetresPerPixel = 25.4 / 96.0;

// Slot 1 is an ordinary slot in every window: its type tells whether 设置字体 changed the type.
constexpr int ordinarySlot = 1;

// The prefix keeps shop keys apart from the plain numbers of built-in keys.
const QString shopKeyPrefix = QStringLiteral("shop:");

qint64 saturated(qint64 a, qint64 b, bool add)
{
    // On overflow the result sticks at the limit the true sum lies beyond. Example: max-1 plus 5
    // gives max, and min+1 minus 5 gives min.
    qint64 result = 0;
    if (add ? !__builtin_add_overflow(a, b, &result) : !__builtin_sub_overflow(a, b, &result))
        return result;
    return (add ? b > 0 : b < 0) ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// The print boxes of the window's built-in templates as built, by template.
const QList<QList<QRect>>& builtInBoxes(PrintWindowKind window)
{
    // Filled on first call per kind from a freshly built, unmoved Catalogue and then reused. It is
    // indexed by size_t(window), so the four kinds index 0 to 3.
    static std::array<QList<QList<QRect>>, 4> boxes;
    QList<QList<QRect>>& of = boxes.at(size_t(window));
    if (of.isEmpty()) {
        const Catalogue built(window);
        for (int n = 1; n <= Catalogue::templateCount; ++n) {
            QList<QRect> rects;
            for (const TextSlot& slot : built.waybillTemplate(n).textSlots)
                rects << slot.rect.asQRect();
            of << rects;
        }
    }
    return of;
}

// Whether a shop template is a copy of one of the window's built-in templates made with `move`
// already in it: most of its boxes lie exactly that far from the built-in ones.
bool holdsMove(const Catalogue& catalogue, const WaybillTemplate& shop, TemplateShift move)
{
    const TemplateShift now = catalogue.moved();
    // Built-in boxes are shifted by move minus the catalogue's current move before comparing.
    // Example: move (0,12) with the catalogue at (0,0) shifts them 12 px down.
    const QPoint offset(int(minus(move, now).x), int(minus(move, now).y));
    for (const QList<QRect>& built : builtInBoxes(catalogue.window())) {
        // Only built-in templates with the same box count, and at least one box, are compared.
        if (built.size() != shop.textSlots.size() || built.isEmpty())
            continue;
        qsizetype matching = 0;
        for (qsizetype i = 0; i < built.size(); ++i)
            matching += shop.textSlots.at(i).rect.asQRect() == built.at(i).translated(offset) ? 1 : 0;
        // A strict majority is needed: 9 of 17 matching boxes counts (18 > 17), 8 does not.
        if (matching * 2 > built.size())
            return true;
    }
    return false;
}

}

TemplateShift plus(TemplateShift a, TemplateShift b)
{
    return TemplateShift(saturated(a.x, b.x, true), saturated(a.y, b.y, true));
}

TemplateShift minus(TemplateShift a, TemplateShift b)
{
    return TemplateShift(saturated(a.x, b.x, false), saturated(a.y, b.y, false));
}

QString templateKey(const WaybillTemplate& t)
{
    // A built-in key is the number, such as "7". A shop key is the prefix plus the variant, so it
    // does not depend on the template's position in the list.
    return Catalogue::isShopTemplate(t.number) ? shopKeyPrefix + t.variant : QString::number(t.number);
}

TemplateShift Calibration::moveFor(const Catalogue& catalogue, int number) const
{
    const WaybillTemplate& t = catalogue.waybillTemplate(number);
    const auto own = templateMoves.constFind(templateKey(t));
    // A stored entry for the template wins over the general move, even a null one.
    if (own != templateMoves.constEnd())
        return *own;
    // A shop copy that already holds the general move gets none, so the move is not applied twice.
    if (move.isNull() || (Catalogue::isShopTemplate(number) && holdsMove(catalogue, t, move)))
        return {};
    return move;
}

bool Calibration::isEmpty() const
{
    // Shrinking off counts as a setting, since on is what fromJson assumes when the flag is
    // missing.
    if (!move.isNull() || type || !shrinkToFit)
        return false;
    for (const TemplateShift& m : templateMoves)
        if (!m.isNull())
            return false;
    return true;
}

QString Calibration::toJson() const
{
    // The templates object is written only when some per-template move exists. Type and colour are
    // written only when a type is set.
    QJsonObject o{{"moveX", double(move.x)}, {"moveY", double(move.y)}, {"shrinkToFit", shrinkToFit}};
    QJsonObject places;
    for (auto it = templateMoves.constBegin(); it != templateMoves.constEnd(); ++it)
        places.insert(it.key(), QJsonArray{double(it->x), double(it->y)});
    if (!places.isEmpty())
        o.insert("templates", places);
    if (type) {
        o.insert("type", type->toString());
        // HexArgb keeps the alpha channel in the colour name.
        o.insert("colour", colour.name(QColor::HexArgb));
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Calibration> Calibration::fromJson(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Anything but a JSON object gives nullopt. Missing fields fall back to moves of 0 and
    // shrinking on.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Calibration c;
    c.move = TemplateShift(qint64(o.value("moveX").toDouble()), qint64(o.value("moveY").toDouble()));
    c.shrinkToFit = o.value("shrinkToFit").toBool(true);
    const QJsonObject places = o.value("templates").toObject();
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        const QJsonArray xy = it.value().toArray();
        // A place that is not a pair of numbers is skipped.
        if (xy.size() == 2 && xy.at(0).isDouble() && xy.at(1).isDouble())
            c.templateMoves.insert(it.key(), TemplateShift(qint64(xy.at(0).toDouble()), qint64(xy.at(1).toDouble())));
    }
    if (o.contains("type")) {
        QFont font;
        // A font string that does not parse leaves the type unset, yet the colour is still read.
        // An invalid colour becomes black.
        if (font.fromString(o.value("type").toString()))
            c.type = font;
        c.colour = QColor(o.value("colour").toString());
        if (!c.colour.isValid())
            c.colour = Qt::black;
    }
    return c;
}

Calibration currentCalibration(const PrintWindowModel& model)
{
    const Catalogue& catalogue = model.catalogue();
    Calibration c = model.saved().value_or(Calibration{});
    // Only the shown template's move is taken from the catalogue. Other templates keep the moves
    // last saved.
    c.setMove(templateKey(catalogue.waybillTemplate(model.shownTemplate())), catalogue.moved());
    c.shrinkToFit = model.shrinkToFit();
    c.type.reset();
    c.colour = Qt::black;
    const Catalogue builtIn(model.window());
    const TextSlot& slot = catalogue.slot(ordinarySlot);
    // The type is saved only when slot 1 differs from a fresh as-built catalogue in font or
    // colour. It is then the dialog's font and colour, not the slot's.
    if (slot.font != builtIn.slot(ordinarySlot).font || slot.colour != builtIn.slot(ordinarySlot).colour) {
        c.type = model.dialogFont();
        c.colour = model.dialogColour();
    }
    return c;
}

std::optional<Calibration> savedCalibration(Connection& book, PrintWindowKind window)
{
    const QString json = BookSettings(book).value(settingName(window));
    // A missing or empty setting and an unparsable one both give nullopt.
    return json.isEmpty() ? std::nullopt : Calibration::fromJson(json);
}

void saveCalibration(Connection& book, PrintWindowKind window, const Calibration& calibration)
{
    BookSettings(book).setValue(settingName(window), calibration.toJson());
}

void clearCalibration(Connection& book, PrintWindowKind window)
{
    // An empty value is what savedCalibration reads as nothing saved.
    BookSettings(book).setValue(settingName(window), QString());
}

void applyCalibration(Catalogue& catalogue, const Calibration& calibration, int number)
{
    const TemplateShift move = calibration.moveFor(catalogue, number);
    // The move is applied first, then the type if set. The shrink flag is always set.
    if (!move.isNull())
        catalogue.moveAll(move);
    if (calibration.type)
        catalogue.setOrdinaryType(*calibration.type, calibration.colour);
    catalogue.setShrinkToFit(calibration.shrinkToFit);
}

void resetModel(PrintWindowModel& model, const std::optional<Calibration>& calibration)
{
    Catalogue& catalogue = model.catalogue();
    // Back to the type as built; the report pages keep referring to these templates.
    const Catalogue builtIn(model.window());
    for (int n = 1; n <= Catalogue::slotCount; ++n) {
        catalogue.slot(n).font = builtIn.slot(n).font;
        catalogue.slot(n).colour = builtIn.slot(n).colour;
    }
    // The shop's templates go back to each box's own type and face.
    const QList<WaybillTemplate>& shops = installedShopWaybills();
    for (int n = Catalogue::templateCount + 1; n <= catalogue.count(); ++n) {
        WaybillTemplate& t = catalogue.waybillTemplate(n);
        // Shop templates are matched to the installed list by position. One whose variant or box
        // count differs is left as it is. layoutRevision is raised for each one reset.
        const qsizetype i = n - Catalogue::templateCount - 1;
        if (i >= shops.size() || shops.at(i).variant != t.variant || shops.at(i).textSlots.size() != t.textSlots.size())
            continue;
        ++t.layoutRevision;
        for (qsizetype k = 0; k < t.textSlots.size(); ++k) {
            t.textSlots[k].font = shops.at(i).textSlots.at(k).font;
            t.textSlots[k].colour = shops.at(i).textSlots.at(k).colour;
        }
    }
    const Calibration target = calibration.value_or(Calibration{});
    catalogue.setShrinkToFit(target.shrinkToFit);
    // Places: the saved ones, without the moves of this run.
    model.takeSaved(calibration);
    // The catalogue already has the flag, so this returns without signalling. The closing signal
    // covers that case and the font resets, which emit nothing themselves.
    model.setShrinkToFit(target.shrinkToFit);
    if (target.type)
        model.setType(*target.type, target.colour);   // also the font dialog's starting font
    Q_EMIT model.layoutChanged();
}

QString moveSummary(TemplateShift move)
{
    const auto part = [](qint64 amount, const char* positive, const char* negative) {
        // Vertical comes first. Example: (-8,10) gives "下移 10 像素（2.65 毫米） · 左移 8 像素（2.12 毫米）".
        const qint64 size = amount < 0 ? -amount : amount;
        return QStringLiteral("%1 %2 像素（%3 毫米）")
            .arg(QString::fromUtf8(amount < 0 ? negative : positive))
            .arg(size)
            .arg(double(size) * millimetresPerPixel, 0, 'f', 2);
    };
    QStringList parts;
    if (move.y != 0)
        parts << part(move.y, "下移", "上移");
    if (move.x != 0)
        parts << part(move.x, "右移", "左移");
    return parts.isEmpty() ? QStringLiteral("未移动") : parts.join(QStringLiteral(" · "));
}

QString pixelsPerMillimetreHint()
{
    // At 96 pixels to the inch this shows 3.78 pixels per millimetre and 0.26 millimetres per
    // pixel.
    return QStringLiteral("输入像素数：1 毫米 = %1 像素，1 像素 = %2 毫米；正数下移或右移，负数上移或左移")
        .arg(1.0 / millimetresPerPixel, 0, 'f', 2)
        .arg(millimetresPerPixel, 0, 'f', 2);
}

}
