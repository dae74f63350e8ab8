#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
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

// The member of an exchange record that carries the sheet's own photograph
// (base64) when "photos" carries the element's files.
inline const QString kSheetPhotoMember = QStringLiteral("sheet_photo");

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
    // text can carry, a text is longer than kImportTextLimit characters, or
    // (with the table's column types given) a field is no column of the
    // table or its value no value of the column's type: the record is a
    // failure (refusal says why, naming the field and its value as the file
    // gives it) and nothing runs for it.
    bool valid = false;
    QString refusal;
    int elementId = 0;
    QString elementText;  // "element_id" as the file gives it ("нет" when missing)
    QStringList columns;  // ascending names, "photos" (and "depth_proj" in "ts") left out
    QVector<PlannedValue> values;
    QStringList wellColumns;  // "h", "depth", "depth_proj" of a TS record that are numbers
    QVector<double> wellValues;
    enum Photo { NoPhoto, PhotoBytes, PhotoUndecodable };
    Photo photo = NoPhoto;
    QByteArray photoBytes;
    // A picture the record carries that no column of the sheet can take
    // (the element's files, a photograph for a table without one): what it
    // is, for the import to name; empty when there is none.
    QString unplacedPhotos;
};


// The column types of an inspection table by column name, as format_type
// names them ("integer", "text", "double precision"…).
using InspectionColumnTypes = QHash<QString, QString>;

// "cycle_id" replaced by the cycle, "inspect_id" removed, the members in
// ascending order turned into values by the literal rule. With columnTypes
// every field is checked against its column first.
InspectionRecordPlan planInspectionRecord(const QString& group, QJsonObject record, int cycleId,
                                          const InspectionColumnTypes* columnTypes = nullptr);

// The JSON of an exchange file. A number beyond a double's range (1e400),
// which the JSON reader takes for a fault of the whole file, is read as the
// text it is written as, so that its record is refused naming it.
QJsonDocument readExchangeJson(QByteArray data);

// A value as the file gives it, for a message: a number in its shortest
// exact form, a text in «», true, false, null, an array or object as JSON;
// cut after 100 characters.
QString fileValueText(const QJsonValue& value);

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

// How a record stands to the records of its element that the import wrote
// before it from the same group: the first, a repeat (every member it has
// holds the value already written), or one that would change what an
// earlier record wrote. "element_id", "cycle_id" and "inspect_id" are not
// compared; a record that only adds members is the first as well.
struct RecordRepeat {
    enum Kind { First, RepeatsEarlier, Conflicting };
    Kind kind = First;
    int earlier = 0;  // the number (from 1) of the earlier record
    QString field;    // Conflicting: the member that differs
    QJsonValue earlierValue;
};

// The records of one group written so far, by element.
class WrittenRecords
{
public:
    RecordRepeat check(int elementId, const QJsonObject& record) const;
    void add(int elementId, int number, const QJsonObject& record);

private:
    struct Written {
        QJsonObject members;
        QHash<QString, int> numbers;  // the record that wrote each member
        int first = 0;
    };
    QHash<int, Written> m_written;
};
