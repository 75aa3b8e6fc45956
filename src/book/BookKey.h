#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;

namespace corvane {

// The password a book file is encrypted with. Every book opens with the program's own key unless
// the shop gave it a password of its own (corvane-mkdb --rekey); that one is read from, in order,
// CORVANE_BOOK_KEY (the password itself), the file CORVANE_BOOK_KEY_FILE names, or the user's key
// file $XDG_CONFIG_HOME/corvane/book.key, its first line. A book without a password of its own
// still opens with the program's key when one is given.
class BookKey {
public:
    static QByteArray programKey();
    // The shop's password, empty when none is given; throws corvane::Error when a key file named
    // cannot be read or holds no password.
    static QByteArray ownKey();
    // Where ownKey() came from, in words for a message; empty when none is given.
    static QString ownKeySource();
    // The key a book made now is encrypted with: the shop's when given, else the program's.
    static QByteArray forNewBook();
    // $XDG_CONFIG_HOME/corvane/book.key
    static QString userKeyFile();

    // Keys a fresh handle on `fileName` and reads its first page: with the shop's password, else
    // the program's (the one that opened this file before first). Returns the engine's code of the
    // last try (SQLITE_NOTADB when no key opens it).
    static int apply(sqlite3* db, const QString& fileName);
    // The password apply() last opened `fileName` with; forNewBook() for a file not opened yet.
    static QByteArray keyThatOpened(const QString& fileName);
    // Told after "not an address book, or the wrong password": how to give the shop's password.
    static QString wrongKeyHint();

    // Re-encrypts the book with `newKey` (the program's key: no password of its own any more).
    // Throws corvane::Error naming the file and the cause; a wrong current key says so.
    static void rekey(const QString& fileName, const QByteArray& newKey);
    // Reads a password from the first line of `file`; throws corvane::Error.
    static QByteArray readKeyFile(const QString& file);
};

}
