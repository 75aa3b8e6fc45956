// Address recognition: accuracy on the set bench/make_recognition_set.py writes, time per block,
// and the time and memory the division table takes to load.
#include "addressbook/AddressRecognizer.h"
#include "ProcessMemory.h"
#include "../tests/testsupport/RecognitionSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace corvane;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QVector<test::RecognitionCase> cases = test::readRecognitionSet(qEnvironmentVariable("CORVANE_RECOGNITION_SET_DIR", QStringLiteral(CORVANE_SOURCE_DIR)));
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

    std::printf("recognition: %d of %d blocks with every field right (%.1f %%; goal >= 98 %%)\n", right,
                int(cases.size()), 100.0 * right / cases.size());
    std::printf("recognition: %.4f ms per block (goal <= 0.2 ms; %d addresses over %d runs)\n", perBlockMs, filled,
                rounds * int(cases.size()));
    std::printf("recognition: division table loaded in %.1f ms (goal <= 50 ms), %ld KiB resident (goal <= 20 MB)\n",
                loadMs, tableKb);
    return 0;
}
