/*
 * Picks and applies the password that opens an encrypted book file, and can encrypt a file again
 * under a new one. The candidates are the shop's own password, from the environment variable, a
 * named key file or the user's key file in that order, and the program's key. apply tries them on
 * a fresh handle, putting first the one that last opened a file with the same salt. The PBKDF2
 * result for each salt and password is cached in one process-wide table, and the password that
 * worked for each salt in another. One mutex guards both tables, so handles on several threads
 * share them.
 */
#include "book/BookKey.h"
#include "book/Connection.h"
#include "book/OpenBook.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

#include <memory>

namespace corvane {

namespace {

// SQLCipher 3's key derivation: PBKDF2-HMAC-SHA1 over the file's 16-byte salt, 64,000 rounds,
// a 256-bit key. Kept per salt and password, so each file pays it once a run.
constexpr int KdfRounds = 64000;
// SQLCipher keeps this salt unencrypted in the file's first bytes, which is where saltOf reads it.
constexpr int SaltBytes = 16;

// Guards both derivedKeys() and openedWith(); each access to either table takes it.
QMutex keysMutex;

QHash<QByteArray, QByteArray>& derivedKeys()
{
    // Created on first use and never trimmed; the key is the salt, a zero byte and the password,
    // and the value is the 32-byte derived key.
    static QHash<QByteArray, QByteArray> keys;
    return keys;
}

// The password that opened the file of this salt last.
QHash<QByteArray, QByteArray>& openedWith()
{
    static QHash<QByteArray, QByteArray> keys;
    return keys;
}

QByteArray derivedKey(const QByteArray& salt, const QByteArray& password)
{
    const QMutexLocker lock(&keysMutex);
    const QByteArray index = salt + '\0' + password;
    auto found = derivedKeys().constFind(index);
    if (found != derivedKeys().constEnd())
        return *found;
    QByteArray key(32, '\0');
    // When OpenSSL fails, an empty array is returned and nothing is cached, so tryKey falls back
    // to giving the password itself to SQLCipher.
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), KdfRounds,
                               int(key.size()), reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return QByteArray();
    derivedKeys().insert(index, key);
    return key;
}

QByteArray saltOf(const QString& fileName)
{
    QFile file(fileName);
    // A missing, unreadable or short file gives fewer than 16 bytes, or none; callers then neither
    // use nor fill the caches.
    return file.open(QIODevice::ReadOnly) ? file.read(SaltBytes) : QByteArray();
}

QString native(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

int tryKey(sqlite3* db, const QByteArray& salt, const QByteArray& password)
{
    // Only a full 16-byte salt is worth deriving for; otherwise the password goes to SQLCipher as
    // a passphrase.
    const QByteArray derived = salt.size() == SaltBytes ? derivedKey(salt, password) : QByteArray();
    // The derived key in SQLCipher's raw form skips the derivation for every later handle.
    const QByteArray key = derived.isEmpty() ? password : "x'" + derived.toHex() + "'";
    int rc = sqlite3_key(db, key.constData(), int(key.size()));
    // SQLCipher 4 reads the 3.x format only when told; 3.x ignores the unknown pragma.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
    // Touches the first page, so a wrong key or a foreign file fails here, not later.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // The code of the first step that failed, or SQLITE_OK when all three succeeded.
    return rc;
}

}

QByteArray BookKey::programKey()
{
    return QByteArray(Connection::DatabasePassword);
}

QString BookKey::userKeyFile()
{
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME is used only when it holds an absolute path; otherwise the file lives under
    // ~/.config.
    const QString config = QDir::isAbsolutePath(set) ? set : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/corvane/book.key"));
}

QByteArray BookKey::readKeyFile(const QString& file)
{
    QFile keyFile(file);
    if (!keyFile.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取密码文件“%1”：%2。").arg(native(file), keyFile.errorString()));
    // At most 4096 bytes of the first line are read, and only trailing CR and LF are cut, so
    // spaces inside or at the ends stay part of the password.
    const QByteArray line = keyFile.readLine(4096);
    QByteArray key = line;
    while (key.endsWith('\n') || key.endsWith('\r'))
        key.chop(1);
    if (key.isEmpty())
        throw Error(QStringLiteral("密码文件“%1”的第一行是空的：密码要写在第一行。").arg(native(file)));
    return key;
}

QString BookKey::ownKeySource()
{
    // The same order as ownKey(), which the two must keep alike so the message names the source
    // that actually gave the key; a variable that is set but empty counts as not given.
    if (!qEnvironmentVariableIsEmpty("CORVANE_BOOK_KEY"))
        return QStringLiteral("环境变量 CORVANE_BOOK_KEY");
    if (!qEnvironmentVariableIsEmpty("CORVANE_BOOK_KEY_FILE"))
        return QStringLiteral("密码文件“%1”").arg(native(qEnvironmentVariable("CORVANE_BOOK_KEY_FILE")));
    if (QFileInfo::exists(userKeyFile()))
        return QStringLiteral("密码文件“%1”").arg(native(userKeyFile()));
    return QString();
}

QByteArray BookKey::ownKey()
{
    if (!qEnvironmentVariableIsEmpty("CORVANE_BOOK_KEY"))
        return qgetenv("CORVANE_BOOK_KEY");
    if (!qEnvironmentVariableIsEmpty("CORVANE_BOOK_KEY_FILE"))
        return readKeyFile(qEnvironmentVariable("CORVANE_BOOK_KEY_FILE"));
    if (QFileInfo::exists(userKeyFile()))
        return readKeyFile(userKeyFile());
    return QByteArray();
}

QByteArray BookKey::forNewBook()
{
    const QByteArray own = ownKey();
    return own.isEmpty() ? programKey() : own;
}

int BookKey::apply(sqlite3* db, const QString& fileName)
{
    const QByteArray salt = saltOf(fileName);
    QList<QByteArray> keys;
    // An empty own key is skipped, and a shop password equal to the program's key is tried only
    // once.
    for (const QByteArray& key : {ownKey(), programKey()}) {
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    {
        // The one that opened it before goes first; it costs no second derivation.
        const QMutexLocker lock(&keysMutex);
        // The key this salt last opened with moves to the front; a remembered key that is no
        // longer among the candidates changes nothing.
        if (salt.size() == SaltBytes && keys.contains(openedWith().value(salt)))
            keys.move(keys.indexOf(openedWith().value(salt)), 0);
    }
    int rc = SQLITE_NOTADB;
    for (const QByteArray& key : keys) {
        rc = tryKey(db, salt, key);
        if (rc == SQLITE_OK) {
            const QMutexLocker lock(&keysMutex);
            if (salt.size() == SaltBytes)
                openedWith().insert(salt, key);
            return rc;
        }
        // Only SQLITE_NOTADB, meaning a wrong key or not a database, moves on to the next key; any
        // other code, such as busy or an I/O error, is returned at once. The mask takes the
        // primary code from an extended one.
        if ((rc & 0xff) != SQLITE_NOTADB)
            return rc;
    }
    // After every key has failed this is the last NOTADB; with no candidate keys at all, it is the
    // SQLITE_NOTADB it started as.
    return rc;
}

QByteArray BookKey::keyThatOpened(const QString& fileName)
{
    const QByteArray salt = saltOf(fileName);
    {
        const QMutexLocker lock(&keysMutex);
        if (salt.size() == SaltBytes && openedWith().contains(salt))
            return openedWith().value(salt);
    }
    // A file never opened in this run, or one without a readable salt, gets the key a new book
    // would get.
    return forNewBook();
}

QString BookKey::wrongKeyHint()
{
    const QString source = ownKeySource();
    // The hint names the shop's key source only when one is given, so it lists exactly the keys
    // apply() tried.
    const QString tried = source.isEmpty()
                              ? QStringLiteral("已试过程序的默认密码。")
                              : QStringLiteral("已试过本店的密码（来自%1）和程序的默认密码，都不对。").arg(source);
    return QStringLiteral("\n%1如果这个地址簿设了本店自己的密码，请把密码写在密码文件“%2”的第一行"
                          "（或用环境变量 CORVANE_BOOK_KEY_FILE 指定密码文件），然后再打开。")
        .arg(tried, native(userKeyFile()));
}

void BookKey::rekey(const QString& fileName, const QByteArray& newKey)
{
    if (newKey.isEmpty())
        throw Error(QStringLiteral("新密码是空的：地址簿“%1”没有改动。").arg(native(fileName)));
    if (!QFileInfo(fileName).isFile())
        throw Error(QStringLiteral("地址簿“%1”不存在。").arg(native(fileName)));
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // The handle is closed on every throw below; it is released before the final close, so that
    // the result of that close can be checked.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // Builds the Error from the engine's message, or from the code's text when there is no handle,
    // and adds the key hint when the code is NOTADB.
    const auto failed = [&](int code) {
        QString text =
            addressBookFailure(fileName, code, QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code)));
        if ((code & 0xff) == SQLITE_NOTADB)
            text += wrongKeyHint();
        return Error(text + QStringLiteral("\n地址簿的密码没有改动。"));
    };
    if (rc != SQLITE_OK)
        throw failed(rc);
    sqlite3_busy_timeout(raw, Connection::BusyTimeoutMs);
    // The file must first open with its current key; sqlite3_rekey changes the key of a handle
    // that can already read the file.
    if ((rc = apply(raw, fileName)) != SQLITE_OK)
        throw failed(rc);
    // Every page is written again under the new key in one transaction of the rollback journal.
    if ((rc = sqlite3_rekey(raw, newKey.constData(), int(newKey.size()))) != SQLITE_OK)
        throw failed(rc);
    {
        const QMutexLocker lock(&keysMutex);
        // The remembered password no longer opens this file, so it is forgotten, and the next
        // apply() tries the keys in their default order.
        openedWith().remove(saltOf(fileName));
    }
    // Closing is checked separately, so that a close that fails is reported too.
    if (sqlite3_close(db.release()) != SQLITE_OK)
        throw Error(QStringLiteral("无法关闭地址簿“%1”。").arg(native(fileName)));
}

}
