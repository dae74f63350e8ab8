#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The rows of one batch of an import as one array per column, each in the
// text form the server reads ({12,13}, {"2023-06-01","2023-06-02"}), so that
// one statement with a parameter per column writes every row of the batch. A
// row comes as its own statement writes its values: numbers, 'texts' and
// NULL, separated by commas. With ids, the first array holds the id of the
// stored row each row overwrites.
class MeasureBatchArrays
{
public:
    MeasureBatchArrays(int columns, bool withIds);

    // Adds a row; false, and nothing added, when its values are not exactly
    // one number, quoted text or NULL per column (such a row is written by its
    // own statement, so that it meets the server as it always did).
    bool add(const QString& values, int id = -1);
    int rows() const { return m_rows; }
    // The arrays, ids first when the batch has them.
    QVector<QByteArray> arrays() const;

private:
    int m_columns;
    bool m_withIds;
    int m_rows = 0;
    QVector<QByteArray> m_arrays;  // each without its braces
};

// The new rows of one batch as COPY reads them: CSV with the statements' own
// quote and NULL (copyOptions), each row's values as they stand, a line a
// row, once checked as MeasureBatchArrays checks them.
class MeasureCopyRows
{
public:
    explicit MeasureCopyRows(int columns) : m_columns(columns) {}

    // " WITH (…)" of the COPY that reads these rows.
    static QString copyOptions();
    // Adds a row; false, and nothing added, when its values are not exactly
    // one number, quoted text or NULL per column.
    bool add(const QString& values);
    int rows() const { return m_rows; }
    const QByteArray& text() const { return m_text; }

private:
    int m_columns;
    int m_rows = 0;
    QByteArray m_text;
};
