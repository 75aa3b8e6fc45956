/*
 * Keeps one print window's editable catalogue in step with the template it shows. A template's
 * place is the saved calibration's move for it, plus the moves typed during this run, minus the
 * run move that was current when that shop template joined the window. followShown moves the whole
 * catalogue by the difference between that place and where the catalogue stands now. Typed moves
 * add to the run move and move the catalogue at once, and takeSaved drops them. Every change of
 * position or type ends in layoutChanged.
 */
#include "printwindows/PrintWindowModel.h"

#include "book/List.h"
#include "printwindows/MoveAmount.h"

#include <QFontDatabase>

namespace corvane {

QString currentValue(const List* list, const QString& column)
{
    // An absent or inactive list, no current row (-1) or an unknown column each give an empty
    // string.
    if (!list || !list->isActive())
        return QString();
    const int row = list->currentRow();
    const int index = list->columnIndex(column);
    if (row < 0 || index < 0)
        return QString();
    return list->value(row, index);
}

QFont initialDialogFont()
{
    // The dialog's old bitmap face has no Linux counterpart; the system's sans face stands in.
    static const bool mapped = [] {
        // The static initializer runs this once per process. It registers substitutes only when
        // none are set for that family yet, so an earlier mapping stands. The candidates are tried
        // in order: DejaVu Sans, then Liberation Sans, then the system's general family.
        if (QFont::substitutes(QStringLiteral("MS Sans Serif")).isEmpty()) {
            const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
            QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                       {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), sans});
        }
        return true;
    }();
    Q_UNUSED(mapped);
    QFont font(QStringLiteral("MS Sans Serif"));
    // A pixel size keeps the face at 11 px whatever the screen's DPI.
    font.setPixelSize(11);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

PrintWindowModel::PrintWindowModel(PrintWindowKind window, QObject* parent)
    : QObject(parent), m_catalogue(window), m_dialogFont(initialDialogFont())
{
    // Shop templates present at construction are noted with the still-null run move, so they take
    // every later move.
    m_catalogue.setShrinkToFit(true);
    noteShopTemplates();
}

void PrintWindowModel::noteShopTemplates()
{
    // Numbers above templateCount are the shop's. A key already noted keeps its first value, so a
    // reload never changes what a template joined with. For example, a template first seen when
    // the run move is (0,12) joins with (0,12).
    for (int n = Catalogue::templateCount + 1; n <= m_catalogue.count(); ++n) {
        const QString key = templateKey(m_catalogue.waybillTemplate(n));
        if (!m_joined.contains(key))
            m_joined.insert(key, m_runMove);
    }
}

void PrintWindowModel::loadShopTemplates()
{
    m_catalogue.loadShopTemplates();
    noteShopTemplates();
    // The template list can shrink on reload: shown 35 with 34 templates now gives 34.
    m_shown = qMin(m_shown, m_catalogue.count());
    followShown();
}

TemplateShift PrintWindowModel::placeOf(int number) const
{
    // Built-in keys are never in m_joined, so value() gives a default shift for them. Example:
    // saved (5,0), run (0,12) and joined (0,12) give the place (5,0).
    const TemplateShift saved = m_saved ? m_saved->moveFor(m_catalogue, number) : TemplateShift();
    return minus(plus(saved, m_runMove), m_joined.value(templateKey(m_catalogue.waybillTemplate(number))));
}

void PrintWindowModel::followShown()
{
    // The catalogue carries one cumulative offset, moved(), so moving it by this step leaves it at
    // placeOf(m_shown).
    const TemplateShift step = minus(placeOf(m_shown), m_catalogue.moved());
    if (step.isNull())
        return;
    m_catalogue.moveAll(step);
    Q_EMIT layoutChanged();
}

void PrintWindowModel::showTemplate(int number)
{
    // An out-of-range number leaves the shown template as it was.
    if (number < 1 || number > m_catalogue.count())
        return;
    const bool other = number != m_shown;
    m_shown = number;
    const TemplateShift before = m_catalogue.moved();
    followShown();
    // The move shown beside the boxes is the new template's, even when it stands as the last did.
    if (other && before == m_catalogue.moved())
        Q_EMIT layoutChanged();
}

void PrintWindowModel::takeSaved(const std::optional<Calibration>& calibration)
{
    m_saved = calibration;
    // With the run move and every joined move reset, placeOf becomes the saved move alone.
    m_runMove = TemplateShift();
    for (TemplateShift& joined : m_joined)
        joined = TemplateShift();
    followShown();
}

void PrintWindowModel::setShrinkToFit(bool shrink)
{
    // No signal when the flag already has this value.
    if (shrink == shrinkToFit())
        return;
    m_catalogue.setShrinkToFit(shrink);
    Q_EMIT layoutChanged();
}

void PrintWindowModel::setRowSources(List* senders, List* recipients)
{
    m_senders = senders;
    m_recipients = recipients;
}

SlotRows PrintWindowModel::rows() const
{
    // Each reader holds its own QPointer copy, so a list deleted later reads as null and gives
    // empty values.
    return SlotRows{[senders = m_senders](const QString& column) { return currentValue(senders.data(), column); },
                    [recipients = m_recipients](const QString& column) {
                        return currentValue(recipients.data(), column);
                    }};
}

bool PrintWindowModel::moveVertically(const QString& amountText)
{
    if (amountText.isEmpty())
        return false;
    // The amount is converted before any state changes, so a text that fails to convert leaves the
    // model untouched. The vertical step has y only.
    const TemplateShift step(0, convertMoveAmount(amountText).value);
    m_runMove = plus(m_runMove, step);
    m_catalogue.moveAll(step);
    Q_EMIT layoutChanged();
    return true;
}

bool PrintWindowModel::moveHorizontally(const QString& amountText)
{
    if (amountText.isEmpty())
        return false;
    const TemplateShift step(convertMoveAmount(amountText).value, 0);
    m_runMove = plus(m_runMove, step);
    m_catalogue.moveAll(step);
    Q_EMIT layoutChanged();
    return true;
}

void PrintWindowModel::setType(const QFont& font, const QColor& colour)
{
    // The confirmed font and colour also become the dialog's starting values next time.
    m_dialogFont = font;
    m_dialogColour = colour;
    m_catalogue.setOrdinaryType(font, colour);
    Q_EMIT layoutChanged();
}

}
