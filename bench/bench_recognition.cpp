// Address recognition: accuracy on the set bench/make_recognition_set.py writes, time per block,
// the time and memory the division table takes to load, and the peak memory of `corvane recognize`
// fed a line of 100 MB.
#include "../tests/testsupport/RecognitionSet.h"
#include "ProcessMemory.h"
#include "recognition/AddressRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace corvane;

namespace {

struct CommandRun {
    double seconds = 0;
    long peakKb = -1;
    int lines = 0;
};

// `corvane recognize ARGS < input`, run alone as a child so that its own peak resident size is
// what getrusage reports for the children.
CommandRun runRecognize(const QStringList& args, const QString& input)
{
    QProcess process;
    process.setStandardInputFile(input);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(CORVANE_PROGRAM), QStringList{QStringLiteral("recognize")} + args);
    process.waitForFinished(-1);
    CommandRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.lines = int(process.readAllStandardOutput().count('\n'));
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) == 0)
        run.peakKb = usage.ru_maxrss;
    return run;
}

// Three lines of --jsonl input, the second 100 MB long.
QString writeLongInput(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("long.jsonl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray ok = QStringLiteral("{\"text\": \"张三 13800138000 浙江杭州西湖区文三路138号\"}\n").toUtf8();
    file.write(ok);
    file.write("{\"text\": \"");
    const QByteArray piece = QStringLiteral("浙江杭州西湖区文三路138号，").toUtf8().repeated(1024);
    for (qint64 written = 0; written < 100LL * 1024 * 1024; written += piece.size())
        file.write(piece);
    file.write("\"}\n");
    file.write(ok);
    return path;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QVector<test::RecognitionCase> cases =
        test::readRecognitionSet(qEnvironmentVariable("CORVANE_RECOGNITION_SET_DIR", QStringLiteral(CORVANE_SOURCE_DIR)));
    if (cases.isEmpty()) {
        std::printf("recognition: no accuracy set under %s/bench/data\n", CORVANE_SOURCE_DIR);
        return 1;
    }

    // The load as the program does it: once, from the compiled-in text.
    const long before = bench::statusKb("VmRSS:");
    QElapsedTimer load;
    load.start();
    const DivisionTable& table = DivisionTable::builtIn();
    const double loadMs = load.nsecsElapsed() / 1e6;
    const long tableKb = bench::statusKb("VmRSS:") - before;

    int right = 0;
    for (const test::RecognitionCase& c : cases) {
        const RecognizedAddress found = recognizeAddress(c.text, table);
        if (test::allFieldsRight(found, c.expected)) {
            ++right;
            continue;
        }
        std::printf("  wrong: %s\n    got  %s|%s|%s|%s|%s|%s\n", qPrintable(QString(c.text).replace('\n', "\\n")),
                    qPrintable(found.name), qPrintable(found.mobile), qPrintable(found.phone),
                    qPrintable(found.postcode), qPrintable(found.city), qPrintable(found.address));
    }

    const int rounds = 20;
    QElapsedTimer timer;
    timer.start();
    int filled = 0;
    for (int r = 0; r < rounds; ++r)
        for (const test::RecognitionCase& c : cases)
            filled += !recognizeAddress(c.text, table).address.isEmpty();
    const double perBlockMs = timer.nsecsElapsed() / 1e6 / (rounds * cases.size());

    // The longest block recognition takes, made of division names, blanks and names, the worst it meets.
    QString longest;
    const QStringList pieces{"浙江", "杭州", "西湖区", " ", "鼓楼区", "张三", "中山路1号", "，", "朝阳", "吉林"};
    for (int i = 0; longest.size() < maxBlockLength; ++i)
        longest += pieces[(i * 7) % pieces.size()];
    longest.truncate(maxBlockLength);
    QElapsedTimer worst;
    worst.start();
    recognizeAddress(longest, table);
    const double worstMs = worst.nsecsElapsed() / 1e6;

    std::printf("recognition: %d of %d blocks with every field right (%.1f %%; goal >= 98 %%)\n", right,
                int(cases.size()), 100.0 * right / cases.size());
    std::printf("recognition: %.4f ms per block (goal <= 0.2 ms; %d addresses over %d runs)\n", perBlockMs, filled,
                rounds * int(cases.size()));
    std::printf("recognition: %.1f ms for a block of %d characters, the longest taken\n", worstMs, maxBlockLength);
    QTemporaryDir dir;
    const QString input = writeLongInput(dir);
    // The block first: getrusage gives the largest child so far, so each figure is its run's own
    // as long as the second run is not the smaller.
    const CommandRun block = runRecognize({}, input);
    std::printf("recognition: recognize over a block of 100 MB: refused in %.2f s, peak %ld KiB resident\n",
                block.seconds, block.peakKb);
    const CommandRun lines = runRecognize({QStringLiteral("--jsonl")}, input);
    std::printf("recognition: recognize --jsonl over 3 lines, the second of 100 MB: %d lines answered, %.2f s, "
                "peak %ld KiB resident (goal: bounded, not the line's size)\n",
                lines.lines, lines.seconds, lines.peakKb);
    std::printf("recognition: division table loaded in %.1f ms (goal <= 50 ms), %ld KiB resident (goal <= 20 MB)\n",
                loadMs, tableKb);
    return 0;
}
