#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The measurements of a report's elements in its cycles, read for a batch of
// elements at a time: a table of 100,000 marks asks the server a few hundred
// times, not once a mark, and holds no more than a batch. A batch stays small
// enough for the server to look its elements up by index: one of 2,000 marks
// already made it scan the whole table, once a batch.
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

private:
    void readBatchFrom(int index);

    PGconn* m_conn;
    QString m_statement;
    QVector<int> m_elementIds;
    QString m_cycles;
    int m_batchSize;
    QHash<int, int> m_indexOf;
    QHash<int, QMap<int, QStringList>> m_batch;
    int m_batchStart = -1;
};
