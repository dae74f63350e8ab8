/*
 * Keeps named columns of doubles in adding order and serves them by the index addCopiedColumn
 * returned; an index past the end yields an empty name or column.
 */
#include "jkqtpdatastore.h"

size_t JKQTPDatastore::addCopiedColumn(const QVector<double>& values, const QString& name)
{
    m_columns.append(Column{name, values});
    return static_cast<size_t>(m_columns.size() - 1);
}

QString JKQTPDatastore::getColumnName(size_t column) const
{
    return column < getColumnCount() ? m_columns[static_cast<int>(column)].name : QString();
}

QVector<double> JKQTPDatastore::getColumn(size_t column) const
{
    return column < getColumnCount() ? m_columns[static_cast<int>(column)].values : QVector<double>();
}
