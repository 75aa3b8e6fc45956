#pragma once
#include "workbooks/WorkbookReader.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QVector>

namespace corvane {

// One sheet of a BIFF5 (Excel 5/95) or BIFF8 (Excel 97 and later) .xls workbook: the workbook
// stream is taken out of the OLE2 compound file through libgsf and its records are read here.
// BIFF5 text is decoded by the workbook's code page (936 is GBK). The stream is held in memory
// (at most WorkbookLimits::MaxPartBytes); each cell of the sheet costs 8 bytes more until its row
// is handed out, and its text is made only then.
class XlsSheetReader : public WorkbookReader {
public:
    // Throws corvane::Error when the file is no readable workbook or has no sheet of that name.
    XlsSheetReader(const QString& fileName, const QString& sheetName);
    // The same over a workbook stream already out of its container.
    XlsSheetReader(const QString& fileName, const QByteArray& workbookStream, const QString& sheetName);

    // The workbook stream ("Workbook", or "Book" in BIFF5) of an OLE2 compound file.
    static QByteArray workbookStreamOf(const QString& fileName);

protected:
    bool nextRow(QStringList& cells) override;

private:
    enum class Kind : quint8 { Text, Double, Rk, Boolean, Error };
    struct Cell {
        quint16 row;
        quint16 column;
        quint32 kindAndValue;   // Kind in the top 3 bits; a string's number, an offset into the stream or a code
    };
    class Records;
    class Strings;

    void readGlobals(const QString& sheetName);
    void readSheet(qsizetype bofOffset);
    QString cellText(const Cell& cell) const;
    QString numberText(double value, quint16 xf) const;

    QByteArray m_stream;
    bool m_biff8 = true;
    QStringDecoder m_codePage;   // BIFF5 text
    // Strings: the shared-string table first, then the cells' own text; one buffer, with offsets.
    QString m_text;
    QVector<quint32> m_textOffsets;   // one more than there are strings
    qsizetype m_sharedStrings = 0;
    QVector<bool> m_dateXf;   // per cell format: a number shown as a date
    bool m_date1904 = false;
    QVector<Cell> m_cells;   // ordered by row, then column
    qsizetype m_nextCell = 0;
    int m_nextRow = 0;
    int m_lastRow = -1;
};

}
