// The command line: every subcommand is one row of the table, answers --help in Chinese and
// refuses what it does not know with status 2; the options are read by one parser.
#include "app/CommandLine.h"
#include "app/StartOptions.h"
#include "testsupport/RenderCommandRun.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySubcommandAnswersHelp();
    void everySubcommandRefusesAnUnknownOption();
    void theProgramsHelpNamesEverySubcommand();
    void mistakesAreToldByKind_data();
    void mistakesAreToldByKind();
};

void CommandLineTest::everySubcommandAnswersHelp()
{
    for (const Subcommand& command : subcommands()) {
        const QString name = QString::fromLatin1(command.name);
        for (const QString& asked : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const RenderRun run = runCommandInProcess(name, {asked});
            QCOMPARE(run.status, 0);
            QVERIFY2(run.output.contains(QStringLiteral("用法")), qPrintable(name + ": " + run.output));
            QVERIFY2(run.output.contains(QStringLiteral("corvane ") + name), qPrintable(run.output));
            QVERIFY2(run.output.contains(QStringLiteral("-h, --help")), qPrintable(run.output));
            QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        }
    }
}

void CommandLineTest::everySubcommandRefusesAnUnknownOption()
{
    for (const Subcommand& command : subcommands()) {
        const QString name = QString::fromLatin1(command.name);
        const RenderRun run = runCommandInProcess(name, {QStringLiteral("--no-such-option")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(QStringLiteral("--no-such-option")), qPrintable(name + ": " + run.errors));
        QVERIFY2(run.output.isEmpty(), qPrintable(run.output));
    }
}

void CommandLineTest::theProgramsHelpNamesEverySubcommand()
{
    const StartOptions options = parseStartOptions({QStringLiteral("--help")});
    QCOMPARE(options.exitStatus, std::optional<int>(0));
    for (const Subcommand& command : subcommands())
        QVERIFY2(options.text.contains(QStringLiteral("corvane %1 ").arg(QLatin1String(command.name))),
                 qPrintable(options.text));
    QVERIFY(!findSubcommand(QStringLiteral("--book")));
}

namespace {

const OptionRow sampleOptions[] = {
    {{"window"}, "dd|edd|pd|ped", "打印窗口"},
    {{"c", "check"}, nullptr, "只检查"},
};

}

void CommandLineTest::mistakesAreToldByKind_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mistake");
    QTest::addColumn<QString>("mistaken");
    QTest::addColumn<QString>("window");
    using M = CommandLine::Mistake;
    QTest::newRow("none") << QStringList{} << int(M::None) << ""
                          << "";
    QTest::newRow("value apart") << QStringList{"--window", "pd", "--check"} << int(M::None) << ""
                                 << "pd";
    QTest::newRow("value joined") << QStringList{"--window=edd"} << int(M::None) << ""
                                  << "edd";
    QTest::newRow("one dash") << QStringList{"-window", "dd", "-c"} << int(M::None) << ""
                              << "dd";
    QTest::newRow("unknown option") << QStringList{"--copies", "2"} << int(M::UnknownOption) << "--copies"
                                    << "";
    QTest::newRow("value missing at the end") << QStringList{"--check", "--window"} << int(M::MissingValue) << "--window"
                                              << "";
    QTest::newRow("value given twice") << QStringList{"--window", "dd", "--window", "pd"} << int(M::GivenTwice)
                                       << "--window"
                                       << "";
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
    QCOMPARE(line.parse(args), mistake == int(CommandLine::Mistake::None));
    QCOMPARE(int(line.mistake()), mistake);
    QCOMPARE(line.mistaken(), mistaken);
    if (!window.isEmpty())
        QCOMPARE(line.value(QStringLiteral("window")), window);
}

QTEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
