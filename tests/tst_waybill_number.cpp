/*
 * Data-driven checks of WaybillNumber: one table pairs what a clerk types or scans with the text
 * parse must return, or a word its refusal must contain, and a second pairs a starting number and
 * a step count with what advanced must give. The rows cover S10-style numbers (two letters, eight
 * digits, a check digit, two letters) and plain serials with or without leading letters.
 */
#include "printlog/WaybillNumber.h"

#include <QTest>

using namespace corvane;

class WaybillNumberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesWhatIsTypedOrScanned_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty expected number means parse must return nothing for the row.
        QTest::addColumn<QString>("number");    // empty: refused
        QTest::addColumn<QString>("refusal");   // a word the refusal names
        QTest::newRow("S10") << "EA000000014CN"
                             << "EA000000014CN"
                             << "";
        QTest::newRow("S10 as published") << "RR123456785CN"
                                          << "RR123456785CN"
                                          << "";
        // The S10 check is 11 minus the weighted digit sum (weights 8,6,4,2,3,5,9,7) mod 11: eight
        // zeros sum to 0, giving 11, which this row expects written as 5.
        QTest::newRow("check 11 reads 5") << "EA000000005CN"
                                          << "EA000000005CN"
                                          << "";
        // Only the third digit counts: 3 × 4 = 12, 12 mod 11 = 1, 11 − 1 = 10, expected written as
        // 0.
        QTest::newRow("check 10 reads 0") << "EA003000000CN"
                                          << "EA003000000CN"
                                          << "";
        QTest::newRow("scanned with blanks, small letters") << "  ea000000014cn\r\n"
                                                            << "EA000000014CN"
                                                            << "";
        // 00000001 sums to 1 × 7 = 7, so the check must be 11 − 7 = 4, and the refusal names that
        // digit.
        QTest::newRow("wrong check digit") << "EA000000015CN"
                                           << ""
                                           << "校验位应为 4";
        QTest::newRow("serial") << "768012345678"
                                << "768012345678"
                                << "";
        QTest::newRow("serial with letters before") << "YT0012345678"
                                                    << "YT0012345678"
                                                    << "";
        QTest::newRow("too short") << "12345"
                                   << ""
                                   << "不是单号";
        QTest::newRow("blank") << "   "
                               << ""
                               << "没有填写单号";
        QTest::newRow("words") << "顺丰 123456"
                               << ""
                               << "不是单号";
    }
    void parsesWhatIsTypedOrScanned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        QString why;
        const auto parsed = WaybillNumber::parse(typed, &why);
        // A refused parse compares as an empty string, matching the empty expectations.
        QCOMPARE(parsed ? parsed->text() : QString(), number);
        if (!refusal.isEmpty())
            QVERIFY2(why.contains(refusal), qPrintable(why));
    }

    void nextFormsFollowTheBox_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<QString>("expected");   // empty: past the end of the width
        // Serial 00000002 sums to 14, 14 mod 11 = 3, so the check becomes 11 − 3 = 8.
        QTest::newRow("S10 next") << "EA000000014CN" << qint64(1) << "EA000000028CN";
        QTest::newRow("S10 tenth") << "RR123456785CN" << qint64(10) << "RR123456887CN";
        QTest::newRow("S10 back") << "EA000000028CN" << qint64(-1) << "EA000000014CN";
        QTest::newRow("S10 last serial") << "EA999999995CN" << qint64(1) << "";
        QTest::newRow("serial carries") << "YT000999" << qint64(1) << "YT001000";
        // The serial is counted with its leading zeros kept, so the width stays twelve digits.
        QTest::newRow("serial keeps its width") << "000001234567" << qint64(2000) << "000001236567";
        QTest::newRow("serial past the last") << "999999" << qint64(1) << "";
        QTest::newRow("serial before the first") << "000000" << qint64(-1) << "";
    }
    void nextFormsFollowTheBox()
    {
        QFETCH(QString, first);
        QFETCH(qint64, steps);
        QFETCH(QString, expected);
        const auto number = WaybillNumber::parse(first);
        QVERIFY(number);
        const auto next = number->advanced(steps);
        QCOMPARE(next ? next->text() : QString(), expected);
        // Each advanced number is parsed again, so a wrong check digit or width from advanced
        // fails here too.
        if (next)   // what the sequence gives is a number the clerk could have typed
            QVERIFY(WaybillNumber::parse(next->text()));
    }
};

// Runs under a core application only; none of these cases needs windows.
QTEST_GUILESS_MAIN(WaybillNumberTest)
#include "tst_waybill_number.moc"
