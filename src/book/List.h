#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

#include "book/Table.h"
#include "core/Error.h"

namespace corvane {

class Connection;

// A change or deletion found its row changed or removed by another program: nothing was
// written, and the list has been read again.
class StaleRowError : public Error {
public:
    using Error::Error;
};

// A row as a list read it: its id in the table and its values in the list's column order. A
// change made from it goes to that row alone, wherever the list has moved since.
struct ReadRow {
    qint64 id = -1;
    QVector<QString> values;
    bool operator==(const ReadRow&) const = default;
};

// A list over one table of the book, all its rows or a search, with a static cursor: open() takes
// a snapshot of the rows into memory, each row remembering its id, in the order rows were added. Post and Delete change
// a table row only while it still holds the values the snapshot read; otherwise they throw StaleRowError and read the
// list again. Rows appended or deleted through the list show at once; other changes show on the next open().
class List : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // Proxy for field(...).text() reads and writes.
    class Field {
    public:
        QString text() const;
        void setText(const QString& value);
        const QString& name() const { return m_name; }

    private:
        friend class List;
        Field(List* list, int column, QString name) : m_list(list), m_column(column), m_name(std::move(name)) {}
        List* m_list;
        int m_column;
        QString m_name;
    };

    explicit List(Connection* connection, QObject* parent = nullptr);
    ~List() override;

    Connection* connection() const { return m_connection; }

    // What the list shows: a table, and a search in it.
    void setTable(Table table, const std::optional<Search>& search = std::nullopt);
    // The statement, as text: "select * from <table>" and searchStatement() name a table and a
    // search; any other statement gives a list that can only be read.
    QString statement() const { return m_sql; }
    void setStatement(const QString& sql, const QVariantList& parameters = {});
    const QVariantList& parameters() const { return m_parameters; }

    void open();   // runs the statement, stands on the first row; throws corvane::Error
    void close();
    bool isActive() const;
    void execute();   // runs the statement without rows

    int rowCount() const;
    int currentRow() const { return m_current; }   // 0-based current row, -1 when empty
    void setCurrentRow(int row);                   // moves the current row
    void first();
    void next();
    bool atEnd() const { return m_eof; }

    void edit();   // change mode on the current row; a new row on an empty list
    // Change mode on the row `row` was read from, by its id: Post writes there while the table
    // row still holds those values, whichever row is current.
    void edit(const ReadRow& row);
    void append();   // a new row at the end
    void post();     // writes the new or changed row; throws corvane::Error, StaleRowError
    void cancel();
    void remove();                        // deletes the current row from the table
    void deleteRows(QVector<int> rows);   // several rows, by list position
    State state() const { return m_state; }

    Field field(const QString& name);                   // throws for an unknown column
    QStringList columns() const { return m_columns; }   // column names in table order
    QString value(int row, int column) const;           // snapshot value, "" when absent
    int columnIndex(const QString& name) const { return m_columns.indexOf(name); }
    ReadRow readRow(int row) const;   // an empty ReadRow (id -1) outside the list
    int rowWithId(qint64 id) const;   // the row's place in the list, -1 when it holds none

    // A search statement over `table` whose `column` contains `text` literally.
    static QString searchStatement(const QString& table, const QString& column);
    void setSearch(const QString& table, const QString& column, const QString& text);

Q_SIGNALS:
    void aboutToReset();
    void reset();               // opened, closed or rows added/removed
    void rowChanged(int row);   // a row's values changed (posted)
    void currentChanged(int row);
    // A change or deletion was refused (StaleRowError) and the list read again; emitted before
    // the error is thrown, so that a form filled from a row can look at it anew.
    void readAgainAfterRefusal();

private:
    using Row = ReadRow;
    friend class Field;
    QString read(int column) const;
    void write(int column, const QString& value);
    void ensureOpenState() const;
    void setCurrent(int row);
    // "rowid = ? AND <every column> = ?" for the row as read; appends the values.
    QString rowAsRead(const ReadRow& row, QVariantList& parameters) const;
    [[noreturn]] void readAgainAfterStaleRow(const QString& what);

    // The snapshot: every value of every row in one block of text, a row's values side by side,
    // found through (columns + 1) offsets per row; 100,000 rows cost a few allocations, not a million.
    int snapshotRows() const { return int(m_rowids.size()); }
    QStringView cell(int row, int column) const;
    Row rowAt(int row) const;
    void setRow(int row, const Row& values);   // row == snapshotRows() appends
    void clearRows();

    // Another list over the same statement whose snapshot the book still holds, the book's
    // version being `state` for this list's connection.
    const List* sameSnapshot(const std::optional<QString>& state) const;
    void openedAt(quint64 generation);

    Connection* m_connection;
    QString m_sql;
    QVariantList m_parameters;
    std::optional<Table> m_listTable;   // what the statement names
    QString m_searchColumn;
    QString m_table;   // table the snapshot came from
    QStringList m_columns;
    QVector<qint64> m_rowids;
    QVector<quint32> m_offsets;
    QString m_text;
    std::optional<QString> m_snapshot;   // the book's data version when the snapshot was read
    QString m_snapshotSql;               // and the statement it was read with
    QVariantList m_snapshotParameters;
    bool m_active = false;
    quint64 m_generation = 0;
    int m_current = -1;
    bool m_eof = true;
    State m_state = State::Inactive;
    Row m_buffer;     // the row being edited or inserted
    Row m_original;   // the edited row as it was read
    QVector<bool> m_changed;
};

}
