#pragma once
#include "designer/DesignDocument.h"
#include "templates/SlotRows.h"

#include <QList>
#include <QMainWindow>
#include <functional>

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QLabel;
class QWidget;
class QScrollArea;
class QSpinBox;

namespace corvane {

class Connection;
class DesignCanvas;

// "模板设计": the shop lays out a template of its own over a picture of its blank form, starting
// from a built-in template or from a scan or photo, and keeps it in the address book.
class TemplateDesigner : public QMainWindow {
    Q_OBJECT
public:
    // `liveRows` gives the current sender's and recipient's values for 实时填充.
    TemplateDesigner(Connection& connection, SlotRows liveRows, QWidget* parent = nullptr);

    DesignDocument& document() { return m_document; }
    DesignCanvas* canvas() const { return m_canvas; }

    // Starts on a template (a copy of a built-in one, a print window's, a saved one).
    void open(const ShopTemplate& shop, const QString& savedName = QString());
    void newFromBuiltIn(int number);
    // From a picture of the blank form: straightened by the four corners (empty: as it is), scaled
    // to the page.
    void newFromPicture(const QImage& photo, Millimetres width, Millimetres length, const QPolygonF& corners);

    // Saves under the name field's name; a different template of that name is replaced only after a
    // question. False when nothing was saved. Called after saving: `saved`.
    bool save();
    std::function<void()> saved;
    // With unsaved changes asks "模板已修改，是否保存？" once: false when the user stays.
    bool maybeSave();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildProperties();
    void takeDocument();   // the panel follows the template and the selection
    void editSelection(const std::function<void(ShopBox&)>& edit);
    void chooseBuiltIn();
    void chooseSavedTemplate();
    void choosePicture();
    void importFile();
    void exportFile();
    void addBox();
    void runGuarded(const std::function<void()>& work);
    static void showCommitted(QLineEdit* field, const QString& text);
    static void markCommitted(QWidget* field);
    static QLineEdit* editOf(QObject* field);
    static bool typing(QObject* field);

    Connection& m_connection;
    SlotRows m_liveRows;
    DesignDocument m_document;
    DesignCanvas* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_taking = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_company = nullptr;
    QLabel* m_page = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QComboBox* m_row = nullptr;
    QComboBox* m_column = nullptr;
    QLineEdit* m_text = nullptr;
    QSpinBox* m_size = nullptr;
    QComboBox* m_face = nullptr;
    QCheckBox* m_bold = nullptr;
    QComboBox* m_align = nullptr;
    QCheckBox* m_wrap = nullptr;
    QCheckBox* m_largeType = nullptr;
    QCheckBox* m_banner = nullptr;
    QDoubleSpinBox* m_bannerX = nullptr;
    QDoubleSpinBox* m_bannerY = nullptr;
    QWidget* m_boxPanel = nullptr;
    QList<QAbstractSpinBox*> m_spins;   // the panel's, each showing the template's value once typed
};

}
