/*
 * Keeps this run's choice of book in three function-local statics: the book path, the server
 * connection string and the choice start() made. set(), setServer() and start() fill them, and
 * reset() clears them. choose() picks, in order, the --book option, then a default-named file
 * already in the working folder, then the user's own book. prepare() runs choose() with the real
 * folders and, only for the user's book, makes it when it is missing through createEmpty().
 * createEmpty() builds the database under a temporary name and hard-links it into place.
 * startChoice() is empty until start() has run.
 */
#include "book/OpenBook.h"
#include "book/Connection.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QString& chosenPath()
{
    // Set on first use, and still the default name until set() or start() changes it.
    static QString path = QString::fromLatin1(Connection::DefaultFileName);
    return path;
}

QString& chosenServer()
{
    static QString conninfo;
    return conninfo;
}

std::optional<OpenBook::Choice>& chosenAtStart()
{
    static std::optional<OpenBook::Choice> choice;
    return choice;
}

// Makes the folders of `folder` that are missing, each for its owner only (0700), as the XDG base
// directories ask; folders already there keep their modes. False with errno set on failure.
bool makePrivateFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Climbs from the folder until it reaches a path that exists, prepending each missing one so
    // parents come first. With only /home/u present, "/home/u/.local/share/corvane" gives [.local,
    // .local/share, .local/share/corvane].
    for (QString at = clean; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        // At the root, path() returns the path itself, so the loop would never end without this
        // stop.
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString& part : missing) {
        // EEXIST is accepted so that another start making the same folder at the same moment does
        // not fail this one.
        if (::mkdir(QFile::encodeName(part).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // Catches an existing ancestor or target that is a file, not a folder; mkdir is never tried on
    // paths that already exist.
    if (!QFileInfo(clean).isDir()) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}

QString OpenBook::path()
{
    return chosenPath();
}

void OpenBook::set(const QString& path)
{
    chosenPath() = path;
}

QString OpenBook::server()
{
    return chosenServer();
}

void OpenBook::setServer(const QString& conninfo)
{
    chosenServer() = conninfo;
}

OpenBook::Choice OpenBook::choose(const QString& option, const QString& workingFolder, const QString& userFolder)
{
    const QDir working(workingFolder);
    // A relative option is resolved against the working folder and an absolute one is kept;
    // "../b.mdb" from "/w/x" gives "/w/b.mdb".
    if (!option.isEmpty())
        return {QDir::cleanPath(working.absoluteFilePath(option)), Source::Option};
    const QString here = working.absoluteFilePath(QString::fromLatin1(Connection::DefaultFileName));
    if (QFileInfo::exists(here))
        return {QDir::cleanPath(here), Source::WorkingFolder};
    return {QDir::cleanPath(QDir(userFolder).absoluteFilePath(QString::fromLatin1(Connection::DefaultFileName))),
            Source::UserFolder};
}

QString OpenBook::dataHome()
{
    // A relative XDG_DATA_HOME is to be ignored, as the XDG base directories say.
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as an empty string, which is not absolute, so it falls back the same
    // way.
    return QDir::cleanPath(QDir::isAbsolutePath(set) ? set : QDir::homePath() + QStringLiteral("/.local/share"));
}

QString OpenBook::userFolder()
{
    return dataHome() + QStringLiteral("/corvane");
}

bool OpenBook::createEmpty(const QString& path)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!makePrivateFolder(folder)) {
        // Saved at once, before building the message, which may call code that changes errno.
        const int error = errno;
        throw Error(QStringLiteral("无法建立存放地址簿的文件夹“%1”：%2。")
                        .arg(QDir::toNativeSeparators(folder), systemError(error)));
    }
    // Made under a temporary name and renamed into place, so that a start that dies half-way
    // leaves no half-made book, and two starts at once end with one book.
    QString temporary;
    {
        // Only reserves a unique name. The block ends before createDatabase, so QTemporaryFile
        // closes it and, by its default auto-removal, deletes the file; only the name is kept.
        QTemporaryFile reserve(folder + QStringLiteral("/.data.mdb.XXXXXX"));
        if (!reserve.open()) {
            throw Error(QStringLiteral("无法在文件夹“%1”中新建地址簿：%2。")
                            .arg(QDir::toNativeSeparators(folder), reserve.errorString()));
        }
        temporary = reserve.fileName();
    }
    Connection::createDatabase(temporary);
    // link() refuses an existing target where rename() would replace it.
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    const int linked = ::link(from.constData(), to.constData());
    // Read before unlink, which can overwrite errno.
    const int error = errno;
    ::unlink(from.constData());
    // The temporary name is unlinked whatever link did, so on success the book is left only under
    // the target name, and on EEXIST the copy just made is thrown away.
    if (linked == 0)
        return true;
    if (error == EEXIST)
        return false;
    throw Error(QStringLiteral("无法新建地址簿“%1”：%2。")
                    .arg(QDir::toNativeSeparators(target.absoluteFilePath()), systemError(error)));
}

OpenBook::Choice OpenBook::prepare(const QString& option)
{
    Choice choice = choose(option, QDir::currentPath(), userFolder());
    // Only the user's book is made; an option path is returned as it is, and created stays false
    // for it.
    if (choice.source == Source::UserFolder && !QFileInfo::exists(choice.path))
        choice.created = createEmpty(choice.path);
    return choice;
}

OpenBook::Choice OpenBook::start(const QString& option)
{
    const Choice choice = prepare(option);
    set(choice.path);
    chosenAtStart() = choice;
    return choice;
}

std::optional<OpenBook::Choice> OpenBook::startChoice()
{
    return chosenAtStart();
}

void OpenBook::reset()
{
    chosenPath() = QString::fromLatin1(Connection::DefaultFileName);
    chosenServer().clear();
    chosenAtStart().reset();
}

QString OpenBook::createdNotice(const QString& path)
{
    return QStringLiteral("已新建一个空的地址簿，它保存在：\n%1\n要打开别处的地址簿，启动时加上参数 --book 文件名。")
        .arg(QDir::toNativeSeparators(path));
}

}
