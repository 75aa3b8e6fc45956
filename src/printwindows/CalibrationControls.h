#pragma once
#include "printwindows/SavedCalibration.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QLabel;
class QToolButton;
class QWidget;

namespace corvane {

class Connection;
class PrintWindowModel;

// What a print window's tool bar adds in its free space, beside the documented controls: the
// current sender (single-print windows; the batch windows' summary tells it), 保存位置 (Ctrl+S)
// and 恢复默认 for the shown template's saved place and the window's saved type in the book,
// 打印校准页, and the shown template's total move in pixels and millimetres above the move boxes.
// Takes the saved defaults when it is made.
class CalibrationControls : public QObject {
    Q_OBJECT
public:
    // `book`: where the defaults live (none: the buttons are disabled). `showSender`: single-print.
    CalibrationControls(PrintWindowModel& model, Connection* book, QWidget* toolBar, bool showSender,
                        QObject* parent = nullptr);

    QToolButton* saveButton() const { return m_save; }
    QToolButton* restoreButton() const { return m_restore; }
    QToolButton* alignmentButton() const { return m_alignment; }
    QLabel* moveLabel() const { return m_moves; }
    QLabel* senderLabel() const { return m_sender; }

public Q_SLOTS:
    void save();      // 保存位置
    void restore();   // 恢复默认
    void refresh();   // the labels follow the model and the sender

private:
    void loadSaved();

    PrintWindowModel& m_model;
    QPointer<Connection> m_book;
    QToolButton* m_save = nullptr;
    QToolButton* m_restore = nullptr;
    QToolButton* m_alignment = nullptr;
    QLabel* m_moves = nullptr;
    QLabel* m_sender = nullptr;
    QCheckBox* m_shrink = nullptr;
};

// "当前寄件人：王立新", "当前寄件人：（未选择）".
QString currentSenderText(const QString& name);

}
