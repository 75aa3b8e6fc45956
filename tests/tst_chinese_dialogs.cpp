// Qt's own texts in Simplified Chinese, and message boxes titled exactly as the program titles
// them: "提示", with no application name added by the window system.
#include "app/Application.h"
#include "app/Startup.h"
#include "core/Dialogs.h"
#include "testsupport/LatinOnlyFonts.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>

using namespace corvane;
using namespace corvane::test;

namespace {

// What a test reads off a shown box; describe fills the button captions in sorted order, so
// expected lists are written sorted rather than in on-screen order.
struct SeenBox {
    QString title;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
};

// Returns the first visible QMessageBox among the top-level widgets, or nullptr while none is
// shown; each caller then leaves its result untouched.
QMessageBox* openMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

SeenBox describe(QMessageBox* box)
{
    // Sorting compares UTF-16 code units: 取 (U+53D6) sorts before 确 (U+786E), which is why the
    // delete question expects {"取消", "确定"}.
    SeenBox seen{box->windowTitle(), {}, box->icon(), box->text()};
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text();
    seen.buttons.sort();
    return seen;
}

// Runs `show` (which opens a modal box), looks at the box and answers it with `answer`.
SeenBox seeBox(const std::function<void()>& show, QMessageBox::StandardButton answer)
{
    SeenBox seen;
    // A zero-delay timer fires only when an event loop runs, here the modal loop that show()
    // enters, so the lambda sees the box already open.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openMessageBox();
        if (!box)
            return;
        seen = describe(box);
        // Clicking the answer closes the box and ends its modal loop, which lets show() below
        // return.
        box->button(answer)->click();
    });
    show();
    return seen;
}

// Child mode: shows one "提示" box on the real window system and prints the title the window
// system holds for it, then the buttons.
int showHintOnTheWindowSystem(int argc, char** argv)
{
    // The child builds its own Application and runs the program's set-up, so the window title is
    // formatted as the real program formats it.
    Application app(argc, argv);
    setUpApplication();
    // The half-second wait leaves time for the box to appear on the X server before xprop asks for
    // its property; meanwhile Dialogs::hint below blocks in the modal loop.
    QTimer::singleShot(500, [] {
        QMessageBox* box = openMessageBox();
        if (!box) {
            std::puts("no box");
            QCoreApplication::exit(2);
            return;
        }
        QProcess xprop;
        // xprop prints the window's _NET_WM_NAME; its output goes to standard output unchanged so
        // the parent can match the exact line.
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(box->winId()), QStringLiteral("_NET_WM_NAME")});
        xprop.waitForFinished(10000);
        std::printf("%s", xprop.readAllStandardOutput().constData());
        std::printf("buttons %s\n", describe(box).buttons.join(QLatin1Char('|')).toUtf8().constData());
        std::fflush(stdout);
        // Pressing OK ends Dialogs::hint, and the child returns 0; the parent judges by the
        // printed lines, not the exit code.
        box->button(QMessageBox::Ok)->click();
    });
    Dialogs::hint(nullptr, QStringLiteral("数据备份成功！"));
    return 0;
}

// Child mode: the program's start-up, its message boxes written to standard output.
class PrintedDialogs : public Dialogs {
public:
    // Prints one "box title|text|OK-caption" line per box, with newlines in the text turned into
    // spaces, so the parent can pick out each box by the "box " prefix. The third field is Qt's
    // current OK caption, which shows whether Qt's texts are translated.
    MessageResult message(QWidget*, const QString& title, const QString& text, MessageIcon, MessageButtons) override
    {
        std::printf("box %s|%s|%s\n", title.toUtf8().constData(),
                    QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData(),
                    QCoreApplication::translate("QPlatformTheme", "OK").toUtf8().constData());
        std::fflush(stdout);
        // Answers Ok at once, so start-up goes on without any user.
        return MessageResult::Ok;
    }
    // The file dialogs answer with an empty name, as a cancelled dialog would.
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

int startWithPrintedDialogs(char* program)
{
    // Static so the instance outlives runApplication while it is installed as the current Dialogs.
    static PrintedDialogs printed;
    Dialogs::install(&printed);
    int argc = 1;
    char* argv[] = {program, nullptr};
    // The application sees only the program name, not the "--start" switch that chose this mode.
    return runApplication(argc, argv);
}

}

class ChineseDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBoxes_data();
    void messageBoxes();
    void choiceBox_data();
    void choiceBox();
    void editBoxMenusAndFontDialogSpeakChinese();
    void titleOnTheWindowSystemIsExactlyTheHint();
    void startUpWithoutTheFacesSaysWhatToInstall();
};

void ChineseDialogsTest::messageBoxes_data()
{
    // kind picks the Dialogs call made in messageBoxes; the other columns are what the box must
    // show.
    QTest::addColumn<int>("kind");   // 0 hint, 1 delete question, 2 error box
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::newRow("hint") << 0 << "提示" << QStringList{"确定"} << int(QMessageBox::NoIcon) << "数据备份成功！";
    QTest::newRow("delete question") << 1 << "提示" << QStringList{"取消", "确定"} << int(QMessageBox::Warning)
                                     << "确定要删除选中的记录？";
    // The error box carries the application title, and its text gains a full stop: showError gets
    // "database is locked" and the box shows "database is locked.".
    QTest::newRow("error box") << 2 << applicationTitle() << QStringList{"确定"} << int(QMessageBox::Critical)
                               << "database is locked.";
}

void ChineseDialogsTest::messageBoxes()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(int, icon);
    QFETCH(QString, text);
    bool confirmed = false;
    const SeenBox seen = seeBox(
        [&] {
            if (kind == 0)
                Dialogs::hint(nullptr, text);
            else if (kind == 1)
                confirmed = Dialogs::confirm(nullptr, text);
            else
                Dialogs::showError(nullptr, QStringLiteral("database is locked"));
        },
        kind == 1 ? QMessageBox::Cancel : QMessageBox::Ok);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.text, text);
    // confirmed is assigned only for the question, and Cancel keeps it false.
    QVERIFY(!confirmed);
}

void ChineseDialogsTest::choiceBox_data()
{
    QTest::addColumn<QString>("press");   // a button's caption, or "Escape"
    QTest::addColumn<int>("chosen");
    // chosen is the index into captions: "新建空地址簿" is at index 1.
    QTest::newRow("the middle button") << "新建空地址簿" << 1;
    // Escape on the three-button box yields 2, the index of "退出".
    QTest::newRow("Escape takes the last, the way out") << "Escape" << 2;
}

void ChineseDialogsTest::choiceBox()
{
    QFETCH(QString, press);
    QFETCH(int, chosen);
    const QStringList captions{"从备份恢复…", "新建空地址簿", "退出"};
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openMessageBox();
        if (!box)
            return;
        seen = describe(box);
        // Escape is sent to the box itself, so the box decides which choice Escape means.
        if (press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // The captions are distinct, so at most one button is clicked; a press matching no caption
        // clicks nothing.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == press)
                button->click();
        }
    });
    // MessageIcon::Stop is expected to show as QMessageBox::Critical.
    const int answer = Dialogs::current().choose(nullptr, applicationTitle(), QStringLiteral("找不到地址簿文件"),
                                                 MessageIcon::Stop, captions);
    QCOMPARE(answer, chosen);
    QCOMPARE(seen.title, applicationTitle());
    QCOMPARE(int(seen.icon), int(QMessageBox::Critical));
    QStringList sorted = captions;
    sorted.sort();
    QCOMPARE(seen.buttons, sorted);
}

void ChineseDialogsTest::editBoxMenusAndFontDialogSpeakChinese()
{
    QLineEdit edit(QStringLiteral("杭州"));
    // createStandardContextMenu hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);   // without the shortcut
    }
    QVERIFY2(texts.contains(QStringLiteral("全选")) && texts.contains(QStringLiteral("复制(&C)"))
                 && texts.contains(QStringLiteral("粘贴(&P)")),
             qPrintable(texts.join(QLatin1Char('|'))));
    // No English left: Latin letters only as the accelerator in brackets.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    // Two or more Latin letters in a row count as English: the lone "C" in "复制(&C)" passes, "Copy"
    // would fail.
    for (const QString& text : texts)
        QVERIFY2(!english.match(text).hasMatch(), qPrintable(text));

    QFontDialog fonts;
    // The font dialog's title is one of Qt's own texts, so a Chinese title shows Qt's translations
    // are loaded.
    QCOMPARE(fonts.windowTitle(), QStringLiteral("选择字体"));
}

void ChineseDialogsTest::titleOnTheWindowSystemIsExactlyTheHint()
{
    // X11 shows the title Qt formats for the window: with an application display name set it
    // would read "提示 — Corvane快递单打印软件(专业版)".
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    // Missing tools fail the test instead of skipping it.
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QFAIL("Xvfb and xprop (packages xvfb, x11-utils) are needed to look at a real window");
    QProcess server;
    // -displayfd 1 makes Xvfb pick a free display and write its number on standard output.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(server.waitForStarted());
    QByteArray display;
    // Reads for up to 100 rounds of 100 ms, about ten seconds, until the number's closing newline
    // arrives.
    for (int i = 0; i < 100 && !display.contains('\n'); ++i) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    // toInt() also gives 0 for text that is not a number, so display 0 is accepted only when the
    // text is literally "0".
    QVERIFY2(display.trimmed().toInt() > 0 || display.trimmed() == "0", display.constData());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A number "5" from Xvfb becomes DISPLAY ":5".
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    child.setProcessEnvironment(env);
    // Starts this same test binary in its "--show-hint" child mode on the new display.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-hint")});
    const bool finished = child.waitForFinished(30000);
    // The server is stopped before the checks, so a failing QVERIFY does not return while Xvfb
    // still runs.
    server.terminate();
    server.waitForFinished(5000);
    QVERIFY(finished);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The exact xprop line, quotes and newline included, shows the title is "提示" with nothing
    // added.
    QVERIFY2(out.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"提示\"\n")),
             qPrintable(out + child.readAllStandardError()));
    QVERIFY2(out.contains(QStringLiteral("buttons 确定\n")), qPrintable(out));
}

void ChineseDialogsTest::startUpWithoutTheFacesSaysWhatToInstall()
{
    // The real start-up in a process whose font configuration knows Latin faces only: one box
    // names the packages, the buttons stay English (boxes otherwise), and the program ends.
    QTemporaryDir dir;
    // The Latin-only font configuration is written into the temporary directory; an empty path
    // means it could not be written.
    const QString config = writeLatinOnlyFontConfig(dir.path());
    QVERIFY(!config.isEmpty());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    // HOME points at the temporary directory, so a desktop entry would land there, where the last
    // check looks.
    env.insert(QStringLiteral("HOME"), dir.path());
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start")});
    QVERIFY(child.waitForFinished(60000));
    // Only lines starting with "box " are kept; anything else the start-up prints is ignored.
    const QStringList boxes = QString::fromUtf8(child.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .filter(QRegularExpression(QStringLiteral("^box ")));
    // The start-up must end with exit code 1 after the one box.
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("box 提示|缺少打印快递单所需的字体")), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QStringLiteral("sudo apt-get install fonts-arphic-uming fonts-noto-cjk")),
             qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QStringLiteral("No Chinese font is installed")), qPrintable(boxes.first()));
    // The third field is Qt's OK caption, expected in English here.
    QVERIFY2(boxes.first().endsWith(QStringLiteral("|OK")), qPrintable(boxes.first()));
    // Nothing of the start-up ran after the message: no desktop entry was written.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".local/share/applications/corvane.desktop"))));
}

int main(int argc, char* argv[])
{
    // The child modes are checked before any Application exists, because each one builds its own
    // or runs the program's start-up.
    if (argc > 1 && qstrcmp(argv[1], "--start") == 0)
        return startWithPrintedDialogs(argv[0]);
    if (argc > 1 && qstrcmp(argv[1], "--show-hint") == 0)
        return showHintOnTheWindowSystem(argc, argv);
    // The test run itself uses the program's application set-up, so Qt's texts and the titles are
    // those of the program.
    Application app(argc, argv);
    setUpApplication();
    ChineseDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chinese_dialogs.moc"
