// The print windows under a real window manager (openbox on an Xvfb server of the test's own):
// the outer height and the centre of a framed window, and a batch window activated through
// the window manager while its batch is laid out for the preview and for the printer still
// gives one page and one sheet per row. The cases run in a child process on that display.
#include "testsupport/AppTestSupport.h"
#include "testsupport/PrintWindowTestSupport.h"
#include "testsupport/PrintingTestDouble.h"

#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "printwindows/BatchQuery.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/TemplateMenus.h"
#include "typesetting/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

const QStringList senderRow{"王立新", "杭州", "青禾茶叶", "310012", "文三路478号", "13858123467"};

QStringList recipientRow(const QString& name)
{
    return QStringList{name, "上海", name + "商行", "200001", "南京东路", "13900001234", "", "茶叶", "1", ""};
}

// Waits, processing events, until `done` or 5 s have passed.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Waits until the window manager has handled every request made so far. It handles them in
// order, and maps a new window only when it has framed it: once a window shown now is exposed,
// the requests before it are done, and their answers read (the server's events come in order).
bool windowManagerCaughtUp()
{
    QWidget marker;
    marker.setAttribute(Qt::WA_ShowWithoutActivating);
    marker.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    marker.resize(20, 20);
    marker.show();
    return waitFor([&marker] { return marker.windowHandle() && marker.windowHandle()->isExposed(); });
}

// Asks the window manager to activate `window` (as a click on it or Alt+Tab does) and waits
// until it reports the window active.
bool activateThroughWindowManager(QWidget& window)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QString::number(window.window()->winId())});
    return waitFor([&window] { return window.isActiveWindow(); });
}

}

// The cases, run on the display with the window manager.
class UnderWindowManager : public QObject {
    Q_OBJECT
private:
    InstalledPrintingDouble printing;

    static void openFromMenu(MainWindowFixture& f, PrintWindowKind kind, const QString& item,
                             const std::function<void(PrintWindow&)>& inside)
    {
        PrintWindow& window = *f.form().printWindow(kind);
        QTimer::singleShot(0, &window, [&] {
            inside(window);
            if (window.isVisible())
                pressClose(window);
        });
        f.form().templateMenu(kind)->findChild<QAction*>(item)->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        installFontSubstitutions();
        printing.printers = {PrintingTestDouble::customSizePrinter(QStringLiteral("Waybills"), 96)};
        QVERIFY(QGuiApplication::platformName() == QStringLiteral("xcb"));
    }

    // Every outer height of the template menus holds for the framed window, which sits in the
    // middle of the screen, on its first opening and on later ones.
    void framedWindowHasTheEntrysOuterHeightAndIsCentred()
    {
        MainWindowFixture f(QVector<QStringList>{senderRow}, QVector<QStringList>{recipientRow("孙悦")});
        f.form().show();
        struct Case {
            PrintWindowKind kind;
            const char* item;
            int height;
        };
        QList<Case> cases;
        for (const TemplateMenuRow& row : templateMenuRows())
            for (int height : {592, 642, 647, 682})
                if (row.templateNumber > 0 && row.height == height
                    && std::none_of(cases.begin(), cases.end(), [&](const Case& c) { return c.height == height; }))
                    cases.append({PrintWindowKind::Dd, row.names[0], height});
        cases.append({PrintWindowKind::Pd, "EMS3", 592});
        cases.append({PrintWindowKind::Dd, cases.first().item, cases.first().height});   // again, framed before
        QCOMPARE(cases.size(), 6);
        for (const Case& c : cases) {
            QRect outer, screen;
            QMargins frame;
            openFromMenu(f, c.kind, QString::fromLatin1(c.item), [&](PrintWindow& win) {
                QVERIFY(waitFor([&win] {
                    return win.windowHandle() && win.windowHandle()->isExposed()
                           && win.windowHandle()->frameMargins().top() > 0;
                }));
                // Settled: the window manager has answered every request, so a later move of its
                // own would be seen. The outer place is the window's own: QWidget's copy of the
                // frame is refreshed only on a move.
                QVERIFY(windowManagerCaughtUp());
                waitFor([&win, &c] {
                    const QRect placed = win.windowHandle()->frameGeometry();
                    const QPoint middle = win.screen()->geometry().center();
                    return placed.height() == c.height && qAbs(placed.center().y() - middle.y()) <= 1
                           && qAbs(placed.center().x() - middle.x()) <= 1;
                });
                outer = win.windowHandle()->frameGeometry();
                frame = win.windowHandle()->frameMargins();
                screen = win.screen()->geometry();
            });
            const QString what = QStringLiteral("%1 %2: outer %3,%4 %5x%6, frame %7/%8")
                                     .arg(c.item)
                                     .arg(c.height)
                                     .arg(outer.x())
                                     .arg(outer.y())
                                     .arg(outer.width())
                                     .arg(outer.height())
                                     .arg(frame.top())
                                     .arg(frame.bottom());
            QVERIFY2(frame.top() > 0, qPrintable(what));
            QVERIFY2(outer.height() == c.height, qPrintable(what));
            QVERIFY2(qAbs(outer.center().y() - screen.center().y()) <= 1, qPrintable(what));
            QVERIFY2(qAbs(outer.center().x() - screen.center().x()) <= 1, qPrintable(what));
        }
    }

    // The clerk activates the batch window through the window manager while 40 rows are laid
    // out for the preview, and again while they are printed: 40 pages, 40 sheets, in order.
    void activationsDuringTheRunsGiveOnePagePerRow()
    {
        QVector<QStringList> recipients;
        QStringList names;
        for (int k = 1; k <= 40; ++k) {
            names << QStringLiteral("收件人%1").arg(k);
            recipients << recipientRow(names.last());
        }
        MainWindowFixture f(QVector<QStringList>{senderRow}, recipients);
        f.form().show();
        printing.jobs.clear();
        int pages = 0;
        int activatedInPreview = 0, activatedInPrint = 0;
        openFromMenu(f, PrintWindowKind::Pd, "EMS3", [&](PrintWindow& win) {
            QVERIFY(waitFor([&win] { return win.isActiveWindow(); }));
            TemplateReportPage& page = win.reportPage(win.shownTemplate());
            QPointer<PreviewWindow> preview;
            connect(&page, &ReportPage::previewOpened, &win, [&](PreviewWindow* opened) {
                preview = opened;
                connect(page.previewRun(), &PageRun::progressChanged, &win, [&](int percent) {
                    if ((percent == 25 || percent == 60) && activateThroughWindowManager(win))
                        ++activatedInPreview;
                });
            });
            connect(&page, &ReportPage::printStarted, &win, [&](PageRun* run, QWidget*) {
                connect(run, &PageRun::progressChanged, &win, [&](int percent) {
                    if ((percent == 25 || percent == 60) && activateThroughWindowManager(win))
                        ++activatedInPrint;
                });
            });
            QTimer poll;
            connect(&poll, &QTimer::timeout, &win, [&] {
                PageRun* run = page.previewRun();
                if (!preview || !run || run->status() != PageRun::Status::Finished || !page.available())
                    return;
                poll.stop();
                pages = run->pagesFinished();
                activateThroughWindowManager(*preview);
                preview->button(9)->click();   // 打 印
                preview->close();
            });
            poll.start(10);
            win.findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
            disconnect(&page, nullptr, &win, nullptr);
        });
        QCOMPARE(activatedInPreview, 2);
        QCOMPARE(activatedInPrint, 2);
        QCOMPARE(pages, 40);
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().sheets.size(), 40);
        for (int k = 0; k < 40; ++k)
            QVERIFY2(printing.jobs.first().sheets.at(k).find(names.at(k)), qPrintable(names.at(k)));
    }
};

class TestWindowManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void underOpenbox()
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is needed (packages xvfb, openbox, xdotool, x11-utils)").arg(tool)));
        QProcess server;
        server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted());
        QByteArray number;
        for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
            server.waitForReadyRead(100);
            number += server.readAllStandardOutput();
        }
        QVERIFY2(number.contains('\n'), "Xvfb told no display number");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        QProcess manager;
        manager.setProcessEnvironment(env);
        manager.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {});
        QVERIFY(manager.waitForStarted());
        // The manager is running once it has set its check window on the root.
        bool managed = false;
        for (int i = 0; i < 100 && !managed; ++i) {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(5000);
            managed = xprop.readAllStandardOutput().contains("window id");
            if (!managed)
                QTest::qWait(100);
        }
        QVERIFY2(managed, "openbox did not start on the test display");

        QProcess child;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--under-window-manager")});
        const bool finished = child.waitForFinished(300000);
        const QString out = QString::fromUtf8(child.readAll());
        manager.terminate();
        manager.waitForFinished(5000);
        server.terminate();
        server.waitForFinished(5000);
        QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Totals: 4 passed, 0 failed")), qPrintable(out));
    }
};

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.contains(QStringLiteral("--under-window-manager"))) {
        QApplication app(argc, argv);
        UnderWindowManager cases;
        return QTest::qExec(&cases, QStringList{arguments.first()});
    }
    QApplication app(argc, argv);
    TestWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_manager.moc"
