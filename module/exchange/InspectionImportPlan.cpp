/*
 * Turns one JSON record of an inspection import into a plan, and the plan into SQL text; nothing
 * here runs a statement. planInspectionRecord fixes the cycle, checks the members against the
 * table's column types, and collects columns, well values and photograph, stopping at the first
 * fault with its reason in the plan. The statement builders then read that plan and trust its
 * checks, so a plan that is not valid must not reach them. WrittenRecords remembers what earlier
 * records gave for each element, so that the importer can tell a repeat from a conflict.
 * readExchangeJson runs before all this, on the raw bytes.
 */
#include "exchange/InspectionImportPlan.h"

#include "core/Sql.h"
#include "exchange/ExchangeValues.h"
#include "core/MeasureNumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <utility>

namespace {

const QString kElementId = QStringLiteral("element_id");
const QString kCycleId = QStringLiteral("cycle_id");
const QString kPhotos = QStringLiteral("photos");

// Members a record may carry that are no column of its sheet table: the
// photographs, placed apart; a TS well's depth_proj, which updates the well;
// the measured values the export puts beside a sheet (GGS water_level, TSS
// snow_density and snow_height), which a sheet does not store: a sheet comes
// back as it was exported.
bool notASheetColumn(const QString& group, const QString& member)
{
    // These two are left out for every group, so base64 text meets neither the column check nor
    // the text length limit of the plan.
    if (member == kPhotos || member == kSheetPhotoMember)
        return true;
    if (group == QLatin1String("ts"))
        return member == QLatin1String("depth_proj");
    if (group == QLatin1String("ggs"))
        return member == QLatin1String("water_level");
    if (group == QLatin1String("tss"))
        return member == QLatin1String("snow_density") || member == QLatin1String("snow_height");
    return false;
}

// The integer range of a column type; false for a type that is no integer.
bool integerRange(const QString& type, double* low, double* high)
{
    if (type == QLatin1String("smallint")) {
        *low = -32768;
        *high = 32767;
    } else if (type == QLatin1String("integer")) {
        *low = double(INT_MIN);
        *high = double(INT_MAX);
    } else if (type == QLatin1String("bigint")) {
        // The doubles a JSON number reads as, within the range.
        *low = -9223372036854775808.0;
        *high = 9223372036854774784.0;
    } else {
        // *low and *high stay untouched here; isNumberText passes them only to learn whether the
        // type is an integer.
        return false;
    }
    return true;
}

QString rangeText(double low, double high)
{
    return QStringLiteral("от %1 до %2").arg(exactNumberText(low), exactNumberText(high));
}

// Why a value is no whole number of the range, naming the field; "" when it is one.
QString wholeNumberFault(const QString& field, const QJsonValue& v, double low, double high)
{
    const QString prefix = QStringLiteral("поле %1: значение %2 ").arg(field, fileValueText(v));
    // Text is accepted because plannedValue's caller turns it into a number for integer columns;
    // both sides must go on using the same readCell rule, or a value checked here would be written
    // differently.
    if (v.isString()) {
        // A file's text, read by the one rule for a bare number ("1e3" is 1000).
        const measurenumber::Cell cell = measurenumber::readCell(v.toString(), measurenumber::Unit::Plain);
        const double d = cell.value;
        // The kind is tested first, so the floor comparison only sees a value that was really
        // read: "abc" stops at the kind, "1.5" at the floor.
        if (cell.kind != measurenumber::Cell::Number || d != std::floor(d))
            return prefix + QStringLiteral("не является целым числом");
        if (d < low || d > high)
            return prefix + QStringLiteral("вне диапазона целых чисел поля (%1)").arg(rangeText(low, high));
        return QString();
    }
    // A boolean passes as whole because plannedValue writes it as 1 or 0, which fits each of the
    // integer ranges.
    if (v.isBool())
        return QString();
    if (!v.isDouble())
        return prefix + QStringLiteral("не является целым числом");
    const double d = v.toDouble();
    // A fraction is refused, never rounded by the server.
    if (std::isfinite(d) && d != std::floor(d))
        return prefix + QStringLiteral("не является целым числом");
    // Both ends belong to the range: for a smallint 32767 passes and 32768 is refused. An infinite
    // or NaN value has skipped the fraction test above and is refused here.
    if (!std::isfinite(d) || d < low || d > high)
        return prefix + QStringLiteral("вне диапазона целых чисел поля (%1)").arg(rangeText(low, high));
    return QString();
}

// Why the record's element_id cannot be read; "" when *out holds it.
QString elementIdFault(const QJsonValue& v, int* out)
{
    if (v.isUndefined())
        return QStringLiteral("нет поля element_id");
    // Stricter than wholeNumberFault, which would take the text "12" or a boolean: the id that
    // picks the element has to be a JSON number.
    if (!v.isDouble())
        return QStringLiteral("поле element_id: значение %1 не является целым числом").arg(fileValueText(v));
    const double d = v.toDouble();
    if (std::isfinite(d) && d != std::floor(d))
        return QStringLiteral("поле element_id: значение %1 не является целым числом").arg(fileValueText(v));
    // The int range is checked before the conversion below, since converting a double outside it
    // to int is undefined in C++: 2147483648 is refused, not wrapped. *out is written only on
    // success.
    const QString fault = wholeNumberFault(QStringLiteral("element_id"), v, double(INT_MIN), double(INT_MAX));
    if (!fault.isEmpty())
        return fault;
    *out = int(d);
    return QString();
}

bool isFloatType(const QString& type)
{
    // A numeric column may carry its precision in the type name, as in "numeric(10,2)", hence the
    // prefix comparison.
    return type == QLatin1String("double precision") || type == QLatin1String("real") ||
           type.startsWith(QLatin1String("numeric"));
}

// Why a field's value cannot go into its column of the table; "" when it can.
QString columnFault(const QString& table, const QString& field, const QJsonValue& value,
                    const InspectionColumnTypes& types)
{
    // The lookup is exact, letter case included, and an unknown member refuses the record instead
    // of being dropped in silence.
    const auto type = types.constFind(field);
    if (type == types.constEnd())
        return QStringLiteral("поля %1 нет в таблице %2").arg(field, table);
    // Null passes for a column of any type; whether the column allows it is left to the server's
    // own constraint.
    if (value.isNull() || value.isUndefined())
        return QString();
    double low = 0, high = 0;
    if (integerRange(*type, &low, &high))
        return wholeNumberFault(field, value, low, high);
    // Past this test the value is a text, an array or an object. Only a text that reads as a
    // number is let through; the other two are refused.
    if (isFloatType(*type) && !value.isDouble() && !value.isBool()) {
        // A text is read as a file's number is ("1,5"; never "inf" or "nan").
        if (!value.isString()
            || measurenumber::readCell(value.toString(), measurenumber::Unit::Plain).kind != measurenumber::Cell::Number)
            return QStringLiteral("поле %1: значение %2 не является числом").arg(field, fileValueText(value));
    }
    // Columns of other types, such as text or dates, are not judged here: the server decides when
    // the statement runs.
    return QString();
}

// A text member of a number column, as the number it reads as ("1e3" goes
// into an integer column as 1000).
bool isNumberText(const QString& field, const QJsonValue& value, const InspectionColumnTypes* types)
{
    // Without column types the answer is false, so the text is then planned as text. The range
    // itself is not used here, as columnFault has already applied it.
    double low = 0, high = 0;
    return types && value.isString()
           && (isFloatType(types->value(field)) || integerRange(types->value(field), &low, &high));
}

// Non-finite values have no bare SQL numeral, so they are planned as text and quoted; PostgreSQL
// reads 'NaN' and 'Infinity' as input for its floating-point columns.
PlannedValue numberValue(double d)
{
    if (!std::isfinite(d))
        return {PlannedValue::Text, std::isnan(d) ? QStringLiteral("NaN") : d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")};
    return {PlannedValue::Number, exactNumberText(d)};
}

PlannedValue plannedValue(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return {PlannedValue::Text, v.toString()};
    case QJsonValue::Double:
        return numberValue(v.toDouble());
    case QJsonValue::Bool:
        // Written as a bare 1 or 0, which suits the number columns that let booleans through in
        // columnFault.
        return {PlannedValue::Number, v.toBool() ? QStringLiteral("1") : QStringLiteral("0")};
    case QJsonValue::Array:
        // An array or object goes into its column as one compact JSON text, and it is this text
        // that the length limit counts.
        return {PlannedValue::Text, QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))};
    case QJsonValue::Object:
        return {PlannedValue::Text, QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))};
    default:
        return {PlannedValue::Null, QString()};
    }
}

// PostgreSQL text cannot hold a zero character, and a C string handed to libpq would end at it,
// cutting the statement short. The member's name is looked at too because it becomes a column
// name.
bool holdsNul(const QString& name, const QJsonValue& value)
{
    const QChar nul(0);
    if (name.contains(nul))
        return true;
    if (value.isString())
        return value.toString().contains(nul);
    if (value.isArray() || value.isObject())
        return plannedValue(value).text.contains(nul);
    return false;
}

// The sheet's photograph of a record: "sheet_photo" when the record has
// one, else "photos" when it is one base64 text. The element's files (an
// array in "photos") and a photograph for a table without the column are
// no sheet's photograph: the plan names them.
void planPhotos(const QJsonObject& record, const InspectionColumnTypes* columnTypes, InspectionRecordPlan& plan)
{
    // Faults of form here do not refuse the record: they are gathered in unplaced and reported
    // after the record is written. An empty array or a null counts as no photograph and is not
    // mentioned.
    const QJsonValue photos = record.value(kPhotos);
    const QJsonValue own = record.value(kSheetPhotoMember);
    QStringList unplaced;
    if (photos.isArray() && !photos.toArray().isEmpty())
        unplaced << QStringLiteral("файлы элемента в поле photos (%1) — импорт хранит только фото листа")
                        .arg(photos.toArray().size());
    else if (!photos.isUndefined() && !photos.isNull() && !photos.isString() && !photos.isArray())
        unplaced << QStringLiteral("поле photos: значение %1 — не фото").arg(fileValueText(photos));
    if (!own.isUndefined() && !own.isNull() && !own.isString())
        unplaced << QStringLiteral("поле %1: значение %2 — не фото").arg(kSheetPhotoMember, fileValueText(own));
    QString text;
    // An empty "sheet_photo" does not hide a text in "photos": the second is used then.
    if (own.isString() && !own.toString().isEmpty())
        text = own.toString();
    else if (photos.isString())
        text = photos.toString();
    // With no column types given, the column is taken to exist. Clearing the text makes the
    // function return before decoding, so the rest of the record can still be written.
    if (!text.isEmpty() && columnTypes && !columnTypes->contains(kPhotos)) {
        unplaced << QStringLiteral("фото листа — в таблице %1_inspection нет столбца photos").arg(plan.group);
        text.clear();
    }
    plan.unplacedPhotos = unplaced.join(QStringLiteral("; "));
    if (text.isEmpty())
        return;
    // Base64 may come broken into lines (RFC 2045); white space is no part of it.
    QByteArray bytes = text.toLatin1();
    // Decoding below aborts on a character outside the base64 alphabet, so a line break left in
    // would make a good photograph undecodable.
    bytes.replace(' ', QByteArray()).replace('\t', QByteArray()).replace('\r', QByteArray()).replace('\n', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    // Characters outside Latin-1 become '?', which is no base64 either.
    if (decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !decoded.decoded.isEmpty()) {
        plan.photo = InspectionRecordPlan::PhotoBytes;
        plan.photoBytes = decoded.decoded;
    } else {
        // Also reached by text that decodes to no bytes, such as white space alone. The plan stays
        // valid; the importer's photoFault turns this state into a refusal before anything is
        // written.
        plan.photo = InspectionRecordPlan::PhotoUndecodable;
    }
}

} // namespace

// Parses a file, keeping numbers the JSON reader rejects although they are well formed, by turning
// them into strings. With {"a":1e999} the reader stops at offset 10, the walk back finds the start
// at 5, and the next pass parses {"a":"1e999"}. Each pass quotes one such number, so the loop
// ends. Any other outcome is returned as it is, and the caller must test the document.
QJsonDocument readExchangeJson(QByteArray data)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    for (;;) {
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::IllegalNumber)
            return document;
        // The reader stops just after the number.
        const int end = error.offset;
        int start = end;
        while (start > 0 && QByteArrayLiteral("0123456789+-.eE").contains(data.at(start - 1)))
            --start;
        const QString token = QString::fromLatin1(data.mid(start, end - start));
        // A malformed token such as "01" or "-" is not repaired; the failed parse is returned.
        if (!number.match(token).hasMatch())
            return document;
        // The closing quote goes in first: inserting at start would shift end by one.
        data.insert(end, '"');
        data.insert(start, '"');
    }
}

// A value in words for messages, not for SQL: long texts and JSON are cut to 100 characters with
// "…" added.
QString fileValueText(const QJsonValue& value)
{
    constexpr int kShown = 100;
    QString text;
    switch (value.type()) {
    case QJsonValue::String:
        text = value.toString();
        text = QStringLiteral("«%1»").arg(text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text);
        // A zero character could end the message early where it is printed as a C string, so a
        // space stands in for it.
        return text.replace(QChar(0), QLatin1Char(' '));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) ? exactNumberText(d) : QStringLiteral("(вне чисел JSON)");
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
    case QJsonValue::Object:
        text = plannedValue(value).text;
        return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return QStringLiteral("(нет)");
    }
}

// The record is taken by value, so the changes below stay out of the caller's object, which the
// importer still compares and quotes in messages. Members are visited in key order, so of several
// faults of one kind the first by name is reported.
InspectionRecordPlan planInspectionRecord(const QString& group, QJsonObject record, int cycleId,
                                          const InspectionColumnTypes* columnTypes)
{
    InspectionRecordPlan plan;
    plan.group = group;
    // The cycle chosen for the import replaces one the file may name; this also guarantees the
    // cycle_id column for an insert.
    record.insert(kCycleId, cycleId);
    // The file's sheet id means nothing for the target row: findSheetStatement looks the sheet up
    // by element and cycle, or the insert returns a new id.
    record.remove(QStringLiteral("inspect_id"));
    const QJsonValue element = record.value(kElementId);
    plan.elementText = element.isUndefined() ? QStringLiteral("нет") : fileValueText(element);
    plan.refusal = elementIdFault(element, &plan.elementId);
    plan.valid = plan.refusal.isEmpty();
    if (!plan.valid) {
        plan.elementId = 0;
        return plan;
    }
    // This pass covers the members kept out of the sheet as well, photographs and well values
    // included, and the group, which becomes part of the table name.
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (holdsNul(it.key(), it.value()) || plan.group.contains(QChar(0))) {
            plan.valid = false;
            plan.refusal = QStringLiteral("запись содержит символ NUL");
            return plan;
        }
    }
    // Checking is skipped entirely when no column types are given, leaving the faults to the
    // server.
    for (auto it = record.constBegin(); it != record.constEnd() && columnTypes; ++it) {
        if (notASheetColumn(group, it.key()))
            continue;
        const QString fault = columnFault(group + QLatin1String("_inspection"), it.key(), it.value(), *columnTypes);
        if (!fault.isEmpty()) {
            plan.valid = false;
            plan.refusal = fault;
            return plan;
        }
    }
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (notASheetColumn(group, it.key()))
            continue;
        // Text for a number column is planned as the number: "1,5" becomes 1.5 without quotes.
        // columnFault has already refused text that does not read as one.
        PlannedValue value = isNumberText(it.key(), it.value(), columnTypes)
                                 ? numberValue(measurenumber::readCell(it.value().toString(),
                                                                       measurenumber::Unit::Plain).value)
                                 : plannedValue(it.value());
        // Counted in QString units on the final text, so an array is measured as its JSON. Exactly
        // the limit still passes.
        if (value.text.size() > kImportTextLimit) {
            plan.valid = false;
            plan.refusal = QStringLiteral("поле %1 длиннее %2 символов (%3): такие заметки не импортируются")
                               .arg(it.key(), QString::number(kImportTextLimit), QString::number(value.text.size()));
            return plan;
        }
        // columns and values grow together; the builders pair them by index.
        plan.columns << it.key();
        plan.values << std::move(value);
    }
    // h and depth go both to the sheet, through the loop above, and to the well, while depth_proj
    // goes to the well alone. Only finite JSON numbers are taken for the well.
    if (group == QLatin1String("ts")) {
        for (const QString& name : {QStringLiteral("h"), QStringLiteral("depth"), QStringLiteral("depth_proj")}) {
            const QJsonValue v = record.value(name);
            if (v.isDouble() && std::isfinite(v.toDouble())) {
                plan.wellColumns << name;
                plan.wellValues << v.toDouble();
            }
        }
    }
    planPhotos(record, columnTypes, plan);
    return plan;
}

// The group is a key from the file, so it passes through sql::identifier before it joins a
// statement. The importer also hands this same name to to_regclass to read the column types.
QString inspectionTableName(PGconn* conn, const QString& group)
{
    return sql::identifier(conn, QStringLiteral("public")) + QLatin1Char('.') +
           sql::identifier(conn, group + QLatin1String("_inspection"));
}

QString sqlValueText(PGconn* conn, const PlannedValue& value)
{
    switch (value.kind) {
    case PlannedValue::Null:
        return QStringLiteral("NULL");
    case PlannedValue::Number:
        // Goes in without quoting, so a Number must hold only text this code made itself:
        // exactNumberText's result, or 1 or 0.
        return value.text;
    case PlannedValue::Text:
        return sql::literal(conn, value.text);
    }
    return QStringLiteral("NULL");
}

QString findSheetStatement(PGconn* conn, const InspectionRecordPlan& plan, int cycleId)
{
    // Of two sheets of one element in one cycle the lowest id is the one found.
    return sql::fillPlaceholders(
        QStringLiteral("SELECT inspect_id FROM %1 WHERE element_id = %2 AND cycle_id = %3 ORDER BY inspect_id LIMIT 1;"),
        {inspectionTableName(conn, plan.group), QString::number(plan.elementId), QString::number(cycleId)});
}

// Sets only the columns the record gives; the others keep their stored values. A null in the
// record does overwrite.
QString updateSheetStatement(PGconn* conn, const InspectionRecordPlan& plan, int sheetId)
{
    QStringList pairs;
    for (int i = 0; i < plan.columns.size(); ++i) {
        // The sheet was found by these two values, so setting them again would change nothing.
        if (plan.columns[i] == kElementId || plan.columns[i] == kCycleId)
            continue;
        pairs << sql::identifier(conn, plan.columns[i]) + QLatin1String(" = ") + sqlValueText(conn, plan.values[i]);
    }
    // Happens for a record with just an element_id and a photograph. The importer takes the empty
    // text as no statement to run and keeps the id of the sheet it found.
    if (pairs.isEmpty())
        return QString();
    // Filled in one pass: a note's "%3" stays as typed.
    return sql::fillPlaceholders(QStringLiteral("UPDATE %1 SET %2 WHERE inspect_id = %3 RETURNING inspect_id;"),
                                 {inspectionTableName(conn, plan.group), pairs.join(QLatin1String(", ")),
                                  QString::number(sheetId)});
}

QString insertSheetStatement(PGconn* conn, const InspectionRecordPlan& plan)
{
    // The lists are not empty for a valid plan, as element_id is required and cycle_id was
    // inserted while planning.
    QStringList names, values;
    for (int i = 0; i < plan.columns.size(); ++i) {
        names << sql::identifier(conn, plan.columns[i]);
        values << sqlValueText(conn, plan.values[i]);
    }
    // The three texts are given to one arg call, which replaces all markers in a single pass.
    // Chained calls would take a "%2" typed in a note for a marker.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING inspect_id;")
        .arg(inspectionTableName(conn, plan.group), names.join(QLatin1String(", ")), values.join(QLatin1String(", ")));
}

// For h 2.5 and element 12 this gives "UPDATE public.ts_elements SET h = 2.5 WHERE element_id =
// 12". The column names need no quoting because planInspectionRecord takes them from a fixed list,
// not from the file.
QString wellUpdateStatement(const InspectionRecordPlan& plan)
{
    if (plan.wellColumns.isEmpty())
        return QString();
    QStringList assignments;
    for (int i = 0; i < plan.wellColumns.size(); ++i)
        assignments << plan.wellColumns[i] + QLatin1String(" = ") + exactNumberText(plan.wellValues[i]);
    return sql::fillPlaceholders(QStringLiteral("UPDATE public.ts_elements SET %1 WHERE element_id = %2"),
                                 {assignments.join(QLatin1String(", ")), QString::number(plan.elementId)});
}

// The caller binds the bytes first and the sheet id second. It runs after the sheet's own
// statement, since a new sheet has no id before that; the id is bound as text, hence the cast.
QString photoStatement(PGconn* conn, const InspectionRecordPlan& plan)
{
    return QStringLiteral("UPDATE %1 SET photos = $1::bytea WHERE inspect_id = $2::integer")
        .arg(inspectionTableName(conn, plan.group));
}

namespace {

// check and add see the record as the file gives it. Its cycle_id and inspect_id are not what gets
// written, so a difference there is no conflict, and element_id is already the key of the lookup.
bool isCompared(const QString& member)
{
    return member != kElementId && member != kCycleId && member != QLatin1String("inspect_id");
}

} // namespace

// Say record 1 gave h 2 for an element. A later record with h 2 alone repeats record 1; with h 3
// it conflicts on h; with h 2 and depth 5 it is neither, and is written to add depth. JSON values
// are compared, so the number 2 and the text "2" differ.
RecordRepeat WrittenRecords::check(int elementId, const QJsonObject& record) const
{
    RecordRepeat out;
    const auto written = m_written.constFind(elementId);
    if (written == m_written.constEnd())
        return out;
    bool adds = false;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (!isCompared(it.key()))
            continue;
        const auto before = written->members.constFind(it.key());
        if (before == written->members.constEnd()) {
            adds = true;
        } else if (before.value() != it.value()) {
            // One differing member settles it, even if others are new. The number reported is that
            // of the record that gave this member, which need not be the element's first.
            out.kind = RecordRepeat::Conflicting;
            out.earlier = written->numbers.value(it.key());
            out.field = it.key();
            out.earlierValue = before.value();
            return out;
        }
    }
    // Also true for a record with no compared members at all, once its element has been written.
    if (!adds) {
        out.kind = RecordRepeat::RepeatsEarlier;
        out.earlier = written->first;
    }
    return out;
}

// To be called only once the record is committed to its savepoint: a refused record remembered
// here would make a later good one look like a repeat.
void WrittenRecords::add(int elementId, int number, const QJsonObject& record)
{
    Written& written = m_written[elementId];
    // Zero marks an element not seen before, so record numbers have to start at 1, as the
    // importer's do.
    if (written.first == 0)
        written.first = number;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        if (isCompared(it.key()) && !written.members.contains(it.key())) {
            // The first value stays with its record's number. A later record that passed check
            // holds an equal one, so nothing is lost by skipping it.
            written.members.insert(it.key(), it.value());
            written.numbers.insert(it.key(), number);
        }
}
