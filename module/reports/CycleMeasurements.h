#pragma once

#include "core/ReadingOrder.h"
#include "core/Sql.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

#include <optional>

// The measurements of a report's elements in its cycles, read for a batch of
// elements at a time: a table of 100,000 marks asks the server a few hundred
// times, not once a mark, and holds no more than a batch. A batch stays small
// enough for the server to look its elements up by index: one of 2,000 marks
// already made it scan the whole table, once a batch. While the caller works
// on the elements of one batch, the next is already asked for
// (sql::QueryAhead) and the server reads it meanwhile; a statement the caller
// sends on the connection in between only makes that batch be read again.
// The server hands a batch's rows over unsorted, in binary, and they are put
// in order here (core/ReadingOrder.h): sorting them kept the server busy
// longer than the caller takes to write a batch.
class CycleMeasurements
{
public:
    // `table` holds the measurements (dm_meas), `idColumn` its key; two
    // results of one element in one cycle are in time order (date, then the
    // key: core/ReadingOrder.h). Asked for in the order
    // of `elementIds`, each batch is read once.
    CycleMeasurements(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& elementIds,
                      const QList<int>& cycleIds, int batchSize = 500);

    // The element's measurement texts by cycle, oldest first; a cycle without
    // one is missing. Nothing when the element is not one of the list or the
    // server refused.
    QMap<int, QStringList> of(int elementId);

    // The element's measurement that counts in each cycle of the list, in
    // the list's order: of two in one cycle the later one. None for a cycle
    // without one and where that one is no finite number (empty, the
    // server's NaN or infinity); none at all when the element is not one of
    // the list or the server refused.
    void latest(int elementId, QVector<std::optional<double>>& values);

private:
    // The element's readings in the batch read, [first, end) of
    // m_readings; false when it has none.
    bool rowsOf(int elementId, int& first, int& end);
    void readBatchFrom(int index);
    // Asks the server for the batch starting at index, read when wanted.
    void askAhead(int index);
    QVector<QVariant> batchParameters(int index) const;

    PGconn* m_conn;
    QString m_statement;
    QVector<int> m_elementIds;
    QString m_cycles;
    // The cycles of the list, each once and in ascending order, and the
    // place of each cycle of the list among them.
    QVector<int> m_distinctCycles;
    QVector<int> m_slotOfCycle;
    int m_batchSize;
    QHash<int, int> m_indexOf;
    // A row of the batch read, where it stands in the result.
    struct Reading
    {
        int element;
        int cycle;
        ReadingTime time;
        int row;
    };
    // The batch read: its rows, their readings in order (element, cycle,
    // time) and [first, end) of each element's among them.
    sql::Result m_rows;
    QVector<Reading> m_readings;
    QHash<int, QPair<int, int>> m_rowsOf;
    int m_batchStart = -1;
    sql::QueryAhead m_ahead;
    int m_aheadStart = -1;
};
