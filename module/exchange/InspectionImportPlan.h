#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// One value of an import record as it goes into SQL: NULL, a number or
// boolean written by the module itself, or a text that is escaped as a literal.
struct PlannedValue {
    enum Kind { Null, Number, Text };
    Kind kind = Null;
    QString text;
};

// The longest text one field of an import record may hold (a note, a
// description): far above any sheet's note, far below what costs the import
// and the reports that print it seconds and gigabytes.
constexpr int kImportTextLimit = 100'000;

// What the inspection import does with one record of one group, decided
// without a database: the columns and values of its row, the well values of a
// TS record and its photograph.
struct InspectionRecordPlan {
    QString group;
    // False when "element_id" is missing or not a whole number within the
    // integer range, a name or text holds a NUL character, which no SQL
    // text can carry, or a text is longer than kImportTextLimit characters:
    // the record is a failure (refusal says why) and nothing runs for it.
    bool valid = false;
    QString refusal;
    int elementId = 0;
    QStringList columns;  // ascending names, "photos" (and "depth_proj" in "ts") left out
    QVector<PlannedValue> values;
    QStringList wellColumns;  // "h", "depth", "depth_proj" of a TS record that are numbers
    QVector<double> wellValues;
    enum Photo { NoPhoto, PhotoBytes, PhotoUndecodable };
    Photo photo = NoPhoto;
    QByteArray photoBytes;
};


// "cycle_id" replaced by the cycle, "inspect_id" removed, the members in
// ascending order turned into values by the literal rule.
InspectionRecordPlan planInspectionRecord(const QString& group, QJsonObject record, int cycleId);

// Why the plan cannot be written into a table whose whole-number columns are
// `integerColumns`: a number with a fraction (2.5) or beyond the column's
// range for one of them is refused, never rounded. Empty when it can.
QString integerFieldRefusal(const InspectionRecordPlan& plan, const QSet<QString>& integerColumns);

// The statements of a plan. Every name is a quoted identifier and every text
// an escaped literal; conn may be null (then standard-conforming escaping).
QString inspectionTableName(PGconn* conn, const QString& group);
QString sqlValueText(PGconn* conn, const PlannedValue& value);
QString findSheetStatement(PGconn* conn, const InspectionRecordPlan& plan, int cycleId);
// Empty when the record has nothing to change besides its element and cycle.
QString updateSheetStatement(PGconn* conn, const InspectionRecordPlan& plan, int sheetId);
QString insertSheetStatement(PGconn* conn, const InspectionRecordPlan& plan);
// Empty when the record carries no well value.
QString wellUpdateStatement(const InspectionRecordPlan& plan);
// $1 the photograph's bytes, $2 the sheet id.
QString photoStatement(PGconn* conn, const InspectionRecordPlan& plan);
