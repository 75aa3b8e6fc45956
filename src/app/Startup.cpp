#include "app/Startup.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "book/Connection.h"
#include "book/DatabaseBackup.h"
#include "book/OpenBook.h"
#include "core/Dialogs.h"
#include "core/Error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace corvane {

QString applicationTitle()
{
    return QStringLiteral("Corvane快递单打印软件(专业版)");
}

namespace {

QString keptNote(const QString& kept)
{
    return kept.isEmpty() ? QString() : QStringLiteral("\n原来的文件已另存为“%1”。").arg(QDir::toNativeSeparators(kept));
}

// A backup chosen, checked, confirmed and put in the book's place; false when any step was
// cancelled or refused (and said so).
bool restoreAtStartup(const QString& book)
{
    const QString source = Dialogs::current().openFileName(nullptr, QStringLiteral("请选择地址簿的备份文件"),
                                                           QStringLiteral("地址簿备份(*.bak);;所有文件(*)"));
    if (source.isEmpty())
        return false;
    try {
        if (!Dialogs::confirm(nullptr, restoreQuestion(book, source, checkAddressBookFile(source))))
            return false;
        const QString kept = restoreDatabase(source, book);
        Dialogs::hint(nullptr, QStringLiteral("数据恢复成功！") + keptNote(kept));
        return true;
    } catch (const Error& e) {
        Dialogs::hint(nullptr, QStringLiteral("数据恢复失败，请重新恢复！\n") + e.message());
        return false;
    }
}

// A new empty book in the place of a missing one, or of a damaged one kept beside it.
bool startEmptyBook(const QString& book)
{
    try {
        QString kept;
        const QString fresh = book + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
        QFile::remove(fresh);
        Connection::createDatabase(fresh);
        if (QFileInfo::exists(book))
            kept = keepBeside(book, QStringLiteral("损坏"));
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(book).constData()) != 0) {
            QFile::remove(fresh);
            throw Error(QStringLiteral("无法写入地址簿“%1”").arg(QDir::toNativeSeparators(book)));
        }
        Dialogs::hint(nullptr,
                      QStringLiteral("已新建空的地址簿“%1”。").arg(QDir::toNativeSeparators(book)) + keptNote(kept));
        return true;
    } catch (const Error& e) {
        Dialogs::hint(nullptr, QStringLiteral("无法新建地址簿。\n") + e.message());
        return false;
    }
}

// The book could not be opened. A missing or damaged one can be mended here: a backup restored or
// an empty book started. True when it was, and start-up tries again; false when it ends.
bool offerToMendBook(const QString& book, const QString& failure)
{
    const BookFault fault = bookFault(book);
    if (fault != BookFault::Missing && fault != BookFault::Damaged) {
        Dialogs::showError(nullptr, failure);
        return false;
    }
    const QString offer =
        fault == BookFault::Missing
            ? QStringLiteral("可以从备份恢复地址簿，或者新建一个空的地址簿。")
            : QStringLiteral("可以从备份恢复地址簿，或者新建一个空的地址簿；现在的文件会另存在它旁边。");
    for (;;) {
        const int choice =
            Dialogs::current().choose(nullptr, Dialogs::errorTitle(),
                                      Dialogs::errorText(failure) + QStringLiteral("\n\n") + offer, MessageIcon::Stop,
                                      {QStringLiteral("从备份恢复…"), QStringLiteral("新建空地址簿"),
                                       QStringLiteral("退出")});
        if (choice == 0 && restoreAtStartup(book))
            return true;
        if (choice == 1 && startEmptyBook(book))
            return true;
        if (choice != 0 && choice != 1)
            return false;
    }
}

}

std::unique_ptr<MainWindow> createMainWindow()
{
    std::unique_ptr<MainWindow> form;
    // The book start-up opens; a missing or damaged one may be mended and tried again.
    const QString book = QFileInfo(OpenBook::path()).absoluteFilePath();
    for (;;) {
        try {
            form = std::make_unique<MainWindow>();
            break;
        } catch (const Error& e) {
            // A server's book is mended on the server, not here.
            if (!OpenBook::server().isEmpty()) {
                Dialogs::showError(nullptr, e.message());
                return nullptr;
            }
            if (!offerToMendBook(book, e.message()))
                return nullptr;
        }
    }
    if (form->connection().readOnly())
        Dialogs::hint(nullptr, form->connection().readOnlyNotice(), MessageIcon::Information);
    form->startUp();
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

int runMainWindow(const QString& bookOption, const QString& server)
{
    if (!server.isEmpty()) {
        // Many stations share a server's book: no lock keeps a second one out.
        OpenBook::setServer(server);
        std::unique_ptr<MainWindow> form = createMainWindow();
        if (!form)
            return 1;
        form->show();
        return QApplication::exec();
    }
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
    std::unique_ptr<MainWindow> form = createMainWindow();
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
