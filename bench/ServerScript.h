#pragma once
#include <QProcess>
#include <QString>
#include <QtGlobal>

// Runs scripts/test-postgres.sh ACTION FOLDER ("start" gives the server's connection string,
// "stop" ends it); a failure ends the benchmark with the script's own words.
inline QString serverScript(const QString& action, const QString& folder)
{
    QProcess process;
    process.start(QStringLiteral(CORVANE_SOURCE_DIR "/scripts/test-postgres.sh"), {action, folder});
    process.waitForFinished(120000);
    if (process.exitCode() != 0)
        qFatal("test-postgres.sh %s: %s", qPrintable(action), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}
