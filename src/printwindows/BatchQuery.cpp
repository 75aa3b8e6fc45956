/*
 * Holds its own connection with a List query on it, both opened on construction, and a data set
 * over the query. requery() reruns the same statement.
 */
#include "printwindows/BatchQuery.h"

#include "book/Connection.h"
#include "book/List.h"

namespace corvane {

// Members are built in declaration order, each on the one before it.
BatchQuery::BatchQuery(const QString& statement, QObject* parent)
    : QObject(parent), m_statement(statement), m_connection(std::make_unique<Connection>()),
      m_query(std::make_unique<List>(m_connection.get())), m_dataSet(m_query.get())
{
    m_connection->setObjectName(QStringLiteral("connection"));
    m_query->setObjectName(QStringLiteral("rows"));
    m_connection->open();
    m_query->setStatement(m_statement);
    m_query->open();
}

BatchQuery::~BatchQuery()
{
    m_query.reset();
}

void BatchQuery::requery()
{
    m_query->close();
    m_query->setStatement(QString());
    m_query->setStatement(m_statement);
    m_query->open();
}

int BatchQuery::pageCount() const
{
    // A closed query still counts one page.
    if (!m_query->isActive())
        return 1;
    return qMax(1, m_query->rowCount());
}

}
