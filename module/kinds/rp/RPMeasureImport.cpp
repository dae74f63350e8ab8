#include "kinds/rp/RPMeasureImport.h"

#include "core/Sql.h"
#include "kinds/rp/RPMeasure.h"
#include "measures/MeasureImportWriter.h"

namespace {

enum Outcome { NotWritten = 0, Written = 1, Failed = -1 };

QString intArray(const QVector<int>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The values of a row exactly as insertSql and updateSql write them.
QString rowValues(const RPMeasure& m)
{
    return QStringLiteral("%1,%2,%3,'%4'::date,%5,%6,%7")
        .arg(m.elementId)
        .arg(m.cycleId)
        .arg(m.deviceId)
        .arg(m.date.date().toString(QStringLiteral("yyyy-MM-dd")))
        .arg(QString::number(m.meas, 'f', 4))
        .arg(QString::number(m.precis, 'f', 6))
        .arg(m.performerId);
}

} // namespace

RPMeasureImport::RPMeasureImport(PGconn* conn, Question ask, int batchSize)
    : m_conn(conn), m_ask(std::move(ask)), m_batchSize(qMax(1, batchSize))
{
}

void RPMeasureImport::loadExisting(const QList<RPMeasure*>& records)
{
    m_existing.clear();
    QVector<int> elements, cycles;
    QSet<Pair> seen;
    for (const RPMeasure* r : records) {
        const Pair pair(r->elementId, r->cycleId);
        if (seen.contains(pair))
            continue;
        seen.insert(pair);
        elements << r->elementId;
        cycles << r->cycleId;
    }
    if (elements.isEmpty())
        return;
    ++m_statements;
    const sql::Result r = sql::execParams(m_conn,
        QStringLiteral("select m.element_id, m.cycle_id, min(m.meas_rp_id) from rp_meas m"
                       " join unnest($1::integer[], $2::integer[]) as p(element_id, cycle_id)"
                       " on m.element_id = p.element_id and m.cycle_id = p.cycle_id"
                       " where m.meas_rp_id >= 1 group by m.element_id, m.cycle_id"),
        {intArray(elements), intArray(cycles)});
    for (int i = 0; i < r.rows(); ++i)
        m_existing.insert(Pair(r.toInt(i, 0), r.toInt(i, 1)), r.toInt(i, 2));
}

bool RPMeasureImport::decideOverwrite(const QString& name)
{
    if (m_yesToAll)
        return true;
    if (m_noToAll)
        return false;
    switch (m_ask(name)) {
    case Yes: return true;
    case YesToAll: m_yesToAll = true; return true;
    case NoToAll: m_noToAll = true; return false;
    default: return false;
    }
}

QStringList RPMeasureImport::run(const QList<RPMeasure*>& records)
{
    m_yesToAll = m_noToAll = false;
    m_written = 0;
    m_statements = 0;
    m_pending.clear();
    m_pendingPairs.clear();
    m_outcome = QVector<int>(records.size(), NotWritten);

    for (RPMeasure* r : records) {
        if (!r->date.isValid() && r->cycleId != -1)
            r->date = r->cycleMidDate();
    }
    // Another import into the same cycles waits until this one has committed,
    // then finds its rows as existing ones: the lock comes before the reading.
    QVector<int> cycles;
    for (const RPMeasure* r : records)
        cycles << r->cycleId;
    MeasureImportWriter writer(m_conn, QStringLiteral("rp_meas"), cycles);
    loadExisting(records);

    for (int row = 0; row < records.size(); ++row) {
        RPMeasure* record = records[row];
        // A missing value or date never reaches the server: the row fails alone.
        if (!record->hasWritableValues()) {
            m_outcome[row] = Failed;
            continue;
        }
        const Pair pair(record->elementId, record->cycleId);
        // A pair an earlier row of this run writes is decided once that row is written.
        if (m_pendingPairs.contains(pair))
            flush(writer);
        Job job{row, record, -1};
        const int existing = m_existing.value(pair, -1);
        if (existing != -1) {
            if (!decideOverwrite(record->elementName))
                continue;
            job.updateId = existing;
        }
        m_pending << job;
        m_pendingPairs.insert(pair);
        if (m_pending.size() >= m_batchSize)
            flush(writer);
    }
    flush(writer);

    QStringList lines;
    QString error;
    const bool committed = writer.commit(&error);
    for (int row = 0; row < records.size(); ++row) {
        const int outcome = committed || m_outcome[row] != Written ? m_outcome[row] : Failed;
        if (outcome == Written)
            lines << QStringLiteral("\nИмпорт измерений для репера %1 завершен").arg(records[row]->elementName);
        else if (outcome == Failed)
            lines << QStringLiteral("\nОшибка импорта измерений для репера %1").arg(records[row]->elementName);
    }
    if (!committed) {
        lines << QStringLiteral("\nОшибка записи в базу данных:\n%1").arg(error);
        m_written = 0;
    }
    if (m_written > 0)
        lines << QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 ").arg(m_written);
    else
        lines << QStringLiteral("Импорт измерений завершен. Ничего не изменилось");
    return lines;
}

void RPMeasureImport::flush(MeasureImportWriter& writer)
{
    QVector<Job> inserts, updates;
    for (const Job& job : qAsConst(m_pending))
        (job.updateId == -1 ? inserts : updates) << job;
    m_pending.clear();
    m_pendingPairs.clear();
    if (!inserts.isEmpty())
        writeInserts(writer, inserts);
    if (!updates.isEmpty())
        writeUpdates(writer, updates);
}

void RPMeasureImport::writeInserts(MeasureImportWriter& writer, const QVector<Job>& jobs)
{
    QString statement = QStringLiteral(
        "INSERT INTO rp_meas (element_id,cycle_id,device_id,date,meas,precis,performer_id) VALUES ");
    for (int i = 0; i < jobs.size(); ++i) {
        if (i > 0)
            statement += QLatin1Char(',');
        statement += QLatin1Char('(') + rowValues(*jobs[i].record) + QLatin1Char(')');
    }
    statement += QStringLiteral(" RETURNING meas_rp_id, element_id, cycle_id");
    sql::Result result;
    ++m_statements;
    if (!writer.writeRows(statement, &result)) {
        rowByRow(writer, jobs);
        return;
    }
    for (int i = 0; i < result.rows(); ++i) {
        const Pair pair(result.toInt(i, 1), result.toInt(i, 2));
        if (!m_existing.contains(pair))
            m_existing.insert(pair, result.toInt(i, 0));
    }
    for (const Job& job : jobs) {
        m_outcome[job.row] = Written;
        ++m_written;
    }
}

void RPMeasureImport::writeUpdates(MeasureImportWriter& writer, const QVector<Job>& jobs)
{
    QString statement = QStringLiteral(
        "UPDATE rp_meas AS m SET (element_id,cycle_id,device_id,date,meas,precis,performer_id) = "
        "(v.element_id,v.cycle_id,v.device_id,v.date,v.meas,v.precis,v.performer_id) FROM (VALUES ");
    for (int i = 0; i < jobs.size(); ++i) {
        if (i > 0)
            statement += QLatin1Char(',');
        statement += QStringLiteral("(%1,").arg(jobs[i].updateId) + rowValues(*jobs[i].record) + QLatin1Char(')');
    }
    statement += QStringLiteral(") AS v(meas_rp_id,element_id,cycle_id,device_id,date,meas,precis,performer_id)"
                                " WHERE m.meas_rp_id = v.meas_rp_id");
    sql::Result result;
    ++m_statements;
    if (!writer.writeRows(statement, &result)) {
        rowByRow(writer, jobs);
        return;
    }
    for (const Job& job : jobs) {
        m_outcome[job.row] = Written;
        ++m_written;
    }
}

void RPMeasureImport::rowByRow(MeasureImportWriter& writer, const QVector<Job>& jobs)
{
    for (const Job& job : jobs) {
        RPMeasure* record = job.record;
        const QString statement = job.updateId == -1 ? record->insertSql() : record->updateSql(job.updateId);
        sql::Result result;
        ++m_statements;
        if (statement.isEmpty() || !writer.writeRows(statement, &result)) {
            m_outcome[job.row] = Failed;
            continue;
        }
        if (job.updateId == -1 && result.rows() > 0) {
            const Pair pair(record->elementId, record->cycleId);
            if (!m_existing.contains(pair))
                m_existing.insert(pair, result.toInt(0, 0));
        }
        m_outcome[job.row] = Written;
        ++m_written;
    }
}
