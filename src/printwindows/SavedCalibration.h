#pragma once
#include "templates/PrintWindowKind.h"
#include "typesetting/PageUnits.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>
#include <optional>

namespace corvane {

class Catalogue;
class Connection;
class PrintWindowModel;
struct WaybillTemplate;

// A print window's saved places and type, kept in the book by 保存位置 as the window's defaults.
// A place belongs to the template it was saved for; the type and the shrink flag to the window.
struct Calibration {
    // Saved when a place was kept for the whole window: it still stands for every template that has
    // none of its own, except a shop template that already holds it (a copy made from the window).
    TemplateShift move;                           // right and down positive
    QMap<QString, TemplateShift> templateMoves;   // by templateKey()
    std::optional<QFont> type;                    // the type confirmed with 设置字体; none: the built-in type
    QColor colour = Qt::black;
    bool shrinkToFit = true;

    // Where template `number` of the catalogue stands, from its place as built (or as the shop made it).
    TemplateShift moveFor(const Catalogue& catalogue, int number) const;
    // The template's place is its own from now on (a null move included).
    void setMove(const QString& key, TemplateShift move) { templateMoves.insert(key, move); }
    // Nothing of the window's own: the book keeps no defaults for it.
    bool isEmpty() const;

    QString toJson() const;
    // Nothing for a text that is not a saved calibration.
    static std::optional<Calibration> fromJson(const QString& json);
};

// What a saved place is kept under: "9" for a built-in template, "shop:" and the name for the shop's.
QString templateKey(const WaybillTemplate& t);

// The saved defaults with what the model holds now: the shown template's place, the type when
// 设置字体 changed it, the shrink flag.
Calibration currentCalibration(const PrintWindowModel& model);

// The window's saved defaults, none when never saved (or the book cannot tell).
std::optional<Calibration> savedCalibration(Connection& book, PrintWindowKind window);
void saveCalibration(Connection& book, PrintWindowKind window, const Calibration& calibration);
void clearCalibration(Connection& book, PrintWindowKind window);

// Lays the calibration over a catalogue as built, for printing template `number`: the whole
// catalogue follows that template's saved place; type and shrink flag.
void applyCalibration(Catalogue& catalogue, const Calibration& calibration, int number);
// The model returns to its built-in positions and type, then takes the calibration, at once.
void resetModel(PrintWindowModel& model, const std::optional<Calibration>& calibration);

// Moves added and taken away, kept within 64 bits.
TemplateShift plus(TemplateShift a, TemplateShift b);
TemplateShift minus(TemplateShift a, TemplateShift b);

// "下移 3 像素（0.79 毫米） · 左移 2 像素（0.53 毫米）"; "未移动" without a move.
QString moveSummary(TemplateShift move);
// The hint beside the move boxes: how many pixels make a millimetre on paper.
QString pixelsPerMillimetreHint();

}
