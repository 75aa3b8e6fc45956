#include "app/Startup.h"
#include "addressbook/Connection.h"
#include "addressbook/OpenBook.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "app/MainUnit.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QDir>

namespace corvane {

QString applicationTitle()
{
    return QStringLiteral("Corvane快递单打印软件(专业版)");
}

std::unique_ptr<TMainForm> createMainWindow()
{
    std::unique_ptr<TMainForm> form;
    try {
        form = std::make_unique<TMainForm>();
    } catch (const Error& e) {
        Dialogs::showError(nullptr, e.message());
        return nullptr;
    }
    if (form->ADOConnection1().readOnly())
        Dialogs::hint(nullptr, form->ADOConnection1().readOnlyNotice(), MessageIcon::Information);
    form->FormCreate();
    // The print windows live as long as the main window; a batch window that cannot open its
    // own connection ends the start-up as the main window's connection does.
    try {
        form->createPrintWindows();
    } catch (const Error& e) {
        Dialogs::showError(nullptr, e.message());
        return nullptr;
    }
    return form;
}

int runMainWindow(const QString& bookOption)
{
    OpenBook::Choice book;
    try {
        book = OpenBook::start(bookOption);
    } catch (const Error& e) {
        Dialogs::showError(nullptr, e.message());
        return 1;
    }
    SingleInstance instance(book.path);
    if (!instance.acquire()) {
        if (instance.askRunningToShow())
            return 0;
        Dialogs::showError(nullptr, QStringLiteral("地址簿“%1”正由本程序的另一个窗口使用，但那个窗口没有应答。"
                                                   "请关闭它后再启动。\n锁文件：%2")
                                        .arg(QDir::toNativeSeparators(book.path), instance.lockFileName()));
        return 1;
    }
    if (book.created)
        Dialogs::hint(nullptr, OpenBook::createdNotice(book.path), MessageIcon::Information);
    std::unique_ptr<TMainForm> form = createMainWindow();
    if (!form)
        return 1;
    QObject::connect(&instance, &SingleInstance::showRequested, form.get(), [window = form.get()] {
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    form->show();
    return QApplication::exec();
}

}
