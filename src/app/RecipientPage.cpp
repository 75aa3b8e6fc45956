/*
 * The recipient tab page: ten labelled boxes for one recipient row, buttons to add, modify, delete
 * and switch, a three-box search section, and a grid over the recipients List. The page is either
 * in add mode (添加 enabled) or in modify mode (修改 enabled). editCurrent, reached by a double-click
 * or the popup menu, fills the boxes and binds the RowForm; a finished modify, or a bound row
 * found gone, returns the page to add mode. Every handler runs through guarded, so an error shows
 * in the standard box and the list's half-made change is cancelled. search and refresh reopen the
 * list and put its former statement back if opening fails.
 */
#include "app/RecipientPage.h"
#include "app/DataGrid.h"
#include "app/PageParts.h"
#include "app/RecognitionBox.h"
#include "book/List.h"
#include "core/Dialogs.h"
#include "core/Error.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace corvane {

namespace {

// Each entry gives label, object name, column, left, top and width; the label differs from the
// column for 邮政编码 (邮编) and 收件地址 (地址).
const QVector<InputBox> recipientBoxes{
    {"姓名", "Edit10", "姓名", 88, 16, 137},          {"城市", "Edit11", "城市", 296, 16, 137},
    {"收件单位", "Edit12", "收件单位", 506, 16, 335}, {"邮政编码", "Edit13", "邮编", 88, 43, 137},
    {"收件地址", "Edit14", "地址", 296, 43, 545},     {"手机", "Edit15", "手机", 88, 70, 137},
    {"电话", "Edit16", "电话", 296, 70, 137},         {"内件品名", "Edit17", "内件品名", 506, 70, 335},
    {"数量", "Edit18", "数量", 88, 97, 137},          {"备注", "Edit19", "备注", 296, 97, 545},
};

// In this order: when several are filled, the last one decides the list.
const QVector<InputBox> searchBoxes{
    {"姓名", "Edit20", "姓名", 88, 152, 137},
    {"手机", "Edit21", "手机", 296, 152, 137},
    {"收件单位", "Edit29", "收件单位", 506, 152, 247},
};

}

RecipientPage::RecipientPage(List* recipients, QWidget* parent)
    : QWidget(parent), m_recipients(recipients), m_form(recipients, recipientBoxes, {})
{
    setObjectName(QStringLiteral("TabSheet2"));
    addBackground(this, "Image5", QStringLiteral(":/art/page-recipients.jpg"));

    m_boxes = addInputBoxes(this, recipientBoxes, 20);
    m_form = RowForm(recipients, recipientBoxes, m_boxes);
    m_add = addButton(this, {"SpeedButton15", "添加", 880, 15, 65, 21});
    m_modify = addButton(this, {"SpeedButton16", "修改", 880, 42, 65, 21});
    QToolButton* remove = addButton(this, {"SpeedButton17", "删除", 880, 69, 65, 21});
    QToolButton* toggle = addButton(this, {"SpeedButton18", "切换", 880, 96, 65, 21});
    m_modify->setEnabled(false);

    addSectionTitle(this, QStringLiteral("单项查询"), 40, 128, 136, 836);
    m_searchBoxes = addInputBoxes(this, searchBoxes, 20);
    // Tab runs from the last recipient box into the search section.
    QWidget::setTabOrder(m_boxes.last(), m_searchBoxes.first());
    QToolButton* search = addButton(this, {"SpeedButton19", "查询", 792, 152, 65, 22});
    QToolButton* refresh = addButton(this, {"SpeedButton20", "刷新", 880, 152, 65, 22});

    // Clerks check here that a search or an import caught everyone.
    m_recordCount = new QLabel(this);
    m_recordCount->setObjectName(QStringLiteral("RecordCountLabel"));
    m_recordCount->setFont(songTi(12));
    m_recordCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_recordCount->setGeometry(840, 129, 105, 16);

    m_grid = new DataGrid(recipients, DataGrid::recipientColumns(), true, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh2"));
    m_grid->setGeometry(2, 184, 976, 320);
    m_grid->setToolTip(QStringLiteral("双击修改记录！"));
    m_popup = addPopupMenu(this, "PopupMenu8", {{"N52", "修改记录"}, {"N53", "删除记录"}});
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });

    // Over the grid's bottom edge: the page has no free room.
    new RecognitionBox(this, {m_boxes[0], m_boxes[5], m_boxes[6], m_boxes[3], m_boxes[1], m_boxes[4]});

    connect(m_add, &QToolButton::clicked, this, [this] { guarded(&RecipientPage::add); });
    connect(m_modify, &QToolButton::clicked, this, [this] { guarded(&RecipientPage::modify); });
    connect(remove, &QToolButton::clicked, this, [this] { guarded(&RecipientPage::remove); });
    connect(toggle, &QToolButton::clicked, this, &RecipientPage::switchRequested);
    connect(search, &QToolButton::clicked, this, [this] { guarded(&RecipientPage::search); });
    connect(refresh, &QToolButton::clicked, this, [this] { guarded(&RecipientPage::refresh); });
    connect(m_popup->actions().at(0), &QAction::triggered, this, [this] { guarded(&RecipientPage::editCurrent); });
    connect(m_popup->actions().at(1), &QAction::triggered, this, [this] { guarded(&RecipientPage::remove); });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { guarded(&RecipientPage::editCurrent); });
    // The count is rewritten on each reset of the list.
    connect(m_recipients, &List::reset, this, &RecipientPage::showRecordCount);
    connect(m_recipients, &List::readAgainAfterRefusal, this, &RecipientPage::lookAgainAfterRefusal);
    showRecordCount();
}

void RecipientPage::lookAgainAfterRefusal()
{
    // Reloaded keeps modify mode with the refreshed boxes; only Gone, where the form is already
    // unbound and emptied, returns to add mode.
    if (m_form.lookAgain() == RowForm::Outcome::Gone)
        setAddMode(true);
}

void RecipientPage::reopen(const std::optional<Search>& search)
{
    // Kept so that a failed open can put the former statement back.
    const QString statement = m_recipients->statement();
    const QVariantList parameters = m_recipients->parameters();
    m_recipients->setTable(Table::Recipients, search);
    try {
        m_recipients->open();
    } catch (const Error& e) {
        // The list gets its old statement back, and the new Error says the list still shows its
        // former content.
        m_recipients->setStatement(statement, parameters);
        throw Error((search ? QStringLiteral("查询没有完成") : QStringLiteral("刷新没有完成"))
                    + QStringLiteral("，列表仍是原来的内容。\n") + e.message());
    }
}

void RecipientPage::guarded(void (RecipientPage::*handler)())
{
    runGuarded(this, m_recipients, [&] { (this->*handler)(); });
}

void RecipientPage::setAddMode(bool add)
{
    m_add->setEnabled(add);
    m_modify->setEnabled(!add);
}

void RecipientPage::showRecordCount()
{
    m_recordCount->setText(m_recipients->isActive() ? QStringLiteral("共 %1 条记录").arg(m_recipients->rowCount())
                                                    : QString());
}

void RecipientPage::showAll()
{
    clearTexts(m_boxes);
    // The 收件单位 box keeps its text, and the list keeps a search result.
    clearTexts({m_searchBoxes[0], m_searchBoxes[1]});
    showPage(this);
    m_boxes.first()->setFocus();
}

void RecipientPage::add()
{
    if (allEmpty(m_boxes)) {
        Dialogs::hint(this, QStringLiteral("收件信息不能为空！"));
        return;
    }
    m_recipients->append();
    writeBoxes(*m_recipients, recipientBoxes, m_boxes);
    m_recipients->post();
    // Cleared only after post succeeds; an error skips this step, so the typed text stays while
    // runGuarded cancels the row.
    clearTexts(m_boxes);
}

void RecipientPage::modify()
{
    // When this throws, the lines below do not run, so the form stays bound in modify mode with
    // the boxes as they are.
    m_form.withRefusalNote([this] { m_form.modify(this); });
    // Also reached when the form was unbound and modify only gave a hint.
    m_form.release();
    setAddMode(true);
    clearTexts(m_boxes);
}

void RecipientPage::remove()
{
    // Wrapped so that a refusal during deletion also says what became of a bound form.
    m_form.withRefusalNote([this] { deleteSelectedRows(this, m_grid); });
}

void RecipientPage::search()
{
    for (int i = 0; i < m_searchBoxes.size(); ++i) {
        const QString text = m_searchBoxes[i]->text();
        if (text.isEmpty())
            continue;
        // Each filled box reopens the list with its own column and text.
        reopen(Search{QString::fromUtf8(searchBoxes[i].column), text});
    }
}

void RecipientPage::refresh()
{
    clearTexts(m_searchBoxes);
    reopen(std::nullopt);
}

void RecipientPage::editCurrent()
{
    setAddMode(false);
    m_form.fillFromCurrent();
}

}
