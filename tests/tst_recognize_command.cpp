// `corvane recognize`: a block or lines of JSON in, one object each out; bad input named.
#include "recognition/AddressRecognizer.h"
#include "testsupport/RenderCommandRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace corvane;

namespace {

// QJsonDocument::fromJson yields a null document on a parse error, whose object() is empty, so a
// line that is not JSON reads as an empty object and its lookups give empty values.
QJsonObject objectOf(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

}

class RecognizeCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandPrintsOneObject();
    void commandAnswersLinesAndNamesBadOnes();
    void commandRejectsNonUtf8Block();
    void commandRefusesOverlongLineAndAnswersTheOthers();
    void commandRefusesOverlongBlock();
    void commandRejectsUnknownArgument();
};

void RecognizeCommandTest::commandPrintsOneObject()
{
    // With no arguments the whole standard input is one block recognised as one person, even
    // across several lines.
    const test::RenderRun run = test::runRecognizeInProcess(
        {}, QStringLiteral("收件人：张三\n手机：138 0013 8000\n湖北 仙桃市 沔阳大道1号\n").toUtf8());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.errors, QString());
    // Exactly one line of output: the single JSON object.
    QCOMPARE(run.output.count(QLatin1Char('\n')), 1);
    const QJsonObject object = objectOf(run.output);
    QCOMPARE(object.value(QStringLiteral("姓名")).toString(), QStringLiteral("张三"));
    QCOMPARE(object.value(QStringLiteral("手机")).toString(), QStringLiteral("13800138000"));
    QCOMPARE(object.value(QStringLiteral("电话")).toString(), QString());
    QCOMPARE(object.value(QStringLiteral("邮编")).toString(), QString());
    // The city is given without 市, while the address is completed with the province suffix, 湖北
    // becoming 湖北省.
    QCOMPARE(object.value(QStringLiteral("城市")).toString(), QStringLiteral("仙桃"));
    QCOMPARE(object.value(QStringLiteral("地址")).toString(), QStringLiteral("湖北省仙桃市沔阳大道1号"));
    QCOMPARE(object.value(QStringLiteral("notes")).toArray(), QJsonArray());
}

void RecognizeCommandTest::commandAnswersLinesAndNamesBadOnes()
{
    QByteArray input;
    input += QStringLiteral("{\"text\": \"张三 13800138000 浙江杭州西湖区文三路138号\"}\n").toUtf8();
    input += "not json\n";
    input += "{\"text\": \"\xe5\xbc\xa0\xff\"}\n";   // a broken UTF-8 sequence
    input += "[1, 2]\n";
    input += QStringLiteral("{\"text\": \"鼓楼区中山路1号 李四 025-83001234\"}").toUtf8();   // no final line break
    // With --jsonl each input line is answered in order with one output line, so lines[i] answers
    // input line i + 1; any bad line makes the exit status 2 while the good ones are still
    // recognised.
    const test::RenderRun run = test::runRecognizeInProcess({QStringLiteral("--jsonl")}, input);
    QCOMPARE(run.status, 2);
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(objectOf(lines[0]).value(QStringLiteral("城市")).toString(), QStringLiteral("杭州"));
    for (int bad : {1, 2, 3}) {
        QVERIFY2(objectOf(lines[bad])
                     .value(QStringLiteral("error"))
                     .toString()
                     .startsWith(QStringLiteral("第 %1 行").arg(bad + 1)),
                 qPrintable(lines[bad]));
    }
    // The last line is read without a trailing line break; 鼓楼区 alone leaves the city open, which
    // comes back as a note rather than an error.
    QCOMPARE(objectOf(lines[4]).value(QStringLiteral("notes")).toArray(),
             QJsonArray{QStringLiteral("区县“鼓楼区”有多个城市，请补全城市")});
    const QStringList errors = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Standard error carries one line per refused input line, in input order, naming the cause.
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors[0].contains(QStringLiteral("第 2 行不是 JSON")), qPrintable(errors[0]));
    QVERIFY2(errors[1].contains(QStringLiteral("第 3 行不是 UTF-8")), qPrintable(errors[1]));
    QVERIFY2(errors[2].contains(QStringLiteral("第 4 行不是带字符串成员 text")), qPrintable(errors[2]));
}

void RecognizeCommandTest::commandRejectsNonUtf8Block()
{
    const QByteArray gbk("\xd5\xc5\xc8\xfd 13800138000");   // 张三 in GBK
    // A block that is not valid UTF-8 is refused whole: nothing is printed and the exit status is
    // 2.
    const test::RenderRun run = test::runRecognizeInProcess({}, gbk);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.output, QString());
    QVERIFY2(run.errors.contains(QStringLiteral("不是 UTF-8")), qPrintable(run.errors));
}

void RecognizeCommandTest::commandRefusesOverlongLineAndAnswersTheOthers()
{
    // A line of exactly maxBlockBytes bytes is still read (and answered with the recognizer's
    // own note); one byte more, or megabytes more, is refused by number.
    const QByteArray head = "{\"text\": \"";
    const QByteArray tail = "\"}";
    // head is 10 bytes and tail 2, so the padding is maxBlockBytes − 12 bytes and atLimit totals
    // exactly maxBlockBytes; overLimit gets one byte more.
    const QByteArray atLimit = head + QByteArray(maxBlockBytes - head.size() - tail.size(), 'a') + tail;
    const QByteArray overLimit = head + QByteArray(maxBlockBytes + 1 - head.size() - tail.size(), 'a') + tail;
    QByteArray huge = head;
    // Appends numbered address fragments until huge reaches at least 8 MiB, far beyond the limit.
    for (int i = 0; huge.size() < 8 * 1024 * 1024; ++i)
        huge += QStringLiteral("浙江杭州西湖区文三路%1号，").arg(i).toUtf8();
    huge += tail;
    QByteArray input;
    input += QStringLiteral("{\"text\": \"张三 13800138000 浙江杭州西湖区文三路138号\"}\n").toUtf8();
    // The CRLF ending lets a refused overlong line still end at its line break, so the following
    // lines keep their numbers 3, 4 and 5.
    input += huge + "\r\n";
    input += atLimit + "\n";
    input += overLimit + "\n";
    input += QStringLiteral("{\"text\": \"李四 025-83001234 南京鼓楼区中山路1号\"}").toUtf8();
    QCOMPARE(atLimit.size(), maxBlockBytes);

    const test::RenderRun run = test::runRecognizeInProcess({QStringLiteral("--jsonl")}, input);
    QCOMPARE(run.status, 2);
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(objectOf(lines[0]).value(QStringLiteral("姓名")).toString(), QStringLiteral("张三"));
    const QString cause = QStringLiteral("太长（超过 64 KB），一次只识别一个人的信息，最多 2000 字");
    // A refused line is answered with an object holding only error: the line number followed by
    // the shared cause.
    QCOMPARE(objectOf(lines[1]), (QJsonObject{{QStringLiteral("error"), QStringLiteral("第 2 行") + cause}}));
    // The at-limit line is not refused by the reader; it reaches the recognizer, which answers
    // with notes, the first starting 文字太长.
    QVERIFY2(
        objectOf(lines[2]).value(QStringLiteral("notes")).toArray().first().toString().startsWith(QStringLiteral("文字太长")),
        qPrintable(lines[2]));
    QCOMPARE(objectOf(lines[3]), (QJsonObject{{QStringLiteral("error"), QStringLiteral("第 4 行") + cause}}));
    QCOMPARE(objectOf(lines[4]).value(QStringLiteral("城市")).toString(), QStringLiteral("南京"));
    // Standard error repeats each refusal, prefixed with recognize： and 标准输入.
    QCOMPARE(run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("recognize：标准输入第 2 行") + cause,
                          QStringLiteral("recognize：标准输入第 4 行") + cause}));
}

void RecognizeCommandTest::commandRefusesOverlongBlock()
{
    QByteArray block = QStringLiteral("张三 13800138000 浙江杭州西湖区文三路138号\n").toUtf8();
    // Doubles the block until it exceeds 4 MiB; in block mode it is refused as a whole with a
    // single error line and no output.
    while (block.size() <= 4 * 1024 * 1024)
        block += block;
    const test::RenderRun run = test::runRecognizeInProcess({}, block);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.output, QString());
    QCOMPARE(run.errors, QStringLiteral("recognize：标准输入太长（超过 64 KB），一次只识别一个人的信息，最多 2000 字\n"));
}

void RecognizeCommandTest::commandRejectsUnknownArgument()
{
    // --json is not --jsonl: it is rejected with status 2 and an error that names the argument.
    const test::RenderRun run = test::runRecognizeInProcess({QStringLiteral("--json")}, QByteArray("张三"));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.errors.contains(QStringLiteral("--json")), qPrintable(run.errors));
}

QTEST_MAIN(RecognizeCommandTest)
#include "tst_recognize_command.moc"
