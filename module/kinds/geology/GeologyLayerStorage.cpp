/*
 * Moves geology layers and the EGE catalogue between the database and memory. Reading a well joins
 * each layer with its catalogue entry, while the lookups hold the whole catalogue by id, so that a
 * layer can take another entry's data without a new query. Saving goes the other way and writes
 * only the layer's own fields, replacing all rows of the well in one transaction. Table names are
 * passed in and quoted as identifiers, since a statement parameter can stand only for a value.
 */
#include "kinds/geology/GeologyLayerStorage.h"

#include "core/Sql.h"
#include "elements/SqlTransaction.h"

QString egeDisplayText(const QString& code, const QString& name)
{
    return name.isEmpty() ? code : code + QStringLiteral(" - ") + name;
}

// An id with no entry is not skipped: it blanks the code, name and pattern and sets scale 1.0 and
// white, so nothing of the previous EGE stays in the layer. The layer's ege_id is not changed
// here.
void EgeLookups::applyTo(int id, GeologyLayer& layer) const
{
    layer.ege_code = code.value(id);
    layer.ege_name = name.value(id);
    layer.hatch_pattern_name = pattern.value(id);
    layer.hatch_scale = scale.value(id, 1.0);
    layer.color_hex = color.value(id, QStringLiteral("#FFFFFF"));
}

RowsRead<ReadDone> readEgeLookups(PGconn* conn, EgeLookups* lookups)
{
    const sql::Result r = sql::exec(conn, QStringLiteral("SELECT ege_id, code, name, hatch_pattern_name, hatch_scale, "
                                                         "color_hex FROM geology_ege_catalog ORDER BY COALESCE(code, '')"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    *lookups = EgeLookups();
    for (int row = 0; row < r.rows(); ++row) {
        const int id = r.toInt(row, 0);
        const QString code = r.text(row, 1), name = r.text(row, 2);
        lookups->code[id] = code;
        lookups->name[id] = name;
        lookups->pattern[id] = r.text(row, 3);
        // The NULL scale is replaced here because the default in applyTo covers only an id that
        // has no entry, not an entry without a value.
        lookups->scale[id] = r.isNull(row, 4) ? 1.0 : r.toDouble(row, 4);
        lookups->color[id] = r.isNull(row, 5) ? QStringLiteral("#FFFFFF") : r.text(row, 5);
        lookups->display[id] = egeDisplayText(code, name);
    }
    return ReadDone();
}

// The fields are found by position, so a SELECT must list these nine columns in this order.
// readGeologyLayers passes 1 because layer_id comes first: depth_from is then column 1 and the
// colour column 9.
GeologyLayer geologyLayerFromRow(const sql::Result& r, int row, int column)
{
    GeologyLayer l;
    l.depth_from = r.toDouble(row, column);
    l.depth_to = r.toDouble(row, column + 1);
    l.depth_from_missing = r.isNull(row, column);
    l.depth_to_missing = r.isNull(row, column + 1);
    l.ege_id = r.toInt(row, column + 2);
    l.description = r.text(row, column + 3);
    l.ege_code = r.text(row, column + 4);
    l.ege_name = r.text(row, column + 5);
    l.hatch_pattern_name = r.text(row, column + 6);
    l.hatch_scale = r.isNull(row, column + 7) ? 1.0 : r.toDouble(row, column + 7);
    l.color_hex = r.isNull(row, column + 8) ? QStringLiteral("#FFFFFF") : r.text(row, column + 8);
    return l;
}

RowsRead<ReadDone> readGeologyLayers(PGconn* conn, const QString& table, int elementId, QVector<GeologyLayer>* layers)
{
    // The LEFT JOIN keeps a layer whose EGE has no catalogue entry; its catalogue columns come
    // back NULL. Layers without a top depth come last, as PostgreSQL sorts NULL after the values.
    const QString statement =
        QStringLiteral("SELECT igl.layer_id, igl.depth_from, igl.depth_to, igl.ege_id, igl.description, "
                       "gec.code as ege_code, gec.name as ege_name, gec.hatch_pattern_name, gec.hatch_scale, "
                       "gec.color_hex FROM %1 igl LEFT JOIN geology_ege_catalog gec ON igl.ege_id = gec.ege_id "
                       "WHERE igl.element_id = $1 ORDER BY igl.depth_from")
            .arg(sql::identifier(conn, table));
    const sql::Result r = sql::execParams(conn, statement, {elementId});
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    layers->clear();
    for (int row = 0; row < r.rows(); ++row) {
        GeologyLayer l = geologyLayerFromRow(r, row, 1);
        l.layer_id = r.toInt(row, 0);
        l.element_id = elementId;
        layers->append(l);
    }
    return ReadDone();
}

LayerSaveResult saveGeologyLayers(PGconn* conn, const QString& table, int elementId,
                                  const QVector<GeologyLayer>& layers)
{
    LayerSaveResult result;
    // Checked before the transaction opens, so a layer with no EGE chosen (ege_id 0 by default)
    // costs no delete.
    for (const GeologyLayer& l : layers)
        if (l.ege_id < 1) {
            result.status = LayerSaveResult::InvalidEge;
            result.egeId = l.ege_id;
            return result;
        }
    const QString name = sql::identifier(conn, table);
    // Each return before commit() leaves the delete and the inserts so far undone, so the
    // statements below must all stay between this line and the commit.
    SqlTransaction transaction(conn);
    if (!transaction.isOpen()) {
        result.status = LayerSaveResult::Refused;
        result.egeId = layers.isEmpty() ? 0 : layers.first().ege_id;
        result.error = transaction.refusal().words;
        return result;
    }
    // With an empty list this delete is the whole save, and the well ends up with no layers.
    const sql::Result removed =
        sql::execParams(conn, QStringLiteral("DELETE FROM %1 WHERE element_id = $1").arg(name), {elementId});
    if (!removed.ok()) {
        result.status = LayerSaveResult::Refused;
        result.egeId = layers.isEmpty() ? 0 : layers.first().ege_id;
        result.error = removed.error();
        return result;
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (element_id, ege_id, depth_from, depth_to, description) "
                                          "VALUES ($1, $2, $3, $4, $5)")
                               .arg(name);
    for (const GeologyLayer& l : layers) {
        // An empty description is stored as NULL, and so is a depth still marked missing, rather
        // than the 0 it holds in memory.
        const QVariant description = l.description.isEmpty() ? QVariant() : QVariant(l.description);
        const sql::Result r = sql::execParams(
            conn, insert,
            {elementId, l.ege_id, l.depth_from_missing ? QVariant() : QVariant(depthText(l.depth_from)),
             l.depth_to_missing ? QVariant() : QVariant(depthText(l.depth_to)), description});
        if (!r.commandOk()) {
            result.status = LayerSaveResult::Refused;
            result.egeId = l.ege_id;
            result.error = r.error();
            return result;  // the transaction rolls back
        }
    }
    // A failed commit belongs to no single layer, so the last one is named, or 0 when the list is
    // empty.
    if (!transaction.commit()) {
        result.status = LayerSaveResult::Refused;
        result.egeId = layers.isEmpty() ? 0 : layers.last().ege_id;
        result.error = transaction.refusal().words;
    }
    return result;
}
