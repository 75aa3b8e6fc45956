// The print windows: start-up with the four windows, opening a window on a template, the first
// page of a 2,000-row batch preview and its memory, and the batch's layout and PDF rates
// through a batch window's own report page.
#include "ProcessMemory.h"
#include "app/Desktop.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "book/Connection.h"
#include "book/DemoData.h"
#include "core/Dialogs.h"
#include "output/PageRun.h"
#include "output/TemplateReportPage.h"
#include "outputwindows/PreviewWindow.h"
#include "outputwindows/WidgetReportWindows.h"
#include "printing/PdfFilePrintingSystem.h"
#include "printwindows/BatchQuery.h"
#include "printwindows/PrintWindow.h"
#include "printwindows/TemplateMenus.h"
#include "typesetting/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace corvane;
using namespace corvane::bench;

namespace {

// Every desktop hook is a no-op and grabHelpKey reports false, so the benchmark writes no shortcut
// and opens nothing outside the process.
class QuietDesktop : public Desktop {
public:
    void writeShortcut() override {}
    void open(const QUrl&) override {}
    bool grabHelpKey(std::function<void()>) override { return false; }
    void releaseHelpKey() override {}
};

// Messages go to stderr and are always answered Ok, and both file choosers return an empty string,
// so no modal dialog can stall a timed step.
class QuietDialogs : public Dialogs {
public:
    MessageResult message(QWidget*, const QString&, const QString& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
        return MessageResult::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

// inr holds exactly `rows` generated recipients.
void fillRecipients(int rows)
{
    // The delete and every insert sit between one begin and commit, so inr goes from its old rows
    // to exactly `rows` new ones in one transaction.
    Connection connection;
    connection.open();
    connection.execute(QStringLiteral("begin"));
    connection.execute(QStringLiteral("delete from inr"));
    // Cities repeat every eight rows through r % 8.
    static const QStringList cities{"北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "南京"};
    for (int r = 0; r < rows; ++r) {
        const QString city = cities[r % 8];
        // For r = 13 this writes 收件人13, city 成都, unit suffix 13, postcode 100013, address 13号13室,
        // mobile 13910000013, phone 010-61000013 and quantity 1 + 13 % 5 = 4.
        connection.execute(QStringLiteral("insert into inr (姓名, 城市, 收件单位, 邮编, 地址, 手机, 电话, 内件品名, 数量) "
                                          "values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
                           {QStringLiteral("收件人%1").arg(r), city,
                            city + QStringLiteral("贸易有限公司第%1分部").arg(r % 50), QString::number(100000 + r),
                            city + QStringLiteral("市人民路%1号%2室").arg(r % 997).arg(r % 601),
                            QStringLiteral("139%1").arg(10000000 + r), QStringLiteral("010-6%1").arg(1000000 + r),
                            QStringLiteral("茶叶礼盒"), QString::number(1 + r % 5)});
    }
    connection.execute(QStringLiteral("commit"));
}

// Nanoseconds to milliseconds as a double, so 2,500,000 ns gives 2.5.
double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The two times stay -1 until their event is seen, so a preview that never shows a page prints -1.
struct PreviewFigures {
    double firstPageMs = -1;
    double allPagesMs = -1;
    int pages = 0;
    long peakKb = 0;
};

// 批量预览 in an open batch window: time to the first finished page and to the last.
PreviewFigures batchPreview(PrintWindow& window)
{
    PreviewFigures figures;
    // The page of the template the window currently shows is the one whose preview run is watched.
    TemplateReportPage& page = window.reportPage(window.shownTemplate());
    QElapsedTimer timer;
    QPointer<PreviewWindow> shown;
    // When the preview window opens, it is remembered and its run's pageAvailable is hooked: the
    // first signal fixes the time to the first page, and each signal updates the page count.
    QMetaObject::Connection opened =
        QObject::connect(&page, &ReportPage::previewOpened, &window, [&](PreviewWindow* preview) {
            shown = preview;
            PageRun* run = page.previewRun();
            QObject::connect(run, &PageRun::pageAvailable, &window, [&figures, &timer](int pages) {
                if (figures.firstPageMs < 0)
                    figures.firstPageMs = msSince(timer);
                figures.pages = pages;
            });
        });
    // Polled every millisecond: once the run reports Finished and the preview window still exists,
    // the total time, the finished page count and the VmHWM peak are taken, and the preview is
    // closed.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&] {
        PageRun* run = page.previewRun();
        if (run && run->status() == PageRun::Status::Finished && shown) {
            figures.allPagesMs = msSince(timer);
            figures.pages = run->pagesFinished();
            figures.peakKb = statusKb("VmHWM:");
            shown->close();
        }
    });
    poll->start(1);
    // The peak is reset before the clock starts, so VmHWM reflects only this preview.
    resetPeak();
    timer.start();
    window.preview();
    // The poll timer and the previewOpened hook are removed once preview() returns, so a later
    // preview on the same page does not trigger them.
    delete poll;
    QObject::disconnect(opened);
    return figures;
}

struct RateFigures {
    int pages = 0;
    double seconds = 0;
};

// The given printing system is attached only for this layout and detached afterwards. Progress
// display is off, and the time covers page.layout alone, into a fresh PageRun with the chosen
// destination.
RateFigures layOut(PrintWindow& window, int templateNumber, PrintingSystem& system, PageRun::Destination destination)
{
    TemplateReportPage& page = window.reportPage(templateNumber);
    page.setPrintingSystem(&system);
    page.showProgress = false;
    PageRun run(system);
    run.setDestination(destination);
    QElapsedTimer timer;
    timer.start();
    page.layout(run);
    RateFigures figures{run.pageCount(), timer.nsecsElapsed() / 1e9};
    page.setPrintingSystem(nullptr);
    return figures;
}

}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    useWindowServices();
    QuietDesktop desktop;
    Desktop::install(&desktop);
    QuietDialogs dialogs;
    Dialogs::install(&dialogs);

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The temporary directory becomes the current one, so data.mdb and batch.pdf are created
    // there; the old directory is restored at the end.
    QDir::setCurrent(dir.path());
    Connection::createDatabase(QStringLiteral("data.mdb"));
    {
        Connection connection;
        connection.open();
        addDemoRows(connection);
    }
    // inr is replaced by 2,000 generated rows after the demo rows are added.
    fillRecipients(2000);
    PdfFilePrintingSystem printing(dir.filePath(QStringLiteral("batch.pdf")));
    PrintingSystem::install(&printing);

    // Start-up as the program does it: main window, FormCreate, the four print windows, shown.
    // The same steps as createMainWindow, timed apart.
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>();
    form->startUp();
    // The three readings are cumulative from one start, so the print windows' own share printed is
    // created minus mainWindow.
    const double mainWindow = msSince(timer);
    form->createPrintWindows();
    const double created = msSince(timer);
    form->show();
    // Pending events are processed so the show completes before the time is read.
    QCoreApplication::processEvents();
    const double shown = msSince(timer);
    std::printf("printwindows: start-up over 2,000 recipients: main window %.0f ms, + four print windows %.0f ms, "
                "main window shown at %.0f ms (goal <= 400 ms)\n",
                mainWindow, created - mainWindow, shown);

    // Opening a window on a template: the entry's whole action up to the window shown.
    double worstFirst = 0, worstAgain = 0;
    for (PrintWindowKind kind : allPrintWindowKinds) {
        PrintWindow& window = *form->printWindow(kind);
        // Pass 0 is each template's first opening and pass 1 a repeat; the worst time of each pass
        // is kept apart.
        for (int pass = 0; pass < 2; ++pass) {
            for (int templateNumber : {1, 9, 18}) {
                TemplateChoice choice;
                // The last menu row with the number fills the choice; with no match the choice
                // stays default-constructed.
                for (const TemplateMenuRow& row : templateMenuRows())
                    if (row.templateNumber == templateNumber)
                        choice = {kind, QString(), templateNumber, QString::fromUtf8(row.windowCaption), row.height};
                timer.start();
                window.prepare(choice.windowCaption, choice.templateNumber, choice.height);
                window.show();
                QCoreApplication::processEvents();
                const double ms = msSince(timer);
                if (qEnvironmentVariableIsSet("CORVANE_BENCH_DETAIL"))
                    std::printf("  %s template %d: %.1f ms\n", window.traits().objectName, templateNumber, ms);
                (pass == 0 ? worstFirst : worstAgain) = qMax(pass == 0 ? worstFirst : worstAgain, ms);
                window.hide();
            }
        }
    }
    std::printf("printwindows: opening a print window on a template: worst %.1f ms the first time, %.1f ms again "
                "(goal <= 100 ms)\n",
                worstFirst, worstAgain);

    // Batch preview: first page and memory over 200 and 2,000 rows.
    PrintWindow& batch = *form->printWindow(PrintWindowKind::Pd);
    for (int rows : {200, 2000}) {
        // Rows are refilled before prepare, show and requery, so the window's query sees the new
        // count of 200 or 2,000.
        fillRecipients(rows);
        batch.prepare(QStringLiteral("EMS快递单模板"), 1, 592);
        batch.show();
        QCoreApplication::processEvents();
        batch.requery();
        const PreviewFigures figures = batchPreview(batch);
        std::printf("printwindows: 批量预览 over %d rows: first page %.0f ms, all %d pages %.0f ms, peak RSS %.1f MB "
                    "(goal: first page <= 200 ms, all 2,000 pages <= 1 s, memory flat)\n",
                    rows, figures.firstPageMs, figures.pages, figures.allPagesMs, figures.peakKb / 1024.0);
        batch.hide();
    }

    // The batch's rates through the Pd window's report page of template 1, same rows as bench_output.
    batch.requery();
    // The first layout's figures are discarded so that only the second one counts.
    layOut(batch, 1, printing, PageRun::Destination::Preview);   // warm the caches
    const RateFigures store = layOut(batch, 1, printing, PageRun::Destination::Preview);
    std::printf("printwindows: TPdForm template 1, 2,000 rows into the page store: %d pages in %.2f s = %.0f pages/s\n",
                store.pages, store.seconds, store.pages / store.seconds);
    // The Printer destination goes through the installed PDF system into batch.pdf, whose size is
    // printed in MiB (1,048,576 bytes).
    const RateFigures pdf = layOut(batch, 1, printing, PageRun::Destination::Printer);
    std::printf(
        "printwindows: TPdForm template 1, 2,000 rows printed to PDF: %d pages in %.2f s = %.0f pages/s, %.1f MB file\n",
        pdf.pages, pdf.seconds, pdf.pages / pdf.seconds,
        QFileInfo(dir.filePath(QStringLiteral("batch.pdf"))).size() / 1048576.0);

    // The windows are destroyed before the services they were given are uninstalled, and the
    // working directory is restored before the temporary directory goes out of scope.
    form.reset();
    PrintingSystem::install(nullptr);
    Dialogs::install(nullptr);
    Desktop::install(nullptr);
    QDir::setCurrent(previous);
    return 0;
}
