#include "exchange/ElementRowsBatch.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlStatementCount.h"
#include "elements/ElementKinds.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "elements/StoredElementRows.h"

#include <QHash>
#include <QPair>

namespace {

// Reals as the statements of a single element write them (nine decimals), so
// that a row stores the same number whichever way it was written.
class RealArray
{
public:
    void add(double v)
    {
        m_text += m_text.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        m_text += elementsql::real(v);
    }
    QString text() const { return m_text.isEmpty() ? QStringLiteral("{}") : m_text + QLatin1Char('}'); }

private:
    QString m_text;
};

QString bigintArray(const QVector<qint64>& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (qint64 v : values)
        texts << QString::number(v);
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString nameOf(const ElementRecord& r) { return r.attributes.value(QStringLiteral("name")); }

} // namespace

ElementRowsBatch::ElementRowsBatch(PGconn* conn, int kind)
    : m_conn(conn), m_kind(kind), m_tsg(elementsql::isTsgKind(kind)), m_table(elementsql::elementTable(kind)),
      m_props(elementsql::propsTable(kind))
{
}

void ElementRowsBatch::write(const QVector<ElementWrite*>& writes)
{
    QVector<ElementWrite*> inserts, updates;
    for (ElementWrite* w : writes) {
        w->written = false;
        w->error.clear();
        if (w->alone || m_table.isEmpty() || (w->elementId != -1 && w->record.positionId == -1))
            writeAlone(*w);
        else
            (w->elementId == -1 ? inserts : updates) << w;
    }
    // The writes touch distinct elements and names: their order does not
    // change what the server accepts.
    if (!inserts.isEmpty() && !insertTogether(inserts))
        for (ElementWrite* w : qAsConst(inserts))
            writeAlone(*w);
    if (!updates.isEmpty() && !updateTogether(updates))
        for (ElementWrite* w : qAsConst(updates))
            writeAlone(*w);
}

bool ElementRowsBatch::underSavepoint(const QString& statement, const QVector<QVariant>& params, sql::Result* result)
{
    const long long before = sql::statementsSent();
    SqlTransaction unit(m_conn);
    bool ok = unit.isOpen();
    if (ok) {
        *result = sql::execParams(m_conn, statement, params);
        ok = result->tuplesOk() && unit.commit();
    }
    if (!ok)
        unit.rollback();
    m_statements += sql::statementsSent() - before;
    return ok;
}

bool ElementRowsBatch::insertTogether(const QVector<ElementWrite*>& writes)
{
    const QString state = m_tsg ? projectContext().defaultStateId() : QStringLiteral("exist");
    QStringList types, names, states, props;
    QVector<int> positions, catalogs;
    RealArray xs, ys, zs, hs, es, rotations, markers, scales;
    for (const ElementWrite* w : writes) {
        const ElementRecord& r = w->record;
        types << kindCode(r.kind);
        names << nameOf(r);
        states << state;
        positions << w->positionId;
        xs.add(r.x);
        ys.add(r.y);
        zs.add(r.z);
        hs.add(w->height);
        es.add(w->e);
        catalogs << w->catalogId;
        rotations.add(r.blockRotation);
        markers.add(r.markerRotation());
        scales.add(r.scale);
        props << r.dynPropsText();
    }
    // One name per position: the name and the position tell which new row
    // is which, whatever order the server returns them in.
    const QString tsgColumns = m_tsg ? QStringLiteral(", e, catalog_id") : QString();
    const QString statement =
        QStringLiteral(
            "WITH v AS (SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::integer[], $5::double precision[], "
            "$6::double precision[], $7::double precision[], $8::double precision[], $9::double precision[], "
            "$10::integer[], $11::double precision[], $12::double precision[], $13::double precision[], $14::text[]) "
            "WITH ORDINALITY AS v(type_id, element_name, state_id, position_id, x, y, z, h, e, catalog_id, "
            "block_rotation, marker_rotation, scale, props, n)), "
            "e AS (INSERT INTO %1 (type_id, element_name, state_id, position_id, x, y, z, h%3, block_rotation, "
            "marker_rotation, scale) SELECT type_id, element_name, state_id, position_id, x, y, z, h%3, "
            "block_rotation, marker_rotation, scale FROM v ORDER BY n "
            "RETURNING element_id, position_id, element_name, row_version), "
            "p AS (INSERT INTO %2 (element_id, props) SELECT e.element_id, v.props FROM e JOIN v "
            "ON v.position_id = e.position_id AND v.element_name = e.element_name) "
            "SELECT element_id, position_id, element_name, row_version FROM e")
            .arg(sql::identifier(m_conn, m_table), sql::identifier(m_conn, m_props), tsgColumns);
    sql::Result r;
    if (!underSavepoint(statement,
                        {textArrayParameter(types), textArrayParameter(names), textArrayParameter(states),
                         sql::integerArray(positions), xs.text(), ys.text(), zs.text(), hs.text(), es.text(),
                         sql::integerArray(catalogs), rotations.text(), markers.text(), scales.text(),
                         textArrayParameter(props)},
                        &r))
        return false;
    QHash<QPair<int, QString>, int> rowOf;
    for (int i = 0; i < r.rows(); ++i)
        rowOf.insert(qMakePair(r.toInt(i, 1), r.text(i, 2)), i);
    for (ElementWrite* w : writes) {
        const int i = rowOf.value(qMakePair(w->positionId, nameOf(w->record)), -1);
        if (i < 0)
            continue;
        w->elementId = r.toInt(i, 0);
        w->record.rowVersion = r.text(i, 3).toLongLong();
        w->record.setAttribute(QStringLiteral("element_id"), elementIdText(w->elementId));
        w->written = true;
    }
    return true;
}

bool ElementRowsBatch::updateTogether(const QVector<ElementWrite*>& writes)
{
    QVector<int> ids, positions, catalogs;
    QVector<qint64> versions;
    QStringList types, names, props;
    RealArray xs, ys, zs, hs, es, rotations, markers, scales;
    for (const ElementWrite* w : writes) {
        const ElementRecord& r = w->record;
        ids << w->elementId;
        versions << r.rowVersion;
        types << kindCode(r.kind);
        names << nameOf(r);
        positions << r.positionId;
        xs.add(r.x);
        ys.add(r.y);
        zs.add(r.z);
        hs.add(r.h);
        es.add(r.e);
        catalogs << r.catalogId;
        rotations.add(r.blockRotation);
        markers.add(r.markerRotation());
        scales.add(r.scale);
        props << r.dynPropsText();
    }
    const QString tsgColumns = m_tsg ? QStringLiteral(", e, catalog_id") : QString();
    const QString tsgValues = m_tsg ? QStringLiteral(", v.e, v.catalog_id") : QString();
    // Only while the row is as the record read it: a row another user
    // changed since stays theirs, and its write is tried alone for the reason.
    const QString statement =
        QStringLiteral(
            "WITH v AS (SELECT * FROM unnest($1::integer[], $2::bigint[], $3::text[], $4::text[], $5::integer[], "
            "$6::double precision[], $7::double precision[], $8::double precision[], $9::double precision[], "
            "$10::double precision[], $11::integer[], $12::double precision[], $13::double precision[], "
            "$14::double precision[], $15::text[]) AS v(element_id, version, type_id, element_name, position_id, x, y, "
            "z, h, e, catalog_id, block_rotation, marker_rotation, scale, props)), "
            "u AS (UPDATE %1 t SET (type_id, element_name, position_id, x, y, z, h%3, block_rotation, "
            "marker_rotation, scale) = (v.type_id, v.element_name, v.position_id, v.x, v.y, v.z, v.h%4, "
            "v.block_rotation, v.marker_rotation, v.scale) FROM v WHERE t.element_id = v.element_id "
            "AND (v.version < 0 OR t.row_version = v.version) RETURNING t.element_id, t.row_version), "
            "p AS (UPDATE %2 d SET props = v.props FROM v JOIN u ON u.element_id = v.element_id "
            "WHERE d.element_id = v.element_id) "
            "SELECT element_id, row_version FROM u")
            .arg(sql::identifier(m_conn, m_table), sql::identifier(m_conn, m_props), tsgColumns, tsgValues);
    sql::Result r;
    if (!underSavepoint(statement,
                        {sql::integerArray(ids), bigintArray(versions), textArrayParameter(types),
                         textArrayParameter(names), sql::integerArray(positions), xs.text(), ys.text(), zs.text(),
                         hs.text(), es.text(), sql::integerArray(catalogs), rotations.text(), markers.text(),
                         scales.text(), textArrayParameter(props)},
                        &r))
        return false;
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
    return true;
}

void ElementRowsBatch::writeAlone(ElementWrite& w)
{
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
