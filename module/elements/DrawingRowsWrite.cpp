/*
 * Writes the drawing's elements into their database rows inside one transaction and explains each
 * row it leaves alone. For each table the rows are locked, updated under version and name
 * conditions, and then given their properties; the ids the update did not return are read back to
 * find out why. A refused row does not fail the write, whereas a failed statement stops the loop
 * and rolls back every table. The outcome is filled along the way and emptied again if the
 * transaction does not commit.
 */
#include "elements/DrawingRowsWrite.h"

#include "core/RowsRead.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRowLocks.h"
#include "elements/ElementStatements.h"
#include "elements/StoredElementRows.h"

#include <QHash>
#include <QSet>

namespace {

// Builds a PostgreSQL array literal, such as "{1,2}" in form, with each number formatted by
// elementsql::real. An empty vector gives "{}".
QString realArray(const QVector<double>& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (double v : values)
        texts << elementsql::real(v);
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A coordinate as the drawing and the row compare: the nine decimals written.
bool sameNumber(double a, double b) { return elementsql::real(a) == elementsql::real(b); }

// For messages only: twelve significant digits are easier to read, while equality is decided by
// sameNumber().
QString shortNumber(double v) { return QString::number(v, 'g', 12); }

// What differs between the block and the row another user changed.
QString differences(const ElementRecord& drawn, const StoredElementRow& row)
{
    QStringList parts;
    const QString name = drawn.attributes.value(QStringLiteral("name"));
    if (name != row.name)
        parts << QStringLiteral("имя в базе данных %1, в чертеже %2").arg(row.name, name);
    if (!sameNumber(drawn.x, row.x))
        parts << QStringLiteral("X в базе данных %1, в чертеже %2").arg(shortNumber(row.x), shortNumber(drawn.x));
    if (!sameNumber(drawn.y, row.y))
        parts << QStringLiteral("Y в базе данных %1, в чертеже %2").arg(shortNumber(row.y), shortNumber(drawn.y));
    if (kindCode(drawn.kind) != row.typeId)
        parts << QStringLiteral("тип в базе данных %1, в чертеже %2").arg(row.typeId, kindCode(drawn.kind));
    // The row's version moved although name, coordinates and type agree, so the stored values are
    // listed for the user to see what else may have changed.
    if (parts.isEmpty())
        parts << QStringLiteral("изменены другие значения: %1").arg(storedValuesText(row));
    return parts.join(QStringLiteral("; "));
}

bool lost(PGconn* conn) { return !conn || PQstatus(conn) != CONNECTION_OK; }

// Writes one table inside the caller's transaction; false when a statement
// failed (its result into `failed`, said once the transaction is undone).
bool writeTable(PGconn* conn, const DrawnTable& t, qint64 drawingVersion, DrawnElementsOutcome& out,
                sql::Result& failed)
{
    if (t.elements.isEmpty())
        return true;
    // These arrays run in parallel: unnest pairs them by position, so each must get exactly one
    // entry per element, in the same order. An array that came out shorter would be padded with
    // NULLs by the server.
    QVector<int> ids;
    QStringList types, names, props;
    QVector<double> xs, ys, rotations, markers, scales;
    QVector<qint64> versions;
    for (const DrawnElement& e : t.elements) {
        ids << e.elementId;
        types << kindCode(e.record.kind);
        names << e.record.attributes.value(QStringLiteral("name"));
        xs << e.record.x;
        ys << e.record.y;
        rotations << e.record.blockRotation;
        markers << e.record.markerRotation();
        scales << e.record.scale;
        versions << e.record.rowVersion;
    }
    const QString table = sql::identifier(conn, t.table);
    const QString idArray = sql::integerArray(ids);
    // The rows are locked in element_id order, whatever order the drawing
    // keeps its blocks in and the server meets the rows in: two syncs of
    // overlapping rows then wait for each other instead of deadlocking.
    sql::Result locked = lockElementRowsInIdOrder(conn, t.table, ids);
    // A failed statement is handed to the caller instead of being worded here, because the
    // transaction has to be rolled back first.
    if (!locked.tuplesOk()) {
        failed = std::move(locked);
        return false;
    }
    // The version test has three cases. A block with version 12 matches only a row at 12. A block
    // without one (negative) matches rows up to drawingVersion, say 40 but not 41. With neither
    // known, any version passes. The name test ignores rows whose ids are in this same batch, so
    // two drawn elements can swap names in one statement. Rows failing either test are simply
    // absent from RETURNING.
    sql::Result updated = sql::execParams(
        conn,
        QStringLiteral(
            "UPDATE %1 e SET (type_id, element_name, x, y, block_rotation, marker_rotation, scale) = "
            "(d.type_id, d.element_name, d.x, d.y, d.block_rotation, d.marker_rotation, d.scale) "
            "FROM unnest($1::integer[], $2::text[], $3::text[], $4::double precision[], $5::double precision[], "
            "$6::double precision[], $7::double precision[], $8::double precision[], $9::bigint[]) "
            "AS d(element_id, type_id, element_name, x, y, block_rotation, marker_rotation, scale, version) "
            "WHERE e.element_id = d.element_id "
            "AND CASE WHEN d.version >= 0 THEN e.row_version = d.version "
            "WHEN $10::bigint >= 0 THEN e.row_version <= $10::bigint ELSE true END "
            "AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.position_id = e.position_id "
            "AND o.element_name = d.element_name AND o.element_id <> e.element_id "
            "AND o.element_id <> ALL($1::integer[])) "
            "RETURNING e.element_id, e.row_version")
            .arg(table),
        {idArray, sql::textArray(types), sql::textArray(names), realArray(xs), realArray(ys),
         realArray(rotations), realArray(markers), realArray(scales), sql::integerArray(versions), drawingVersion});
    if (!updated.tuplesOk()) {
        failed = std::move(updated);
        return false;
    }
    // The version a row keeps is bumped only when its values change.
    QHash<int, qint64> keptVersion;
    for (const DrawnElement& e : t.elements)
        keptVersion.insert(e.elementId, e.record.rowVersion);
    QSet<int> written;
    for (int i = 0; i < updated.rows(); ++i) {
        const int id = updated.toInt(i, 0);
        const qint64 version = updated.text(i, 1).toLongLong();
        written.insert(id);
        out.versions.insert({t.table, id}, version);
        // A row counts as changed when its block kept no version or the returned version differs
        // from the kept one. Kept 7 and returned 7 means untouched; kept 7 and returned 8 means
        // changed.
        if (keptVersion.value(id, -1) < 0 || keptVersion.value(id) != version)
            out.changed.insert({t.table, id});
    }
    out.written += written.size();

    // The properties of the written rows, some thousands of rows a statement: the texts of a
    // position of 100,000 marks, as an array and as the statement sends it, would hold some
    // hundred megabytes at once.
    constexpr int kPropsPerStatement = 10000;
    // IS DISTINCT FROM also compares NULLs, so a row with NULL props is updated when a text
    // arrives. Rows whose props already match are skipped and not returned, which keeps them out
    // of the changed set.
    const QString propsUpdate =
        QStringLiteral("UPDATE %1 p SET props = d.props FROM unnest($1::integer[], $2::text[]) AS d(element_id, "
                       "props) WHERE p.element_id = d.element_id AND p.props IS DISTINCT FROM d.props "
                       "RETURNING p.element_id")
            .arg(sql::identifier(conn, t.propsTable));
    QVector<int> propIds;
    QStringList propTexts;
    QVector<int> refusedIds;
    // Sends the collected batch and empties the buffers for the next one; an empty batch counts as
    // success. Rows returned here join the changed set even if the main update left their version
    // alone.
    const auto writeProps = [&] {
        if (propIds.isEmpty())
            return true;
        sql::Result propsWritten =
            sql::execParams(conn, propsUpdate, {sql::integerArray(propIds), sql::textArray(propTexts)});
        propIds.clear();
        propTexts.clear();
        if (!propsWritten.tuplesOk()) {
            failed = std::move(propsWritten);
            return false;
        }
        for (int i = 0; i < propsWritten.rows(); ++i)
            out.changed.insert({t.table, propsWritten.toInt(i, 0)});
        return true;
    };
    // Only rows the update returned get their properties, so a refused row keeps its old ones too.
    // With 25,000 written rows, two full batches go out inside the loop and the last 5,000 after
    // it.
    for (const DrawnElement& e : t.elements) {
        if (written.contains(e.elementId)) {
            propIds << e.elementId;
            propTexts << e.record.dynPropsText();
            if (propIds.size() >= kPropsPerStatement && !writeProps())
                return false;
        } else {
            refusedIds << e.elementId;
        }
    }
    if (!writeProps())
        return false;
    if (refusedIds.isEmpty())
        return true;
    // Why each of the others was left: read in the same transaction, so
    // the values are those the write met.
    RowsRead<QHash<int, StoredElementRow>> read = readStoredElementRows(conn, t.table, refusedIds);
    // The reason goes straight into out.error and `failed` stays empty, which tells the caller to
    // keep this text after the rollback.
    if (!read) {
        out.error = read.why();
        return false;
    }
    const QHash<int, StoredElementRow>& stored = *read;
    // The pointers refer to t.elements, which is const here and outlives the map. Every refused id
    // came from that list, so the lookup below always finds its element.
    QHash<int, const DrawnElement*> byId;
    for (const DrawnElement& e : t.elements)
        byId.insert(e.elementId, &e);
    for (int id : refusedIds) {
        const ElementRecord& drawn = byId.value(id)->record;
        const QString name = drawn.attributes.value(QStringLiteral("name"));
        const auto row = stored.constFind(id);
        // No stored row for the id means that it was deleted, so there are no values to compare.
        if (row == stored.cend()) {
            out.refused << QStringLiteral("Элемент %1 (element_id=%2) удален из базы данных другим пользователем")
                               .arg(name, QString::number(id));
            continue;
        }
        // Repeats the version condition of the UPDATE and must stay in step with it. When the
        // version passes, the name condition is what held the row back, so the message speaks of
        // the name; otherwise the row was changed by someone else.
        const bool asRead = drawn.rowVersion >= 0 ? row->version == drawn.rowVersion
                                                  : drawingVersion < 0 || row->version <= drawingVersion;
        if (asRead) {
            out.refused << QStringLiteral("Элемент element_id=%1: имя %2 уже занято другим элементом позиции, "
                                          "строка не записана")
                               .arg(QString::number(id), name);
            continue;
        }
        const QString who = changedByText(*row);
        out.refused << QStringLiteral("Элемент %1 (element_id=%2) изменен другим пользователем%3 после того, как "
                                      "чертеж получил его из базы данных: %4")
                           .arg(row->name, QString::number(id), who.isEmpty() ? QString() : QLatin1Char(' ') + who,
                                differences(drawn, *row));
    }
    return true;
}

} // namespace

DrawnElementsOutcome writeDrawnTables(PGconn* conn, const QVector<DrawnTable>& tables, qint64 drawingVersion)
{
    DrawnElementsOutcome out;
    // Checked before BEGIN, so a missing or broken connection is reported without sending
    // anything. A null connection has no message to give and leaves the error empty.
    if (lost(conn)) {
        out.connectionLost = true;
        out.error = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
        return out;
    }
    const sql::Result begin = sql::exec(conn, QStringLiteral("BEGIN"));
    if (!begin.commandOk()) {
        out.connectionLost = lost(conn);
        out.error = out.connectionLost ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : writeRefusalText(conn, begin);
        return out;
    }
    bool ok = true;
    // Holds the result of the statement that failed, kept across the rollback so that its refusal
    // can be worded afterwards.
    sql::Result failed;
    for (const DrawnTable& t : tables) {
        // Stops at the first failing table, since nothing written before it will be kept either.
        if (!writeTable(conn, t, drawingVersion, out, failed)) {
            ok = false;
            break;
        }
    }
    if (ok) {
        const sql::Result commit = sql::exec(conn, QStringLiteral("COMMIT"));
        // The rows count as written only once COMMIT succeeds; a refusal at this point takes the
        // same cleanup path as a failed statement.
        ok = commit.commandOk();
        if (!ok)
            out.error = lost(conn) ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : writeRefusalText(conn, commit);
    } else {
        sql::exec(conn, QStringLiteral("ROLLBACK"));
        // Said after the rollback, when the connection can ask who holds what the write waited for.
        if (failed.get())
            out.error = lost(conn) ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : writeRefusalText(conn, failed);
    }
    // Earlier tables may already have put counts, versions and refusals into the outcome. They
    // describe rows that were not committed, so they are cleared, or the caller could store
    // versions in the blocks that the database does not have.
    if (!ok) {
        out.connectionLost = lost(conn);
        out.written = 0;
        out.versions.clear();
        out.changed.clear();
        out.refused.clear();
        return out;
    }
    // Success may still come with entries in `refused`: the other rows are committed and those
    // were left as they were.
    out.ok = true;
    return out;
}
