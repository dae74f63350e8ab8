#pragma once

#include "elements/ElementRecord.h"
#include "exchange/ElementImportPreview.h"

#include <QColor>
#include <QMap>
#include <QVector>
#include <functional>
#include <libpq-fe.h>

class PositionNames;

// The attribute update across the database: each line names an element that
// is looked up by name in the seven element tables; the columns with a role
// replace its stored values.

struct AttributeCell {
    QString text;
    QColor color;  // invalid: the table's own
};

struct AttributePreviewLine {
    QVector<AttributeCell> cells;
    bool listed = false;
    ImportRow row;
    ElementRecord record;
};

struct AttributePreviewSettings {
    ImportColumns columns{};
    QString separator;
    bool tsgMode = false;
    int catalogId = -1;                    // rows' catalogue in TSG mode
    std::function<QString(const QString&)> typeText;  // type id -> its entry text
    QMap<int, QString> positionNames;
};

QStringList attributePreviewHeaders(bool tsgMode);

// Every line of the file as a preview line, the names looked up together.
QVector<AttributePreviewLine> attributePreview(PGconn* conn, const QVector<ImportLine>& lines,
                                               const AttributePreviewSettings& settings, PositionNames& positions);

// Writes each row into its record in one transaction, printing
// "Обновлен элемент %s  (ID %s)" per element once committed; false when
// nothing could be committed (a lost server said in one line).
bool runAttributeUpdate(PGconn* conn, const QVector<ImportRow>& rows, QVector<ElementRecord>& records, bool tsgMode,
                        int runCatalogId);
