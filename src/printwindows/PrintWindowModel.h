#pragma once
#include "book/List.h"
#include "printwindows/SavedCalibration.h"
#include "templates/Catalogue.h"
#include "templates/SlotRows.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace corvane {

// The state a user changes in one print window: its own copy of the catalogue (positions and
// type of every box of all 33 templates, shown yet or not), the font dialog's last font, and
// the rows its slots read. Widgets draw from it and the page engine lays out from it.
class PrintWindowModel : public QObject {
    Q_OBJECT
public:
    explicit PrintWindowModel(PrintWindowKind window, QObject* parent = nullptr);

    PrintWindowKind window() const { return m_catalogue.window(); }
    Catalogue& catalogue() { return m_catalogue; }
    const Catalogue& catalogue() const { return m_catalogue; }

    // The rows: the sender list's current row and the recipient list's current row.
    void setRowSources(List* senders, List* recipients);
    List* senders() const { return m_senders; }
    List* recipients() const { return m_recipients; }
    SlotRows rows() const;

    // Moves every banner label, view box and print box by the typed amount. An empty text does
    // nothing (false); a text that does not convert throws corvane::Error before anything moves.
    bool moveVertically(const QString& amountText);
    bool moveHorizontally(const QString& amountText);

    // The template the window shows. It stands at its own saved place plus the moves of this run
    // (those made before it joined the window excepted); the catalogue's every template follows it.
    void showTemplate(int number);
    int shownTemplate() const { return m_shown; }
    // The window's saved defaults as the model last took them.
    const std::optional<Calibration>& saved() const { return m_saved; }
    // Saved places without the moves of this run (type and shrink flag stay as they are).
    void takeSaved(const std::optional<Calibration>& calibration);
    // The moves typed in this run and not saved.
    TemplateShift runMove() const { return m_runMove; }
    // The shop's templates installed now replace those the catalogue had; one new to the window
    // takes none of the moves made before it came (a copy already holds them).
    void loadShopTemplates();

    // The font dialog's value: "MS Sans Serif" 11 px until a font is confirmed.
    QFont dialogFont() const { return m_dialogFont; }
    QColor dialogColour() const { return m_dialogColour; }
    // A confirmed font: every ordinary slot's view and print box takes it; large-type slots
    // and banners keep theirs.
    void setType(const QFont& font, const QColor& colour);
    // 自动缩小字号: every box of the window's templates prints a value too long for it in smaller
    // type (on in a new window, kept while the program runs).
    bool shrinkToFit() const { return m_catalogue.shrinkToFit(); }
    void setShrinkToFit(bool shrink);

Q_SIGNALS:
    // Positions or type changed.
    void layoutChanged();

private:
    TemplateShift placeOf(int number) const;
    void followShown();
    void noteShopTemplates();

    Catalogue m_catalogue;
    int m_shown = 1;
    std::optional<Calibration> m_saved;
    TemplateShift m_runMove;
    // The run's move when each shop template joined the window, by templateKey().
    QHash<QString, TemplateShift> m_joined;
    QPointer<List> m_senders;
    QPointer<List> m_recipients;
    QFont m_dialogFont;
    QColor m_dialogColour = Qt::black;
};

// The value of `column` in the list's current row; "" without a list, an open list or a row.
QString currentValue(const List* list, const QString& column);

// The face the font dialog starts from, mapped to an installed sans face.
QFont initialDialogFont();

}
