// Importing 10,000 recipients from .xls, .xlsx and .csv into excel, exporting 10,000 to .xls,
// and the heap the .xlsx and .csv readers use at 10,000 and 100,000 rows.
#include "book/Connection.h"
#include "book/List.h"
#include "book/ListExport.h"
#include "book/SpreadsheetImport.h"
#include "workbooks/WorkbookReader.h"
#include "workbooks/XlsWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <quazip.h>
#include <quazipfile.h>

using namespace corvane;

namespace {

// The header row of every generated file. The .xlsx writer turns a column index into a single
// letter counted from 'A', so each header and data row is written with one letter per cell.
const QStringList& columns()
{
    return Connection::recipientColumns();
}

// A believable recipient; every text differs from row to row, as in a real list.
QStringList recipient(int i)
{
    static const QString family = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    return {family[i % family.size()] + QStringLiteral("先生%1").arg(i),
            "上海",
            QStringLiteral("上海第%1贸易有限公司").arg(i),
            "200120",
            QStringLiteral("上海市浦东新区世纪大道%1号金茂大厦%2楼\n前台").arg(i).arg(i % 88),
            QString::number(13000000000LL + qint64(i) * 7919 % 999999999),
            "021-50471234",
            "服装",
            QString::number(i % 5 + 1),
            i % 3 ? QString() : QStringLiteral("加急")};
}

QString xmlEscaped(const QString& s)
{
    return s.toHtmlEscaped();
}

// Writes the smallest .xlsx package the reader accepts: content types, package and workbook
// relationships, one sheet and a shared-string table. The strings and the sheet are gathered in
// memory and added to the zip only after the last row.
void writeXlsx(const QString& path, int rows)
{
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    auto add = [&](const QString& name, const QByteArray& data) {
        QuaZipFile f(&zip);
        f.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        f.write(data);
        f.close();
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    add("_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>");
    add("xl/workbook.xml",
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/></Relationships>");
    QByteArray strings =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // The index of the next shared string. Every non-empty text cell appends its own entry, with
    // no merging of duplicates, so a cell's index is always its position in the sst.
    int next = 0;
    auto row = [&](int r, const QStringList& cells) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < cells.size(); ++c) {
            // The cell reference is a column letter and a 1-based row, so r = 0, c = 2 gives "C1".
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            // In data rows, column 5 (the mobile) is written as a plain numeric cell, so the
            // reader has to turn a number back into text. Empty texts get no cell at all, which
            // leaves gaps in the row that the reader must fill.
            if (r > 0 && c == 5) {
                sheet += "<c r=\"" + ref + "\"><v>" + cells[c].toUtf8() + "</v></c>";   // mobile as a number
            } else if (!cells[c].isEmpty()) {
                strings += "<si><t>" + xmlEscaped(cells[c]).toUtf8() + "</t></si>";
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(next++) + "</v></c>";
            }
        }
        sheet += "</row>";
    };
    row(0, columns());
    for (int i = 0; i < rows; ++i)
        row(i + 1, recipient(i));
    add("xl/sharedStrings.xml", strings + "</sst>");
    add("xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
    zip.close();
}

// Writes UTF-8 CSV with every cell in quotes, inner quotes doubled and CRLF line ends. The
// address's embedded newline therefore stays inside a quoted field.
void writeCsv(const QString& path, int rows)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    auto line = [&](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells)
            quoted << QLatin1Char('"') + QString(c).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        f.write(quoted.join(QLatin1Char(',')).toUtf8() + "\r\n");
    };
    line(columns());
    for (int i = 0; i < rows; ++i)
        line(recipient(i));
}

void writeXls(const QString& path, int rows)
{
    // The callback builds a fresh recipient for every cell, ten times per row. This happens while
    // the file is written, outside any timed section.
    XlsWriter::save(path, columns(), rows, [](int r, int c) { return recipient(r)[c]; });
}

// Median wall-clock time, and the median processor time beside it: on a shared, busy machine
// the wall clock also counts the time other programs had the processor.
double medianMs(int runs, const std::function<void()>& work, double* cpuMs = nullptr)
{
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // std::clock counts processor time for the whole process, while QElapsedTimer counts wall
        // time for the same run.
        const std::clock_t c = std::clock();
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC);
    }
    // The two lists are sorted separately, so the wall and processor medians can come from
    // different runs. With 5 runs each median is the third value. runs must be at least 1.
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    if (cpuMs)
        *cpuMs = cpu[cpu.size() / 2];
    return times[times.size() / 2];
}

size_t heapInUse()
{
    // The bytes glibc's allocator reports as handed out (mallinfo2's uordblks), not the process's
    // resident size.
    return mallinfo2().uordblks;
}

// The most heap in use while a reader goes through every row of the file, above where it started.
double readerHeapMb(const QString& path, int* rowsRead)
{
    malloc_trim(0);
    const size_t start = heapInUse();
    size_t peak = start;
    {
        // The inner block destroys the reader before the result is computed. The heap is sampled
        // every 500 rows and once at the end, so 10,000 rows give 21 samples and a spike between
        // samples goes unseen.
        std::unique_ptr<WorkbookReader> reader = openImportSheet(path);
        QStringList cells;
        int n = 0;
        while (reader->readRow(cells)) {
            if (++n % 500 == 0)
                peak = std::max(peak, heapInUse());
        }
        peak = std::max(peak, heapInUse());
        *rowsRead = n;
    }
    // peak starts at start and only grows, so the difference cannot underflow.
    return double(peak - start) / (1024.0 * 1024.0);
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString database = dir.filePath("data.mdb");
    // A fresh database in the temporary directory, removed along with it when dir goes out of
    // scope.
    Connection::createDatabase(database);
    Connection connection(database);
    connection.open();

    const int rows = 10000;
    struct Format {
        const char* name;
        const char* file;
        void (*write)(const QString&, int);
    };
    const Format formats[] = {{".xls", "list.xls", writeXls},
                              {".xlsx", "list.xlsx", writeXlsx},
                              {".csv", "list.csv", writeCsv}};
    for (const Format& f : formats) {
        const QString path = dir.filePath(f.file);
        // Each file is written once before timing, so only the import is measured.
        f.write(path, rows);
        int imported = 0;
        double cpu = 0;
        const double ms = medianMs(
            5,
            [&] {
                // Every timed run empties excel first so that each import starts from the same
                // state. The delete's own time is counted in the median. imported keeps the count
                // from the last run.
                connection.execute("DELETE FROM excel");
                imported = importWorkbookIntoExcel(connection, path);
            },
            &cpu);
        std::printf("import %d rows from %-5s into excel: %7.1f ms, processor %6.1f ms (median of 5; goal <= 1000 ms), "
                    "%d rows\n",
                    rows, f.name, ms, cpu, imported);
    }

    // Export of 10,000 recipients from the list, as "数据导出" does it.
    connection.execute("INSERT INTO inr SELECT * FROM excel");
    // inr is filled from what the last import left in excel, which is the .csv rows, because every
    // run empties excel before importing.
    List list(&connection);
    list.setStatement("select * from inr");
    list.open();
    const QString exported = dir.filePath("export.xls");
    double exportCpu = 0;
    // Each of the five runs overwrites the same export file.
    const double exportMs = medianMs(
        5, [&] { exportListToXls(list, exported); }, &exportCpu);
    std::printf("export %d recipients to .xls:          %7.1f ms, processor %6.1f ms (median of 5; goal <= 1000 ms), "
                "%lld bytes\n",
                list.rowCount(), exportMs, exportCpu, static_cast<long long>(QFileInfo(exported).size()));

    // Heap while reading: the same for ten times the rows means memory is flat in the row count.
    for (const Format& f : {formats[1], formats[2]}) {
        // Only the .xlsx and .csv readers are measured. A flat figure from 10,000 to 100,000 rows
        // shows the reader holds no per-row state.
        for (int n : {10000, 100000}) {
            // For example "heap-10000-list.xlsx", so each size gets its own file.
            const QString path = dir.filePath(QStringLiteral("heap-%1-%2").arg(n).arg(QString::fromLatin1(f.file)));
            f.write(path, n);
            int read = 0;
            const double mb = readerHeapMb(path, &read);
            std::printf("reading %6d rows of %-5s: peak heap %.2f MB above the start (%d rows read)\n", n, f.name, mb,
                        read);
            // Each file is removed as soon as it has been read, so at most one large file sits in
            // the temporary directory.
            QFile::remove(path);
        }
    }
    return 0;
}
