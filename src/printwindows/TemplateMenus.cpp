/*
 * Turns one static table of rows into the four print windows' template menus, with each window
 * reading its item names from its own column of a row's name list. The rows are walked in order: a
 * row with template number 0 opens a submenu, and the inSubmenu rows after it go into that
 * submenu, so a submenu row must come before its entries. Choosing an entry hands the caller's
 * callback a TemplateChoice built from the row, and findTemplateChoice produces the same choice
 * from an item name. A separate submenu lists the installed shop templates and is rebuilt each
 * time it opens.
 */
#include "printwindows/TemplateMenus.h"

#include "templates/Catalogue.h"
#include "templates/ShopTemplate.h"

#include <QMenu>

namespace corvane {

namespace {

// Heights follow the page: 592 for 480 px pages, 642 for 530 px, 647 for 533 px, 682 for 568 px.
const TemplateMenuRow rows[] = {
    {false, "EMS快递单模板", 1, "EMS快递单模板", 592, {"EMS1", "EMS3", "EMS2", "EMS4"}},
    {false, "申通快递单模板", 0, nullptr, 0, {"N54", "N56", "N55", "N57"}},
    {true, "模板一", 14, "申通快递单模板", 592, {"N98", "N107", "N103", "N111"}},
    {true, "模板二", 2, "申通快递单模板", 592, {"N99", "N108", "N104", "N112"}},
    {false, "天天快递单模板", 3, "天天快递单模板", 592, {"N8", "N29", "N18", "N40"}},
    {false, "韵达快递单模板", 0, nullptr, 0, {"N58", "N59", "N60", "N61"}},
    {true, "模板一", 15, "韵达快递单模板", 592, {"N7", "N28", "N17", "N39"}},
    {true, "模板二", 4, "韵达快递单模板", 592, {"N100", "N109", "N105", "N113"}},
    {true, "模板三", 27, "韵达快递单模板", 592, {"N123", "N125", "N124", "N126"}},
    {false, "国通快递单模板", 5, "国通快递单模板", 592, {"N10", "N31", "N20", "N42"}},
    {false, "汇通快递单模板", 6, "汇通快递单模板", 592, {"N11", "N32", "N21", "N43"}},
    {false, "CCES快递单模板", 7, "CCES快递单模板", 592, {"CCES1", "CCES3", "CCES2", "CCES4"}},
    {false, "速尔快递单模板", 0, nullptr, 0, {"N12", "N33", "N22", "N44"}},
    {true, "模板一", 8, "速尔快递单模板", 592, {"N115", "N117", "N119", "N121"}},
    {true, "模板二", 26, "速尔快递单模板", 642, {"N116", "N118", "N120", "N122"}},
    {false, "顺丰快递单模板", 0, nullptr, 0, {"N62", "N63", "N64", "N65"}},
    {true, "模板一", 16, "顺丰快递单模板", 592, {"N9", "N30", "N19", "N41"}},
    {true, "模板二", 9, "顺丰快递单模板", 682, {"N101", "N110", "N106", "N114"}},
    {true, "模板三", 18, "顺丰快递单模板", 642, {"N102", "N34", "N23", "N45"}},
    {true, "模板四", 22, "顺丰快递单模板", 642, {"N70", "N72", "N71", "N73"}},
    {true, "模板五", 32, "顺丰快递单模板", 592, {"N151", "N152", "N153", "N154"}},
    {false, "中通快递单模板", 0, nullptr, 0, {"N13", "N35", "N24", "N46"}},
    {true, "模板一", 10, "中通快递单模板", 592, {"N127", "N129", "N131", "N133"}},
    {true, "模板二", 28, "中通快递单模板", 592, {"N128", "N130", "N132", "N134"}},
    {false, "圆通快递单模板", 11, "圆通快递单模板", 592, {"N14", "N36", "N25", "N47"}},
    {false, "宅急送快递单模板", 12, "宅急送快递单模板", 647, {"N15", "N37", "N26", "N48"}},
    {false, "德邦快递单模板", 0, nullptr, 0, {"N16", "N38", "N27", "N49"}},
    {true, "模板一", 13, "德邦物流模板", 647, {"N143", "N145", "N147", "N149"}},
    {true, "模板二", 31, "德邦快递单模板", 647, {"N144", "N146", "N148", "N150"}},
    {false, "全一快递单模板", 17, "全一快递单模板", 592, {"N66", "N68", "N67", "N69"}},
    {false, "能达快递单模板", 19, "能达快递单模板", 592, {"N74", "N76", "N75", "N77"}},
    {false, "信丰物流模板", 20, "信丰物流模板", 592, {"N78", "N80", "N79", "N81"}},
    {false, "联昊通快递单模板", 21, "联昊通快递单模板", 642, {"N82", "N84", "N83", "N85"}},
    {false, "增益快递单模板", 23, "增益快递单模板", 592, {"N90", "N94", "N92", "N96"}},
    {false, "安捷快递单模板", 24, "安捷快递单模板", 592, {"N91", "N95", "N93", "N97"}},
    {false, "快捷快递单模板", 25, "快捷快递单模板", 592, {"N86", "N88", "N87", "N89"}},
    {false, "龙邦物流模板", 29, "龙邦物流模板", 642, {"N135", "N136", "N137", "N138"}},
    {false, "全峰快递单模板", 30, "全峰快递单模板", 592, {"N139", "N140", "N141", "N142"}},
    {false, "优速快递单模板", 33, "优速快递单模板", 592, {"N155", "N156", "N157", "N158"}},
};

// Column of a window's menu in the rows' name lists.
int menuColumn(PrintWindowKind window)
{
    // The switch covers the four window kinds; a value outside them falls through to column 0, the
    // Dd column.
    switch (window) {
    case PrintWindowKind::Dd: return 0;
    case PrintWindowKind::Pd: return 1;
    case PrintWindowKind::Edd: return 2;
    case PrintWindowKind::Ped: return 3;
    }
    return 0;
}

// The item name comes from the window's column, while caption, number and height come straight
// from the row, so all four windows open a template at the same size.
TemplateChoice choiceOf(const TemplateMenuRow& row, PrintWindowKind window)
{
    return {window, QString::fromLatin1(row.names[menuColumn(window)]), row.templateNumber,
            QString::fromUtf8(row.windowCaption), row.height};
}

}

std::span<const TemplateMenuRow> templateMenuRows()
{
    return rows;
}

QString templateMenuName(PrintWindowKind window)
{
    // These names are indexed by the same column as the row names, so their order must match the
    // order of TemplateMenuRow::names.
    static const char* const names[] = {"PopupMenu1", "PopupMenu2", "PopupMenu5", "PopupMenu6"};
    return QString::fromLatin1(names[menuColumn(window)]);
}

bool findTemplateChoice(PrintWindowKind window, const QString& itemName, TemplateChoice* choice)
{
    // Submenu rows are skipped by their zero template number, so a submenu's item name never
    // yields a choice; the first matching row wins, and a null `choice` only asks whether the
    // entry exists.
    for (const TemplateMenuRow& row : rows) {
        if (row.templateNumber && itemName == QLatin1String(row.names[menuColumn(window)])) {
            if (choice)
                *choice = choiceOf(row, window);
            return true;
        }
    }
    return false;
}

QMenu* buildTemplateMenu(QWidget* owner, PrintWindowKind window, const std::function<void(const TemplateChoice&)>& open)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(templateMenuName(window));
    QMenu* submenu = nullptr;
    for (const TemplateMenuRow& row : rows) {
        const QString name = QString::fromLatin1(row.names[menuColumn(window)]);
        const QString caption = QString::fromUtf8(row.caption);
        // A submenu row becomes the current submenu for the inSubmenu rows that follow, until the
        // next submenu row; its menu action gets the same object name, so it can be found either
        // way.
        if (!row.templateNumber) {
            submenu = new QMenu(caption, menu);
            submenu->setObjectName(name);
            submenu->menuAction()->setObjectName(name);
            menu->addMenu(submenu);
            continue;
        }
        // The table places each inSubmenu row after a submenu row, which is what makes `submenu`
        // set here.
        QMenu* parent = row.inSubmenu ? submenu : menu;
        QAction* action = parent->addAction(caption);
        action->setObjectName(name);
        const TemplateChoice choice = choiceOf(row, window);
        // The lambda holds copies of `open` and the choice, and using `menu` as the context ends
        // the connection along with the menu.
        QObject::connect(action, &QAction::triggered, menu, [open, choice] { open(choice); });
    }
    return menu;
}

QList<TemplateChoice> shopTemplateChoices(PrintWindowKind window)
{
    // A window is 112 px taller than its page (592 for 480 px pages).
    constexpr int frameAroundPage = 112;
    QList<TemplateChoice> choices;
    const QList<ShopTemplate>& shops = installedShopTemplates();
    // At most Catalogue::maxShopTemplates are offered, in install order; the i-th gets number
    // templateCount + i + 1, right after the built-in numbers, and its height is the page length
    // in pixels plus 112, so a 480 px page gives 592.
    for (qsizetype i = 0; i < shops.size() && i < Catalogue::maxShopTemplates; ++i)
        choices.append({window, shops.at(i).name, Catalogue::templateCount + int(i) + 1, shops.at(i).name,
                        pixelsFromMm(shops.at(i).lengthMm).value + frameAroundPage});
    return choices;
}

QMenu* addShopTemplateMenu(QMenu* menu, PrintWindowKind window, const std::function<void(const TemplateChoice&)>& open,
                           const std::function<void()>& design)
{
    auto* submenu = new QMenu(QStringLiteral("自定义模板"), menu);
    submenu->setObjectName(QStringLiteral("ShopTemplates"));
    submenu->menuAction()->setObjectName(QStringLiteral("ShopTemplates"));
    menu->addSeparator();
    menu->addMenu(submenu);
    // Filled as it opens: templates saved in the designer show at once.
    QObject::connect(submenu, &QMenu::aboutToShow, submenu, [submenu, window, open, design] {
        // Old entries are cleared first, or each opening would add the list again.
        submenu->clear();
        const QList<TemplateChoice> choices = shopTemplateChoices(window);
        for (const TemplateChoice& choice : choices) {
            QAction* action = submenu->addAction(choice.windowCaption);
            // The Shop: prefix keeps these object names apart from built-in item names such as
            // N101.
            action->setObjectName(QStringLiteral("Shop:") + choice.itemName);
            QObject::connect(action, &QAction::triggered, submenu, [open, choice] { open(choice); });
        }
        // A disabled line keeps the submenu from opening empty when nothing is installed.
        if (choices.isEmpty())
            submenu->addAction(QStringLiteral("（还没有自定义模板）"))->setEnabled(false);
        // An empty std::function means no designer entry and no separator before it.
        if (design) {
            submenu->addSeparator();
            QAction* action = submenu->addAction(QStringLiteral("模板设计…"));
            action->setObjectName(QStringLiteral("TemplateDesigner"));
            QObject::connect(action, &QAction::triggered, submenu, design);
        }
    });
    return submenu;
}

}
