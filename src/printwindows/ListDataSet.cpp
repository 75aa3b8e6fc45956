/*
 * Feeds a report page from a List by forwarding each data-set call to it.
 */
#include "printwindows/ListDataSet.h"

#include "book/List.h"

namespace corvane {

bool ListDataSet::isOpen() const
{
    // Every method except this one assumes m_list is non-null.
    return m_list && m_list->isActive();
}

int ListDataSet::recordCount() const
{
    return m_list->rowCount();
}

void ListDataSet::first()
{
    m_list->first();
}

void ListDataSet::next()
{
    m_list->next();
}

bool ListDataSet::eof() const
{
    return m_list->atEnd();
}

}
