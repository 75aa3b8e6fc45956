/*
 * Exercises the address book underneath the program: Connection creates, opens and queries an
 * encrypted single-file database, List holds a snapshot of one statement's rows with a current row
 * and writes edits and deletions back through its connection, and DataGrid shows a List as a Qt
 * item view. A List is given a statement with setStatement and read with open; a change is made
 * with append or edit, then field(...).setText, then post. Writes compare the row with what the
 * list read, so a row changed by another connection is refused with StaleRowError. init() gives
 * every test function a freshly created file in one temporary folder. ServerBackend's warning
 * about server strings without TLS and the full stop Dialogs::errorText adds are checked too.
 */
#include "app/DataGrid.h"
#include "book/Connection.h"
#include "book/List.h"
#include "book/ServerBackend.h"
#include "core/Dialogs.h"
#include "core/Error.h"
#include "testsupport/AnsweringDialogs.h"
#include "testsupport/ScopedEnv.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Appends one row and fills it in the order of Connection::recipientColumns(): the i-th value goes
// to the i-th column, so {"一", "北京"} sets only the first two and leaves the rest unwritten; post()
// writes the row.
void addRecipient(List& list, const QStringList& values)
{
    list.append();
    const QStringList& columns = Connection::recipientColumns();
    for (int i = 0; i < values.size(); ++i)
        list.field(columns[i]).setText(values[i]);
    list.post();
}

// Reads one column over every row by moving the list's own cursor from first to end, so the
// current row is not kept.
QStringList column(List& list, const QString& name)
{
    QStringList values;
    for (list.first(); !list.atEnd(); list.next())
        values << list.field(name).text();
    return values;
}

// Four recipients in a shown grid, the second row current and the given rows selected.
struct FourRowGrid {
    Connection connection;
    List list;
    DataGrid grid;
    // The members are built in declaration order, which matters because the list needs the
    // connection and the grid needs the list.
    FourRowGrid(const QString& file, const QVector<int>& selected)
        : connection(file), list(&connection), grid(&list, DataGrid::recipientColumns(), true)
    {
        list.setStatement("select * from inr");
        list.open();
        for (const char* name : {"一", "二", "三", "四"})
            addRecipient(list, {QString::fromUtf8(name)});
        grid.resize(600, 300);
        grid.show();
        // Row 1 is made current only after all four rows are added, and before any row is
        // selected.
        list.setCurrentRow(1);
        // Selecting the index in column 0 with the Rows flag selects the whole row.
        for (int row : selected)
            grid.selectionModel()->select(grid.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

}

class DatabaseTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set by init() for each test function; m_dir above outlives them all.
    QString m_file;

private Q_SLOTS:
    // A server string that reaches another computer without requiring TLS is warned of.
    void clearTextToAnotherComputerIsWarned_data()
    {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QByteArray>("pgsslmode");
        QTest::addColumn<QString>("warnedOf");   // empty: no warning
        QTest::newRow("address, no sslmode")
            << "host=192.168.1.10 dbname=shop user=clerk" << QByteArray() << "192.168.1.10";
        QTest::newRow("name, sslmode=prefer") << "host=db.shop.cn sslmode=prefer" << QByteArray() << "db.shop.cn";
        QTest::newRow("sslmode=disable") << "host=10.0.0.5 sslmode=disable" << QByteArray() << "10.0.0.5";
        QTest::newRow("URI") << "postgresql://clerk@10.0.0.5/shop" << QByteArray() << "10.0.0.5";
        // In a host list localhost is passed over and the second, remote entry is the one warned
        // of.
        QTest::newRow("local, then another") << "host=localhost,10.0.0.7" << QByteArray() << "10.0.0.7";
        // hostaddr decides where the connection goes, so its address is warned of although host
        // says localhost.
        QTest::newRow("hostaddr is where it goes") << "host=localhost hostaddr=10.1.1.1" << QByteArray() << "10.1.1.1";
        QTest::newRow("require") << "host=192.168.1.10 sslmode=require" << QByteArray() << "";
        QTest::newRow("verify-full") << "host=db.shop.cn sslmode=verify-full sslrootcert=/etc/ca.crt" << QByteArray()
                                     << "";
        QTest::newRow("URI verify-ca") << "postgresql://10.0.0.5/shop?sslmode=verify-ca" << QByteArray() << "";
        // sslmode may come from PGSSLMODE instead of the string: require silences the warning,
        // prefer does not.
        QTest::newRow("PGSSLMODE=require") << "host=10.0.0.5" << QByteArray("require") << "";
        QTest::newRow("PGSSLMODE=prefer") << "host=10.0.0.5" << QByteArray("prefer") << "10.0.0.5";
        QTest::newRow("localhost") << "host=localhost dbname=shop" << QByteArray() << "";
        QTest::newRow("127.0.0.1") << "host=127.0.0.1" << QByteArray() << "";
        QTest::newRow("::1") << "host=::1" << QByteArray() << "";
        // A host that is a folder path means a local socket, as does no host at all.
        QTest::newRow("socket folder") << "host=/var/run/postgresql dbname=shop" << QByteArray() << "";
        QTest::newRow("no host: the socket") << "dbname=shop" << QByteArray() << "";
        // With only a service name the host lies in the service file, and no warning is given.
        QTest::newRow("service: its file says") << "service=corvane" << QByteArray() << "";
    }

    void clearTextToAnotherComputerIsWarned()
    {
        QFETCH(QString, conninfo);
        QFETCH(QByteArray, pgsslmode);
        QFETCH(QString, warnedOf);
        // PGHOST and PGHOSTADDR are overridden for this case so that a host set in the machine's
        // environment cannot change the verdict.
        const ScopedEnv host("PGHOST", QByteArray());
        const ScopedEnv hostaddr("PGHOSTADDR", QByteArray());
        const ScopedEnv sslmode("PGSSLMODE", pgsslmode.isEmpty() ? QByteArray() : pgsslmode);
        const QString warning = ServerBackend::clearTextWarning(conninfo);
        if (warnedOf.isEmpty()) {
            QVERIFY2(warning.isEmpty(), qPrintable(warning));
            return;
        }
        // The warning must name the host, suggest sslmode=require and contain 明文.
        QVERIFY2(warning.contains(warnedOf) && warning.contains(QStringLiteral("sslmode=require"))
                     && warning.contains(QStringLiteral("明文")),
                 qPrintable(warning));
        // Told once a run, whatever the number of connections.
        AnsweringDialogs dialogs;
        {
            ServerBackend first(conninfo);
            ServerBackend second(conninfo);
        }
        // Two backends on the same string produce one dialog, whose text is the warning computed
        // above.
        QCOMPARE(dialogs.texts(), QStringList{warning});
    }

    void init()
    {
        // Each test function gets its own file named after it, such as data-wrongKeyFails.mdb;
        // init runs before every data row too, and the old file is removed first because
        // createDatabase refuses a file that exists.
        m_file = m_dir.filePath(QStringLiteral("data-%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(m_file);
        Connection::createDatabase(m_file);
    }

    void fileIsEncryptedAndSelfContained()
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must not begin with the header a plain SQLite file has.
        QVERIFY(!f.read(16).startsWith("SQLite format 3"));
        Connection c(m_file);
        c.open();
        QCOMPARE(c.tableColumns("outr"), Connection::senderColumns());
        QCOMPARE(c.tableColumns("inr"), Connection::recipientColumns());
        // excel has the same columns as inr.
        QCOMPARE(c.tableColumns("excel"), Connection::recipientColumns());
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        addRecipient(list, {"张三"});
        QVERIFY(!QFile::exists(m_file + "-wal"));
        QVERIFY(!QFile::exists(m_file + "-journal"));   // rollback journal gone after the commit
    }

    void emptyTableReadsEmptyStrings()
    {
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from outr");
        list.open();
        // The table was just created, so the snapshot is empty and the cursor is already at the
        // end.
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(list.atEnd());
        QCOMPARE(list.columns(), Connection::senderColumns());
        for (const QString& name : Connection::senderColumns())
            QCOMPARE(list.field(name).text(), QString());
        QVERIFY_THROWS_EXCEPTION(Error, list.field("no such column"));
    }

    void editOnEmptyListWritesNewRow()
    {
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from outr");
        list.open();
        // edit with no row to edit leaves post to insert a new row instead of updating one.
        list.edit();
        list.field("年").setText("2026");
        list.field("月").setText("12");
        list.field("日").setText("10");
        list.post();
        QCOMPARE(list.rowCount(), 1);
        // Opened again, the row comes from the file, and a column never set reads empty.
        list.open();
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.field("年").text(), QString("2026"));
        QCOMPARE(list.field("姓名").text(), QString());   // never written: reads empty
    }

    void recordTablesAreAddedToAnOldBookAndKeepTheirValues()
    {
        const RecordTable notes{QStringLiteral("notes"),
                                {{QStringLiteral("word"), ColumnType::Text},
                                 {QStringLiteral("count"), ColumnType::Integer},
                                 {QStringLiteral("picture"), ColumnType::Blob}},
                                {{QStringLiteral("count")}}};
        Connection c(m_file);
        QVERIFY(!c.hasTable("notes"));
        c.ensureTable(notes);
        c.ensureTable(notes);   // a second start finds it there
        const QByteArray blob("\x00\x01\xff", 3);
        // Values chosen to round-trip: a word holding %, _ and a backslash, an integer of 2^40
        // that needs more than 32 bits, and bytes that include NUL and 0xff.
        const qint64 first =
            c.insert("notes", {"word", "count", "picture"}, {QString("50%_a\\b"), qint64(1) << 40, blob});
        const qint64 second = c.insert("notes", {"word", "count"}, {QString("plain"), 7});
        // insert returns the new row's id, which grows with each insert.
        QVERIFY(second > first);
        const auto rows = c.select("SELECT id, word, count, picture FROM notes ORDER BY id");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][1].toString(), QString("50%_a\\b"));
        QCOMPARE(rows[0][2].toLongLong(), qint64(1) << 40);
        QCOMPARE(rows[0][3].toByteArray(), blob);
        // picture was not given for the second row, so it reads back as an invalid QVariant, that
        // is NULL.
        QVERIFY(!rows[1][3].isValid());

        // '%', '_' and '\\' typed by the user are taken literally.
        const QString found = "SELECT word FROM notes WHERE " + Connection::containsCondition("word", 1);
        QCOMPARE(c.select(found, {Connection::containsPattern("%_a\\")}).size(), 1);
        QCOMPARE(c.select(found, {Connection::containsPattern("0_")}).size(), 0);

        // A failed transaction leaves nothing behind.
        QVERIFY_THROWS_EXCEPTION(Error, c.transaction([&] {
            c.insert("notes", {"word"}, {QString("half")});
            throw Error("stop");
        }));
        QCOMPARE(c.select("SELECT count(*) FROM notes").at(0).at(0).toLongLong(), qint64(2));
    }

    void postAndDeleteAddressTheirOwnRows()
    {
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        for (const char* name : {"甲", "乙", "丙", "丁", "戊"})
            addRecipient(list, {QString::fromUtf8(name)});
        // Row numbers refer to the list before the deletion, so 0 and 2 remove 甲 and 丙 in one
        // call.
        list.deleteRows({0, 2});   // 甲 and 丙
        QCOMPARE(column(list, "姓名"), QStringList({"乙", "丁", "戊"}));
        // After the deletion rows are numbered afresh: 乙, 丁 and 戊 are 0, 1 and 2.
        list.setCurrentRow(1);   // 丁
        list.edit();
        list.field("手机").setText("13800000000");
        list.post();
        list.setCurrentRow(2);
        list.remove();   // 戊
        list.open();
        QCOMPARE(column(list, "姓名"), QStringList({"乙", "丁"}));
        // Only 丁 got the phone number; 乙, written with none, reads empty.
        QCOMPARE(column(list, "手机"), QStringList({"", "13800000000"}));
    }

    void searchFindsSubstring_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // "13" occurs at a different place in each of the phone numbers of a, b and c, and in none
        // of the others.
        QTest::newRow("13 anywhere in 手机") << "手机"
                                             << "13" << QStringList{"a", "b", "c"};
        QTest::newRow("收件单位") << "收件单位"
                                  << "科技" << QStringList{"b", "e"};
        QTest::newRow("double quote") << "收件单位"
                                      << "\"" << QStringList{"d"};
        QTest::newRow("percent is literal") << "收件单位"
                                            << "100%" << QStringList{"e"};
        QTest::newRow("underscore is literal") << "姓名"
                                               << "_" << QStringList{"f_x"};
        QTest::newRow("apostrophe") << "收件单位"
                                    << "O'Brien" << QStringList{"c"};
        // Quotes, semicolons and SQL words are matched as text: this input finds nothing, and the
        // six rows are still there afterwards.
        QTest::newRow("semicolon and SQL") << "收件单位"
                                           << "'; drop table inr; --" << QStringList{};
        QTest::newRow("backslash") << "地址"
                                   << "\\" << QStringList{"a"};
        QTest::newRow("nothing found") << "手机"
                                       << "999" << QStringList{};
    }

    void searchFindsSubstring()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        // The values go to recipientColumns() in order: 姓名 first, 收件单位 third, 地址 fifth and 手机
        // sixth.
        addRecipient(list, {"a", "", "", "", "C:\\路", "13912345678"});
        addRecipient(list, {"b", "", "华科技公司", "", "", "18613000000"});
        addRecipient(list, {"c", "", "O'Brien贸易", "", "", "15800000013"});
        addRecipient(list, {"d", "", "\"老字号\"", "", "", "15800000000"});
        addRecipient(list, {"e", "", "100%科技", "", "", ""});
        addRecipient(list, {"f_x", "", "", "", "", ""});
        // The list is closed before its statement is replaced; setSearch builds the statement and
        // open runs it.
        list.close();
        list.setSearch("inr", column, text);
        QVERIFY(list.statement().startsWith(QStringLiteral("select * from inr where %1 like ").arg(column)));
        list.open();
        // The leading :: reaches the helper column(), which the QFETCH variable named column hides
        // here.
        QCOMPARE(::column(list, "姓名"), expected);
        list.setStatement("select * from inr");
        list.open();
        QCOMPARE(list.rowCount(), 6);   // the table survived whatever was typed
    }

    // Another connection changes the table between this list's read and its write. The write
    // happens only when the row still holds what the list read; otherwise nothing is written,
    // StaleRowError says so, and the list shows the table as it is.
    void staleRowsAreNeverWritten_data()
    {
        QTest::addColumn<QString>("elsewhere");      // what the other connection does first
        QTest::addColumn<QString>("here");           // "modify row N" or "delete rows N,M"
        QTest::addColumn<QStringList>("expected");   // names in the table afterwards
        QTest::addColumn<bool>("refused");

        // Rows 0 to 3 are 甲, 乙, 丙 and 丁, as set up in the test below.
        QTest::newRow("modify a row deleted elsewhere") << "delete from inr where 姓名 = '乙'"
                                                        << "modify 1" << QStringList{"甲", "丙", "丁"} << true;
        QTest::newRow("modify a row changed elsewhere") << "update inr set 手机 = '139' where 姓名 = '乙'"
                                                        << "modify 1" << QStringList{"甲", "乙", "丙", "丁"} << true;
        // The row at 丁's place now holds NEWGUY; comparing values, not only the rowid, is what
        // refuses the deletion.
        QTest::newRow("delete a row whose rowid went to a new row")
            << "delete from inr where 姓名 = '丁'; insert into inr (姓名) values ('NEWGUY')"
            << "delete 3" << QStringList{"甲", "乙", "丙", "NEWGUY"} << true;
        // Deleting several rows is all or nothing: 丙 changed, so 甲 and 丁 stay as well.
        QTest::newRow("delete several, one of them stale: none goes")
            << "update inr set 城市 = '杭州' where 姓名 = '丙'"
            << "delete 0,2,3" << QStringList{"甲", "乙", "丙", "丁"} << true;
        // Only the row being written is compared: 甲 changed, yet 乙 is renamed 乙改.
        QTest::newRow("modify a row another row changed beside")
            << "update inr set 手机 = '139' where 姓名 = '甲'"
            << "modify 1" << QStringList{"甲", "乙改", "丙", "丁"} << false;
        // 丙's absent columns still compare equal to what was read, so it is deleted despite the
        // change to 甲.
        QTest::newRow("delete a row with absent values beside an unrelated change")
            << "update inr set 城市 = '杭州' where 姓名 = '甲'"
            << "delete 2" << QStringList{"甲", "乙", "丁"} << false;
    }

    void staleRowsAreNeverWritten()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, here);
        QFETCH(QStringList, expected);
        QFETCH(bool, refused);
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        // 丙 has absent (NULL) columns; the others have empty strings where nothing was typed.
        for (const char* name : {"甲", "乙"})
            addRecipient(list, {QString::fromUtf8(name), "", "", "", "", ""});
        // Inserted past the list so that 丙's other columns stay NULL; the open after 丁 is added
        // reads it into the snapshot.
        c.execute("insert into inr (姓名) values ('丙')");
        addRecipient(list, {"丁", "北京"});
        list.open();

        Connection other(m_file);
        // The change is made on a second connection after the list's read and before its write.
        other.execute(elsewhere);

        const QStringList words = here.split(' ');
        QString message;
        try {
            // "modify N" renames row N by appending 改; "delete N,M" deletes the listed rows in one
            // call.
            if (words[0] == "modify") {
                list.setCurrentRow(words[1].toInt());
                list.edit();
                list.field("姓名").setText(list.field("姓名").text() + "改");
                list.post();
            } else {
                QVector<int> rows;
                for (const QString& r : words[1].split(','))
                    rows << r.toInt();
                list.deleteRows(rows);
            }
        } catch (const StaleRowError& e) {
            message = e.message();
        }
        QCOMPARE(!message.isEmpty(), refused);
        if (refused) {
            QVERIFY2(message.contains("已被其他程序修改或删除"), qPrintable(message));
            // Read again: the list shows the table, not the stale snapshot.
            QCOMPARE(column(list, "姓名"), expected);
            QCOMPARE(list.state(), List::State::Browse);
        }
        // A list on the other connection reads the file itself, so the result is checked apart
        // from this list's snapshot.
        List fresh(&other);
        fresh.setStatement("select * from inr");
        fresh.open();
        QCOMPARE(column(fresh, "姓名"), expected);
    }

    void longValuesSurviveTheSnapshot()
    {
        // Values of any length and characters outside the basic plane come back as they went in.
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        // 40000 characters plus two outside the basic plane, each held in QString as a surrogate
        // pair.
        const QString address = QString(40000, QChar(u'路')) + QStringLiteral("𠀀𪚥");
        addRecipient(list, {"甲", "", "", "", address});
        addRecipient(list, {"乙", "", "", "", "短"});
        // Editing row 0 writes against its long address, which must compare equal for the post to
        // go through.
        list.setCurrentRow(0);
        list.edit();
        list.field("城市").setText("杭州");
        list.post();
        list.open();
        QCOMPARE(list.value(0, list.columnIndex("地址")), address);
        QCOMPARE(list.value(0, list.columnIndex("城市")), QString("杭州"));
        QCOMPARE(list.value(1, list.columnIndex("地址")), QString("短"));
    }

    void secondConnectionSeesRowOnReopen()
    {
        Connection main(m_file), batch(m_file);
        List recipients(&main), batchList(&batch);
        recipients.setStatement("select * from inr");
        batchList.setStatement("select * from inr");
        recipients.open();
        batchList.open();
        QCOMPARE(batchList.rowCount(), 0);
        addRecipient(recipients, {"新客户", "广州"});
        QCOMPARE(batchList.rowCount(), 0);   // a static snapshot until it opens again
        batchList.close();
        batchList.open();
        QCOMPARE(batchList.rowCount(), 1);
        QCOMPARE(batchList.field("城市").text(), QString("广州"));
    }

    // A list opened over the rows another list already holds takes that snapshot instead of
    // reading the table again; whatever changed the file in between must still show.
    void aSecondListSeesEveryChangeMadeBeforeItOpens_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("nothing") << "" << QStringList{"甲", "乙"};
        QTest::newRow("added through the first list") << "post" << QStringList{"甲", "乙", "丙"};
        QTest::newRow("added on a third connection") << "insert" << QStringList{"甲", "乙", "丁"};
        QTest::newRow("changed on a third connection") << "update" << QStringList{"甲", "戊"};
        QTest::newRow("deleted on a third connection") << "delete" << QStringList{"甲"};
        QTest::newRow("added on its own connection") << "own" << QStringList{"甲", "乙", "己"};
        QTest::newRow("its own transaction not yet committed") << "transaction" << QStringList{"甲", "乙", "庚"};
        QTest::newRow("another statement") << "search" << QStringList{"乙"};
    }
    void aSecondListSeesEveryChangeMadeBeforeItOpens()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, names);
        Connection main(m_file), batch(m_file), other(m_file);
        List recipients(&main);
        recipients.setStatement("select * from inr");
        recipients.open();
        addRecipient(recipients, {"甲"});
        addRecipient(recipients, {"乙"});
        recipients.close();
        recipients.open();   // a snapshot that is the table as it is

        // second shares the statement of recipients but sits on another connection, and is opened
        // only after the case's change.
        List second(&batch);
        second.setStatement("select * from inr");
        // Runs any SQL on the given connection through a throwaway List.
        const auto run = [](Connection& connection, const QString& sql) {
            List statement(&connection);
            statement.setStatement(sql);
            statement.execute();
        };
        if (change == "post")
            addRecipient(recipients, {"丙"});
        else if (change == "insert")
            run(other, "insert into inr (姓名) values ('丁')");
        else if (change == "update")
            run(other, "update inr set 姓名 = '戊' where 姓名 = '乙'");
        else if (change == "delete")
            run(other, "delete from inr where 姓名 = '乙'");
        else if (change == "own")
            run(batch, "insert into inr (姓名) values ('己')");
        else if (change == "transaction") {
            // An open transaction on second's own connection is visible to it: 庚 is listed, then
            // rolled back below.
            run(batch, "begin");
            run(batch, "insert into inr (姓名) values ('庚')");
        } else if (change == "search")
            second.setSearch("inr", "姓名", "乙");
        second.open();
        QCOMPARE(column(second, "姓名"), names);
        // The rollback removes 庚 so nothing of this case stays in the file.
        if (change == "transaction")
            run(batch, "rollback");

        // Taken or read, the snapshot is the second list's own: changing it leaves the first as it was.
        const QStringList firstBefore = column(recipients, "姓名");
        // Checked only in the unchanged case: adding 辛 through second leaves the rows of
        // recipients as they were, so the two snapshots are not shared.
        if (change.isEmpty()) {
            addRecipient(second, {"辛"});
            QCOMPARE(column(second, "姓名"), (QStringList{"甲", "乙", "辛"}));
            QCOMPARE(column(recipients, "姓名"), firstBefore);
        }
    }

    void closingConnectionClosesLists()
    {
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        addRecipient(list, {"x"});
        DataGrid grid(&list, DataGrid::recipientColumns(), true);
        QCOMPARE(grid.verticalHeader()->count(), 1);
        // Closing the connection closes the list on it and empties the grid over that list.
        c.close();
        QVERIFY(!list.isActive());
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(grid.verticalHeader()->count(), 0);   // the grid shows nothing, not stale rows
        list.open();                                   // reopens the connection
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(grid.verticalHeader()->count(), 1);
    }

    void unopenableFilesFail_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        // A missing file, 4096 bytes of x, and a bare 16-byte SQLite header with nothing after it.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("random bytes") << QByteArray(4096, 'x') << true;
        QTest::newRow("empty file of another kind") << QByteArray("SQLite format 3\0", 16) << true;
    }

    void unopenableFilesFail()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        const QString file = m_dir.filePath("other.mdb");
        // Removed first, since an earlier row may have left the file behind.
        QFile::remove(file);
        if (exists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Connection c(file);
        QString message;
        try {
            c.open();
        } catch (const Error& e) {
            message = e.message();
        }
        QVERIFY2(!message.isEmpty(), "opening must fail");
        QVERIFY(!c.isOpen());
        QCOMPARE(QFile::exists(file), exists);   // nothing is created
        if (exists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);   // nor changed
        }
    }

    void wrongKeyFails()
    {
        // A database keyed with another password is not ours to open.
        QTemporaryDir dir;
        const QString file = dir.filePath("data.mdb");
        // A copy, so the rekeyed file does not disturb m_file.
        QFile::copy(m_file, file);
        {
            Connection c(file);
            c.open();
            c.execute("PRAGMA rekey = 'another'");
        }
        Connection c(file);
        QVERIFY_THROWS_EXCEPTION(Error, c.open());
    }

    // init() has already created m_file, so creating it again must throw.
    void createRefusesExistingFile() { QVERIFY_THROWS_EXCEPTION(Error, Connection::createDatabase(m_file)); }

    // The grid's model keeps Qt's rules for models through everything the list does under it:
    // rows added, edited, deleted one and several at a time, the cursor moved, the list closed
    // and opened again, and emptied.
    void gridModelKeepsTheModelRules()
    {
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        DataGrid grid(&list, DataGrid::recipientColumns(), true);
        // With QtTest reporting, any breach of the model rules fails the test at the moment it
        // happens.
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char* name : {"一", "二", "三", "四", "五"})
            addRecipient(list, {QString::fromUtf8(name), QStringLiteral("北京")});
        QCOMPARE(grid.model()->rowCount(), 5);
        // Moves the cursor about, including to row 2 twice in a row.
        for (int row : {4, 0, 2, 2, 1})
            list.setCurrentRow(row);
        // Row 3 is 四; its second column changes from 北京 to 上海 and the grid must show it.
        list.setCurrentRow(3);
        list.edit();
        list.field(Connection::recipientColumns()[1]).setText(QStringLiteral("上海"));
        list.post();
        QCOMPARE(grid.model()->data(grid.model()->index(3, 1)).toString(), QStringLiteral("上海"));
        // One removal through the current row, then two rows at once: five rows less three leave
        // 2.
        list.setCurrentRow(0);
        list.remove();
        list.deleteRows({0, 2});
        QCOMPARE(grid.model()->rowCount(), 2);
        // Closed, the model has no rows; opened again, the two remaining rows come back from the
        // file.
        list.close();
        QCOMPARE(grid.model()->rowCount(), 0);
        list.open();
        QCOMPARE(grid.model()->rowCount(), 2);
        list.deleteRows({0, 1});
        QCOMPARE(grid.model()->rowCount(), 0);
        // The list is empty here; setting row 0 and adding to it must still keep the model
        // consistent.
        list.setCurrentRow(0);
        addRecipient(list, {QStringLiteral("六"), QStringLiteral("深圳")});
        QCOMPARE(grid.model()->rowCount(), 1);
    }

    void gridShowsListWithColumnsAndColours()
    {
        Connection c(m_file);
        List list(&c);
        list.setStatement("select * from inr");
        list.open();
        addRecipient(list, {"一", "北京"});
        addRecipient(list, {"二", "上海"});
        addRecipient(list, {"三", "深圳"});
        DataGrid grid(&list, DataGrid::recipientColumns(), true);
        auto* model = grid.model();
        QCOMPARE(model->rowCount(), 3);
        // The grid has 10 columns with its own headers, such as 邮政编码 and 收件地址, rather than the
        // table's column names.
        QCOMPARE(model->columnCount(), 10);
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QString("邮政编码"));
        QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QString("收件地址"));
        QCOMPARE(model->data(model->index(1, 1)).toString(), QString("上海"));
        list.setCurrentRow(0);
        QCOMPARE(model->data(model->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
        QCOMPARE(model->data(model->index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        // Before the grid is shown, column 4 has its set width of 180.
        QCOMPARE(grid.columnWidth(4), 180);
        // Shown, the columns are scaled together to fill the grid's width.
        grid.resize(976, 320);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        int total = 0;
        for (int column = 0; column < 10; ++column)
            total += grid.columnWidth(column);
        QCOMPARE(total, grid.viewport()->width());
        // The widths keep their 180 to 50 proportion within a pixel each: one pixel off on column
        // 4 adds 50 to the difference and one on column 8 adds 180, so 230 is the bound.
        QVERIFY(qAbs(grid.columnWidth(4) * 50 - grid.columnWidth(8) * 180) <= 180 + 50);
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void ctrlDeleteAsksAndDeletes_data()
    {
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        // With nothing selected Ctrl+Delete removes the current row, row 1 (二); with a selection
        // it removes exactly the selected rows.
        QTest::newRow("current row") << QVector<int>{} << true << "确定要删除选中的记录？"
                                     << QStringList{"一", "三", "四"};
        QTest::newRow("one selected") << QVector<int>{3} << true << "确定要删除选中的记录？"
                                      << QStringList{"一", "二", "三"};
        QTest::newRow("two selected") << QVector<int>{0, 2} << true << "确定要删除选中的记录？"
                                      << QStringList{"二", "四"};
        // Cancel deletes nothing although rows are selected.
        QTest::newRow("cancel") << QVector<int>{0, 2} << false << "确定要删除选中的记录？"
                                << QStringList{"一", "二", "三", "四"};
    }

    void ctrlDeleteAsksAndDeletes()
    {
        QFETCH(QVector<int>, selected);
        QFETCH(bool, ok);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        AnsweringDialogs dialogs;
        // The only message box is answered Ok or Cancel according to the row.
        dialogs.answers = {ok ? MessageResult::Ok : MessageResult::Cancel};
        FourRowGrid f(m_file, selected);
        List& list = f.list;
        DataGrid& grid = f.grid;
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        // Exactly one question is asked, the same whatever is selected.
        QCOMPARE(dialogs.texts(), QStringList{question});
        // Reopened so the result is read from the file.
        list.open();
        QCOMPARE(column(list, "姓名"), left);
    }

    void rightClickKeepsSelectionAndCurrentRow_data()
    {
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<int>("clicked");
        QTest::newRow("on an unselected row") << QVector<int>{0, 2} << 3;
        QTest::newRow("on a selected row") << QVector<int>{0, 2} << 2;
        QTest::newRow("nothing selected") << QVector<int>{} << 3;
    }

    void rightClickKeepsSelectionAndCurrentRow()
    {
        // The right button only opens the grid's menu, whose "删除记录" acts on the selected rows.
        QFETCH(QVector<int>, selected);
        QFETCH(int, clicked);
        FourRowGrid f(m_file, selected);
        List& list = f.list;
        DataGrid& grid = f.grid;
        const QRect cell = grid.visualRect(grid.model()->index(clicked, 1));
        QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell.center());
        // The click changes neither the selection nor the current row, which stays 1.
        QCOMPARE(grid.selectedRows(), selected);
        QCOMPARE(list.currentRow(), 1);
    }

    void arrowKeysMoveWithoutSelecting_data()
    {
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        // From current row 1: Down gives 2, Up gives 0, and Page Down stops at 3, the last of four
        // rows.
        QTest::newRow("down, nothing selected") << QVector<int>{} << int(Qt::Key_Down) << 2;
        QTest::newRow("down drops a selection") << QVector<int>{0, 3} << int(Qt::Key_Down) << 2;
        QTest::newRow("up") << QVector<int>{} << int(Qt::Key_Up) << 0;
        QTest::newRow("page down") << QVector<int>{3} << int(Qt::Key_PageDown) << 3;
    }

    void arrowKeysMoveWithoutSelecting()
    {
        // Moving through the grid chooses a row; only the row numbers, Ctrl and Shift select.
        QFETCH(QVector<int>, selected);
        QFETCH(int, key);
        QFETCH(int, current);
        FourRowGrid f(m_file, selected);
        List& list = f.list;
        DataGrid& grid = f.grid;
        QTest::keyClick(&grid, Qt::Key(key));
        QCOMPARE(list.currentRow(), current);
        // Every move leaves no row selected, even when rows were selected before.
        QCOMPARE(grid.selectedRows(), QVector<int>());
        list.setCurrentRow(1);
        // Shift+Down from row 1 extends a selection to row 2.
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(grid.selectedRows().contains(2));   // Shift still selects
    }

    void standardErrorTextEndsWithFullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A text ending in neither a full stop nor an exclamation mark, ASCII or full-width, gets
        // an ASCII full stop appended, so 连接失败 is shown followed by "."; an empty text stays
        // empty.
        QTest::newRow("word") << "no such table: inr"
                              << "no such table: inr.";
        QTest::newRow("has stop") << "Failed."
                                  << "Failed.";
        QTest::newRow("exclamation sorts before the stop") << "Failed!"
                                                           << "Failed!";
        QTest::newRow("chinese") << "连接失败"
                                 << "连接失败.";
        QTest::newRow("chinese full stop") << "记录已被其他程序修改。"
                                           << "记录已被其他程序修改。";
        QTest::newRow("chinese exclamation") << "连接ACCESS失败！"
                                             << "连接ACCESS失败！";
        QTest::newRow("empty") << ""
                               << "";
    }

    void standardErrorTextEndsWithFullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Dialogs::errorText(text), shown);
    }
};

QTEST_MAIN(DatabaseTest)
#include "tst_database.moc"
