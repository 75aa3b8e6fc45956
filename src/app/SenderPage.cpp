/*
 * Builds the sender page over the sender List. Nine input boxes are bound to the list through
 * RowForm, three read-only boxes show the row's date, and a hidden box keeps the remembered
 * sender's name. A grid with a popup menu, four buttons and a recognition box complete the page.
 * Every button, menu and grid action runs through runGuarded with the sender list. Each path that
 * shows a date (startUp, showAll, chooseSender, toggleDate) also sets the date button's caption
 * from the same parts, once a button has been given. editCurrent switches to modify mode; modify,
 * or a refusal that leaves the form's row gone, switches back to add mode.
 */
#include "app/SenderPage.h"
#include "app/DataGrid.h"
#include "app/PageParts.h"
#include "app/RecognitionBox.h"
#include "app/RememberedSender.h"
#include "app/SenderPageDate.h"
#include "book/List.h"
#include "core/Clock.h"
#include "core/Dialogs.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace corvane {

namespace {

// The order of these entries is the order of m_boxes. The first box supplies the remembered name
// and takes the focus, and the recognition box is handed boxes by index.
const QVector<InputBox> senderBoxes{
    {"姓名", "Edit1", "姓名", 88, 16, 137},          {"城市", "Edit2", "城市", 296, 16, 137},
    {"寄件单位", "Edit3", "寄件单位", 504, 16, 337}, {"邮政编码", "Edit4", "邮编", 88, 43, 137},
    {"寄件地址", "Edit5", "地址", 296, 43, 545},     {"手机", "Edit6", "手机", 88, 70, 137},
    {"电话", "Edit7", "电话", 296, 70, 137},         {"签名", "Edit8", "签名", 504, 70, 137},
    {"备注", "Edit9", "备注", 88, 97, 753},
};

// In 年, 月, 日 order, the same order as SenderPageDate::columns(), so showDate can fill these boxes
// straight from a parts list.
const QVector<InputBox> dateBoxes{
    {"年", "Edit25", "年", 672, 70, 57},
    {"月", "Edit26", "月", 752, 70, 33},
    {"日", "Edit27", "日", 808, 70, 33},
};

const PageButton addPlace{"SpeedButton11", "添加", 880, 15, 65, 21};
const PageButton modifyPlace{"SpeedButton12", "修改", 880, 42, 65, 21};
const PageButton deletePlace{"SpeedButton13", "删除", 880, 69, 65, 21};
const PageButton switchPlace{"SpeedButton14", "切换", 880, 96, 65, 21};

}

// m_form is built with an empty box list because the boxes do not exist yet; the body replaces it
// once they do.
SenderPage::SenderPage(List* senders, QWidget* parent)
    : QWidget(parent), m_senders(senders), m_form(senders, senderBoxes, {})
{
    setObjectName(QStringLiteral("TabSheet1"));
    addBackground(this, "Image4", QStringLiteral(":/art/page-senders.jpg"));

    m_boxes = addInputBoxes(this, senderBoxes, 19);
    // Rebinds the form to the boxes just created, so fillFromCurrent and modify have boxes to work
    // on.
    m_form = RowForm(senders, senderBoxes, m_boxes);
    m_dateBoxes = addInputBoxes(this, dateBoxes, 19);
    // The date boxes only display what showDate puts there: the date changes through the date
    // button alone.
    for (QLineEdit* box : m_dateBoxes) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setStyleSheet(QStringLiteral(
            "QLineEdit { border: 1px solid #7a96b8; padding: 0 2px; background: rgb(0,128,255); color: white; }"));
    }
    // Never shown; rememberedName() reads its text, and startUp, add and chooseSender set it.
    m_remembered = new QLineEdit(this);
    m_remembered->setObjectName(QStringLiteral("Edit28"));
    m_remembered->setVisible(false);

    m_add = addButton(this, addPlace);
    m_modify = addButton(this, modifyPlace);
    QToolButton* remove = addButton(this, deletePlace);
    QToolButton* toggle = addButton(this, switchPlace);
    // The page starts in add mode; only editCurrent enables modify, through setAddMode(false).
    m_modify->setEnabled(false);

    m_grid = new DataGrid(senders, DataGrid::senderColumns(), true, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setGeometry(2, 129, 976, 375);
    m_grid->setToolTip(QStringLiteral("双击修改记录"));
    m_popup = addPopupMenu(this, "PopupMenu7", {{"N50", "修改记录"}, {"N51", "删除记录"}});
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports the position in its viewport's coordinates, so it is mapped from there to
    // place the menu under the pointer.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });

    // Over the grid's bottom edge: the page has no free room.
    new RecognitionBox(this, {m_boxes[0], m_boxes[5], m_boxes[6], m_boxes[3], m_boxes[1], m_boxes[4]});

    connect(m_add, &QToolButton::clicked, this, [this] { guarded(&SenderPage::add); });
    connect(m_modify, &QToolButton::clicked, this, [this] { guarded(&SenderPage::modify); });
    connect(remove, &QToolButton::clicked, this, [this] { guarded(&SenderPage::remove); });
    connect(toggle, &QToolButton::clicked, this, &SenderPage::switchRequested);
    // actions().at(0) and at(1) follow the order given to addPopupMenu: first edit, then delete.
    connect(m_popup->actions().at(0), &QAction::triggered, this, [this] { guarded(&SenderPage::editCurrent); });
    connect(m_popup->actions().at(1), &QAction::triggered, this, [this] { guarded(&SenderPage::remove); });
    // guarded takes only handlers without arguments, so the row-taking chooseSender is wrapped
    // here directly.
    connect(m_grid, &DataGrid::cellClicked, this,
            [this](int row) { runGuarded(this, m_senders, [&] { chooseSender(row); }); });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { guarded(&SenderPage::editCurrent); });
    // When the list reads itself again after a refused change, the form re-checks its row.
    connect(m_senders, &List::readAgainAfterRefusal, this, &SenderPage::lookAgainAfterRefusal);
}

void SenderPage::guarded(void (SenderPage::*handler)())
{
    runGuarded(this, m_senders, [&] { (this->*handler)(); });
}

void SenderPage::lookAgainAfterRefusal()
{
    // If the edited row no longer exists, the page returns to add mode so that 修改 cannot aim at a
    // missing row.
    if (m_form.lookAgain() == RowForm::Outcome::Gone)
        setAddMode(true);
}

void SenderPage::setDateButton(QAbstractButton* button)
{
    m_dateButton = button;
    // The caption is not set here; startUp, showAll or chooseSender set it from the row's date.
    connect(button, &QAbstractButton::clicked, this, [this] { guarded(&SenderPage::toggleDate); });
}

QString SenderPage::rememberedName() const
{
    return m_remembered->text();
}

void SenderPage::showDate(const QStringList& parts)
{
    setTexts(m_dateBoxes, parts);
}

void SenderPage::setAddMode(bool add)
{
    m_add->setEnabled(add);
    m_modify->setEnabled(!add);
}

void SenderPage::startUp()
{
    // The remembered sender is restored first, so the date and the name below come from that row.
    restoreRememberedSender(*m_senders);
    const QStringList parts = SenderPageDate::startUp(*m_senders, Clock::today());
    showDate(parts);
    // The date button may not have been handed over yet; the caption is then left alone.
    if (m_dateButton)
        m_dateButton->setText(SenderPageDate::buttonCaption(SenderPageDate::isShown(parts)));
    m_remembered->setText(m_senders->field(QStringLiteral("姓名")).text());
}

void SenderPage::showAll()
{
    // Read before the list lets go of what it shows: a lost connection leaves it as it was.
    m_senders->setTable(Table::Senders);
    // After the reopen, restoring the remembered sender puts the current row back on it before its
    // date is read.
    m_senders->open();
    restoreRememberedSender(*m_senders);
    const QStringList parts = SenderPageDate::currentParts(*m_senders);
    showDate(parts);
    if (m_dateButton)
        m_dateButton->setText(SenderPageDate::buttonCaption(SenderPageDate::isShown(parts)));
    // The form is cleared and focused on the first box, ready for a new sender.
    clearTexts(m_boxes);
    showPage(this);
    m_boxes.first()->setFocus();
}

void SenderPage::toggleDate()
{
    if (!m_dateButton)
        return;
    // The caption, not the row, says which way the press goes.
    const bool show = m_dateButton->text() == SenderPageDate::buttonCaption(false);
    // For example, a caption of buttonCaption(false) means the date is hidden. The press then
    // stores today's parts, such as "2024", "05", "09", and the caption becomes
    // buttonCaption(true). Otherwise three empty parts are stored.
    const QStringList parts = show ? SenderPageDate::partsOf(Clock::today()) : SenderPageDate::hiddenParts();
    SenderPageDate::write(*m_senders, parts);
    m_dateButton->setText(SenderPageDate::buttonCaption(show));
    showDate(parts);
}

void SenderPage::add()
{
    // A sender with every box empty is refused with a hint, and no row is appended.
    if (allEmpty(m_boxes)) {
        Dialogs::hint(this, QStringLiteral("寄件信息不能为空！"));
        return;
    }
    m_senders->append();
    writeBoxes(*m_senders, senderBoxes, m_boxes);
    // The date boxes are written into the new row too, so a new sender starts with the date the
    // page is showing.
    writeBoxes(*m_senders, dateBoxes, m_dateBoxes);
    m_senders->post();
    // The new sender's first box, 姓名, becomes the remembered name.
    m_remembered->setText(m_boxes.first()->text());
    clearTexts(m_boxes);
}

void SenderPage::modify()
{
    // The form is released and cleared, and the page set back to add mode, once modify returns.
    m_form.withRefusalNote([this] { m_form.modify(this); });
    m_form.release();
    setAddMode(true);
    clearTexts(m_boxes);
}

void SenderPage::remove()
{
    // Deletes whatever rows are selected in the grid, under the same refusal handling as modify.
    m_form.withRefusalNote([this] { deleteSelectedRows(this, m_grid); });
}

// The row number is not used; everything is read from the list's current row.
void SenderPage::chooseSender(int)
{
    rememberSender(*m_senders);
    m_remembered->setText(m_senders->field(QStringLiteral("姓名")).text());
    const QStringList parts = SenderPageDate::currentParts(*m_senders);
    showDate(parts);
    if (m_dateButton)
        m_dateButton->setText(SenderPageDate::buttonCaption(SenderPageDate::isShown(parts)));
}

void SenderPage::editCurrent()
{
    setAddMode(false);
    // The boxes are filled from the list's current row, which modify later writes back.
    m_form.fillFromCurrent();
}

}
