#pragma once

#include "core/RowsRead.h"
#include "elements/ElementRecord.h"
#include "exchange/ElementImportPreview.h"

#include <QColor>
#include <QMap>
#include <QVector>
#include <functional>
#include <memory>
#include <libpq-fe.h>

class PositionNames;

// The attribute update across the database: each line names an element that
// is looked up by name in the seven element tables; the columns with a role
// replace its stored values.

struct AttributeCell {
    QString text;
    QColor color;  // invalid: the table's own
};

// What a line's status column says.
enum class AttributeLineStatus : quint8 { Ok, Refused, NoPosition, NameNotFound, DuplicateName, Malformed, Undecodable };

// The cells whose text a line refuses.
enum AttributeRefused : quint8 { RefusedX = 1, RefusedY = 2, RefusedHeights = 4, RefusedBurial = 8 };

// A line of the preview: the stored element and the row the write takes, and
// what tells the cells shown beside them (AttributePreviewCells makes them as
// the table is filled). A line keeps no cell texts, so that a file of many
// lines costs little more than its rows and records.
struct AttributePreviewLine {
    bool listed = false;
    AttributeLineStatus status = AttributeLineStatus::Malformed;
    quint8 refused = 0;  // AttributeRefused bits
    // The marker angle in degrees as the file gives it (infinity: none read).
    double fileDegrees = kNoImportNumber;
    ImportRow row;  // a position refused keeps the file's text as its name
    ElementRecord record;
    QString typeText;  // the entry text of the stored element's type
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

// Every line of the file as a preview line, the names looked up together;
// why they could not be looked up when the read was refused (no line is then
// "not found").
RowsRead<QVector<AttributePreviewLine>> attributePreview(PGconn* conn, const QVector<ImportLine>& lines,
                                               const AttributePreviewSettings& settings, PositionNames& positions);

// The cells the preview shows for its lines, one line after another: a value
// shown as stored that the line before showed alike shares its text. The
// settings are those the lines were made with, kept by the caller.
class AttributePreviewCells
{
public:
    explicit AttributePreviewCells(const AttributePreviewSettings& settings);
    ~AttributePreviewCells();
    // As many cells as attributePreviewHeaders has columns.
    QVector<AttributeCell> of(const AttributePreviewLine& line);

private:
    struct Made;
    const AttributePreviewSettings& m_settings;
    std::unique_ptr<Made> m_made;
};

// Writes each row into its record in one transaction, printing
// "Обновлен элемент %s  (ID %s)" per element once committed; false when
// nothing could be committed (a lost server said in one line).
bool runAttributeUpdate(PGconn* conn, const QVector<ImportRow>& rows, QVector<ElementRecord>& records, bool tsgMode,
                        int runCatalogId);
