#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/StartOptions.h"
#include "app/Startup.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "core/MemoryPolicy.h"
#include "outputwindows/WidgetReportWindows.h"
#include "printing/QtPrintingSystem.h"
#include "printwindows/FirstNumberDialog.h"
#include "typesetting/Fonts.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace corvane {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        Dialogs::showError(activeWindow(), e.message());
    } catch (const std::exception& e) {
        Dialogs::showError(activeWindow(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool installQtTranslations()
{
    // Qt's own texts (message box buttons, edit boxes' context menus, the print and font
    // dialogs) in Simplified Chinese; qt_zh_CN loads the catalogues of every Qt module.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationVersion(programVersion());
    // No display name: on X11 Qt appends it to every window title, and the message boxes are
    // titled "提示" and nothing else. The error box takes the title explicitly.
    Dialogs::setErrorTitle(applicationTitle());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/corvane.png")));
    installFontSubstitutions();
    // Without any face for Chinese, Qt's buttons stay English rather than turn into boxes.
    if (chineseTextShowable())
        installQtTranslations();
}

int runApplication(int argc, char* argv[])
{
    usePrintingSystem();
    useWindowServices();
    useFirstNumberDialog();
    useMemoryPolicy();   // once, before any list reads a book
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const Subcommand* command = args.isEmpty() ? nullptr : findSubcommand(args.first())) {
        // Headless: no window system needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return command->run(args.mid(1));
    }

    // Answered before any window system is asked for: --version works on a bare terminal.
    const StartOptions options = parseStartOptions(args);
    if (options.exitStatus) {
        std::fputs(options.text.toLocal8Bit().constData(), *options.exitStatus == 0 ? stdout : stderr);
        return *options.exitStatus;
    }
    Application app(argc, argv);
    setUpApplication();
    const QString missingFonts = missingFontsMessage();
    if (!missingFonts.isEmpty()) {
        Dialogs::hint(nullptr, missingFonts, MessageIcon::Stop);
        return 1;
    }

    return runMainWindow(options.book, options.server);
}

}
