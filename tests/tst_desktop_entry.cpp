// Where the desktop entries go: the desktop folder the XDG user directories name (~/桌面 on a
// Chinese desktop), and the user's applications folder, written at every start.
#include "app/DesktopShortcut.h"
#include "app/Startup.h"
#include "app/SystemDesktop.h"
#include "book/Connection.h"
#include "book/OpenBook.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/FileContents.h"
#include "testsupport/ScopedEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString entryName = QStringLiteral("Corvane快递单打印软件(专业版).desktop");

}

class DesktopEntryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesGoWhereTheDesktopLooks_data();
    void entriesGoWhereTheDesktopLooks();
    void everyStartRewritesBoth();
    void unchangedEntriesAreLeftAlone();
    void entriesCarryTheBookOfThisRun_data();
    void entriesCarryTheBookOfThisRun();
    void entriesCarryTheServerOfThisRun();
    void installedProgramNamesItsThemeIcon();
    void writtenEntryIsThePackagedOnePointedHere();
};

void DesktopEntryTest::entriesGoWhereTheDesktopLooks_data()
{
    // user-dirs.dirs (null: no file), folders that exist under the home folder, XDG_DATA_HOME
    // under the home folder (null: unset), then where the two entries must be (empty: none).
    QTest::addColumn<QByteArray>("userDirs");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("desktopEntry");
    QTest::addColumn<QString>("menuEntry");

    const QString menu = QStringLiteral(".local/share/applications/corvane.desktop");
    QTest::newRow("chinese desktop") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n") << QStringList{"桌面", "Desktop"}
                                     << QString() << "桌面/" + entryName << menu;
    QTest::newRow("whole file as xdg-user-dirs writes it")
        << QByteArray("# This file is written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
                      "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n")
        << QStringList{"桌面"} << QString() << "桌面/" + entryName << menu;
    QTest::newRow("no user dirs, ~/Desktop")
        << QByteArray() << QStringList{"Desktop"} << QString() << "Desktop/" + entryName << menu;
    QTest::newRow("no desktop folder at all") << QByteArray() << QStringList{} << QString() << QString() << menu;
    QTest::newRow("named folder missing")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n") << QStringList{"Desktop"} << QString() << QString() << menu;
    QTest::newRow("desktop turned off") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << QStringList{"Desktop"}
                                        << QString() << QString() << menu;
    QTest::newRow("absolute path with a quote")
        << QByteArray("XDG_DESKTOP_DIR=\"@HOME@/my \\\"desk\\\"\"\n") << QStringList{"my \"desk\""} << QString()
        << "my \"desk\"/" + entryName << menu;
    QTest::newRow("own data home") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
                                   << QStringList{"Schreibtisch"} << QStringLiteral("data")
                                   << "Schreibtisch/" + entryName << QStringLiteral("data/applications/corvane.desktop");
}

void DesktopEntryTest::entriesGoWhereTheDesktopLooks()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QStringList, folders);
    QFETCH(QString, dataHome);
    QFETCH(QString, desktopEntry);
    QFETCH(QString, menuEntry);

    QTemporaryDir home;
    const QString root = home.path() + QLatin1Char('/');
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    ScopedEnv configEnv("XDG_CONFIG_HOME", QByteArray());
    ScopedEnv dataEnv("XDG_DATA_HOME", dataHome.isNull() ? QByteArray() : (root + dataHome).toUtf8());
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(root + folder));
    if (!userDirs.isNull()) {
        QVERIFY(QDir().mkpath(root + ".config"));
        QFile file(root + ".config/user-dirs.dirs");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(userDirs.replace("@HOME@", home.path().toUtf8()));
    }
    QVERIFY(QDir().mkpath(root + "program"));
    const QString executable = root + "program/corvane";

    const DesktopShortcut::Written written = DesktopShortcut::write(executable);
    const QByteArray expected = DesktopShortcut::entry(executable, root + "program/corvane.png");

    QCOMPARE(written.desktop, !desktopEntry.isEmpty());
    QCOMPARE(written.menu, true);
    if (!desktopEntry.isEmpty()) {
        QCOMPARE(DesktopShortcut::filePath(), root + desktopEntry);
        QCOMPARE(fileContents(root + desktopEntry), expected);
        QVERIFY(QFileInfo(root + desktopEntry).isExecutable());
    }
    QCOMPARE(DesktopShortcut::menuEntryPath(), root + menuEntry);
    QCOMPARE(fileContents(root + menuEntry), expected);
    QVERIFY(QFileInfo(root + menuEntry).isExecutable());

    // Nothing else was written or made in the home folder: no desktop folder appears that the
    // user does not have, and no second entry.
    QStringList made;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(root.size());
        if (path.endsWith(QLatin1String(".desktop")))
            made << path;
    }
    QStringList wanted{menuEntry};
    if (!desktopEntry.isEmpty())
        wanted << desktopEntry;
    made.sort();
    wanted.sort();
    QCOMPARE(made, wanted);
    for (const QString& folder : {QStringLiteral("Desktop"), QStringLiteral("桌面")})
        QCOMPARE(QFileInfo::exists(root + folder), folders.contains(folder));
}

void DesktopEntryTest::everyStartRewritesBoth()
{
    // What FormCreate calls at every start, with the running program as the target.
    QTemporaryDir home;
    const QString root = home.path() + QLatin1Char('/');
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    ScopedEnv configEnv("XDG_CONFIG_HOME", QByteArray());
    ScopedEnv dataEnv("XDG_DATA_HOME", QByteArray());
    QVERIFY(QDir().mkpath(root + "Desktop"));
    const QString desktopFile = root + "Desktop/" + entryName;
    const QString menuFile = root + ".local/share/applications/corvane.desktop";
    QVERIFY(QDir().mkpath(QFileInfo(menuFile).path()));
    for (const QString& path : {desktopFile, menuFile}) {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("[Desktop Entry]\nExec=/old/place/corvane\n");
    }

    SystemDesktop().writeShortcut();
    const QString exec = QStringLiteral("Exec=") + DesktopShortcut::execArgument(QCoreApplication::applicationFilePath());
    for (const QString& path : {desktopFile, menuFile}) {
        const QStringList lines = QString::fromUtf8(fileContents(path)).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(exec), qPrintable(path));
        QVERIFY(!lines.contains(QStringLiteral("Exec=/old/place/corvane")));
    }
}

void DesktopEntryTest::unchangedEntriesAreLeftAlone()
{
    QTemporaryDir home;
    const QString root = home.path() + QLatin1Char('/');
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    ScopedEnv configEnv("XDG_CONFIG_HOME", QByteArray());
    ScopedEnv dataEnv("XDG_DATA_HOME", QByteArray());
    QVERIFY(QDir().mkpath(root + "Desktop"));
    QVERIFY(QDir().mkpath(root + "program"));
    const QString executable = root + "program/corvane";
    const QStringList entries{root + "Desktop/" + entryName, root + ".local/share/applications/corvane.desktop"};
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    const auto age = [&] {
        for (const QString& path : entries) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    };
    const auto untouched = [&] {
        QStringList touched;
        for (const QString& path : entries) {
            if (QFileInfo(path).lastModified() != longAgo)
                touched << path;
        }
        return touched.isEmpty();
    };

    QVERIFY(DesktopShortcut::write(executable).menu);
    age();
    // A second start with the same program and options: both stay as they were.
    const DesktopShortcut::Written again = DesktopShortcut::write(executable);
    QVERIFY(again.desktop && again.menu);
    QVERIFY(untouched());

    // Started with another book: both are rewritten and carry it.
    const QStringList book{"--book", root + "店 \"甲\".mdb"};
    QVERIFY(DesktopShortcut::write(executable, book).menu);
    QVERIFY(!untouched());
    for (const QString& path : entries)
        QCOMPARE(fileContents(path), DesktopShortcut::entry(executable, root + "program/corvane.png", book));

    // An entry that lost its executable mark is put right even though its text is the same.
    age();
    QVERIFY(QFile::setPermissions(entries.last(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(DesktopShortcut::write(executable, book).menu);
    QVERIFY(QFileInfo(entries.last()).isExecutable());
    QCOMPARE(QFileInfo(entries.first()).lastModified(), longAgo);
}

void DesktopEntryTest::entriesCarryTheBookOfThisRun_data()
{
    QTest::addColumn<QString>("option");     // --book; "-" when nothing was chosen at all
    QTest::addColumn<bool>("workingBook");   // a data.mdb in the working folder
    QTest::addColumn<QString>("carried");    // the book the entries carry; empty: none

    QTest::newRow("nothing chosen") << "-" << true << "";
    QTest::newRow("the user's own book") << "" << false << "";
    QTest::newRow("the working folder's book") << "" << true << "<work>/data.mdb";
    QTest::newRow("--book, relative") << "账本/店.mdb" << true << "<work>/账本/店.mdb";
}

void DesktopEntryTest::entriesCarryTheBookOfThisRun()
{
    QFETCH(QString, option);
    QFETCH(bool, workingBook);
    QFETCH(QString, carried);

    QTemporaryDir home;
    QTemporaryDir work;
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    ScopedEnv dataEnv("XDG_DATA_HOME", QByteArray());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    if (workingBook)
        Connection::createDatabase(QStringLiteral("data.mdb"));
    if (option != QLatin1String("-"))
        OpenBook::start(option);

    const QStringList expected =
        carried.isEmpty() ? QStringList()
                          : QStringList{"--book", QString(carried).replace(QLatin1String("<work>"), work.path())};
    QCOMPARE(DesktopShortcut::startArguments(), expected);

    OpenBook::reset();
    QVERIFY(QDir::setCurrent(previous));
}

void DesktopEntryTest::entriesCarryTheServerOfThisRun()
{
    // A station started on a server's book: its entries open that book again, with the string as
    // one argument however many spaces it holds.
    const QString shop = QStringLiteral("host=192.168.1.10 dbname=shop user=clerk");
    OpenBook::reset();
    OpenBook::setServer(shop);
    QCOMPARE(DesktopShortcut::startArguments(), (QStringList{"--server", shop}));
    const QByteArray entry = DesktopShortcut::entry(QStringLiteral("/opt/corvane/corvane"), QStringLiteral("corvane"),
                                                    DesktopShortcut::startArguments());
    QVERIFY2(entry.contains("\"--server\" \"host=192.168.1.10 dbname=shop user=clerk\""), entry.constData());
    OpenBook::reset();
}

void DesktopEntryTest::installedProgramNamesItsThemeIcon()
{
    // <prefix>/bin/corvane with the icon theme installed under <prefix>/share/icons.
    QTemporaryDir prefix;
    const QString root = prefix.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(root + "bin"));
    QVERIFY(QDir().mkpath(root + "share/icons/hicolor/scalable/apps"));
    QFile svg(root + "share/icons/hicolor/scalable/apps/corvane.svg");
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.close();
    QCOMPARE(DesktopShortcut::icon(root + "bin/corvane"), QStringLiteral("corvane"));
    QVERIFY(!QFileInfo::exists(root + "bin/corvane.png"));   // nothing written into the program's folder

    // A build folder: the icon beside the program, written there from the program's own.
    QTemporaryDir build;
    QCOMPARE(DesktopShortcut::icon(build.filePath("corvane")), build.filePath("corvane.png"));
    QCOMPARE(QImage(build.filePath("corvane.png")).size(), QSize(256, 256));
}

void DesktopEntryTest::writtenEntryIsThePackagedOnePointedHere()
{
    // The written entry is the packaged one with Exec, TryExec and Icon naming this program; the
    // rest (name, comment, categories) is said once, in the packaged file. It names no working
    // folder: the book goes in Exec, and a launcher's own folder (the home folder) is where the
    // file dialogs open, not the program's folder.
    const QString source = qEnvironmentVariable("CORVANE_SOURCE_DIR");
    QVERIFY(!source.isEmpty());
    const QByteArray packaged = fileContents(source + "/packaging/corvane.desktop");
    const QString executable = QStringLiteral("/opt/快递 单/bin/corvane");
    const QStringList book{"--book", "/data/it's 100% \"mine\"/$HOME`x`\\.mdb"};
    const QByteArray written = DesktopShortcut::entry(executable, QStringLiteral("corvane"), book);

    const auto keys = [](const QByteArray& text, bool pointing) {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const bool names = line.startsWith("Exec=") || line.startsWith("TryExec=") || line.startsWith("Path=");
            if (names == pointing)
                lines << line;
        }
        return lines;
    };
    QCOMPARE(keys(written, false), keys(packaged, false));
    QVERIFY(keys(packaged, false).contains("Name=" + applicationTitle()));
    QVERIFY(keys(packaged, false).contains("Categories=Office;Printing;"));
    QCOMPARE(keys(written, true),
             (QStringList{"Exec=" + DesktopShortcut::execArgument(executable) + " "
                              + DesktopShortcut::execArgument(book[0]) + " " + DesktopShortcut::execArgument(book[1]),
                          "TryExec=/opt/快递 单/bin/corvane"}));

    // Every field as a desktop reads it, one key each.
    QHash<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(written).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QVERIFY2(equals > 0, qPrintable(line));
        QVERIFY2(!fields.contains(line.left(equals)), qPrintable(line));
        fields.insert(line.left(equals), line.mid(equals + 1));
    }
    QVERIFY(!fields.contains(QStringLiteral("Path")));
    QCOMPARE(fields.value("Type"), QStringLiteral("Application"));
    QCOMPARE(fields.value("Name"), applicationTitle());
    QCOMPARE(fields.value("Icon"), QStringLiteral("corvane"));
    QCOMPARE(fields.value("Terminal"), QStringLiteral("false"));
    QCOMPARE(fields.value("TryExec"), executable);
    QVERIFY(fields.value("Exec").startsWith(QStringLiteral("\"/opt/快递 单/bin/corvane\" \"--book\" ")));

    // The freedesktop.org validator accepts both, quoting of the awkward book name included.
    QTemporaryDir dir;
    for (const auto& [name, content] : {std::pair{"packaged", packaged}, std::pair{"written", written}}) {
        const QString path = dir.filePath(QStringLiteral("%1/corvane.desktop").arg(QLatin1String(name)));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(runToolQuietly(QStringLiteral("desktop-file-validate"), {path}), 0);
    }
}

QTEST_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
