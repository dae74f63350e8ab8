#include "measures/MeasureImportRun.h"

#include "core/Sql.h"
#include "measures/BaseMeasure.h"
#include "measures/ExistingMeasureIds.h"
#include "measures/MeasureImportWriter.h"

#include <QPair>

MeasureImportRun::MeasureImportRun(PGconn* conn, Texts texts, Question overwrite, int batchSize)
    : m_conn(conn), m_texts(std::move(texts)), m_batchSize(qMax(1, batchSize))
{
    m_overwrite.ask = std::move(overwrite);
}

void MeasureImportRun::setInvalidDataQuestion(std::function<bool(const BaseMeasure&)> isInvalid, Question ask)
{
    m_isInvalid = std::move(isInvalid);
    m_invalid.ask = std::move(ask);
}

void MeasureImportRun::setPrinter(std::function<void(const QString&)> print)
{
    m_print = std::move(print);
}

bool MeasureImportRun::decide(Asking& asking, const QString& name)
{
    if (asking.yesToAll)
        return true;
    if (asking.noToAll || !asking.ask)
        return false;
    switch (asking.ask(name)) {
    case Yes: return true;
    case YesToAll: asking.yesToAll = true; return true;
    case NoToAll: asking.noToAll = true; return false;
    default: return false;
    }
}

void MeasureImportRun::loadExisting(const QList<BaseMeasure*>& records)
{
    m_existing.clear();
    if (records.isEmpty())
        return;
    QVector<QPair<int, int>> pairs;
    std::unordered_set<Pair> seen;
    for (const BaseMeasure* r : records) {
        if (seen.insert(pairOf(r->elementId, r->cycleId)).second)
            pairs << qMakePair(r->elementId, r->cycleId);
    }
    ++m_statements;
    const auto stored = existingMeasureIds(m_conn, records.first()->idColumn, records.first()->measTable, pairs);
    m_existing.reserve(size_t(stored.size()));
    for (auto i = stored.constBegin(); i != stored.constEnd(); ++i)
        m_existing.emplace(pairOf(i.key().first, i.key().second), i.value());
}

QStringList MeasureImportRun::run(const QList<BaseMeasure*>& records)
{
    m_overwrite.yesToAll = m_overwrite.noToAll = false;
    m_invalid.yesToAll = m_invalid.noToAll = false;
    m_written = 0;
    m_statements = 0;
    m_pending.clear();
    m_pendingPairs.clear();
    m_lines.clear();

    for (BaseMeasure* r : records) {
        if ((r->date.isNull() || !r->date.isValid()) && r->cycleId != -1)
            r->date = r->cycleMidDate();
    }
    // Another import into the same kind and cycles waits until this one has
    // committed, then finds its rows as stored ones: the locks come before
    // the reading, which runs inside the run's transaction.
    QVector<int> cycles;
    cycles.reserve(records.size());
    for (const BaseMeasure* r : records)
        cycles << r->cycleId;
    MeasureImportWriter writer(m_conn, records.isEmpty() ? QString() : records.first()->measTable, cycles);
    loadExisting(records);

    for (BaseMeasure* record : records) {
        // A missing value or date never reaches the server: the row fails alone.
        if (!record->hasWritableValues()) {
            m_pending.append(Job{record, -1, QString(), false});
            continue;
        }
        if (m_isInvalid && m_isInvalid(*record)) {
            if (m_invalid.willAsk())
                flush(writer);
            if (!decide(m_invalid, record->elementName))
                continue;
        }
        const Pair pair = pairOf(record->elementId, record->cycleId);
        // A pair an earlier row of this run writes is decided once that row is written.
        if (m_pendingPairs.count(pair))
            flush(writer);
        const auto found = m_existing.find(pair);
        const int existingId = found == m_existing.end() ? -1 : found->second;
        if (existingId != -1) {
            record->exists = true;
            if (m_overwrite.willAsk())
                flush(writer);
            if (!decide(m_overwrite, record->elementName))
                continue;
        }
        const QString statement = existingId == -1 ? record->insertSql() : record->updateSql(existingId);
        if (statement.isEmpty())
            continue;
        m_pending.append(Job{record, existingId, statement, false});
        m_pendingPairs.insert(pair);
        if (m_pending.size() >= m_batchSize)
            flush(writer);
    }
    flush(writer);

    QString error;
    if (!writer.commit(&error)) {
        addLines({m_texts.commitFailed.arg(error)});
        m_written = 0;
    }
    if (m_written > 0)
        addLines({QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 ").arg(m_written)});
    else
        addLines({QStringLiteral("Импорт измерений завершен. Ничего не изменилось")});
    return m_lines;
}

void MeasureImportRun::flush(MeasureImportWriter& writer)
{
    if (m_pending.isEmpty())
        return;
    QVector<Job*> inserts, updates;
    for (Job& job : m_pending) {
        if (job.statement.isEmpty())
            continue;
        (job.updateId == -1 ? inserts : updates) << &job;
    }
    if (!inserts.isEmpty() && !writeInserts(writer, inserts))
        rowByRow(writer, inserts);
    if (!updates.isEmpty() && !writeUpdates(writer, updates))
        rowByRow(writer, updates);

    QStringList lines;
    for (const Job& job : qAsConst(m_pending)) {
        lines << (job.written ? m_texts.rowDone : m_texts.rowFailed).arg(job.record->elementName);
        if (job.written)
            ++m_written;
    }
    m_pending.clear();
    m_pendingPairs.clear();
    addLines(lines);
}

// All new rows in one statement; the ids it returns are those the next rows
// of the same element and cycle meet.
bool MeasureImportRun::writeInserts(MeasureImportWriter& writer, const QVector<Job*>& jobs)
{
    const BaseMeasure& first = *jobs.first()->record;
    const QString columns = first.rowColumns();
    if (columns.isEmpty())
        return false;
    QString statement = QStringLiteral("INSERT INTO ") + sql::identifier(m_conn, first.measTable) + QStringLiteral(" (") +
                        columns + QStringLiteral(") VALUES ");
    statement.reserve(statement.size() + jobs.size() * 64);
    for (int i = 0; i < jobs.size(); ++i) {
        if (i > 0)
            statement += QLatin1Char(',');
        statement += QLatin1Char('(') + jobs[i]->record->rowValues() + QLatin1Char(')');
    }
    statement += QStringLiteral(" RETURNING ") + sql::identifier(m_conn, first.idColumn) +
                 QStringLiteral(", element_id, cycle_id");
    sql::Result result;
    ++m_statements;
    if (!writer.writeRows(statement, &result))
        return false;
    for (int i = 0; i < result.rows(); ++i) {
        // The first id of a pair stays: emplace keeps an existing entry.
        m_existing.emplace(pairOf(result.toInt(i, 1), result.toInt(i, 2)), result.toInt(i, 0));
    }
    for (Job* job : jobs)
        job->written = true;
    return true;
}

// The rows' own updates in one round trip under one savepoint.
bool MeasureImportRun::writeUpdates(MeasureImportWriter& writer, const QVector<Job*>& jobs)
{
    QStringList statements;
    statements.reserve(jobs.size());
    for (const Job* job : jobs)
        statements << job->statement;
    sql::Result result;
    ++m_statements;
    if (!writer.writeRows(statements.join(QStringLiteral("; ")), &result))
        return false;
    for (Job* job : jobs)
        job->written = true;
    return true;
}

void MeasureImportRun::rowByRow(MeasureImportWriter& writer, const QVector<Job*>& jobs)
{
    QStringList statements;
    for (const Job* job : jobs)
        statements << job->statement;
    std::vector<sql::Result> results;
    QVector<bool> ok;
    QStringList errors;
    m_statements += statements.size();
    writer.writeBatch(statements, &results, &ok, &errors);
    for (int i = 0; i < jobs.size(); ++i) {
        Job* job = jobs[i];
        job->written = ok[i];
        if (!ok[i] || job->updateId != -1 || results[size_t(i)].rows() == 0)
            continue;
        m_existing.emplace(pairOf(job->record->elementId, job->record->cycleId), results[size_t(i)].toInt(0, 0));
    }
}

void MeasureImportRun::addLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    m_lines += lines;
    if (m_print)
        m_print(lines.join(QString()));
}
