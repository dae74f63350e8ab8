#include "exchange/ElementRowsBatch.h"

#include "core/ServerRefusal.h"
#include "core/WriterRowLock.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlSend.h"
#include "core/SqlBinaryArray.h"
#include "core/SqlGrowingTable.h"
#include "core/SqlStatementCount.h"
#include "elements/ElementKinds.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "elements/StoredElementRows.h"

#include <QHash>
#include <atomic>
#include <cmath>

namespace {

QString nameOf(const ElementRecord& r) { return r.attributes.value(QStringLiteral("name")); }

// A value the record does not hold (NaN: a NULL as read) goes as NULL, as
// the statements of a single write write it.
void addReal(sql::BinaryArray& reals, double value)
{
    if (std::isnan(value))
        reals.addNull();
    else
        reals.add(elementsql::storedReal(value));
}

// The update joins lists the server knows nothing of (the values sent, the
// rows compared): guessing a handful of rows where there are thousands, it
// would read one of them again for every row of the other (11 s for 5,000
// rows instead of 0.2 s). Without nested loops it reads each list once
// whatever their length, so the plan the batch's prepared statement gets the
// first time serves all its statements (planned anew, a statement of 5,000
// rows spent up to a tenth of its time planning).
const QString kPlannerApart =
    QStringLiteral("SET LOCAL enable_nestloop = off; SET LOCAL plan_cache_mode = force_generic_plan");
const QString kPlannerBack = QStringLiteral("RESET enable_nestloop; RESET plan_cache_mode");

} // namespace

ElementRowsBatch::ElementRowsBatch(PGconn* conn, int kind)
    : m_conn(conn), m_kind(kind), m_tsg(elementsql::isTsgKind(kind)), m_table(elementsql::elementTable(kind)),
      m_props(elementsql::propsTable(kind))
{
}

ElementRowsBatch::~ElementRowsBatch()
{
    // A prepared statement lasts as long as the session: it goes with the batch.
    for (const QByteArray& name : m_preparedNames)
        if (!name.isEmpty() && !busy() && PQstatus(m_conn) == CONNECTION_OK)
            sql::exec(m_conn, QStringLiteral("DEALLOCATE ") + QString::fromLatin1(name));
}

void ElementRowsBatch::send(const QVector<ElementWrite*>& writes)
{
    QVector<ElementWrite*> alone, inserts, updates;
    for (ElementWrite* w : writes) {
        w->written = false;
        w->error.clear();
        if (w->alone || m_table.isEmpty() || (w->elementId != -1 && w->record.positionId == -1))
            alone << w;
        else
            (w->elementId == -1 ? inserts : updates) << w;
    }
    // The writes touch distinct elements and names: their order does not
    // change what the server accepts. The new rows go first, while the
    // caller goes on; the updates (rarely in the same batch) once they are in.
    // The statement is made while the server still works on the one before.
    const Statement statement = !inserts.isEmpty()   ? insertStatement(inserts)
                                : !updates.isEmpty() ? updateStatement(updates)
                                                     : Statement();
    finish();
    for (ElementWrite* w : qAsConst(alone))
        writeAlone(*w);
    m_inserts = inserts;
    m_updates = updates;
    if (!statement.text.isEmpty())
        start(statement, !inserts.isEmpty());
}

void ElementRowsBatch::start(const Statement& statement, bool inserts)
{
    m_flying = inserts ? FlyingInserts : FlyingUpdates;
    m_sentOk = false;
    // Outside a transaction there is no savepoint to fall back to: the
    // statement runs in one of its own, and at once.
    if (PQtransactionStatus(m_conn) != PQTRANS_INTRANS) {
        m_synchronous = underSavepoint(statement, &m_result);
        return;
    }
    m_synchronous = false;
    m_plannerChanged = statement.withoutNestedLoops;
    ++m_statements;
    if (!sql::exec(m_conn, QStringLiteral("SAVEPOINT velka_batch") +
                               (m_plannerChanged ? QStringLiteral("; ") + kPlannerApart : QString()))
             .commandOk())
        return;
    QByteArray& preparedName = m_preparedNames[inserts ? 0 : 1];
    if (statement.prepared && preparedName.isEmpty()) {
        // Under the savepoint: a refusal is undone with it. One name for each
        // batch alive, so that two batches on one connection never meet.
        static std::atomic<int> made{0};
        const QByteArray name = "velka_element_rows_" + QByteArray::number(++made);
        ++m_statements;
        // Preparing takes the table for writing: it waits as the statement would.
        const sql::Result prepared = sql::prepare(m_conn, name, statement.text);
        if (!prepared.commandOk()) {
            m_heldTooLong = m_heldTooLong || prepared.sqlState() == QLatin1String("55P03");
            return;
        }
        preparedName = name;
    }
    ++m_statements;
    m_sentOk = statement.prepared ? sql::sendPrepared(m_conn, preparedName, statement.params)
                                  : sql::sendParams(m_conn, statement.text, statement.params);
}

bool ElementRowsBatch::takeResult()
{
    if (m_synchronous)
        return m_result.tuplesOk();
    bool ok = false;
    if (m_sentOk) {
        // One statement: its result, then the end of its results.
        for (sql::Result piece = sql::nextResult(m_conn); piece.get(); piece = sql::nextResult(m_conn)) {
            if (!ok && piece.tuplesOk()) {
                m_result = std::move(piece);
                ok = true;
            } else if (!piece.tuplesOk()) {
                ok = false;
                const ServerRefusal refusal = serverRefusal(m_conn, piece);
                if (refusal.serverFailed && m_stopped.isEmpty())
                    m_stopped = refusal.words;
                m_heldTooLong = m_heldTooLong || piece.sqlState() == QLatin1String("55P03");
            }
        }
    }
    m_statements += 1;
    if (ok)
        ok = sql::exec(m_conn, (m_plannerChanged ? kPlannerBack + QStringLiteral("; ") : QString()) +
                                   QStringLiteral("RELEASE SAVEPOINT velka_batch"))
                 .commandOk();
    else
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT velka_batch; RELEASE SAVEPOINT velka_batch"));
    stopIfHeldTooLong(QString());
    return ok;
}

void ElementRowsBatch::stopIfHeldTooLong(const QString& said)
{
    // Every later write would wait as this one did: the batch stops, naming
    // who keeps the element tables (asked now that the transaction is usable).
    if (!m_heldTooLong || !m_stopped.isEmpty())
        return;
    QStringList tables{m_table};
    if (!m_props.isEmpty())
        tables << m_props;
    const QString named = heldBeyondBoundText(m_conn, tables);
    m_stopped = !named.isEmpty() ? named
                : !said.isEmpty() ? said
                                  : QStringLiteral("данные элементов заняты другим пользователем дольше допустимого ожидания");
}

void ElementRowsBatch::finish()
{
    if (m_flying == Nothing)
        return;
    const bool inserts = m_flying == FlyingInserts;
    m_flying = Nothing;
    const bool ok = takeResult();
    QVector<ElementWrite*>& sent = inserts ? m_inserts : m_updates;
    if (ok)
        (inserts ? applyInserts(sent, m_result) : applyUpdates(sent, m_result));
    else
        for (ElementWrite* w : qAsConst(sent))
            writeAlone(*w);
    m_result = sql::Result();
    sent.clear();
    if (inserts && !m_updates.isEmpty()) {
        sql::Result updated;
        const Statement statement = updateStatement(m_updates);
        if (underSavepoint(statement, &updated))
            applyUpdates(m_updates, updated);
        else
            for (ElementWrite* w : qAsConst(m_updates))
                writeAlone(*w);
        m_updates.clear();
    }
}

bool ElementRowsBatch::underSavepoint(const Statement& statement, sql::Result* result)
{
    const long long before = sql::statementsSent();
    SqlTransaction unit(m_conn);
    bool ok = unit.isOpen() && (!statement.withoutNestedLoops || sql::exec(m_conn, kPlannerApart).commandOk());
    if (ok) {
        *result = sql::execParams(m_conn, statement.text, statement.params);
        ok = result->tuplesOk() && (!statement.withoutNestedLoops || sql::exec(m_conn, kPlannerBack).commandOk()) &&
             unit.commit();
    }
    if (!ok) {
        const ServerRefusal refusal = serverRefusal(m_conn, *result);
        if (refusal.serverFailed && m_stopped.isEmpty() && result->status() == PGRES_FATAL_ERROR)
            m_stopped = refusal.words;
        m_heldTooLong = m_heldTooLong || result->sqlState() == QLatin1String("55P03");
        unit.rollback();
        stopIfHeldTooLong(refusal.words);
    }
    m_statements += sql::statementsSent() - before;
    return ok;
}

ElementRowsBatch::Statement ElementRowsBatch::insertStatement(const QVector<ElementWrite*>& writes) const
{
    // In binary: the server takes the values as they are instead of parsing
    // their texts (reals as the texts of a single element write would store them).
    using sql::BinaryArray;
    const QString state = m_tsg ? projectContext().defaultStateId() : QStringLiteral("exist");
    const int n = writes.size();
    BinaryArray types(BinaryArray::Text, n), names(BinaryArray::Text, n), states(BinaryArray::Text, n),
        props(BinaryArray::Text), propsOf(BinaryArray::Integer, n), positions(BinaryArray::Integer, n),
        catalogs(BinaryArray::Integer, n);
    std::vector<BinaryArray> reals(8, BinaryArray(BinaryArray::Real, n));
    // New elements of a file mostly share the props of their kind: each
    // text goes once, each row naming it by its place (1-based) among them.
    // Sent whole for every row, the props were most of the statement's bytes,
    // sent while the server waits for them.
    QHash<QString, qint32> propsIndex;
    for (const ElementWrite* w : writes) {
        const ElementRecord& r = w->record;
        types.add(kindCode(r.kind));
        names.add(nameOf(r));
        states.add(state);
        positions.add(qint32(w->positionId));
        catalogs.add(qint32(w->catalogId));
        const double values[8] = {r.x, r.y, r.z, w->height, w->e, r.blockRotation, r.markerRotation(), r.scale};
        for (int i = 0; i < 8; ++i)
            addReal(reals[size_t(i)], values[i]);
        const QString text = r.dynPropsText();
        auto known = propsIndex.constFind(text);
        if (known == propsIndex.cend()) {
            known = propsIndex.insert(text, qint32(propsIndex.size() + 1));
            props.add(text);
        }
        propsOf.add(known.value());
    }
    // Each row takes its id from the table's sequence in row order, as when
    // written one by one; its element row and props row are written from the
    // same rows, so the statement needs neither a join nor the rows back.
    const QString tsgColumns = m_tsg ? QStringLiteral(", e, catalog_id") : QString();
    const QString table = sql::identifier(m_conn, m_table);
    const QString statement =
        QStringLiteral(
            "WITH v AS MATERIALIZED (SELECT nextval((SELECT pg_get_serial_sequence(%4, 'element_id')::regclass)) AS id, * "
            "FROM (SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::integer[], $5::double precision[], "
            "$6::double precision[], $7::double precision[], $8::double precision[], $9::double precision[], "
            "$10::integer[], $11::double precision[], $12::double precision[], $13::double precision[], $14::integer[]) "
            "WITH ORDINALITY AS r(type_id, element_name, state_id, position_id, x, y, z, h, e, catalog_id, "
            "block_rotation, marker_rotation, scale, props_at, n) ORDER BY n) s), "
            "e AS (INSERT INTO %1 (element_id, type_id, element_name, state_id, position_id, x, y, z, h%3, "
            "block_rotation, marker_rotation, scale) SELECT id, type_id, element_name, state_id, position_id, x, y, z, "
            "h%3, block_rotation, marker_rotation, scale FROM v), "
            "p AS (INSERT INTO %2 (element_id, props) SELECT id, ($15::text[])[props_at] FROM v) "
            "SELECT id FROM v ORDER BY n")
            .arg(table, sql::identifier(m_conn, m_props), tsgColumns, sql::literal(m_conn, table));
    return {statement,
            {types.bytes(), names.bytes(), states.bytes(), positions.bytes(), reals[0].bytes(), reals[1].bytes(),
             reals[2].bytes(), reals[3].bytes(), reals[4].bytes(), catalogs.bytes(), reals[5].bytes(),
             reals[6].bytes(), reals[7].bytes(), propsOf.bytes(), props.bytes()},
            false,
            true};
}

void ElementRowsBatch::applyInserts(const QVector<ElementWrite*>& writes, const sql::Result& r)
{
    // The ids in row order.
    int written = 0;
    for (; written < writes.size() && written < r.rows(); ++written) {
        ElementWrite* w = writes[written];
        w->elementId = r.toInt(written, 0);
        w->record.setAttribute(QStringLiteral("element_id"), elementIdText(w->elementId));
        w->written = true;
    }
    sql::rowsAddedTo(m_conn, m_table, written);
}

ElementRowsBatch::Statement ElementRowsBatch::updateStatement(const QVector<ElementWrite*>& writes) const
{
    // In binary, as the inserts.
    using sql::BinaryArray;
    const int n = writes.size();
    BinaryArray ids(BinaryArray::Integer, n), positions(BinaryArray::Integer, n), catalogs(BinaryArray::Integer, n),
        types(BinaryArray::Text, n), names(BinaryArray::Text, n), props(BinaryArray::Text, n);
    BinaryArray versions(BinaryArray::BigInteger, n);
    std::vector<BinaryArray> reals(8, BinaryArray(BinaryArray::Real, n));
    for (const ElementWrite* w : writes) {
        const ElementRecord& r = w->record;
        ids.add(qint32(w->elementId));
        versions.add(qint64(r.rowVersion));
        types.add(kindCode(r.kind));
        names.add(nameOf(r));
        positions.add(qint32(r.positionId));
        catalogs.add(qint32(r.catalogId));
        const double values[8] = {r.x, r.y, r.z, r.h, r.e, r.blockRotation, r.markerRotation(), r.scale};
        for (int i = 0; i < 8; ++i)
            addReal(reals[size_t(i)], values[i]);
        props.add(r.dynPropsText());
    }
    const QString tsgColumns = m_tsg ? QStringLiteral(", e, catalog_id") : QString();
    const QString columns = QStringLiteral("type_id, element_name, position_id, x, y, z, h%1, block_rotation, "
                                           "marker_rotation, scale")
                                .arg(tsgColumns);
    auto of = [&](const QString& alias) {
        return alias + QLatin1Char('.') + columns.split(QStringLiteral(", ")).join(QStringLiteral(", ") + alias + QLatin1Char('.'));
    };
    // Only while the row is as the record read it: a row another user
    // changed since stays theirs, and its write is tried alone for the reason
    // (the version is asked again of the row as it is when written or held).
    // A row or a props text that would stay as stored is not written again
    // (a file's unchanged lines cost no new row version and no audit entry);
    // such a row is held as a written one would be, and counts as written.
    // Each table is read by the statement's ids through its key: joined on
    // the ids alone the server reads the whole table for every statement, so
    // that a run of many statements costs more a line the more rows it has.
    // The props text rides with the rows held or written, so that the props
    // table meets one list on one key: joined to the values and to that list
    // apart, the server (guessing a handful of rows held) compared every row
    // of the statement with every other, a cost growing with its square.
    // The rows written take their values from the rows compared, so that the
    // values are joined once.
    const QString statement =
        QStringLiteral(
            "WITH v AS MATERIALIZED (SELECT * FROM unnest($1::integer[], $2::bigint[], $3::text[], $4::text[], "
            "$5::integer[], $6::double precision[], $7::double precision[], $8::double precision[], "
            "$9::double precision[], $10::double precision[], $11::integer[], $12::double precision[], "
            "$13::double precision[], $14::double precision[], $15::text[]) AS v(element_id, version, type_id, "
            "element_name, position_id, x, y, z, h, e, catalog_id, block_rotation, marker_rotation, scale, props)), "
            "s AS MATERIALIZED (SELECT v.*, (%3) IS NOT DISTINCT FROM (%4) AS same "
            "FROM v JOIN %1 t ON t.element_id = v.element_id WHERE t.element_id = ANY ($1::integer[])), "
            "u AS (UPDATE %1 t SET (%5) = (%6) FROM s "
            "WHERE t.element_id = s.element_id AND t.element_id = ANY ($1::integer[]) AND NOT s.same "
            "AND (s.version < 0 OR t.row_version = s.version) "
            "RETURNING t.element_id, t.row_version, s.props), "
            "k AS (SELECT t.element_id, t.row_version, s.props FROM %1 t JOIN s ON s.element_id = t.element_id "
            "WHERE t.element_id = ANY ($1::integer[]) AND s.same AND (s.version < 0 OR t.row_version = s.version) "
            "FOR UPDATE OF t), "
            "w AS (SELECT element_id, row_version, props FROM u UNION ALL SELECT element_id, row_version, props FROM k), "
            "p AS (UPDATE %2 d SET props = w.props FROM w "
            "WHERE d.element_id = w.element_id AND d.element_id = ANY ($1::integer[]) "
            "AND d.props IS DISTINCT FROM w.props) "
            "SELECT element_id, row_version FROM w")
            .arg(sql::identifier(m_conn, m_table), sql::identifier(m_conn, m_props), of(QStringLiteral("t")),
                 of(QStringLiteral("v")), columns, of(QStringLiteral("s")));
    return {statement,
            {ids.bytes(), versions.bytes(), types.bytes(), names.bytes(), positions.bytes(), reals[0].bytes(),
             reals[1].bytes(), reals[2].bytes(), reals[3].bytes(), reals[4].bytes(), catalogs.bytes(),
             reals[5].bytes(), reals[6].bytes(), reals[7].bytes(), props.bytes()},
            true,
            true};
}

void ElementRowsBatch::applyUpdates(const QVector<ElementWrite*>& writes, const sql::Result& r)
{
    QHash<int, qint64> written;
    for (int i = 0; i < r.rows(); ++i)
        written.insert(r.toInt(i, 0), r.text(i, 1).toLongLong());
    for (ElementWrite* w : writes) {
        const auto found = written.constFind(w->elementId);
        if (found == written.cend()) {
            // Changed or removed by another user: the write alone says which.
            writeAlone(*w);
            continue;
        }
        w->record.rowVersion = found.value();
        w->written = true;
    }
}

void ElementRowsBatch::writeAlone(ElementWrite& w)
{
    if (!m_stopped.isEmpty()) {
        w.written = false;
        w.error = m_stopped;
        return;
    }
    const long long before = sql::statementsSent();
    if (w.elementId != -1) {
        w.written = w.record.updateInDbWithPosition(&w.error);
    } else {
        const int id = m_tsg ? w.record.insertTsgIntoDbForPosition(w.height, w.e, w.catalogId, w.positionId, &w.error)
                             : w.record.insertIntoDbForPosition(w.height, w.positionId, &w.error);
        w.written = id >= 0;
        if (w.written)
            w.elementId = id;
    }
    m_statements += sql::statementsSent() - before;
}
