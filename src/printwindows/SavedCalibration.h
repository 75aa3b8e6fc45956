#pragma once
#include "core/PageUnits.h"
#include "templates/PrintWindowKind.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace corvane {

class Catalogue;
class Connection;
class PrintWindowModel;

// A print window's moves and type, saved in the book by 保存位置 as the window's defaults.
struct Calibration {
    TemplateShift move;          // right and down positive
    std::optional<QFont> type;   // the type confirmed with 设置字体; none: the built-in type
    QColor colour = Qt::black;
    bool shrinkToFit = true;

    QString toJson() const;
    // Nothing for a text that is not a saved calibration.
    static std::optional<Calibration> fromJson(const QString& json);
};

// What the model holds now: its total moves, its type when 设置字体 changed it, its shrink flag.
Calibration currentCalibration(const PrintWindowModel& model);

// The window's saved defaults, none when never saved (or the book cannot tell).
std::optional<Calibration> savedCalibration(Connection& book, PrintWindowKind window);
void saveCalibration(Connection& book, PrintWindowKind window, const Calibration& calibration);
void clearCalibration(Connection& book, PrintWindowKind window);

// Lays the calibration over a catalogue as built (moves, type, shrink flag).
void applyCalibration(Catalogue& catalogue, const Calibration& calibration);
// The model returns to its built-in positions and type, then takes the calibration, at once.
void resetModel(PrintWindowModel& model, const std::optional<Calibration>& calibration);

// "下移 3 像素（0.79 毫米） · 左移 2 像素（0.53 毫米）"; "未移动" without a move.
QString moveSummary(TemplateShift move);
// The hint beside the move boxes: how many pixels make a millimetre on paper.
QString pixelsPerMillimetreHint();

}
