/*
 * Reprints logged sheets. Entries are grouped by window name and template number. Each group is
 * laid out on a fresh catalogue with that window's saved calibration and fed row by row from its
 * log entries through LoggedSheets. It is then previewed with a PrintLogRecorder that links each
 * printed page back to the entry it came from. The page, rows and recorder are locals of one loop
 * pass, so they last only while page.preview() runs.
 */
#include "printwindows/Reprint.h"

#include "output/ReportDataSet.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "printwindows/PrintLogRecorder.h"
#include "printwindows/SavedCalibration.h"
#include "printwindows/WindowAdoption.h"
#include "templates/Catalogue.h"

namespace corvane {

namespace {

// The logged sheets as a report page's rows.
class LoggedSheets : public ReportDataSet {
public:
    explicit LoggedSheets(QList<PrintLogEntry> entries) : m_entries(std::move(entries)) {}
    bool isOpen() const override { return true; }
    int recordCount() const override { return int(m_entries.size()); }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_entries.size(); }
    // Past the last row there is no current entry, and the readers then give empty strings.
    const PrintLogEntry* current() const { return eof() ? nullptr : &m_entries.at(m_row); }
    // Rows are counted from 1 here. A number outside 1..size gives 0.
    qint64 idOfRow(int row) const { return row >= 1 && row <= m_entries.size() ? m_entries.at(row - 1).id : 0; }

private:
    QList<PrintLogEntry> m_entries;
    qsizetype m_row = 0;
};

}

void reprintEntries(Connection& book, const QList<PrintLogEntry>& entries, QWidget* owner)
{
    // One run per window and template, in the order the entries first name them.
    QList<QPair<QString, int>> groups;
    // Equal pairs collapse into one group, kept in the order of first appearance.
    for (const PrintLogEntry& e : entries)
        if (!groups.contains(qMakePair(e.window, e.templateNumber)))
            groups.append(qMakePair(e.window, e.templateNumber));
    for (const auto& [windowName, templateNumber] : groups) {
        // A window name that does not parse is treated as Dd.
        const PrintWindowKind window = parsePrintWindowKind(windowName).value_or(PrintWindowKind::Dd);
        QList<PrintLogEntry> sheets;
        for (const PrintLogEntry& e : entries)
            if (e.window == windowName && e.templateNumber == templateNumber)
                sheets.append(e);
        Catalogue catalogue(window);
        // Without saved defaults, a default Calibration is applied.
        applyCalibration(catalogue, savedCalibration(book, window).value_or(Calibration{}), templateNumber);
        LoggedSheets rows(sheets);
        // reader(true) reads sender values and reader(false) recipient values. Both read from the
        // entry under the data set's cursor, so the values are the ones stored in the log.
        const auto reader = [&rows](bool sender) {
            return [&rows, sender](const QString& column) {
                const PrintLogEntry* e = rows.current();
                return e ? e->value(sender, column) : QString();
            };
        };
        TemplateReportPage page(catalogue.waybillTemplate(templateNumber), SlotRows{reader(true), reader(false)});
        page.dataSet = &rows;
        page.reportTitle =
            QStringLiteral("重打 · %1 · %2 张").arg(catalogue.waybillTemplate(templateNumber).caption).arg(sheets.size());
        PrintLogRecorder recorder(page, book, window);
        // Page n maps to the id of the entry in row n, which lets the new log entries name what
        // they reprint.
        recorder.setReprintSource([&rows](int n) { return rows.idOfRow(n); });
        // The connections have the page as context, so they end with it.
        QObject::connect(&page, &ReportPage::previewOpened, &page,
                         [owner](PreviewWindow* preview) { adoptWindow(owner, preview); });
        QObject::connect(&page, &ReportPage::printStarted, &page,
                         [owner](PageRun*, QWidget* progress) { adoptWindow(owner, progress); });
        page.preview();
    }
}

}
