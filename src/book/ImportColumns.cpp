/*
 * Maps a sheet's header onto the recipient columns and builds each row's values: cells under
 * matching headers are copied, and columns with no match are filled by recognizing one combined
 * address column when the sheet has one. The constructor reads the header first; valuesOf then
 * runs once per data row and collects a line for each row recognition left short, which
 * unsplitRowsText turns into the closing message.
 */
#include "book/ImportColumns.h"
#include "book/Connection.h"
#include "core/Error.h"
#include "recognition/AddressRecognizer.h"

namespace corvane {

namespace {

const QStringList combinedHeaders{QStringLiteral("收件信息"), QStringLiteral("收货信息")};

// The columns the combined column's recognition fills, with what each takes from it.
const QVector<QPair<QString, QString RecognizedAddress::*>> recognizedColumns{
    {QStringLiteral("姓名"), &RecognizedAddress::name},     {QStringLiteral("城市"), &RecognizedAddress::city},
    {QStringLiteral("邮编"), &RecognizedAddress::postcode}, {QStringLiteral("地址"), &RecognizedAddress::address},
    {QStringLiteral("手机"), &RecognizedAddress::mobile},   {QStringLiteral("电话"), &RecognizedAddress::phone},
};

// Returns nullptr for a column recognition does not fill, which the constructor reads as false.
QString RecognizedAddress::*recognizedField(const QString& column)
{
    for (const auto& [name, field] : recognizedColumns)
        if (name == column)
            return field;
    return nullptr;
}

}

ImportColumns::ImportColumns(const QStringList& header, const QString& fileName)
{
    // The first name in the list that the header holds wins; once one is found, later names are
    // not looked up.
    for (const QString& name : combinedHeaders) {
        if (m_combined < 0)
            m_combined = int(header.indexOf(name));
    }
    QStringList missing;
    for (const QString& column : Connection::recipientColumns()) {
        m_source << int(header.indexOf(column));
        // A missing column is excused only when a combined column exists and recognition fills
        // that column.
        if (m_source.back() < 0 && !(m_combined >= 0 && recognizedField(column)))
            missing << column;
    }
    if (!missing.isEmpty())
        throw Error(QStringLiteral("“%1”的首行缺少列：%2").arg(fileName, missing.join(QStringLiteral("、"))));
    // A combined column beside all six of its own columns has nothing to fill.
    if (!m_source.contains(-1))
        m_combined = -1;
}

QStringList ImportColumns::valuesOf(const QStringList& cells, int sheetRow)
{
    const QStringList& columns = Connection::recipientColumns();
    QStringList values;
    for (int i = 0; i < columns.size(); ++i)
        values << (m_source[i] >= 0 ? cells.value(m_source[i]) : QString());
    if (m_combined < 0)
        return values;

    const RecognizedAddress found = recognizeAddress(cells.value(m_combined));
    for (int i = 0; i < columns.size(); ++i) {
        if (m_source[i] < 0)
            values[i] = found.*recognizedField(columns[i]);
    }
    // Only what this row asked of the recognition counts; 邮编 is often not given at all, and a
    // mobile or a landline is enough.
    QStringList missing;
    for (const QString& column : {QStringLiteral("姓名"), QStringLiteral("城市"), QStringLiteral("地址")}) {
        const int i = int(columns.indexOf(column));
        if (m_source[i] < 0 && values[i].isEmpty())
            missing << column;
    }
    const int mobile = int(columns.indexOf(QStringLiteral("手机"))), phone = int(columns.indexOf(QStringLiteral("电话")));
    // Checked only when at least one of the two came from recognition.
    if ((m_source[mobile] < 0 || m_source[phone] < 0) && values[mobile].isEmpty() && values[phone].isEmpty())
        missing << QStringLiteral("手机或电话");
    if (!missing.isEmpty()) {
        QString line = QStringLiteral("第 %1 行：缺少%2").arg(sheetRow).arg(missing.join(QStringLiteral("、")));
        const QStringList ambiguous = found.notes.filter(QStringLiteral("多个城市"));
        if (!ambiguous.isEmpty())
            line += QStringLiteral("（%1）").arg(ambiguous.join(QStringLiteral("；")));
        m_unsplit << line;
    }
    return values;
}

QString unsplitRowsText(const QStringList& unsplit)
{
    if (unsplit.isEmpty())
        return {};
    // With 25 rows left unsplit, the first 20 lines are shown and then one line for the other 5.
    const int shown = 20;
    QString text = QStringLiteral("\n\n以下 %1 行的收件信息没有完整拆开，请到导入的列表里补全：\n").arg(unsplit.size());
    text += unsplit.mid(0, shown).join(QLatin1Char('\n'));
    if (unsplit.size() > shown)
        text += QStringLiteral("\n……另有 %1 行").arg(unsplit.size() - shown);
    return text;
}

}
