/*
 * Adds calibration controls to a print window's tool bar and keeps them in step with a
 * PrintWindowModel. Two buttons save or drop the shown template's calibration in the address book,
 * one button prints the alignment sheet, a label shows the total move, and another label can show
 * the current sender. The constructor loads any saved calibration into the model before the first
 * refresh, so the labels start from the saved state. save and restore write through the book first
 * and then update the model; refresh rebuilds both labels from the model. The sender list's
 * signals and the model's layoutChanged trigger refresh. Without a book the two buttons stay
 * disabled and their slots return at once.
 */
#include "printwindows/CalibrationControls.h"

#include "book/Connection.h"
#include "book/List.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "printwindows/PrintWindowModel.h"
#include "templates/Catalogue.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace corvane {

namespace {

// Sizing by pixels rather than points keeps the text in proportion to the fixed pixel geometry the
// controls are placed with.
QFont smallSongTi(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The free room of the tool bar, right of 关闭窗口 and left of 调整打印位置.
constexpr int freeLeft = 236;
constexpr int buttonTop = 33;

// The button is placed by absolute geometry rather than a layout. With NoFocus, a click leaves
// keyboard focus where it was.
QToolButton* smallButton(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setFont(smallSongTi(12));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

}

// An empty name shows the "（未选择）" text instead of a blank after the colon.
QString currentSenderText(const QString& name)
{
    return QStringLiteral("当前寄件人：") + (name.isEmpty() ? QStringLiteral("（未选择）") : name);
}

CalibrationControls::CalibrationControls(PrintWindowModel& model, Connection* book, QWidget* toolBar, bool showSender,
                                         QObject* parent)
    : QObject(parent), m_model(model), m_book(book)
{
    // The three buttons sit in a row from freeLeft with 2-pixel gaps: save spans 236–296, restore
    // starts at 236+62=298 and ends at 358, and the alignment button starts at 236+124=360.
    m_save = smallButton(toolBar, "SaveCalibration", QStringLiteral("保存位置"), QRect(freeLeft, buttonTop, 60, 20));
    m_save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    m_save->setToolTip(QStringLiteral("把这个模板现在的位置和窗口的字体存为默认值，以后每次启动都用它（Ctrl+S）"));
    m_restore =
        smallButton(toolBar, "RestoreCalibration", QStringLiteral("恢复默认"), QRect(freeLeft + 62, buttonTop, 60, 20));
    m_restore->setToolTip(QStringLiteral("删除这个模板存下的位置和窗口存下的字体，回到模板原来的位置和字体"));
    m_alignment =
        smallButton(toolBar, "AlignmentSheet", QStringLiteral("打印校准页"), QRect(freeLeft + 124, buttonTop, 68, 20));
    m_alignment->setToolTip(QStringLiteral("每个打印框画成细框并标上名称，上边和左边有毫米刻度，按现在的移动量打印；"
                                           "放在快递单上就能量出每一栏偏了几毫米"));
    // Only the two buttons that write to the book depend on it; the alignment button stays
    // enabled.
    for (QToolButton* button : {m_save, m_restore})
        button->setEnabled(m_book != nullptr);
    connect(m_save, &QToolButton::clicked, this, &CalibrationControls::save);
    connect(m_restore, &QToolButton::clicked, this, &CalibrationControls::restore);

    // Over 调整打印位置, in the strip of the tool bar above the group.
    m_moves = new QLabel(toolBar);
    m_moves->setObjectName(QStringLiteral("MoveTotal"));
    m_moves->setFont(smallSongTi(12));
    m_moves->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_moves->setGeometry(436, 1, 431, 15);
    // The same hint goes on the label and on Edit1 and Edit2 inside GroupBox1. A missing group or
    // edit is skipped without error.
    const QString hint = pixelsPerMillimetreHint();
    m_moves->setToolTip(hint);
    if (auto* group = toolBar->findChild<QGroupBox*>(QStringLiteral("GroupBox1")))
        for (const char* name : {"Edit1", "Edit2"})
            if (auto* edit = group->findChild<QLineEdit*>(QLatin1String(name)))
                edit->setToolTip(hint);
    // The sender label exists only when showSender is set, which is why refresh tests m_sender
    // before using it.
    if (showSender) {
        m_sender = new QLabel(toolBar);
        m_sender->setObjectName(QStringLiteral("CurrentSender"));
        m_sender->setGeometry(freeLeft, 6, 192, 24);
        m_sender->setFont(smallSongTi(14, true));
        m_sender->setStyleSheet(QStringLiteral("QLabel { color: #9c1c1c; }"));
    }
    // This stays null when the tool bar has no ShrinkToFit box; loadSaved and restore check for
    // that.
    m_shrink = toolBar->findChild<QCheckBox*>(QStringLiteral("ShrinkToFit"));
    // senders() may give null, which is skipped. Current-row changes, resets and row edits all
    // re-run refresh so the sender label follows the list.
    for (List* list : {model.senders()}) {
        if (!list)
            continue;
        connect(list, &List::currentChanged, this, &CalibrationControls::refresh);
        connect(list, &List::reset, this, &CalibrationControls::refresh);
        connect(list, &List::rowChanged, this, &CalibrationControls::refresh);
    }
    connect(&model, &PrintWindowModel::layoutChanged, this, &CalibrationControls::refresh);
    // Loading comes before the first refresh, so the move label can already carry the "（已保存）"
    // mark.
    loadSaved();
    refresh();
}

void CalibrationControls::loadSaved()
{
    if (!m_book)
        return;
    std::optional<Calibration> saved;
    try {
        saved = savedCalibration(*m_book, m_model.window());
    } catch (const Error&) {
        // A book that cannot tell starts from the built-in positions, as before anything was saved.
        saved.reset();
    }
    // When nothing is saved, the model keeps whatever positions it was built with.
    if (saved)
        resetModel(m_model, saved);
    // The checkbox mirrors the model after loading, whether or not anything was saved.
    if (m_shrink)
        m_shrink->setChecked(m_model.shrinkToFit());
}

void CalibrationControls::save()
{
    if (!m_book)
        return;
    // The snapshot is taken before writing. On failure takeSaved is skipped, so the model's saved
    // state still differs and refresh shows no "（已保存）".
    const Calibration now = currentCalibration(m_model);
    try {
        saveCalibration(*m_book, m_model.window(), now);
        // The shown template's moves are its place now, not moves of the run on top of it.
        m_model.takeSaved(now);
    } catch (const Error& e) {
        Dialogs::showError(m_save->window(),
                           QStringLiteral("位置未能保存到地址簿“%1”：%2").arg(m_book->bookName(), e.message()));
    }
    refresh();
}

void CalibrationControls::restore()
{
    if (!m_book)
        return;
    // The shown template's place and the window's type go; other templates keep their places.
    Calibration rest = m_model.saved().value_or(Calibration{});
    const QString key = templateKey(m_model.catalogue().waybillTemplate(m_model.shownTemplate()));
    // With no window-wide move, dropping this template's entry is enough to fall back to its
    // original place.
    if (rest.move.isNull())
        rest.templateMoves.remove(key);
    else
        rest.setMove(key, TemplateShift());   // the window's old place no longer stands for it either
    // Type, colour and shrink-to-fit go back to their defaults: no type, black, and shrinking on.
    rest.type.reset();
    rest.colour = Qt::black;
    rest.shrinkToFit = true;
    // If nothing else remains, the book's record is cleared rather than saved empty.
    const std::optional<Calibration> kept = rest.isEmpty() ? std::nullopt : std::optional<Calibration>(rest);
    try {
        if (kept)
            saveCalibration(*m_book, m_model.window(), *kept);
        else
            clearCalibration(*m_book, m_model.window());
    } catch (const Error& e) {
        Dialogs::showError(m_restore->window(),
                           QStringLiteral("地址簿“%1”里存下的位置未能删除：%2").arg(m_book->bookName(), e.message()));
        // Returning before resetModel leaves the model matching what the book still holds.
        return;
    }
    // resetModel receives nullopt when the record was cleared, which leaves the model with no
    // saved calibration.
    resetModel(m_model, kept);
    if (m_shrink)
        m_shrink->setChecked(m_model.shrinkToFit());
    refresh();
}

void CalibrationControls::refresh()
{
    if (m_moves) {
        const Catalogue& c = m_model.catalogue();
        QString text = moveSummary(c.moved());
        const std::optional<Calibration>& saved = m_model.saved();
        // The mark appears only while the saved move for the shown template equals the catalogue's
        // current move. Right after save they match; nudging any box makes them differ and the
        // mark goes.
        if (saved && saved->moveFor(c, m_model.shownTemplate()) == c.moved())
            text += QStringLiteral("（已保存）");
        m_moves->setText(text);
    }
    // The sender's name is read from the "姓名" column of the list's current row.
    if (m_sender)
        m_sender->setText(currentSenderText(currentValue(m_model.senders(), QStringLiteral("姓名"))));
}

}
