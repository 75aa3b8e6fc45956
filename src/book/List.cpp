#include "book/List.h"
#include "book/Backend.h"
#include "book/Connection.h"
#include "core/Error.h"

#include <QRegularExpression>

namespace corvane {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Every list alive in the program, so that a list can take the snapshot another one holds.
QList<List*>& liveLists()
{
    static QList<List*> lists;
    return lists;
}

}

// A list over the same table and search on the same book whose snapshot is still what the book
// holds: nothing was written since it was read, by its connection or any other.
const List* List::sameSnapshot(const std::optional<QString>& state) const
{
    for (const List* other : liveLists()) {
        if (other == this || !other->m_snapshot || other->m_sql != m_sql || other->m_parameters != m_parameters
            || other->m_state != State::Browse || !other->isActive()
            || other->m_connection->fileName() != m_connection->fileName()
            || other->m_connection->server() != m_connection->server())
            continue;
        // A server's snapshot is the same for every session on it: no need to ask the other's.
        if (m_connection->onServer()) {
            if (other->m_snapshot == state)
                return other;
            continue;
        }
        try {
            if (other->m_connection->dataVersion() == other->m_snapshot)
                return other;
        } catch (const Error&) {
            // The other's connection is its own affair: this list reads for itself.
        }
    }
    return nullptr;
}

QString List::Field::text() const
{
    return m_list->read(m_column);
}

void List::Field::setText(const QString& value)
{
    m_list->write(m_column, value);
}

List::List(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection)
{
    connect(connection, &Connection::closed, this, &List::close);
    liveLists().append(this);
}

List::~List()
{
    liveLists().removeOne(this);
}

void List::setStatement(const QString& sql, const QVariantList& parameters)
{
    m_sql = sql;
    m_parameters = parameters;
    m_listTable.reset();
    m_searchColumn.clear();
    static const QRegularExpression whole(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+\\[?(\\w+)\\]?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression search(
        QStringLiteral("^select \\* from (\\w+) where (\\S+) like \\?1 escape '\\\\'$"));
    if (const auto m = whole.match(sql); m.hasMatch() && parameters.isEmpty()) {
        m_listTable = tableNamed(m.captured(1));
    } else if (const auto s = search.match(sql); s.hasMatch() && parameters.size() == 1) {
        m_listTable = tableNamed(s.captured(1));
        if (m_listTable)
            m_searchColumn = s.captured(2);
    }
}

void List::setTable(Table table, const std::optional<Search>& search)
{
    if (search)
        setSearch(tableName(table), search->column, search->text);
    else
        setStatement(QStringLiteral("select * from ") + tableName(table));
}

QString List::searchStatement(const QString& table, const QString& column)
{
    return QStringLiteral("select * from %1 where %2 like ?1 escape '\\'").arg(table, column);
}

void List::setSearch(const QString& table, const QString& column, const QString& text)
{
    // The typed text is a literal substring: the LIKE wildcards and the escape character are escaped.
    setStatement(searchStatement(table, column), {Connection::containsPattern(text)});
}

bool List::isActive() const
{
    return m_active && m_generation == m_connection->generation() && m_connection->isOpen();
}

void List::ensureOpenState() const
{
    if (!isActive())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void List::open()
{
    // Read before the list lets go of what it shows: a statement that fails (a server gone away)
    // leaves the list as it was.
    // What the book is before the rows are read: a commit while they are read makes the
    // snapshot newer than this, never older, so no later list takes rows older than it finds.
    const std::optional<QString> state = m_connection->dataVersion();
    // The book holds what this list already shows: nothing to read (a 刷新 with no change since).
    if (state && isActive() && m_state == State::Browse && m_snapshot == state && m_snapshotSql == m_sql
        && m_snapshotParameters == m_parameters) {
        Q_EMIT aboutToReset();
        openedAt(m_connection->generation());
        return;
    }
    // A second list over the same rows (a batch window's beside the main window's) takes the
    // snapshot already read: the rows are shared until either list changes them.
    if (const List* source = state ? sameSnapshot(state) : nullptr) {
        close();
        Q_EMIT aboutToReset();
        m_table = source->m_table;
        m_columns = source->m_columns;
        m_rowids = source->m_rowids;
        m_offsets = source->m_offsets;
        m_text = source->m_text;
        m_snapshot = state;
        m_snapshotSql = m_sql;
        m_snapshotParameters = m_parameters;
        openedAt(m_connection->generation());
        return;
    }
    // Read whole before the list takes it: a statement that fails half-way leaves no half list.
    RowBlock block;
    if (m_listTable) {
        block = m_connection->readRows(m_connection->listStatement(*m_listTable, m_searchColumn), m_parameters);
    } else {
        // Any other statement: its rows as text, to be read only.
        const QVector<QVariantList> rows = m_connection->select(m_sql, m_parameters);
        const int columnCount = rows.isEmpty() ? 0 : int(rows.first().size());
        for (int c = 0; c < columnCount; ++c)
            block.columns << QString::number(c);
        for (const QVariantList& row : rows) {
            block.ids.append(-1);
            for (const QVariant& value : row) {
                block.offsets.append(quint32(block.text.size()));
                block.text.append(value.toString());
            }
            block.offsets.append(quint32(block.text.size()));
        }
    }
    block.ids.squeeze();
    block.offsets.squeeze();
    block.text.squeeze();
    close();
    Q_EMIT aboutToReset();
    m_table = m_listTable ? tableName(*m_listTable) : QString();
    m_columns = block.columns;
    m_rowids = std::move(block.ids);
    m_offsets = std::move(block.offsets);
    m_text = std::move(block.text);
    m_snapshot = state;
    m_snapshotSql = m_sql;
    m_snapshotParameters = m_parameters;
    openedAt(m_connection->generation());
}

void List::openedAt(quint64 generation)
{
    m_active = true;
    m_generation = generation;
    m_state = State::Browse;
    m_current = snapshotRows() == 0 ? -1 : 0;
    m_eof = snapshotRows() == 0;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

QStringView List::cell(int row, int column) const
{
    const qsizetype at = qsizetype(row) * (m_columns.size() + 1) + column;
    return QStringView(m_text).mid(m_offsets[at], m_offsets[at + 1] - m_offsets[at]);
}

List::Row List::rowAt(int row) const
{
    Row r;
    r.id = m_rowids[row];
    r.values.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        r.values << cell(row, c).toString();
    return r;
}

void List::setRow(int row, const Row& values)
{
    // A changed row is written anew at the end of the text; its old text stays until the next Open.
    const qsizetype stride = m_columns.size() + 1;
    if (row == snapshotRows()) {
        m_rowids.append(values.id);
        m_offsets.resize(m_offsets.size() + stride);
    }
    m_rowids[row] = values.id;
    for (int c = 0; c < m_columns.size(); ++c) {
        m_offsets[row * stride + c] = quint32(m_text.size());
        m_text.append(values.values.value(c));
    }
    m_offsets[row * stride + m_columns.size()] = quint32(m_text.size());
}

void List::clearRows()
{
    m_rowids.clear();
    m_offsets.clear();
    m_text.clear();
}

void List::close()
{
    if (!m_active)
        return;
    Q_EMIT aboutToReset();
    m_active = false;
    clearRows();
    m_current = -1;
    m_eof = true;
    m_state = State::Inactive;
    Q_EMIT reset();
    Q_EMIT currentChanged(-1);
}

void List::execute()
{
    m_connection->execute(m_sql, m_parameters);
}

int List::rowCount() const
{
    return isActive() ? snapshotRows() : 0;
}

void List::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentChanged(row);
}

void List::setCurrentRow(int row)
{
    if (!isActive() || snapshotRows() == 0)
        return;
    if (m_state != State::Browse)
        cancel();
    setCurrent(qBound(0, row, snapshotRows() - 1));
    m_eof = false;
}

void List::first()
{
    setCurrentRow(0);
    m_eof = rowCount() == 0;
}

void List::next()
{
    if (!isActive() || snapshotRows() == 0)
        return;
    if (m_current + 1 >= snapshotRows())
        m_eof = true;
    else
        setCurrent(m_current + 1);
}

void List::edit()
{
    ensureOpenState();
    if (m_state != State::Browse)
        return;
    if (snapshotRows() == 0) {
        append();
        return;
    }
    edit(rowAt(m_current));
}

void List::edit(const ReadRow& row)
{
    ensureOpenState();
    if (m_state != State::Browse)
        cancel();
    if (row.id < 0 || row.values.size() != m_columns.size())
        throw Error(QStringLiteral("这条记录不是从当前列表读出的，不能修改。"));
    m_original = row;
    m_buffer = row;
    m_changed = QVector<bool>(m_columns.size(), false);
    m_state = State::Edit;
}

ReadRow List::readRow(int row) const
{
    if (!isActive() || row < 0 || row >= snapshotRows())
        return {};
    return rowAt(row);
}

int List::rowWithId(qint64 id) const
{
    if (!isActive() || id < 0)
        return -1;
    // The ids ascend in the list's order: rows are listed in the order they were added.
    const auto at = std::lower_bound(m_rowids.cbegin(), m_rowids.cend(), id);
    if (at != m_rowids.cend() && *at == id)
        return int(at - m_rowids.cbegin());
    const auto anywhere = std::find(m_rowids.cbegin(), m_rowids.cend(), id);
    return anywhere == m_rowids.cend() ? -1 : int(anywhere - m_rowids.cbegin());
}

void List::append()
{
    ensureOpenState();
    if (m_state != State::Browse)
        cancel();
    m_buffer = Row();
    m_buffer.values.resize(m_columns.size());
    m_changed = QVector<bool>(m_columns.size(), false);
    m_state = State::Insert;
}

void List::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
}

void List::post()
{
    ensureOpenState();
    if (m_state == State::Browse)
        return;
    if (m_table.isEmpty())
        throw Error(QStringLiteral("Cannot modify a read-only dataset"));
    QStringList names;
    QVariantList values;
    for (int c = 0; c < m_columns.size(); ++c) {
        // A value written as it was read changes nothing: only a real change reaches the book
        // (and is told to other stations).
        if (m_changed[c] && (m_state == State::Insert || m_buffer.values[c] != m_original.values.value(c))) {
            names << m_columns[c];
            values << m_buffer.values[c];
        }
    }
    if (m_state == State::Insert) {
        m_buffer.id = m_connection->insert(m_table, names, values);
        Q_EMIT aboutToReset();
        setRow(snapshotRows(), m_buffer);
        m_state = State::Browse;
        m_current = snapshotRows() - 1;
        m_eof = false;
        Q_EMIT reset();
        Q_EMIT currentChanged(m_current);
        return;
    }
    if (!names.isEmpty()) {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(quoted(names[i])).arg(i + 1);
        const QString where = rowAsRead(m_original, values);
        // In a transaction that is rolled back when no row matched: a refused change is no
        // change, and other stations are not told of one.
        struct Stale {};
        try {
            m_connection->transaction([&] {
                m_connection->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table, sets.join(", "), where),
                                      values);
                if (m_connection->changes() == 0)
                    throw Stale();
            });
        } catch (const Stale&) {
            readAgainAfterStaleRow(QStringLiteral("这条记录已被其他程序修改或删除，这次修改没有保存。"));
        }
    }
    m_state = State::Browse;
    // The row written is the one read, wherever it now stands in the list.
    const int row = rowWithId(m_original.id);
    if (row >= 0) {
        setRow(row, m_buffer);
        Q_EMIT rowChanged(row);
    }
}

QString List::rowAsRead(const ReadRow& row, QVariantList& parameters) const
{
    // The row must still hold every value the list read, not merely the same id: a rowid
    // freed by a deletion elsewhere is given to the next new row.
    parameters << row.id;
    QStringList terms{QStringLiteral("%1 = ?%2").arg(m_connection->idColumn()).arg(parameters.size())};
    for (int c = 0; c < m_columns.size(); ++c) {
        parameters << row.values.value(c);
        terms << QStringLiteral("coalesce(CAST(%1 AS TEXT), '') = ?%2").arg(quoted(m_columns[c])).arg(parameters.size());
    }
    return terms.join(QStringLiteral(" AND "));
}

void List::readAgainAfterStaleRow(const QString& what)
{
    cancel();
    // The current row stays on the same record where it is still listed: a next press acts on
    // what the clerk had chosen, not on the first row.
    const qint64 current = m_current >= 0 && m_current < snapshotRows() ? m_rowids[m_current] : -1;
    open();
    if (const int row = rowWithId(current); row >= 0) {
        setCurrent(row);
        m_eof = false;
    }
    Q_EMIT readAgainAfterRefusal();
    throw StaleRowError(what + QStringLiteral("列表已重新读取，请核对后再操作。"));
}

void List::remove()
{
    ensureOpenState();
    if (snapshotRows() == 0)
        return;
    deleteRows({m_current});
}

void List::deleteRows(QVector<int> rows)
{
    ensureOpenState();
    if (m_table.isEmpty())
        throw Error(QStringLiteral("Cannot modify a read-only dataset"));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= snapshotRows(); }), rows.end());
    if (rows.isEmpty())
        return;
    cancel();
    // One transaction: either every selected row goes or none does.
    struct Stale {};
    bool stale = false;
    try {
        m_connection->transaction([&] {
            for (int r : rows) {
                QVariantList parameters;
                const QString where = rowAsRead(rowAt(r), parameters);
                m_connection->execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where), parameters);
                if (m_connection->changes() == 0)
                    throw Stale();
            }
        });
    } catch (const Stale&) {
        stale = true;
    }
    if (stale)
        readAgainAfterStaleRow(rows.size() == 1
                                   ? QStringLiteral("这条记录已被其他程序修改或删除，没有删除任何记录。")
                                   : QStringLiteral("选中的记录中有的已被其他程序修改或删除，没有删除任何记录。"));
    Q_EMIT aboutToReset();
    // One pass, however many rows go.
    const qsizetype stride = m_columns.size() + 1;
    int kept = 0;
    for (int r = 0, next = 0; r < snapshotRows(); ++r) {
        if (next < rows.size() && rows[next] == r) {
            ++next;
            continue;
        }
        m_rowids[kept] = m_rowids[r];
        std::copy_n(m_offsets.constBegin() + r * stride, stride, m_offsets.begin() + kept * stride);
        ++kept;
    }
    m_rowids.resize(kept);
    m_offsets.resize(kept * stride);
    const int first = rows.first();
    m_current = snapshotRows() == 0 ? -1 : qMin(first, snapshotRows() - 1);
    m_eof = snapshotRows() == 0;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

List::Field List::field(const QString& name)
{
    const int c = m_columns.indexOf(name);
    if (c < 0 && isActive())
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, c, name);
}

QString List::read(int column) const
{
    if (column < 0)
        return QString();
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.values.value(column);
    if (!isActive() || m_current < 0)
        return QString();
    if (column >= m_columns.size())
        return QString();
    return cell(m_current, column).toString();
}

void List::write(int column, const QString& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0)
        return;
    m_buffer.values[column] = value;
    m_changed[column] = true;
}

QString List::value(int row, int column) const
{
    if (!isActive() || row < 0 || row >= snapshotRows() || column < 0 || column >= m_columns.size())
        return QString();
    return cell(row, column).toString();
}

}
