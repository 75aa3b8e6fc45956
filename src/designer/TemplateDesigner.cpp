/*
 * A window for editing a ShopTemplate held in a DesignDocument: a DesignCanvas in a scroll area
 * shows the boxes, a toolbar runs file, selection and zoom commands, and a dock shows the
 * template's fields and those of the first selected box. Toolbar actions run through runGuarded,
 * so an Error thrown below them becomes an error dialog. The document's changed and
 * selectionChanged signals both call takeDocument, which copies the template into the fields with
 * m_taking set, while the fields' own signals feed edits back through change or editSelection,
 * which ignore them during that copy. A committed-text property on each field tells a finished
 * value from one still being typed, which both takeDocument and the undo-key handling rely on.
 */
#include "designer/TemplateDesigner.h"

#include "book/Connection.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "designer/DesignCanvas.h"
#include "designer/FormPhotoDialogs.h"
#include "shoptemplates/FormPhoto.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"
#include "templates/Catalogue.h"
#include "templates/FormPicture.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The captions' order follows BoxRow, as the combo index is cast straight to BoxRow and back.
const QStringList rowCaptions{QStringLiteral("寄件人"), QStringLiteral("收件人"), QStringLiteral("固定文字")};
// Likewise the order follows BoxAlign.
const QStringList alignCaptions{QStringLiteral("靠左"), QStringLiteral("居中"), QStringLiteral("靠右")};
// The text a field showed when it last agreed with the template.
constexpr const char* committedText = "corvaneCommittedText";

QImage pictureOf(const ShopTemplate& shop)
{
    // An empty byte array gives a null image without trying to decode.
    return shop.picture.isEmpty() ? QImage() : QImage::fromData(shop.picture);
}

// A photo or scan as the designer takes it: JPEG or PNG of a sensible size.
QImage readPhoto(const QString& path)
{
    QImageReader reader(path);
    // The size comes from the file's header, before any pixel is decoded, so oversized pictures
    // are refused cheaply.
    const QSize size = reader.size();
    // The format is the one QImageReader detects, not the file's extension.
    if (reader.format() != "jpeg" && reader.format() != "png")
        throw Error(QStringLiteral("“%1”不是 JPEG 或 PNG 图片").arg(path));
    if (!size.isValid() || size.width() > 12000 || size.height() > 12000)
        throw Error(QStringLiteral("图片“%1”太大（最多 12000 × 12000 像素）").arg(path));
    // QImageReader's allocation limit is in megabytes; a decode needing more fails and reaches the
    // error below.
    reader.setAllocationLimit(600);
    reader.setAutoTransform(true);   // a phone's photo stands as it was taken
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(QStringLiteral("图片“%1”无法读取：%2").arg(path, reader.errorString()));
    return image;
}

}

TemplateDesigner::TemplateDesigner(Connection& connection, SlotRows liveRows, QWidget* parent)
    : QMainWindow(parent), m_connection(connection), m_liveRows(std::move(liveRows)), m_document(this)
{
    setObjectName(QStringLiteral("TemplateDesigner"));
    setWindowTitle(QStringLiteral("模板设计"));
    // Closing hides the window without deleting it, so the designer and its document stay for the
    // next showing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_canvas = new DesignCanvas(m_document);
    m_scroll = new QScrollArea(this);
    // The scroll area takes ownership of the canvas; not resizable, so the canvas's own size sets
    // the scroll range.
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(m_scroll);
    buildActions();
    buildProperties();
    connect(&m_document, &DesignDocument::changed, this, &TemplateDesigner::takeDocument);
    connect(&m_document, &DesignDocument::selectionChanged, this, &TemplateDesigner::takeDocument);
    // With the [*] placeholder that open and save put in the title, this shows whether there are
    // unsaved changes.
    connect(&m_document.undoStack(), &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    resize(1180, 700);
    // The window starts on built-in template 1, so there is always a template to show.
    newFromBuiltIn(1);
}

void TemplateDesigner::buildActions()
{
    QToolBar* bar = addToolBar(QStringLiteral("模板"));
    bar->setObjectName(QStringLiteral("DesignerTools"));
    bar->setMovable(false);
    // Every action made here runs its work through runGuarded, so an Error shows as a dialog
    // instead of leaving the slot.
    const auto add = [this, bar](const QString& text, const QString& name, const std::function<void()>& work,
                                 const QKeySequence& keys = {}) {
        QAction* action = bar->addAction(text);
        action->setObjectName(name);
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, work] { runGuarded(work); });
        return action;
    };
    auto* newMenu = new QMenu(this);
    // These menu entries don't go through add, so each wraps its work in runGuarded by hand.
    newMenu->addAction(QStringLiteral("从内置模板新建…"), this, [this] { runGuarded([this] { chooseBuiltIn(); }); })
        ->setObjectName(QStringLiteral("NewFromBuiltIn"));
    newMenu->addAction(QStringLiteral("从扫描件或照片新建…"), this, [this] { runGuarded([this] { choosePicture(); }); })
        ->setObjectName(QStringLiteral("NewFromPicture"));
    auto* newButton = new QToolButton(bar);
    newButton->setText(QStringLiteral("新建"));
    newButton->setMenu(newMenu);
    newButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(newButton);
    add(QStringLiteral("打开…"), QStringLiteral("OpenSaved"), [this] { chooseSavedTemplate(); });
    add(
        QStringLiteral("保存"), QStringLiteral("Save"), [this] { save(); }, QKeySequence::Save);
    add(QStringLiteral("导入…"), QStringLiteral("Import"), [this] { importFile(); });
    add(QStringLiteral("导出…"), QStringLiteral("Export"), [this] { exportFile(); });
    bar->addSeparator();
    add(QStringLiteral("添加框"), QStringLiteral("AddBox"), [this] { addBox(); });
    add(QStringLiteral("删除框"), QStringLiteral("RemoveBox"), [this] { m_document.removeSelection(); });
    bar->addSeparator();
    add(QStringLiteral("左对齐"), QStringLiteral("AlignLeft"), [this] { m_document.alignSelection(Qt::AlignLeft); });
    add(QStringLiteral("右对齐"), QStringLiteral("AlignRight"), [this] { m_document.alignSelection(Qt::AlignRight); });
    add(QStringLiteral("顶端对齐"), QStringLiteral("AlignTop"), [this] { m_document.alignSelection(Qt::AlignTop); });
    add(QStringLiteral("底端对齐"), QStringLiteral("AlignBottom"),
        [this] { m_document.alignSelection(Qt::AlignBottom); });
    add(QStringLiteral("横向等距"), QStringLiteral("SpaceAcross"),
        [this] { m_document.spaceSelectionEvenly(Qt::Horizontal); });
    add(QStringLiteral("纵向等距"), QStringLiteral("SpaceDown"),
        [this] { m_document.spaceSelectionEvenly(Qt::Vertical); });
    bar->addSeparator();
    // QUndoStack keeps these actions' enabled state and text in step with the stack.
    QAction* undo = m_document.undoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setObjectName(QStringLiteral("Undo"));
    QAction* redo = m_document.undoStack().createRedoAction(this, QStringLiteral("重做"));
    // Both usual redo keys are bound.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setObjectName(QStringLiteral("Redo"));
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    add(
        QStringLiteral("放大"), QStringLiteral("ZoomIn"), [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); },
        QKeySequence::ZoomIn);
    add(
        QStringLiteral("缩小"), QStringLiteral("ZoomOut"), [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); },
        QKeySequence::ZoomOut);
    QAction* live = bar->addAction(QStringLiteral("实时填充"));
    live->setObjectName(QStringLiteral("LiveFill"));
    live->setCheckable(true);
    live->setToolTip(QStringLiteral("框里显示当前寄件人和收件人的内容"));
    // The canvas gets the rows with the checked state on every toggle, on or off.
    connect(live, &QAction::toggled, this, [this](bool on) { m_canvas->setLiveRows(m_liveRows, on); });
}

void TemplateDesigner::buildProperties()
{
    auto* dock = new QDockWidget(QStringLiteral("属性"), this);
    dock->setObjectName(QStringLiteral("Properties"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* panel = new QWidget(dock);
    auto* layout = new QVBoxLayout(panel);

    auto* templateGroup = new QGroupBox(QStringLiteral("模板"), panel);
    auto* templateForm = new QFormLayout(templateGroup);
    m_name = new QLineEdit(templateGroup);
    m_name->setObjectName(QStringLiteral("TemplateName"));
    m_company = new QLineEdit(templateGroup);
    m_company->setObjectName(QStringLiteral("TemplateCompany"));
    m_page = new QLabel(templateGroup);
    templateForm->addRow(QStringLiteral("名称："), m_name);
    templateForm->addRow(QStringLiteral("快递公司："), m_company);
    templateForm->addRow(QStringLiteral("纸张："), m_page);
    m_banner = new QCheckBox(QStringLiteral("打印横幅"), templateGroup);
    const auto mmSpin = [](QWidget* parent, const QString& name) {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setObjectName(name);
        spin->setDecimals(2);
        spin->setSingleStep(0.1);
        spin->setRange(0, 1000);
        spin->setSuffix(QStringLiteral(" 毫米"));
        // valueChanged then comes on Enter, focus loss or a step, not per keystroke, so typing
        // 12.5 makes one undo step, not several.
        spin->setKeyboardTracking(false);
        return spin;
    };
    m_bannerX = mmSpin(templateGroup, QStringLiteral("BannerX"));
    m_bannerY = mmSpin(templateGroup, QStringLiteral("BannerY"));
    templateForm->addRow(m_banner);
    templateForm->addRow(QStringLiteral("横幅左："), m_bannerX);
    templateForm->addRow(QStringLiteral("横幅上："), m_bannerY);
    layout->addWidget(templateGroup);

    m_boxPanel = new QGroupBox(QStringLiteral("选中的框"), panel);
    auto* form = new QFormLayout(m_boxPanel);
    m_x = mmSpin(m_boxPanel, QStringLiteral("BoxX"));
    m_y = mmSpin(m_boxPanel, QStringLiteral("BoxY"));
    m_width = mmSpin(m_boxPanel, QStringLiteral("BoxWidth"));
    m_height = mmSpin(m_boxPanel, QStringLiteral("BoxHeight"));
    m_row = new QComboBox(m_boxPanel);
    m_row->addItems(rowCaptions);
    m_column = new QComboBox(m_boxPanel);
    m_text = new QLineEdit(m_boxPanel);
    m_size = new QSpinBox(m_boxPanel);
    m_size->setRange(6, 200);
    m_size->setSuffix(QStringLiteral(" 像素"));
    m_size->setKeyboardTracking(false);
    // The box's face: the built-in 宋体 first, then the Chinese faces installed; a name may be typed.
    m_face = new QComboBox(m_boxPanel);
    m_face->setObjectName(QStringLiteral("BoxFace"));
    m_face->setEditable(true);
    // A typed face is used but not added to the list.
    m_face->setInsertPolicy(QComboBox::NoInsert);
    m_face->addItem(QStringLiteral("宋体"));
    // Only families supporting Simplified Chinese are listed, skipping a second 宋体.
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (family != QLatin1String("宋体"))
            m_face->addItem(family);
    m_bold = new QCheckBox(QStringLiteral("粗体"), m_boxPanel);
    m_align = new QComboBox(m_boxPanel);
    m_align->addItems(alignCaptions);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), m_boxPanel);
    m_largeType = new QCheckBox(QStringLiteral("大字（设置字体时保持字号）"), m_boxPanel);
    form->addRow(QStringLiteral("左："), m_x);
    form->addRow(QStringLiteral("上："), m_y);
    form->addRow(QStringLiteral("宽："), m_width);
    form->addRow(QStringLiteral("高："), m_height);
    form->addRow(QStringLiteral("内容："), m_row);
    form->addRow(QStringLiteral("字段："), m_column);
    form->addRow(QStringLiteral("文字："), m_text);
    form->addRow(QStringLiteral("字号："), m_size);
    form->addRow(QStringLiteral("字体："), m_face);
    form->addRow(m_bold);
    form->addRow(QStringLiteral("对齐："), m_align);
    form->addRow(m_wrap);
    form->addRow(m_largeType);
    layout->addWidget(m_boxPanel);
    layout->addStretch();
    dock->setWidget(panel);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    // Every field edits the template as one undoable step; the selected boxes all take it.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // Marked first, so when change emits changed, takeDocument no longer sees the field as
        // being typed in and writes the trimmed name back: typing " 顺丰 " ends with 顺丰 shown.
        markCommitted(m_name);
        m_document.change(QStringLiteral("名称"), [this](ShopTemplate& t) { t.name = m_name->text().trimmed(); });
    });
    connect(m_company, &QLineEdit::editingFinished, this, [this] {
        markCommitted(m_company);
        m_document.change(QStringLiteral("快递公司"),
                          [this](ShopTemplate& t) { t.company = m_company->text().trimmed(); });
    });
    const auto bannerEdit = [this] {
        // takeDocument sets all three banner fields; without this guard each setter there would
        // push a step.
        if (m_taking)
            return;
        m_document.change(QStringLiteral("横幅"), [this](ShopTemplate& t) {
            // Unchecked stores no position; checked takes both spin values.
            t.bannerMm = m_banner->isChecked() ? std::optional<QPointF>(QPointF(m_bannerX->value(), m_bannerY->value()))
                                               : std::nullopt;
        });
    };
    connect(m_banner, &QCheckBox::toggled, this, bannerEdit);
    connect(m_bannerX, &QDoubleSpinBox::valueChanged, this, bannerEdit);
    connect(m_bannerY, &QDoubleSpinBox::valueChanged, this, bannerEdit);
    // Member pointers let one loop wire the four length spin boxes to their ShopBox fields.
    const std::pair<QDoubleSpinBox*, double ShopBox::*> lengths[] = {{m_x, &ShopBox::xMm},
                                                                     {m_y, &ShopBox::yMm},
                                                                     {m_width, &ShopBox::widthMm},
                                                                     {m_height, &ShopBox::heightMm}};
    for (const auto& [spin, member] : lengths) {
        // member is copied into the capture because a structured binding can't be captured by a
        // lambda before C++20.
        connect(spin, &QDoubleSpinBox::valueChanged, this,
                [this, member = member](double value) { editSelection([&](ShopBox& box) { box.*member = value; }); });
    }
    connect(m_row, &QComboBox::currentIndexChanged, this, [this](int index) {
        editSelection([&](ShopBox& box) {
            box.row = BoxRow(index);
            const QStringList& columns =
                box.row == BoxRow::Sender ? Connection::senderColumns() : Connection::recipientColumns();
            // Switching to sender or recipient keeps the box's column if that list has it, else
            // takes the list's first; switching to fixed text leaves the column alone.
            if (box.row != BoxRow::Fixed && !columns.contains(box.column))
                box.column = columns.first();
        });
    });
    connect(m_column, &QComboBox::currentTextChanged, this, [this](const QString& column) {
        editSelection([&](ShopBox& box) {
            // An empty text comes when takeDocument clears the list; it is skipped, and fixed-text
            // boxes keep their column.
            if (box.row != BoxRow::Fixed && !column.isEmpty())
                box.column = column;
        });
    });
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        markCommitted(m_text);
        editSelection([&](ShopBox& box) {
            // Only fixed-text boxes take the text; other selected boxes are left unchanged.
            if (box.row == BoxRow::Fixed)
                box.text = m_text->text();
        });
    });
    connect(m_size, &QSpinBox::valueChanged, this,
            [this](int px) { editSelection([&](ShopBox& box) { box.sizePx = px; }); });
    // textActivated fires on the user's choice or Enter, not on takeDocument's setCurrentText, so
    // this needs no m_taking guard; blank names are ignored.
    connect(m_face, &QComboBox::textActivated, this, [this](const QString& face) {
        if (!face.trimmed().isEmpty())
            editSelection([&](ShopBox& box) { box.face = face.trimmed(); });
    });
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) { editSelection([&](ShopBox& box) { box.bold = on; }); });
    connect(m_align, &QComboBox::currentIndexChanged, this,
            [this](int index) { editSelection([&](ShopBox& box) { box.align = BoxAlign(index); }); });
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) { editSelection([&](ShopBox& box) { box.wrap = on; }); });
    connect(m_largeType, &QCheckBox::toggled, this,
            [this](bool on) { editSelection([&](ShopBox& box) { box.largeType = on; }); });
    // Kept for takeDocument, which re-marks every spin box after filling them.
    m_spins = panel->findChildren<QAbstractSpinBox*>();
    for (QAbstractSpinBox* spin : std::as_const(m_spins))
        connect(spin, &QAbstractSpinBox::editingFinished, this, [spin] { markCommitted(spin); });
    // findChildren is recursive, so the line edits inside the spin boxes get the filter as well as
    // the spin boxes.
    for (QWidget* field : panel->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field))
            field->installEventFilter(this);
}

void TemplateDesigner::editSelection(const std::function<void(ShopBox&)>& edit)
{
    // No step while the panel is being filled, and none with nothing selected.
    if (m_taking || m_document.selection().isEmpty())
        return;
    // A copy, as the edit reads it inside change while the template is being replaced.
    const QList<int> selection = m_document.selection();
    m_document.change(QStringLiteral("属性"), [&](ShopTemplate& t) {
        for (int b : selection) {
            edit(t.boxes[b]);
            // Each box is clamped after the edit: width 300 on a 230 mm page gives width 230 and x
            // 0, and takeDocument then writes 230 back into the field.
            DesignDocument::keepOnPage(t.boxes[b], t);
        }
    });
}

void TemplateDesigner::takeDocument()
{
    // Set for the whole refresh so the change signals fired by the setters below push no steps.
    m_taking = true;
    const ShopTemplate& t = m_document.shopTemplate();
    // A field being typed in keeps what is typed until it is finished.
    if (!typing(m_name))
        showCommitted(m_name, t.name);
    if (!typing(m_company))
        showCommitted(m_company, t.company);
    m_page->setText(QStringLiteral("%1 × %2 毫米").arg(t.widthMm).arg(t.lengthMm));
    m_banner->setChecked(t.bannerMm.has_value());
    m_bannerX->setValue(t.bannerMm ? t.bannerMm->x() : 0);
    m_bannerY->setValue(t.bannerMm ? t.bannerMm->y() : 0);
    const QList<int>& selection = m_document.selection();
    m_boxPanel->setEnabled(!selection.isEmpty());
    if (!selection.isEmpty()) {
        // With several boxes selected, the panel shows the first one's values; an edit then goes
        // to all of them.
        const ShopBox& box = t.boxes.at(selection.first());
        m_x->setValue(box.xMm);
        m_y->setValue(box.yMm);
        m_width->setValue(box.widthMm);
        m_height->setValue(box.heightMm);
        m_row->setCurrentIndex(int(box.row));
        // The column list is rebuilt for the box's row; fixed-text boxes get an empty, disabled
        // list.
        m_column->clear();
        if (box.row != BoxRow::Fixed)
            m_column->addItems(box.row == BoxRow::Sender ? Connection::senderColumns() : Connection::recipientColumns());
        m_column->setCurrentText(box.column);
        m_column->setEnabled(box.row != BoxRow::Fixed);
        m_text->setEnabled(box.row == BoxRow::Fixed);
        if (!typing(m_text))
            showCommitted(m_text, box.text);
        m_size->setValue(box.sizePx);
        m_face->setCurrentText(box.face);
        m_bold->setChecked(box.bold);
        m_align->setCurrentIndex(int(box.align));
        m_wrap->setChecked(box.wrap);
        m_largeType->setChecked(box.largeType);
    }
    // Every spin box's text now agrees with the template, so none counts as being typed in.
    for (QAbstractSpinBox* spin : std::as_const(m_spins))
        markCommitted(spin);
    m_taking = false;
}

void TemplateDesigner::showCommitted(QLineEdit* field, const QString& text)
{
    // setText only when different, so an unchanged field keeps its cursor and undo history.
    if (field->text() != text)
        field->setText(text);
    // Records what the template holds, for typing() to compare against.
    field->setProperty(committedText, text);
}

void TemplateDesigner::markCommitted(QWidget* field)
{
    if (QLineEdit* edit = editOf(field))
        edit->setProperty(committedText, edit->text());
}

QLineEdit* TemplateDesigner::editOf(QObject* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    // A spin box's text lives in its child QLineEdit.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->findChild<QLineEdit*>();
    return nullptr;
}

bool TemplateDesigner::typing(QObject* field)
{
    const QLineEdit* edit = editOf(field);
    if (!edit)
        return false;
    const QVariant committed = edit->property(committedText);
    // A field with no committed text yet counts as not being typed in.
    return committed.isValid() && committed.toString() != edit->text();
}

bool TemplateDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Z in a field being typed in takes back the typing; in a field that shows what the
    // template holds it takes back the template's last step, as everywhere else in the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        // Ctrl+Y is tested on its own, as the redo action binds it whatever the platform's Redo
        // keys are.
        const bool redo =
            key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
        // Ignoring a ShortcutOverride and returning true keeps the field from claiming the key, so
        // it reaches the window's undo or redo action.
        if ((undo || redo) && !typing(watched)) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TemplateDesigner::open(const ShopTemplate& shop, const QString& savedName)
{
    // Whatever was being typed belonged to the template that goes.
    for (QLineEdit* field : {m_name, m_company, m_text})
        field->setProperty(committedText, QVariant());
    // load clears history and selection and emits both signals, so takeDocument refills every
    // field.
    m_document.load(shop, savedName);
    m_canvas->setPicture(pictureOf(shop));
    m_canvas->setZoom(m_canvas->zoom());
    m_scroll->ensureVisible(0, 0);
    // [*] is where Qt shows the modified mark.
    setWindowTitle(QStringLiteral("模板设计 - %1[*]").arg(shop.name.isEmpty() ? QStringLiteral("新模板") : shop.name));
}

void TemplateDesigner::newFromBuiltIn(int number)
{
    const Catalogue catalogue(PrintWindowKind::Dd);
    const WaybillTemplate& t = catalogue.waybillTemplate(number);
    // The name built here marks the copy as custom.
    ShopTemplate shop = shopFromWaybill(t, t.company + t.variant + QStringLiteral("（自定义）"));
    open(shop);
}

void TemplateDesigner::newFromPicture(const QImage& photo, Millimetres width, Millimetres length, const QPolygonF& corners)
{
    // With four corners the stored size follows the form's extent in the photo; without, the whole
    // photo.
    const QSize source = corners.size() == 4 ? corners.boundingRect().size().toSize() : photo.size();
    const QImage picture = straightenPicture(photo, corners, storedPictureSize(width, length, source));
    // A null picture means the four corners couldn't be straightened into a form.
    if (picture.isNull())
        throw Error(QStringLiteral("四个角围不成一张单子，请按左上、右上、右下、左下的顺序重新点选"));
    ShopTemplate shop;
    shop.name = QStringLiteral("新模板");
    shop.widthMm = width.value;
    shop.lengthMm = length.value;
    shop.picture = storedPictureBytes(picture);
    open(shop);
}

bool TemplateDesigner::save()
{
    // A name being typed counts.
    markCommitted(m_name);
    // A name still being typed becomes its own undoable step before saving.
    if (m_name->text().trimmed() != m_document.shopTemplate().name)
        m_document.change(QStringLiteral("名称"), [this](ShopTemplate& t) { t.name = m_name->text().trimmed(); });
    const ShopTemplate& shop = m_document.shopTemplate();
    if (const QString problem = templateNameProblem(shop.name); !problem.isEmpty()) {
        Dialogs::hint(this, problem + QStringLiteral("，请在右边填写模板名称。"), MessageIcon::Warning);
        return false;
    }
    ShopTemplateStore store(m_connection);
    // Saving under the name last loaded or saved overwrites without asking; any other name asks
    // only when the store already has it.
    const bool sameTemplate = shop.name == m_document.savedName();
    if (!sameTemplate && store.contains(shop.name)
        && !Dialogs::confirm(this, QStringLiteral("模板“%1”已经存在，要用这个模板覆盖它吗？").arg(shop.name)))
        return false;
    store.save(shop, true);
    // markSaved makes the stack clean, which clears the modified mark through cleanChanged.
    m_document.markSaved(shop.name);
    setWindowTitle(QStringLiteral("模板设计 - %1[*]").arg(shop.name));
    installBookTemplates(m_connection);
    // Called only when a handler is set.
    if (saved)
        saved();
    return true;
}

void TemplateDesigner::chooseBuiltIn()
{
    if (!maybeSave())
        return;
    const Catalogue catalogue(PrintWindowKind::Dd);
    QStringList items;
    for (int n = 1; n <= Catalogue::templateCount; ++n) {
        const WaybillTemplate& t = catalogue.waybillTemplate(n);
        // Items begin with their number, so each is distinct.
        items << QStringLiteral("%1  %2%3").arg(n).arg(t.company, t.variant);
    }
    bool ok = false;
    const QString item =
        QInputDialog::getItem(this, QStringLiteral("从内置模板新建"), QStringLiteral("模板："), items, 0, false, &ok);
    // The chosen item's position plus one is its template number.
    if (ok)
        newFromBuiltIn(int(items.indexOf(item)) + 1);
}

void TemplateDesigner::chooseSavedTemplate()
{
    if (!maybeSave())
        return;
    ShopTemplateStore store(m_connection);
    QStringList names;
    for (const ShopTemplate& shop : store.templates())
        names << shop.name;
    if (names.isEmpty()) {
        Dialogs::hint(this, QStringLiteral("还没有保存过自定义模板。"));
        return;
    }
    bool ok = false;
    const QString name =
        QInputDialog::getItem(this, QStringLiteral("打开自定义模板"), QStringLiteral("模板："), names, 0, false, &ok);
    if (!ok)
        return;
    // find can come back empty; then nothing opens.
    if (const std::optional<ShopTemplate> shop = store.find(name))
        open(*shop, name);
}

void TemplateDesigner::choosePicture()
{
    if (!maybeSave())
        return;
    const QString path = Dialogs::current().openFileName(this, QStringLiteral("选择空白快递单的扫描件或照片"),
                                                         QStringLiteral("图片 (*.jpg *.jpeg *.png)"));
    if (path.isEmpty())
        return;
    // readPhoto throws on a bad file, and runGuarded shows the message.
    const QImage photo = readPhoto(path);
    PaperSizeDialog paper(this);
    // Cancelling either dialog ends the flow with the designer as maybeSave left it.
    if (paper.exec() != QDialog::Accepted)
        return;
    CornerDialog corners(photo, this);
    if (corners.exec() != QDialog::Accepted)
        return;
    // corners() is empty when 不需要校正 was chosen, and newFromPicture then uses the whole photo.
    newFromPicture(photo, paper.paperSize().width, paper.paperSize().length, corners.corners());
}

void TemplateDesigner::importFile()
{
    if (!maybeSave())
        return;
    const QString path =
        Dialogs::current().openFileName(this, QStringLiteral("导入模板文件"), QStringLiteral("模板文件 (*.zip)"));
    if (!path.isEmpty())
        open(readTemplateFile(path));
}

void TemplateDesigner::exportFile()
{
    QString path =
        Dialogs::current().saveFileName(this, QStringLiteral("导出模板文件"), QStringLiteral("模板文件 (*.zip)"));
    if (path.isEmpty())
        return;
    // The suffix is added when missing, its case ignored.
    if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    writeTemplateFile(m_document.shopTemplate(), path);
}

void TemplateDesigner::addBox()
{
    // A fixed starting box, 40 × 6 mm at 10, 10 mm showing the column 姓名; the document clamps it
    // onto the page and selects it.
    ShopBox box;
    box.xMm = 10;
    box.yMm = 10;
    box.widthMm = 40;
    box.heightMm = 6;
    box.column = QStringLiteral("姓名");
    m_document.addBox(box);
}

void TemplateDesigner::runGuarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& e) {
        // Only Error is caught here; other exceptions pass through.
        Dialogs::showError(this, e.message());
    }
}

bool TemplateDesigner::maybeSave()
{
    if (!m_document.modified())
        return true;
    const int answer =
        Dialogs::current().choose(this, QStringLiteral("提示"), QStringLiteral("模板已修改，是否保存？"),
                                  MessageIcon::Question,
                                  {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
    // Answers are button positions: 0 save, 1 don't save, 2 cancel, so cancel leaves leave false.
    bool leave = answer == 1;
    if (answer == 0) {
        try {
            // A save that is declined, refused for its name or throws keeps leave false.
            leave = save();
        } catch (const Error& e) {
            Dialogs::showError(this, e.message());
        }
    }
    // Left without saving: the changes go, the template is again as it was loaded or saved.
    if (answer == 1)
        open(m_document.keptTemplate(), m_document.savedName());
    // After don't-save the reload above has already cleared the history, so the dropped edits
    // can't be redone.
    return leave;
}

void TemplateDesigner::closeEvent(QCloseEvent* event)
{
    // Closing asks the same question; cancelling or a failed save keeps the window open.
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

}
