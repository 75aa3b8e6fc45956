// `corvane render`: arguments, the database in the working directory, and the PDF it writes
// through the same engine, filling and printing path as the windows.
#include "book/Connection.h"
#include "testsupport/AddressBookRows.h"
#include "testsupport/ExternalTools.h"
#include "testsupport/PdfWords.h"
#include "testsupport/RenderCommandRun.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Reads the "Page size" line that pdfinfo prints in points and converts each side to millimetres
// by 25.4 / 72, so 651.97 pts becomes 230 mm. If the line is missing, both captures are empty and
// the size is 0 x 0, which the callers' tolerance check rejects.
QSizeF pageSizeMm(const QString& pdf)
{
    const auto m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(toolOutput("pdfinfo", {pdf}));
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
}

// Takes the count from pdfinfo's "Pages" line. If there is no match, the empty capture converts to
// 0, so a missing or unreadable PDF fails any page count check.
int pageCount(const QString& pdf)
{
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(toolOutput("pdfinfo", {pdf})).captured(1).toInt();
}

}

class TestOutputRender : public QObject {
    Q_OBJECT
private:
    // Used as the working directory for every test, so it holds data.mdb and every PDF written
    // through a relative or dir-based path.
    QTemporaryDir dir;
    // Restored in cleanupTestCase so the process does not end inside the temporary directory.
    QString previousDir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        previousDir = QDir::currentPath();
        // The working directory must be changed first, because the relative "data.mdb" below and
        // the render command's default book both resolve against it.
        QDir::setCurrent(dir.path());
        Connection::createDatabase(QStringLiteral("data.mdb"));
        Connection connection;
        connection.open();
        // The sender table gets exactly two rows: 王立新 as row 1 (the default) and 赵寄二 as row 2. The
        // "sender row 3 of 2" case depends on this count.
        appendAddressRows(connection, QStringLiteral("outr"),
                          {{{"姓名", "王立新"}, {"手机", "13858123467"}, {"寄件单位", "青禾茶叶"}},
                           {{"姓名", "赵寄二"}, {"手机", "13800000002"}, {"寄件单位", "第二公司"}}});
        // Both recipient tables get three rows, each named by its table, such as "inr收件2". The
        // tests then show which table a window read: dd and pd read inr, while edd and ped read
        // excel.
        for (const QString& table : {QStringLiteral("inr"), QStringLiteral("excel")}) {
            QList<AddressRow> recipients;
            for (int k = 1; k <= 3; ++k)
                recipients.append(AddressRow{{"姓名", QStringLiteral("%1收件%2").arg(table).arg(k)},
                                             {"地址", QStringLiteral("人民路%1号").arg(k)}});
            appendAddressRows(connection, table, recipients);
        }
    }
    void cleanupTestCase() { QDir::setCurrent(previousDir); }

    // Each row pairs a command line with a fragment that must appear in the error text. The
    // template rows 0 and 34 check both sides of the accepted range 1 to 33.
    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "usage";
        QTest::newRow("no window") << QStringList{"--template", "1", "--pdf", "a.pdf"} << "要给 --window";
        QTest::newRow("unknown window") << QStringList{"--window", "xd", "--template", "1", "--pdf", "a.pdf"}
                                        << "--window 应为";
        QTest::newRow("template 0") << QStringList{"--window", "dd", "--template", "0", "--pdf", "a.pdf"} << "1 到 33";
        QTest::newRow("template 34") << QStringList{"--window", "dd", "--template", "34", "--pdf", "a.pdf"} << "1 到 33";
        QTest::newRow("row 0") << QStringList{"--window",     "dd", "--template", "1",
                                              "--sender-row", "0",  "--pdf",      "a.pdf"}
                               << "--sender-row";
        QTest::newRow("move not a number")
            << QStringList{"--window", "dd", "--template", "1", "--move-x", "左", "--pdf", "a.pdf"} << "--move-x";
        QTest::newRow("no destination") << QStringList{"--window", "dd", "--template", "1"} << "要给且只给一个";
        QTest::newRow("two destinations")
            << QStringList{"--window", "dd", "--template", "1", "--pdf", "a.pdf", "--printer", "P"} << "要给且只给一个";
        QTest::newRow("unknown argument")
            << QStringList{"--window", "dd", "--template", "1", "--pdf", "a.pdf", "--copies", "2"}
            << "参数“--copies”不对";
        QTest::newRow("missing value") << QStringList{"--window", "dd", "--template"} << "--template 后面要给值";
    }
    // Refused arguments exit with status 2, unlike the status 1 for runtime failures below. No
    // a.pdf may appear in the working directory, so nothing is written before the arguments are
    // checked.
    void badArgumentsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const RenderRun outcome = runRenderInProcess(args);
        QCOMPARE(outcome.status, 2);
        QVERIFY2(outcome.errors.contains(message), qPrintable(outcome.errors));
        QVERIFY(!QFile::exists(QStringLiteral("a.pdf")));
    }

    void missingDatabaseIsAnError()
    {
        // A book named on the command line is opened, never made.
        QTemporaryDir empty;
        // An empty directory becomes the working directory, so "shop.mdb" resolves to a file that
        // does not exist.
        QDir::setCurrent(empty.path());
        const RenderRun outcome =
            runRenderInProcess({"--window", "dd", "--template", "1", "--book", "shop.mdb", "--pdf", "a.pdf"});
        // The working directory is restored before any check, because a failing QCOMPARE returns
        // from the test at once and would otherwise leave it pointing at a directory that is
        // deleted when `empty` goes out of scope.
        QDir::setCurrent(dir.path());
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.errors.contains(QStringLiteral("找不到地址簿文件")), qPrintable(outcome.errors));
        // The message must name the full path resolved against the working directory, not just the
        // name as it was given.
        QVERIFY2(outcome.errors.contains(empty.filePath(QStringLiteral("shop.mdb"))), qPrintable(outcome.errors));
        // The directory must still be completely empty, hidden entries included: neither a book
        // nor a PDF was created.
        QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Well-formed arguments that fail at run time exit with status 1. The row numbers are one past
    // the data in initTestCase: three recipient rows and two sender rows.
    void rowsThatDoNotExistAndUnknownPrintersAreErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("recipient row 4 of 3")
            << QStringList{"--window", "dd", "--template", "1", "--recipient-row", "4", "--pdf", "x.pdf"}
            << "收件人第 4 行不存在";
        QTest::newRow("sender row 3 of 2")
            << QStringList{"--window", "edd", "--template", "1", "--sender-row", "3", "--pdf", "x.pdf"}
            << "寄件人第 3 行不存在";
        // The printer is given instead of --pdf, so this is the only destination and the argument
        // check passes.
        QTest::newRow("no such printer") << QStringList{"--window", "dd", "--template", "1", "--printer", "NoSuchQueue"}
                                         << "打印机“NoSuchQueue”";
    }
    void rowsThatDoNotExistAndUnknownPrintersAreErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const RenderRun outcome = runRenderInProcess(args);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.errors.contains(message), qPrintable(outcome.errors));
    }

    // A negative senderLeftPt skips the position check, which is used for template 9, where no
    // position is expected.
    void singleWaybillToPdf_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("templateNumber");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("recipientName");
        QTest::addColumn<QSizeF>("sizeMm");
        QTest::addColumn<double>("senderLeftPt");
        QTest::newRow("dd, template 1, defaults") << QStringList{} << 1 << "dd"
                                                  << "王立新"
                                                  << "inr收件1" << QSizeF(230, 127) << 90.0;
        QTest::newRow("edd, rows 2 and 3") << QStringList{"--sender-row", "2", "--recipient-row", "3"} << 1 << "edd"
                                           << "赵寄二"
                                           << "excel收件3" << QSizeF(230, 127) << 90.0;
        // A move of 8 px at 96 px per inch is 6 pt, so the sender's left edge goes from 90 to 96
        // pt. The vertical move does not affect the left edge.
        QTest::newRow("moved 8 px right") << QStringList{"--move-x", "8", "--move-y", "-4"} << 1 << "dd"
                                          << "王立新"
                                          << "inr收件1" << QSizeF(230, 127) << 96.0;
        QTest::newRow("template 9: 229.9 x 150.3 mm") << QStringList{} << 9 << "dd"
                                                      << "王立新"
                                                      << "inr收件1" << QSizeF(229.9, 150.3) << -1.0;
    }
    void singleWaybillToPdf()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, templateNumber);
        QFETCH(QString, window);
        QFETCH(QString, senderName);
        QFETCH(QString, recipientName);
        QFETCH(QSizeF, sizeMm);
        QFETCH(double, senderLeftPt);
        const QString pdf = dir.filePath(QStringLiteral("single.pdf"));
        // Removing the file from the previous row means a stale PDF cannot satisfy this row's
        // checks.
        QFile::remove(pdf);
        const RenderRun outcome = runRenderInProcess(
            QStringList{"--window", window, "--template", QString::number(templateNumber), "--pdf", pdf} + extra);
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        QCOMPARE(pageCount(pdf), 1);
        const QSizeF size = pageSizeMm(pdf);
        // Each side may differ from the expected millimetres by less than 0.4 mm, to allow for
        // rounding of the point values pdfinfo prints.
        QVERIFY2(qAbs(size.width() - sizeMm.width()) < 0.4 && qAbs(size.height() - sizeMm.height()) < 0.4,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(size.width()).arg(size.height())));
        const double left = wordLeft(pdf, 1, senderName);
        // A negative left edge counts as the word being absent. On failure, the page's extracted
        // text is shown.
        QVERIFY2(left >= 0, qPrintable(toolOutput("pdftotext", {pdf, "-"})));
        if (senderLeftPt >= 0)   // slot 1 at 120 px is 31.75 mm = 90 pt from the sheet's edge
            QVERIFY2(qAbs(left - senderLeftPt) < 0.5, qPrintable(QString::number(left)));
        QVERIFY(wordLeft(pdf, 1, recipientName) >= 0);
        // The banner text must be printed along with the two names.
        QVERIFY(wordLeft(pdf, 1, QStringLiteral("Corvane快递单打印软件")) >= 0);
    }

    void batchGivesOnePagePerRow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::newRow("pd over inr") << "pd"
                                     << "inr";
        QTest::newRow("ped over excel") << "ped"
                                        << "excel";
    }
    // Template 15 with no row options prints the whole recipient table. With three rows, this
    // gives three pages.
    void batchGivesOnePagePerRow()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        const QString pdf = dir.filePath(QStringLiteral("batch.pdf"));
        QFile::remove(pdf);
        const RenderRun outcome = runRenderInProcess({"--window", window, "--template", "15", "--pdf", pdf});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        QCOMPARE(pageCount(pdf), 3);
        for (int k = 1; k <= 3; ++k) {
            // Page k must hold recipient row k and the default sender, row 1.
            QVERIFY(wordLeft(pdf, k, QStringLiteral("%1收件%2").arg(table).arg(k)) >= 0);
            QVERIFY(wordLeft(pdf, k, QStringLiteral("王立新")) >= 0);
            // The other two recipients must be absent from page k, so each page is filled from its
            // own row only.
            for (int other = 1; other <= 3; ++other)
                if (other != k)
                    QVERIFY(wordLeft(pdf, k, QStringLiteral("%1收件%2").arg(table).arg(other)) < 0);
        }
    }
};

QTEST_MAIN(TestOutputRender)
#include "tst_output_render.moc"
