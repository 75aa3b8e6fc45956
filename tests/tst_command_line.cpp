// The command line: every subcommand is one row of the table, answers --help in Chinese and
// refuses what it does not know with status 2; the options are read by one parser.
#include "app/CommandLine.h"
#include "app/StartOptions.h"
#include "testsupport/PdfWords.h"
#include "testsupport/RenderCommandRun.h"
#include "testsupport/TestBooks.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

// QTest runs the private slots in declaration order; each slot ending in _data fills the rows that
// the slot of the same name without it reads through QFETCH.
class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySubcommandAnswersHelp();
    void everySubcommandRefusesAnUnknownOption();
    void theProgramsHelpNamesEverySubcommand();
    void theManualPageNamesEveryCommandAndOption();
    void mistakesAreToldByKind_data();
    void mistakesAreToldByKind();
    void oneWaybillPrintsTheRowAtItsPlace_data();
    void oneWaybillPrintsTheRowAtItsPlace();
};

void CommandLineTest::everySubcommandAnswersHelp()
{
    // Walks the whole subcommands() table, so a row added there is checked here with no change to
    // this test.
    for (const Subcommand& command : subcommands()) {
        const QString name = QString::fromLatin1(command.name);
        // The long and the short spelling must give the same answer.
        for (const QString& asked : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const RenderRun run = runCommandInProcess(name, {asked});
            QCOMPARE(run.status, 0);
            // Each help text must carry the 用法 heading; a failure prints the subcommand's name
            // together with the whole output.
            QVERIFY2(run.output.contains(QStringLiteral("用法")), qPrintable(name + ": " + run.output));
            QVERIFY2(run.output.contains(QStringLiteral("corvane ") + name), qPrintable(run.output));
            QVERIFY2(run.output.contains(QStringLiteral("-h, --help")), qPrintable(run.output));
            // Help is written only to standard output; anything on the error stream fails the
            // case.
            QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        }
    }
}

void CommandLineTest::everySubcommandRefusesAnUnknownOption()
{
    for (const Subcommand& command : subcommands()) {
        const QString name = QString::fromLatin1(command.name);
        // An option no subcommand defines must end the run with status 2, echo the offending word
        // on the error stream and print nothing on standard output.
        const RenderRun run = runCommandInProcess(name, {QStringLiteral("--no-such-option")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(QStringLiteral("--no-such-option")), qPrintable(name + ": " + run.errors));
        QVERIFY2(run.output.isEmpty(), qPrintable(run.output));
    }
}

void CommandLineTest::theProgramsHelpNamesEverySubcommand()
{
    // Parsed at program level, --help sets exitStatus to 0 rather than leaving the optional empty,
    // and puts the help text in options.text.
    const StartOptions options = parseStartOptions({QStringLiteral("--help")});
    QCOMPARE(options.exitStatus, std::optional<int>(0));
    // The space after the name means that a subcommand whose name only begins a longer one's is
    // not counted by the longer one's line.
    for (const Subcommand& command : subcommands())
        QVERIFY2(options.text.contains(QStringLiteral("corvane %1 ").arg(QLatin1String(command.name))),
                 qPrintable(options.text));
    // An option word must not be looked up as a subcommand name.
    QVERIFY(!findSubcommand(QStringLiteral("--book")));
}

namespace {

// The options a --help text lists ("--sender-row K", "-h, --help").
QStringList optionsOf(const QString& help)
{
    QStringList options;
    // Matches start at a "--" not preceded by a letter, digit, underscore or hyphen and run over
    // lowercase letters and hyphens: "-h, --help" gives --help, "--sender-row K" gives
    // --sender-row, and "a--b" or "---x" give nothing.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString found = it.next().captured();
        // Keeps each option once, in the order of its first appearance in the text.
        if (!options.contains(found))
            options << found;
    }
    return options;
}

// A command-line word as the page's roff source spells it: every hyphen escaped.
QString roff(QString word)
{
    // For example --no-shrink becomes \-\-no\-shrink; the manual-page test searches the page
    // source for that form as a plain substring.
    return word.replace(QLatin1Char('-'), QStringLiteral("\\-"));
}

}

// man corvane: every subcommand in the synopsis and every option that the program's and each
// subcommand's --help lists.
void CommandLineTest::theManualPageNamesEveryCommandAndOption()
{
    // The source tree is found through CORVANE_SOURCE_DIR; without it the test fails instead of
    // reading a relative path.
    const QString source = qEnvironmentVariable("CORVANE_SOURCE_DIR");
    QVERIFY(!source.isEmpty());
    QFile file(source + QStringLiteral("/packaging/corvane.1.in"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // Takes everything after the first ".SH 用法" up to the next ".SH " heading; if that heading is
    // missing the result is empty and the next check fails.
    const QString synopsis = page.section(QStringLiteral(".SH 用法"), 1).section(QStringLiteral(".SH "), 0, 0);
    QVERIFY(!synopsis.isEmpty());

    // The options of the program's own --help; requiring --server among them also shows the
    // pattern matched something at all.
    const QStringList programOptions = optionsOf(parseStartOptions({QStringLiteral("--help")}).text);
    QVERIFY(programOptions.contains(QStringLiteral("--server")));
    for (const QString& option : programOptions)
        QVERIFY2(page.contains(roff(option)), qPrintable(option));
    int listed = 0;
    for (const Subcommand& command : subcommands()) {
        const QString name = QString::fromLatin1(command.name);
        QVERIFY2(synopsis.contains(QStringLiteral(".B corvane ") + name), qPrintable(name));
        // Each subcommand has a paragraph of its own under 子命令.
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("\\.TP\n\\.BI? \"?%1[ \"\\n]").arg(name))),
                 qPrintable(name));
        // Options come from each subcommand's own help output, so an option added to a subcommand
        // must be added to the page as well.
        const QStringList options = optionsOf(runCommandInProcess(name, {QStringLiteral("--help")}).output);
        QVERIFY2(options.contains(QStringLiteral("--help")), qPrintable(name));
        for (const QString& option : options) {
            QVERIFY2(page.contains(roff(option)), qPrintable(name + QLatin1Char(' ') + option));
            ++listed;
        }
    }
    // listed counts every option of every subcommand, repeats across subcommands included; more
    // than 20 guards against the pattern or the help texts quietly yielding almost nothing.
    QVERIFY(listed > 20);
    // These three must appear in the synopsis itself, not only elsewhere on the page.
    for (const QString& named : {QStringLiteral("--no-shrink"), QStringLiteral("--template"), QStringLiteral("--jsonl")})
        QVERIFY2(synopsis.contains(roff(named)), qPrintable(named));
}

namespace {

// window, with a non-null second field, takes a value, while the row with a null one, named both c
// and check, is a flag that takes none; the cases below depend on this difference.
const OptionRow sampleOptions[] = {
    {{"window"}, "dd|edd|pd|ped", "打印窗口"},
    {{"c", "check"}, nullptr, "只检查"},
};

}

void CommandLineTest::mistakesAreToldByKind_data()
{
    // mistake holds CommandLine::Mistake as an int, mistaken is the word the parser blames, and
    // window is the value expected for --window, an empty one meaning it is not checked.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mistake");
    QTest::addColumn<QString>("mistaken");
    QTest::addColumn<QString>("window");
    using M = CommandLine::Mistake;
    QTest::newRow("none") << QStringList{} << int(M::None) << ""
                          << "";
    // A value may follow as the next word or after "=", and a single dash is accepted for a long
    // name as for a short one.
    QTest::newRow("value apart") << QStringList{"--window", "pd", "--check"} << int(M::None) << ""
                                 << "pd";
    QTest::newRow("value joined") << QStringList{"--window=edd"} << int(M::None) << ""
                                  << "edd";
    QTest::newRow("one dash") << QStringList{"-window", "dd", "-c"} << int(M::None) << ""
                              << "dd";
    QTest::newRow("unknown option") << QStringList{"--copies", "2"} << int(M::UnknownOption) << "--copies"
                                    << "";
    // --window as the last word has nothing to take as its value, so the parser blames --window,
    // not the --check before it.
    QTest::newRow("value missing at the end") << QStringList{"--check", "--window"} << int(M::MissingValue) << "--window"
                                              << "";
    // A second --window is refused even though each occurrence has a value.
    QTest::newRow("value given twice") << QStringList{"--window", "dd", "--window", "pd"} << int(M::GivenTwice)
                                       << "--window"
                                       << "";
    // A word that is neither an option nor the value of one is reported as typed.
    QTest::newRow("stray word") << QStringList{"--window", "dd", "data.mdb"} << int(M::StrayWord) << "data.mdb"
                                << "";
}

void CommandLineTest::mistakesAreToldByKind()
{
    QFETCH(QStringList, args);
    QFETCH(int, mistake);
    QFETCH(QString, mistaken);
    QFETCH(QString, window);
    CommandLine line(sampleOptions);
    // parse returns true exactly when no mistake was found.
    QCOMPARE(line.parse(args), mistake == int(CommandLine::Mistake::None));
    QCOMPARE(int(line.mistake()), mistake);
    QCOMPARE(line.mistaken(), mistaken);
    if (!window.isEmpty())
        QCOMPARE(line.value(QStringLiteral("window")), window);
}

void CommandLineTest::oneWaybillPrintsTheRowAtItsPlace_data()
{
    // Adds one row per backend, read below as the backend column.
    TestBook::addBackendRows();
}

// --recipient-row K is the K-th row of the list, in the list's order, on either backend: a row
// deleted before it moves the later ones up.
void CommandLineTest::oneWaybillPrintsTheRowAtItsPlace()
{
    QFETCH(QString, backend);
    const TestBook book(backend);
    // Five names go in and the second, 乙某, is deleted, leaving 甲某, 丙某, 丁某 and 戊某 as rows 1 to 4.
    const QStringList names{"甲某", "乙某", "丙某", "丁某", "戊某"};
    {
        const std::unique_ptr<Connection> connection = book.connect();
        connection->open();
        for (const QString& name : names)
            connection->insert(QStringLiteral("inr"), {QStringLiteral("姓名")}, {name});
        connection->execute(QStringLiteral("DELETE FROM inr WHERE 姓名 = ?1"), {names.at(1)});
    }
    const QStringList where =
        book.onServer() ? QStringList{"--server", book.conninfo()} : QStringList{"--book", book.file()};
    QTemporaryDir dir;
    // Row 2 now names 丙某, the third name inserted, because the deletion moved it up; row 4 is 戊某.
    const QList<QPair<int, QString>> rows{{1, "甲某"}, {2, "丙某"}, {4, "戊某"}};
    for (const auto& [row, expected] : rows) {
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(row));
        const RenderRun run = runRenderInProcess(
            QStringList{"--window", "dd", "--template", "1", "--recipient-row", QString::number(row), "--pdf", pdf}
            + where);
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        const QString words = placedWords(pdf).join(QLatin1Char('\n'));
        // Each PDF holds exactly one name: the expected one present and every other absent, the
        // deleted 乙某 included.
        for (const QString& name : names)
            QVERIFY2(words.contains(name) == (name == expected), qPrintable(QString::number(row) + ": " + words));
    }
    // Row 5 is one past the four rows left: the run ends with status 1 and a message giving the
    // count of 4.
    const RenderRun past = runRenderInProcess(
        QStringList{"--window", "dd", "--template", "1", "--recipient-row", "5", "--pdf", dir.filePath("5.pdf")} + where);
    QCOMPARE(past.status, 1);
    QVERIFY2(past.errors.contains(QStringLiteral("收件人第 5 行不存在（共 4 行）")), qPrintable(past.errors));
}

QTEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
