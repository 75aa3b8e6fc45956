// The 打印记录 window on a book that can only be read: the log is shown, and a reprint, which
// would have to be logged, is refused with one notice before anything prints.
#include "addressbook/Connection.h"
#include "addressbook/PrintLog.h"
#include "app/PrintLogWindow.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/PrintLogEntries.h"
#include "testsupport/TestBooks.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace corvane;
using namespace corvane::test;

class PrintLogWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aReadOnlyBookRefusesReprintsWithOneNotice_data();
    void aReadOnlyBookRefusesReprintsWithOneNotice();
};

void PrintLogWindowTest::aReadOnlyBookRefusesReprintsWithOneNotice_data()
{
    QTest::addColumn<bool>("fromSheet");
    QTest::newRow("重打所选") << false;
    QTest::newRow("从第 N 张重打") << true;
}

void PrintLogWindowTest::aReadOnlyBookRefusesReprintsWithOneNotice()
{
    QFETCH(bool, fromSheet);
    TestBook writable(QStringLiteral("file"));
    {
        auto book = writable.connect();
        QList<PrintLogEntry> printed;
        for (int sheet = 1; sheet <= 2; ++sheet)
            printed.append(loggedSheet(QStringLiteral("张伟"), QStringLiteral("13800000001"), QString(), 1,
                                       QDateTime::currentDateTimeUtc(), QStringLiteral("job-1"), sheet));
        PrintLog(*book).record(printed);
    }
    ReadOnlyBookCopy copy(writable.file());
    AnsweringDialogs dialogs;
    Connection book(copy.file());
    book.Open();
    QVERIFY(book.readOnly());
    {
        PrintLogWindow window(book);
        QCOMPARE(window.shown().size(), 2);   // browsing is not disturbed
        QCOMPARE(dialogs.messages.size(), 0);
        window.table()->selectRow(0);
        // A preview the reprint opens runs its own event loop: it is closed and told below.
        QStringList opened;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("QRStandardPreview") || !w->isVisible())
                    continue;
                for (QToolButton* b : w->findChildren<QToolButton*>()) {
                    if (b->text() == QStringLiteral("关 闭") && b->isEnabled()) {
                        opened << w->windowTitle();
                        b->click();
                        return;
                    }
                }
            }
        });
        closer.start(50);
        if (fromSheet)
            window.reprintJobFrom(0, 1);
        else
            window.reprintSelected();
        closer.stop();
        QCOMPARE(dialogs.messages.size(), 1);
        const QString text = dialogs.messages.first().text;
        for (const QString& part : {book.bookName(), QStringLiteral("只读"), QStringLiteral("不能重打")})
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(dialogs.messages.first().icon, MessageIcon::Information);
        // Nothing printed, so nothing logged.
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QStringLiteral(", "))));
        QCOMPARE(PrintLog(book).search({}).size(), 2);
    }
    book.Close();
}

QTEST_MAIN(PrintLogWindowTest)
#include "tst_print_log_window.moc"
