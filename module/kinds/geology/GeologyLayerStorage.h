#pragma once

#include "core/RowsRead.h"
#include "kinds/geology/GeologyLayer.h"

#include <QMap>
#include <QString>
#include <libpq-fe.h>

// The catalogue entries as the layer editors offer them, by ege_id.
struct EgeLookups
{
    QMap<int, QString> display;  // code, then " - " and the name when there is one
    QMap<int, QString> code;
    QMap<int, QString> name;
    QMap<int, QString> pattern;
    QMap<int, double> scale;
    QMap<int, QString> color;

    bool contains(int id) const { return display.contains(id); }
    // Copies the catalogue fields of an entry into a layer.
    void applyTo(int id, GeologyLayer& layer) const;
};

QString egeDisplayText(const QString& code, const QString& name);

// Reads the whole catalogue; a refusal leaves the lookups untouched.
RowsRead<ReadDone> readEgeLookups(PGconn* conn, EgeLookups* lookups);


// A layer as a statement returns it from `column` on: depth_from, depth_to,
// ege_id, description, then the EGE's code, name, hatch pattern and scale and
// colour (no scale: 1; no colour: white). Its layer_id and element_id are the
// caller's.
GeologyLayer geologyLayerFromRow(const sql::Result& r, int row, int column);

// The stored layers of a well in the given layer table, by depth_from; a
// refusal (never "no layers") leaves `layers` untouched.
RowsRead<ReadDone> readGeologyLayers(PGconn* conn, const QString& table, int elementId, QVector<GeologyLayer>* layers);

struct LayerSaveResult
{
    enum Status { Saved, InvalidEge, Refused };
    Status status = Saved;
    int egeId = 0;   // the layer that stopped the save
    QString error;   // the server's message
};

// Replaces the stored layers of a well: every EGE id is checked first, then
// the delete and the inserts run in one transaction, so the well keeps either
// its old layers or all the new ones.
LayerSaveResult saveGeologyLayers(PGconn* conn, const QString& table, int elementId,
                                  const QVector<GeologyLayer>& layers);
