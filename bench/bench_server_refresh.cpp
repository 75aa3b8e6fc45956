// "刷新" in the real main window (offscreen) over 100,000 recipients, the book on a PostgreSQL
// server (its own, over a local socket) beside the same rows in data.mdb: once with the book as
// the list last read it, once right after another station changed a row. Goal: the server's
// 刷新 at most 1.5 times the file's. Rounds alternate between the two windows, so both see the
// same load on a shared machine.
#include "ServerScript.h"
#include "app/DataGrid.h"
#include "app/Desktop.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "book/Connection.h"
#include "book/List.h"
#include "book/OpenBook.h"
#include "book/ServerBackend.h"
#include "core/Dialogs.h"
#include "typesetting/Fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

// The number of rows loaded into each book; refreshMs aborts the run if a 刷新 lists any other
// count.
constexpr int recipientCount = 100000;

// Every override of this Desktop does nothing, and grabHelpKey always answers false.
class QuietDesktop : public Desktop {
public:
    void writeShortcut() override {}
    void open(const QUrl&) override {}
    bool grabHelpKey(std::function<void()>) override { return false; }
    void releaseHelpKey() override {}
};

// A message's text goes to stderr and the answer is Ok at once, and every file dialog gives an
// empty name, so the run never waits on a click.
class QuietDialogs : public Dialogs {
public:
    MessageResult message(QWidget*, const QString&, const QString& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MessageResult::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

// Recipient row i. The mobile is 13000000000 plus i*7919 modulo 999999999; for example, i = 2
// gives 13000015838.
QStringList recipient(int i)
{
    static const QString family = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    return {family[i % family.size()] + QStringLiteral("先生%1").arg(i % 97),
            QStringLiteral("上海"),
            QStringLiteral("上海第%1贸易有限公司").arg(i % 1000),
            QStringLiteral("200120"),
            QStringLiteral("上海市浦东新区世纪大道%1号金茂大厦%2楼").arg(i % 300).arg(i % 88),
            QString::number(13000000000LL + qint64(i) * 7919 % 999999999),
            QStringLiteral("021-50471234"),
            QStringLiteral("服装"),
            QString::number(i % 5 + 1),
            QString()};
}

// Loads exactly recipientCount rows into inr in one transaction; the callback returns false once i
// reaches that count.
void fill(Connection& book)
{
    int i = 0;
    book.transaction([&] {
        book.insertMany(QStringLiteral("inr"), Connection::recipientColumns(), [&](QStringList& row) {
            if (i == recipientCount)
                return false;
            row = recipient(i++);
            return true;
        });
    });
}

// The middle element after sorting: with 7 rounds that is index 3. An empty vector would index
// past its end, so rounds must be at least 1, and the parsing of rounds below ensures that.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Window {
    std::unique_ptr<MainWindow> form;
    QAbstractButton* refresh = nullptr;
    DataGrid* grid = nullptr;

    explicit Window(const std::function<void()>& choose)
    {
        // OpenBook is cleared first, then choose sets this window's book before createMainWindow
        // runs. As a result, the file window and the server window open on different books even
        // though they share OpenBook.
        OpenBook::reset();
        choose();
        form = createMainWindow();
        if (!form)
            qFatal("the main window did not open");
        form->show();
        QCoreApplication::processEvents();
        // The refresh button and the grid are found by their object names.
        refresh = form->findChild<QAbstractButton*>(QStringLiteral("SpeedButton20"));
        grid = form->findChild<DataGrid*>(QStringLiteral("DBGridEh2"));
    }
    // Click to repainted: the handler, the events it queued, and a paint of the grid.
    double refreshMs()
    {
        QElapsedTimer t;
        t.start();
        refresh->click();
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        // A 刷新 that lists any count other than recipientCount stops the whole run, so no time is
        // reported for a wrong result.
        if (form->recipients()->rowCount() != recipientCount)
            qFatal("刷新 listed %d rows", form->recipients()->rowCount());
        return ms;
    }
};

}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Line buffering, so each figure appears as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication::setApplicationDisplayName(applicationTitle());
    installFontSubstitutions();
    QuietDesktop desktop;
    Desktop::install(&desktop);
    QuietDialogs dialogs;
    Dialogs::install(&dialogs);
    // A positive CORVANE_BENCH_ROUNDS sets the number of rounds. When it is unset, zero, negative
    // or not a number, qEnvironmentVariableIntValue gives 0 or less, and 7 rounds are used.
    const int rounds = qEnvironmentVariableIntValue("CORVANE_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("CORVANE_BENCH_ROUNDS")
                           : 7;

    QTemporaryDir folder;
    QTemporaryDir serverFolder;   // handed to the server's own user
    QDir::setCurrent(folder.path());
    const QString admin = serverScript(QStringLiteral("start"), serverFolder.path());
    {
        // The bench database is created over the administrator's connection, and the result is
        // discarded.
        PGconn* conn = PQconnectdb(admin.toUtf8().constData());
        PQclear(PQexec(conn, "CREATE DATABASE bench"));
        PQfinish(conn);
    }
    const QString conninfo = admin + QStringLiteral(" dbname=bench");
    ServerBackend(conninfo).createBook();
    const QString file = folder.filePath(QStringLiteral("data.mdb"));
    Connection::createDatabase(file);
    Connection fileBook(file);
    Connection serverBook(Connection::Server{conninfo});
    // Both books get the same 100,000 recipients and one outr row, so the two windows list
    // identical data.
    for (Connection* book : {&fileBook, &serverBook}) {
        fill(*book);
        book->execute(QStringLiteral("INSERT INTO outr (姓名, 城市) VALUES ('王立新', '杭州')"));
    }
    // ANALYZE runs on the server alone, so its planner has statistics before the first 刷新.
    serverBook.execute(QStringLiteral("ANALYZE inr"));

    Window onFile([&] { OpenBook::set(file); });
    Window onServer([&] { OpenBook::setServer(conninfo); });
    // Another station changes one row before each timed 刷新 of the second kind.
    int change = 0;
    // Changes 备注 on the row with the smallest id, naming the id column each backend reports. The
    // bound value increments on each call (改1, 改2, …), so every update really changes the row.
    const auto changeElsewhere = [&](Connection& book) {
        book.execute(QStringLiteral("UPDATE inr SET 备注 = ?1 WHERE %1 = (SELECT min(%1) FROM inr)").arg(book.idColumn()),
                     {QStringLiteral("改%1").arg(++change)});
        QCoreApplication::processEvents();   // the notice reaches the window before the press
    };
    std::vector<double> fileSame, serverSame, fileChanged, serverChanged;
    // Within each round the file is refreshed before the server. Each changed-row 刷新 follows
    // directly after the change to its own book, so the other window's change never lands between
    // them.
    for (int i = 0; i < rounds; ++i) {
        fileSame.push_back(onFile.refreshMs());
        serverSame.push_back(onServer.refreshMs());
        changeElsewhere(fileBook);
        fileChanged.push_back(onFile.refreshMs());
        changeElsewhere(serverBook);
        serverChanged.push_back(onServer.refreshMs());
    }
    // Each round's server time is divided by that round's file time, and the median of those
    // ratios is reported. This is not the ratio of the two medians: for example, rounds of 100/140
    // and 200/260 give ratios 1.4 and 1.3.
    const auto report = [](const char* what, const std::vector<double>& onFileMs, const std::vector<double>& onServerMs) {
        std::vector<double> ratios;
        for (size_t i = 0; i < onFileMs.size(); ++i)
            ratios.push_back(onServerMs[i] / onFileMs[i]);
        const double ratio = median(ratios);
        std::printf("  %-40s file %6.0f ms   server %6.0f ms   server/file %.2f (goal <= 1.5: %s)\n", what,
                    median(onFileMs), median(onServerMs), ratio, ratio <= 1.5 ? "met" : "NOT MET");
    };
    std::printf("刷新 in the main window over %d recipients, offscreen (medians of %d rounds; ratio: median of the "
                "rounds' ratios):\n",
                recipientCount, rounds);
    report("book as last read", fileSame, serverSame);
    report("after another station changed a row", fileChanged, serverChanged);

    // The windows are destroyed first, then the server connection is closed and OpenBook cleared,
    // and the server is stopped last.
    onServer.form.reset();
    onFile.form.reset();
    serverBook.close();
    OpenBook::reset();
    Dialogs::install(nullptr);
    Desktop::install(nullptr);
    serverScript(QStringLiteral("stop"), serverFolder.path());
    return 0;
}
