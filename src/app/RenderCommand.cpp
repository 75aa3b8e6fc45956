/*
 * Runs the render command. The arguments become a RenderOptions; then render opens the book file
 * or server, stands on the sender row and on one recipient row or the whole recipient list, and
 * lays the chosen template out with the window's saved calibration and the given moves. It then
 * either only checks the layout or prints to a PDF file or a printer. Printing to a printer goes
 * through a PrintLogRecorder unless --no-log is given, and --first-number numbers the forms in
 * that log. Exit status is 0 on success, 2 for bad arguments, 1 for other failures and 3 when
 * --check finds cut text.
 */
#include "app/CommandLine.h"
#include "app/Commands.h"

#include "book/Connection.h"
#include "book/List.h"
#include "book/OpenBook.h"
#include "book/ServerBackend.h"
#include "book/Table.h"
#include "core/ConsoleDialogs.h"
#include "core/Error.h"
#include "core/OutputFile.h"
#include "output/CutTextReport.h"
#include "output/PageRun.h"
#include "output/SheetPlan.h"
#include "output/TemplateReportPage.h"
#include "printing/PdfFilePrintingSystem.h"
#include "printing/QtPrintingSystem.h"
#include "printlog/WaybillNumber.h"
#include "printwindows/ListDataSet.h"
#include "printwindows/PrintLogRecorder.h"
#include "printwindows/SavedCalibration.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "templates/Catalogue.h"
#include "typesetting/Fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace corvane {

namespace {

// Rows with a value name take a value and the others are flags; parseArguments collects values
// only from rows that have one.
const OptionRow renderOptions[] = {
    {{"window"}, "dd|edd|pd|ped", "打印窗口"},
    {{"template"}, "N", "窗口模板目录中的第 N 个模板（1 到 33），或名为 N 的自定义模板"},
    {{"sender-row"}, "K", "寄件人取 outr 的第 K 行（默认 1）"},
    {{"recipient-row"}, "K", "收件人取 inr（dd）或 excel（edd）的第 K 行（默认 1）"},
    {{"move-x"}, "PX", "整体向右移动 PX 像素（可为负）"},
    {{"move-y"}, "PX", "整体向下移动 PX 像素（可为负）"},
    {{"shrink"}, nullptr, "放不下的文字缩小字号（最小 9 像素），同打印窗口的“自动缩小字号”（默认如此）"},
    {{"no-shrink"}, nullptr, "不缩小字号：放不下的文字按原字号截断"},
    {{"check"}, nullptr, "列出被截断的文字，有则退出状态为 3"},
    {{"book"}, "文件", "读这个地址簿文件"},
    {{"server"}, "连接串", "读 PostgreSQL 服务器上共用的地址簿（libpq 连接串，密码写在 ~/.pgpass）"},
    {{"pdf"}, "文件", "打印到 PDF 文件"},
    {{"printer"}, "名称", "打印到这台 CUPS 打印机"},
    {{"no-log"}, nullptr, "打印到 --printer 时不记打印记录（打印记录写不进地址簿时也照样打印）"},
    {{"first-number"}, "单号", "打印机里第一张快递单上印的单号：以后每张依次编号，记入打印记录"},
};

QString help()
{
    return QStringLiteral(
               "用法（usage）：corvane render --window dd|edd|pd|ped --template N|名称 [--sender-row K]\n"
               "      [--recipient-row K] [--move-x PX] [--move-y PX] [--shrink | --no-shrink] [--check]\n"
               "      [--book 文件 | --server 连接串]\n"
               "      [--pdf 文件 | --printer 名称 [--no-log | --first-number 单号]]\n"
               "用程序自己的排版把窗口模板目录中的第 N 个模板（或名为“名称”的自定义模板）排成快递单：寄件人取 outr 的第 K 行，收件人取\n"
               "inr（dd）或 excel（edd）的第 K 行；pd 和 ped 为 inr 或 excel 的每一行各打一页。\n"
               "地址簿读 --book 给的文件，否则读工作文件夹里的 data.mdb，再否则读用户自己的地址簿\n"
               "$XDG_DATA_HOME/corvane/data.mdb（没有时新建）；--server 读 PostgreSQL 服务器上共用的地址簿。\n"
               "放不下的文字和打印窗口一样自动缩小字号（窗口用“保存位置”存下的选择先用上），--no-shrink 保持原字号。\n"
               "--check 列出被截断的文字（页、栏位、完整内容、截掉的部分），有则退出状态为 3；不给 --pdf 或 --printer 时只排版，不打印。\n"
               "窗口用“保存位置”存在地址簿里的位置和字体先用上（--move-x、--move-y 在此之上再移动）；\n"
               "打印到 --printer 的每一张都记入地址簿的打印记录；打印记录写不进地址簿时什么也不打印，\n"
               "退出状态为 1（加 --no-log 则不记打印记录照样打印）。\n"
               "--first-number 给打印机里第一张快递单的单号（如 EA000000014CN 或 1234567890）：以后每张依次编号\n"
               "（S10 单号连同校验位），记入打印记录；单号不对时什么也不打印，退出状态为 2。\n选项：\n")
           + CommandLine::optionList(renderOptions);
}

// Every message is prefixed with the command's name and ends with a newline.
void printError(const QString& message)
{
    std::fprintf(stderr, "corvane render: %s\n", message.toLocal8Bit().constData());
}

struct RenderOptions {
    PrintWindowKind window = PrintWindowKind::Dd;
    // Zero when the template is given by name.
    int templateNumber = 0;
    QString templateName;   // a shop template, found in the book
    int senderRow = 1;
    int recipientRow = 1;
    int moveX = 0;
    int moveY = 0;
    QString pdfFile;
    QString printer;
    QString book;
    QString server;
    bool check = false;
    // When left empty, the window's saved choice decides, and without a saved choice text is
    // shrunk.
    std::optional<bool> shrink;   // --shrink or --no-shrink; otherwise as the window shrinks
    bool noLog = false;
    // Set only together with --printer and without --no-log.
    std::optional<WaybillNumber> firstNumber;
};

// A wrong argument found once the book is read (a box of numbers too short for the batch): exit 2.
struct ArgumentError : Error {
    using Error::Error;
};

std::optional<int> parseInt(const QString& text)
{
    // The whole text must be a number: an empty or partly numeric string gives nullopt.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Throws Error with the reason when the arguments are not usable.
RenderOptions parseArguments(const CommandLine& line)
{
    RenderOptions options;
    options.check = line.isSet(QStringLiteral("check"));
    if (line.isSet(QStringLiteral("shrink")) && line.isSet(QStringLiteral("no-shrink")))
        throw Error(QStringLiteral("--shrink 和 --no-shrink 只能给一个"));
    if (line.isSet(QStringLiteral("shrink")) || line.isSet(QStringLiteral("no-shrink")))
        options.shrink = line.isSet(QStringLiteral("shrink"));
    options.noLog = line.isSet(QStringLiteral("no-log"));
    bool haveWindow = false;
    QHash<QString, QString> values;
    // Given values are keyed with their leading dashes, as in "--window"; flags are read from the
    // line directly.
    for (const OptionRow& row : renderOptions) {
        if (row.valueName && line.isSet(row.names.constFirst()))
            values.insert(QStringLiteral("--") + row.names.constFirst(), line.value(row.names.constFirst()));
    }
    if (values.contains("--window")) {
        const auto kind = parsePrintWindowKind(values.value("--window"));
        if (!kind)
            throw Error(QStringLiteral("--window 应为 dd、edd、pd 或 ped，不是“%1”").arg(values.value("--window")));
        options.window = *kind;
        haveWindow = true;
    }
    if (!haveWindow)
        throw Error(QStringLiteral("要给 --window"));
    const auto number = parseInt(values.value("--template"));
    if (!values.contains("--template"))
        throw Error(QStringLiteral("要给 --template"));
    // Text that is not a number names a shop template; a number must lie in 1..templateCount.
    // Examples: "7" gives template 7, "0" is refused, and a name is kept trimmed.
    if (!number && !values.value("--template").trimmed().isEmpty())
        options.templateName = values.value("--template").trimmed();
    else if (!number || *number < 1 || *number > Catalogue::templateCount)
        throw Error(QStringLiteral("--template 应为 1 到 33 的数字，或一个自定义模板的名称"));
    else
        options.templateNumber = *number;
    struct IntOption {
        const char* name;
        int* target;
        bool positive;
    };
    // Row options must be 1 or more; moves may be zero or negative.
    for (const IntOption& o :
         {IntOption{"--sender-row", &options.senderRow, true}, IntOption{"--recipient-row", &options.recipientRow, true},
          IntOption{"--move-x", &options.moveX, false}, IntOption{"--move-y", &options.moveY, false}}) {
        const QString key = QString::fromLatin1(o.name);
        if (!values.contains(key))
            continue;
        const auto value = parseInt(values.value(key));
        if (!value || (o.positive && *value < 1))
            throw Error(QStringLiteral("%1 应为%2整数").arg(key, o.positive ? QStringLiteral("正") : QString()));
        *o.target = *value;
    }
    options.pdfFile = values.value("--pdf");
    options.printer = values.value("--printer");
    options.book = values.value("--book");
    if (values.contains("--book") && options.book.isEmpty())
        throw Error(QStringLiteral("--book 后面要给地址簿文件名"));
    options.server = values.value("--server");
    if (values.contains("--server")) {
        if (values.contains("--book"))
            throw Error(QStringLiteral("--book 文件 和 --server 连接串 只能给一个"));
        // A server string is checked here, before anything is opened; --book and --server exclude
        // each other.
        if (const QString problem = ServerBackend::conninfoProblem(options.server); !problem.isEmpty())
            throw Error(problem);
    }
    // --check alone only lays the pages out.
    const int destinations = int(!options.pdfFile.isEmpty()) + int(!options.printer.isEmpty());
    // --pdf together with --printer is refused, and so is giving neither without --check.
    if (destinations > 1 || (destinations == 0 && !options.check))
        throw Error(QStringLiteral("--pdf 文件 和 --printer 名称 要给且只给一个"));
    if (options.noLog && options.printer.isEmpty())
        throw Error(QStringLiteral("--no-log 只和 --printer 一起用：打印到 PDF 文件本来就不记打印记录"));
    if (line.isSet(QStringLiteral("first-number"))) {
        if (options.printer.isEmpty() || options.noLog)
            throw Error(QStringLiteral("--first-number 只和 --printer 一起用，不能加 --no-log：单号记在打印记录里"));
        QString why;
        // parse fills why with the reason when the number is refused.
        options.firstNumber = WaybillNumber::parse(line.value(QStringLiteral("first-number")), &why);
        if (!options.firstNumber)
            throw Error(QStringLiteral("--first-number：%1").arg(why));
    }
    return options;
}

Table recipientTable(PrintWindowKind window)
{
    // dd and pd take their recipients from Table::Recipients, and edd and ped take theirs from
    // Table::Imported.
    return window == PrintWindowKind::Dd || window == PrintWindowKind::Pd ? Table::Recipients : Table::Imported;
}

// Stands the list on row `row` (1-based); an empty table stays without a row.
void standOnRow(List& list, int row, const QString& what)
{
    // Example: in a table of 3 rows, row 3 stands on index 2, and row 5 throws an error naming the
    // count 3.
    const int count = list.rowCount();
    if (count == 0 && row == 1)
        return;
    if (row > count)
        throw Error(QStringLiteral("%1第 %2 行不存在（共 %3 行）").arg(what).arg(row).arg(count));
    list.setCurrentRow(row - 1);
}

// Row --recipient-row of the window's recipients; none in an empty table when row 1 is asked.
std::optional<PlacedRow> placedRecipient(Connection& connection, const RenderOptions& options)
{
    const Table table = recipientTable(options.window);
    // The place is 0-based; only row 1 may be missing, which means an empty table.
    std::optional<PlacedRow> row = rowAtPlace(connection, table, options.recipientRow - 1);
    if (!row && options.recipientRow > 1)
        throw Error(
            QStringLiteral("收件人第 %1 行不存在（共 %2 行）").arg(options.recipientRow).arg(rowCount(connection, table)));
    return row;
}

std::function<QString(const QString&)> currentRowReader(List& list)
{
    // The list is captured by reference and read at each call, so the reader follows the list's
    // current row and must not outlive the list; with no current row, or at the end, it gives
    // empty text.
    return [&list](const QString& column) {
        const int row = list.currentRow();
        if (row < 0 || list.atEnd())
            return QString();
        return list.value(row, list.columnIndex(column));
    };
}

QString unknownPrinter(const QString& name, const QStringList& installed)
{
    // An empty failure means the print service answered, so the name itself is unknown and the
    // installed printers are listed.
    const QString failure = QtPrintingSystem::serviceFailure();
    if (!failure.isEmpty())
        return QStringLiteral("无法连接打印服务（CUPS），找不到打印机“%1”。请确认打印服务已经启动。\n%2").arg(name, failure);
    return QStringLiteral("找不到打印机“%1”（已安装的打印机：%2）。")
        .arg(name, installed.isEmpty() ? QStringLiteral("无") : installed.join(QStringLiteral("，")));
}

int render(const RenderOptions& options)
{
    // The connection is owned here and lives until render returns, past every List that reads
    // through it.
    std::unique_ptr<Connection> opened;
    if (options.server.isEmpty()) {
        const OpenBook::Choice book = OpenBook::prepare(options.book);
        // A newly made book is only noticed on standard error; the run goes on with it.
        if (book.created)
            printError(OpenBook::createdNotice(book.path));
        opened = std::make_unique<Connection>(book.path);
    } else {
        opened = std::make_unique<Connection>(Connection::Server{options.server});
    }
    Connection& connection = *opened;
    connection.open();
    connection.checkAddressBook();
    // Refused before anything is laid out; the page run checks again when it writes.
    if (!options.pdfFile.isEmpty())
        OutputFile(options.pdfFile).discard();
    List senders(&connection);
    senders.setTable(Table::Senders);
    senders.open();
    standOnRow(senders, options.senderRow, QStringLiteral("寄件人"));
    List recipients(&connection);
    recipients.setTable(recipientTable(options.window));
    const bool batch = options.window == PrintWindowKind::Pd || options.window == PrintWindowKind::Ped;
    // One waybill reads its one row by its place, however long the list.
    const std::optional<PlacedRow> recipient = batch ? std::nullopt : placedRecipient(connection, options);
    // Only a batch opens the recipient list; its data set walks every row.
    if (batch)
        recipients.open();
    // With no recipient row, as in an empty table, the single reader gives empty text for every
    // column.
    const std::function<QString(const QString&)> recipientReader =
        batch ? currentRowReader(recipients)
              : [recipient](const QString& column) { return recipient ? recipient->value(column) : QString(); };

    // Laid out as the window would print: its saved defaults first, the moves given on top.
    installBookTemplates(connection);
    Catalogue catalogue(options.window);
    const int templateNumber =
        options.templateName.isEmpty() ? options.templateNumber : catalogue.shopTemplateNumber(options.templateName);
    // A zero template number means the name matched no shop template.
    if (!templateNumber)
        throw Error(QStringLiteral("没有名为“%1”的自定义模板").arg(options.templateName));
    const std::optional<Calibration> saved = savedCalibration(connection, options.window);
    // The saved calibration comes first and the moves after it: with a saved shift and --move-x 5,
    // everything moves 5 more pixels to the right.
    if (saved)
        applyCalibration(catalogue, *saved, templateNumber);
    if (options.moveX != 0 || options.moveY != 0)
        catalogue.moveAll(TemplateShift(options.moveX, options.moveY));
    // As the window prints: it shrinks unless its saved position says otherwise.
    catalogue.setShrinkToFit(options.shrink.value_or(saved ? saved->shrinkToFit : true));
    TemplateReportPage page(catalogue.waybillTemplate(templateNumber),
                            SlotRows{currentRowReader(senders), recipientReader});
    ListDataSet rows(&recipients);
    // Without a data set, a single waybill is laid out from the two readers alone.
    if (batch)
        page.dataSet = &rows;
    page.showProgress = false;

    // Returns 3 when any text was cut and 0 otherwise; it prints a summary, then each cut's line,
    // followed by its loss line when that is not empty.
    const auto reportCuts = [](const QList<PageRun::CutText>& cuts) {
        if (cuts.isEmpty())
            return 0;
        std::printf("%s\n", cutTextSummary(cuts).toLocal8Bit().constData());
        const QStringList lines = cutTextLines(cuts);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            std::printf("%s\n", lines.at(i).toLocal8Bit().constData());
            if (const QString loss = cutTextLossLine(cuts.at(i)); !loss.isEmpty())
                std::printf("%s\n", loss.toLocal8Bit().constData());
        }
        return 3;
    };
    if (options.pdfFile.isEmpty() && options.printer.isEmpty()) {
        // Only the check: the pages as a PDF file takes them (one waybill a page), so that its page
        // numbers are those of --pdf; the file is never begun.
        const QTemporaryDir nowhere;
        // The file name lies in a temporary folder that is removed when this branch returns.
        PdfFilePrintingSystem layoutOnly(nowhere.filePath(QStringLiteral("check.pdf")));
        page.setPrintingSystem(&layoutOnly);
        const QList<PageRun::CutText> cuts = page.checkLayout();
        std::printf("checked, nothing printed\n");
        return reportCuts(cuts);
    }

    std::unique_ptr<PrintingSystem> system;
    if (!options.pdfFile.isEmpty()) {
        system = std::make_unique<PdfFilePrintingSystem>(QFileInfo(options.pdfFile).absoluteFilePath());
    } else {
        system = std::make_unique<QtPrintingSystem>();
        const QStringList printers = system->printerNames();
        // The printer must be one of those the system lists; its index in that list is what the
        // page's printer settings take.
        const int index = printers.indexOf(options.printer);
        if (index < 0)
            throw Error(unknownPrinter(options.printer, printers));
        page.printerSettings.printerIndex = index;
    }
    page.setPrintingSystem(system.get());
    // As the print window and the preview say it: a printer without the form's own size stacks
    // the forms on its paper.
    if (!options.printer.isEmpty())
        if (const QString notice = printSheetNotice(page); !notice.isEmpty())
            printError(notice);
    // Named in the queue as the window names its jobs.
    const int forms = batch ? qMax(1, recipients.rowCount()) : 1;
    std::optional<WaybillNumber> lastNumber;
    if (options.firstNumber) {
        // The last form's number lies forms - 1 steps on: with 25 forms, the first number is
        // advanced by 24. nullopt means the number ran out of digits, which is a wrong argument
        // and stops the run before anything prints.
        lastNumber = options.firstNumber->advanced(forms - 1);
        if (!lastNumber)
            throw ArgumentError(QStringLiteral("--first-number：从 %1 数 %2 张，单号超出了它的位数")
                                    .arg(options.firstNumber->text())
                                    .arg(forms));
    }
    const QString caption = catalogue.waybillTemplate(templateNumber).caption;
    // The caption and count are copied into the lambda that names the job.
    page.jobName = [caption, forms] { return QStringLiteral("Corvane · %1 · %2 张").arg(caption).arg(forms); };
    // A print is logged; a PDF file is not a print. Without a clerk to ask, a job the log cannot
    // take is not sent.
    std::optional<PrintLogRecorder> log;
    if (options.pdfFile.isEmpty() && !options.noLog) {
        log.emplace(page, connection, options.window);
        // The callback refuses every print without a log; the text is added to tell the user about
        // --no-log.
        log->setPrintWithoutLog([](const QString&) { return false; },
                                QStringLiteral("要不记打印记录照样打印，请加 --no-log。"));
        log->setFirstWaybill(options.firstNumber);
    }

    int sheets = 0;
    QList<PageRun::CutText> cuts;
    // Each print run, once started, reports its pages; sheets and cuts keep the page number and
    // cut texts from the latest report.
    QObject::connect(&page, &ReportPage::printStarted, [&sheets, &cuts](PageRun* run, QWidget*) {
        QObject::connect(run, &PageRun::pageAvailable, run, [&sheets, &cuts, run](int n) {
            sheets = n;
            cuts = run->cutTexts();
        });
    });
    // When printJob returns false because no page was printed, it is an error with status 1.
    if (!page.printJob())
        throw Error(QStringLiteral("没有打印任何一页"));
    const QString target = options.pdfFile.isEmpty() ? options.printer : options.pdfFile;
    std::printf("%d page%s to %s\n", sheets, sheets == 1 ? "" : "s", target.toLocal8Bit().constData());
    if (lastNumber)
        std::printf("numbered %s to %s\n", qPrintable(options.firstNumber->text()), qPrintable(lastNumber->text()));
    // Without --check, a finished print is status 0 even when text was cut.
    if (!options.check)
        return 0;
    // Printed in full either way; the check only tells what did not fit.
    return reportCuts(cuts);
}

}

int runRenderCommand(const QStringList& args)
{
    CommandLine line(renderOptions);
    const bool parsed = line.parse(args);
    // With no arguments at all, the help goes to standard error with status 2; --help prints it to
    // standard output with status 0. A failed parse falls through to the mistake check below.
    if (args.isEmpty() || (parsed && line.helpAsked())) {
        std::fputs(qPrintable(help()), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    RenderOptions options;
    try {
        // Every mistake and every unusable argument ends with the message, the help and status 2.
        switch (line.mistake()) {
        case CommandLine::Mistake::None: break;
        case CommandLine::Mistake::MissingValue: throw Error(QStringLiteral("%1 后面要给值").arg(line.mistaken()));
        case CommandLine::Mistake::GivenTwice: throw Error(QStringLiteral("%1 给了两次").arg(line.mistaken()));
        case CommandLine::Mistake::UnknownOption:
        case CommandLine::Mistake::StrayWord: throw Error(QStringLiteral("参数“%1”不对").arg(line.mistaken()));
        }
        options = parseArguments(line);
    } catch (const Error& e) {
        printError(e.message());
        std::fputs(qPrintable(help()), stderr);
        return 2;
    }
    // Fonts are checked before the book is opened; a missing font ends the run with status 1.
    installFontSubstitutions();
    const QString missingFonts = missingFontsMessage();
    if (!missingFonts.isEmpty()) {
        printError(missingFonts);
        return 1;
    }
    Dialogs& previousDialogs = Dialogs::current();
    ConsoleDialogs dialogs(QStringLiteral("corvane render: "));
    // Dialogs go to the console for the run, and the earlier dialogs are put back afterwards for
    // each of the three caught kinds of exception.
    Dialogs::install(&dialogs);
    int status = 1;
    try {
        status = render(options);
    } catch (const ArgumentError& e) {
        // Caught before Error, which it derives from, so a bad argument found late still exits
        // with status 2.
        printError(e.message());
        status = 2;
    } catch (const Error& e) {
        printError(e.message());
        status = 1;
    } catch (const std::exception& e) {
        printError(QString::fromLocal8Bit(e.what()));
        status = 1;
    }
    Dialogs::install(&previousDialogs);
    return status;
}

}
