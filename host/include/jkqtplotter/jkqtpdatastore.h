#pragma once

#include <QString>
#include <QVector>
#include <cstddef>

// The plotter's table of named data columns. Columns are copied in and never
// change afterwards; names may repeat or be empty.
class JKQTPDatastore
{
public:
    // Copies the values into a new column and returns its index.
    size_t addCopiedColumn(const QVector<double>& values, const QString& name = QString());

    size_t getColumnCount() const { return static_cast<size_t>(m_columns.size()); }
    // The column's name, or an empty text for an unknown index.
    QString getColumnName(size_t column) const;
    // The column's values, or nothing for an unknown index.
    QVector<double> getColumn(size_t column) const;
    void clear() { m_columns.clear(); }

private:
    struct Column
    {
        QString name;
        QVector<double> values;
    };
    QVector<Column> m_columns;
};
