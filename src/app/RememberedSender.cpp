/*
 * Keeps the current sender row in the book's settings under "sender", as compact JSON of column
 * name to value, and on restore makes the best-matching row current again. Nothing is written for
 * a read-only connection, an inactive list or a list without a current row.
 */
#include "app/RememberedSender.h"

#include "book/BookSettings.h"
#include "book/List.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

const QString settingName = QStringLiteral("sender");

// Every column's value is keyed by its name, so a stored row compares whole against a fresh one.
QJsonObject rowValues(const List& senders, int row)
{
    QJsonObject values;
    const QStringList columns = senders.columns();
    for (int c = 0; c < columns.size(); ++c)
        values.insert(columns.at(c), senders.value(row, c));
    return values;
}

}

void rememberSender(List& senders)
{
    const int row = senders.currentRow();
    if (!senders.isActive() || row < 0 || senders.connection()->readOnly())
        return;
    BookSettings(*senders.connection())
        .setValue(settingName, QString::fromUtf8(QJsonDocument(rowValues(senders, row)).toJson(QJsonDocument::Compact)));
}

bool restoreRememberedSender(List& senders)
{
    if (!senders.isActive())
        return false;
    const QJsonObject remembered =
        QJsonDocument::fromJson(BookSettings(*senders.connection()).value(settingName).toUtf8()).object();
    if (remembered.isEmpty())
        return false;
    const QString name = remembered.value(QStringLiteral("姓名")).toString();
    const QString mobile = remembered.value(QStringLiteral("手机")).toString();
    const int nameColumn = senders.columnIndex(QStringLiteral("姓名"));
    const int mobileColumn = senders.columnIndex(QStringLiteral("手机"));
    // Best first: the same row, the same name and mobile, the same name.
    int best = -1;
    int bestRank = 0;
    for (int row = 0; row < senders.rowCount() && bestRank < 3; ++row) {
        int rank = 0;
        // Example: the stored row itself ranks 3 and ends the search; a row whose address changed
        // ranks 2; a row whose mobile changed ranks 1.
        if (rowValues(senders, row) == remembered)
            rank = 3;
        else if (senders.value(row, nameColumn) == name && senders.value(row, mobileColumn) == mobile)
            rank = 2;
        else if (!name.isEmpty() && senders.value(row, nameColumn) == name)
            rank = 1;
        // Strictly greater, so among equal ranks the first row wins.
        if (rank > bestRank) {
            best = row;
            bestRank = rank;
        }
    }
    if (best < 0)
        return false;
    senders.setCurrentRow(best);
    return true;
}

}
