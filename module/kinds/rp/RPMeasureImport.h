#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <libpq-fe.h>

class MeasureImportWriter;
class RPMeasure;

// One press of "Импорт" of the RP measurement import: the rows are decided in
// the given order as a row-by-row run decides them (insert a new measurement,
// or ask before overwriting the one the point has in that cycle, remembering
// "для всех"), then written in one transaction in batches. A batch the server
// refuses is undone and written row by row, each row under its own savepoint,
// so that a refused row is reported and the others land. The end state, the
// questions and the printed lines are those of the row-by-row run.
class RPMeasureImport
{
public:
    enum Answer { Yes, YesToAll, No, NoToAll };
    // Asked with the point's name when its cycle already holds a measurement.
    using Question = std::function<Answer(const QString& elementName)>;

    RPMeasureImport(PGconn* conn, Question ask, int batchSize = 1000);

    // Imports the records of the checked, complete rows, in row order. A
    // record without a date takes noon of its cycle's middle day first.
    // Returns the lines to print, in row order, ending with the summary.
    QStringList run(const QList<RPMeasure*>& records);

    // Measurements written by the last run; statements it sent.
    int written() const { return m_written; }
    int statements() const { return m_statements; }

private:
    using Pair = QPair<int, int>;  // element, cycle
    struct Job
    {
        int row = -1;
        RPMeasure* record = nullptr;
        int updateId = -1;  // -1: insert
    };

    void loadExisting(const QList<RPMeasure*>& records);
    void flush(MeasureImportWriter& writer);
    void writeInserts(MeasureImportWriter& writer, const QVector<Job>& jobs);
    void writeUpdates(MeasureImportWriter& writer, const QVector<Job>& jobs);
    void rowByRow(MeasureImportWriter& writer, const QVector<Job>& jobs);
    bool decideOverwrite(const QString& name);

    PGconn* m_conn;
    Question m_ask;
    int m_batchSize;
    bool m_yesToAll = false;
    bool m_noToAll = false;
    QHash<Pair, int> m_existing;  // lowest meas_rp_id of each pair
    QVector<Job> m_pending;
    QSet<Pair> m_pendingPairs;
    QVector<int> m_outcome;  // per row: 0 not written, 1 written, -1 error
    int m_written = 0;
    int m_statements = 0;
};
