#include "printwindows/SavedCalibration.h"

#include "addressbook/BookSettings.h"
#include "printwindows/PrintWindowModel.h"
#include "templates/Catalogue.h"

#include <QJsonDocument>
#include <QJsonObject>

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

}

QString Calibration::toJson() const
{
    QJsonObject o{{"moveX", double(move.x)}, {"moveY", double(move.y)}, {"shrinkToFit", shrinkToFit}};
    if (type) {
        o.insert("type", type->toString());
        o.insert("colour", colour.name(QColor::HexArgb));
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Calibration> Calibration::fromJson(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Calibration c;
    c.move = TemplateShift(qint64(o.value("moveX").toDouble()), qint64(o.value("moveY").toDouble()));
    c.shrinkToFit = o.value("shrinkToFit").toBool(true);
    if (o.contains("type")) {
        QFont font;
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
    Calibration c;
    c.move = catalogue.moved();
    c.shrinkToFit = model.shrinkToFit();
    const Catalogue builtIn(model.window());
    const TextSlot& slot = catalogue.slot(ordinarySlot);
    if (slot.font != builtIn.slot(ordinarySlot).font || slot.colour != builtIn.slot(ordinarySlot).colour) {
        c.type = model.dialogFont();
        c.colour = model.dialogColour();
    }
    return c;
}

std::optional<Calibration> savedCalibration(Connection& book, PrintWindowKind window)
{
    const QString json = BookSettings(book).value(settingName(window));
    return json.isEmpty() ? std::nullopt : Calibration::fromJson(json);
}

void saveCalibration(Connection& book, PrintWindowKind window, const Calibration& calibration)
{
    BookSettings(book).setValue(settingName(window), calibration.toJson());
}

void clearCalibration(Connection& book, PrintWindowKind window)
{
    BookSettings(book).setValue(settingName(window), QString());
}

void applyCalibration(Catalogue& catalogue, const Calibration& calibration)
{
    if (!calibration.move.isNull())
        catalogue.moveAll(calibration.move);
    if (calibration.type)
        catalogue.setOrdinaryType(*calibration.type, calibration.colour);
    catalogue.setShrinkToFit(calibration.shrinkToFit);
}

void resetModel(PrintWindowModel& model, const std::optional<Calibration>& calibration)
{
    Catalogue& catalogue = model.catalogue();
    // Back to the places and type as built; the report pages keep referring to these templates.
    catalogue.moveAll(-catalogue.moved());
    const Catalogue builtIn(model.window());
    for (int n = 1; n <= Catalogue::slotCount; ++n) {
        catalogue.slot(n).font = builtIn.slot(n).font;
        catalogue.slot(n).colour = builtIn.slot(n).colour;
    }
    const Calibration target = calibration.value_or(Calibration{});
    applyCalibration(catalogue, target);
    model.setShrinkToFit(target.shrinkToFit);
    if (target.type)
        model.setType(*target.type, target.colour);   // also the font dialog's starting font
    Q_EMIT model.layoutChanged();
}

QString moveSummary(TemplateShift move)
{
    const auto part = [](qint64 amount, const char* positive, const char* negative) {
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
    return QStringLiteral("输入像素数：1 毫米 = %1 像素，1 像素 = %2 毫米；正数下移或右移，负数上移或左移")
        .arg(1.0 / millimetresPerPixel, 0, 'f', 2)
        .arg(millimetresPerPixel, 0, 'f', 2);
}

}
