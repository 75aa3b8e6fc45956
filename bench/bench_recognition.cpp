// Address recognition: accuracy on the set bench/make_recognition_set.py writes, time per block,
// and the time and memory the division table takes to load.
#include "../tests/testsupport/RecognitionSet.h"
#include "ProcessMemory.h"
#include "addressbook/AddressRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace corvane;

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
    std::printf("recognition: division table loaded in %.1f ms (goal <= 50 ms), %ld KiB resident (goal <= 20 MB)\n",
                loadMs, tableKb);
    return 0;
}
