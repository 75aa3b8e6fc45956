#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

// The windowed program's command line: `corvane [--book FILE | --server CONNINFO]`, `--version`, `--help`.
struct StartOptions {
    QString book;     // --book FILE; empty: the usual choice (OpenBook)
    QString server;   // --server CONNINFO: the book shared on a PostgreSQL server
    // Set when the command line is answered without a window: --help and --version (0, the
    // text on standard output) or a mistake (2, the message and the usage on standard error).
    std::optional<int> exitStatus;
    QString text;
};

// `arguments` without the program's name.
StartOptions parseStartOptions(const QStringList& arguments);

// The program's version, the package's.
QString programVersion();

}
