/*
 * Test doubles and a driver for the main window. RecordingDesktop records desktop calls.
 * MainWindowFixture seeds a temporary book, fixes the clock, opens the window through
 * createMainWindow and drives widgets found by object name with QTest input. The fixture's book,
 * dialogs and desktop members are built before the constructor body runs, so start-up talks to
 * them. Start-up's messages are cleared once the window is shown.
 */
#include "testsupport/AppTestSupport.h"
#include "app/DataGrid.h"
#include "app/Startup.h"
#include "book/Connection.h"
#include "book/List.h"
#include "core/Clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

namespace corvane::test {

RecordingDesktop::RecordingDesktop()
{
    Desktop::install(this);
}

RecordingDesktop::~RecordingDesktop()
{
    Desktop::install(nullptr);
}

// The grab is refused unless the test set grabSucceeds. On success the callback is kept in helpKey
// for the test to call as a key press.
bool RecordingDesktop::grabHelpKey(std::function<void()> pressed)
{
    if (!grabSucceeds)
        return false;
    helpKey = std::move(pressed);
    return true;
}

MainWindowFixture::MainWindowFixture(const QVector<QStringList>& senders, const QVector<QStringList>& recipients,
                                     const QDate& today)
{
    // The clock is fixed before the window is made so that start-up sees the test date. The
    // destructor passes QDate() to undo it.
    Clock::setFixedToday(today);
    for (const QStringList& row : senders)
        book.insert(QStringLiteral("outr"), row);
    for (const QStringList& row : recipients)
        book.insert(QStringLiteral("inr"), row);
    m_form = createMainWindow();
    // A window that fails to open ends the run, printing every message start-up showed.
    if (!m_form)
        qFatal("the main window did not open: %s", qPrintable(dialogs.texts().join('\n')));
    m_form->show();
    dialogs.clear();
}

MainWindowFixture::~MainWindowFixture()
{
    // The window is destroyed first, while the book, dialogs and desktop it may use still exist,
    // and only then is the clock released.
    m_form.reset();
    Clock::setFixedToday(QDate());
}

void MainWindowFixture::type(const QString& box, const QString& text) const
{
    auto* edit = find<QLineEdit>(box);
    QVERIFY2(edit, qPrintable(box));
    edit->setFocus();
    edit->selectAll();
    // For empty text, the selected contents are erased with one Backspace, so the box is still
    // edited by a key.
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        return;
    }
    // One key event per character, carrying its text as a keyboard (or an input method) delivers it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void MainWindowFixture::click(const QString& button) const
{
    auto* b = find<QAbstractButton>(button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

void MainWindowFixture::clickRow(const QString& grid, int row, Qt::KeyboardModifiers modifiers) const
{
    auto* g = find<DataGrid>(grid);
    QVERIFY2(g, qPrintable(grid));
    const QRect cell = g->visualRect(g->model()->index(row, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void MainWindowFixture::doubleClickRow(const QString& grid, int row) const
{
    auto* g = find<DataGrid>(grid);
    QVERIFY2(g, qPrintable(grid));
    const QRect cell = g->visualRect(g->model()->index(row, 0));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

void MainWindowFixture::selectRows(const QString& grid, const QVector<int>& rows) const
{
    auto* g = find<DataGrid>(grid);
    QVERIFY2(g, qPrintable(grid));
    QHeaderView* numbers = g->verticalHeader();
    // The first click selects on its own; later clicks hold Ctrl so the rows add up. For example,
    // rows {2, 5} give a plain click on 2, then a Ctrl-click on 5.
    for (int i = 0; i < rows.size(); ++i) {
        // Aims at the middle of the row's number in the vertical header, in header viewport
        // coordinates.
        const QPoint at(numbers->width() / 2,
                        numbers->sectionViewportPosition(rows[i]) + numbers->sectionSize(rows[i]) / 2);
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier, at);
    }
}

void MainWindowFixture::triggerMenu(const QString& action) const
{
    auto* a = find<QAction>(action);
    QVERIFY2(a, qPrintable(action));
    a->trigger();
}

QStringList MainWindowFixture::texts(const QStringList& boxes) const
{
    QStringList all;
    for (const QString& name : boxes) {
        auto* edit = find<QLineEdit>(name);
        // A missing box yields a placeholder such as "<no Edit3>" instead of failing, so a
        // compared list shows which box is absent.
        all << (edit ? edit->text() : QStringLiteral("<no %1>").arg(name));
    }
    return all;
}

QStringList boxNames(int first, int last)
{
    QStringList names;
    // Both ends are included: boxNames(3, 5) gives Edit3, Edit4, Edit5, and first greater than
    // last gives an empty list.
    for (int n = first; n <= last; ++n)
        names << QStringLiteral("Edit%1").arg(n);
    return names;
}

}
