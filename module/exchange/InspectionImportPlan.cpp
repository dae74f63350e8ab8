#include "exchange/InspectionImportPlan.h"

#include "core/Sql.h"
#include "exchange/ExchangeValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <climits>
#include <cmath>
#include <utility>

namespace {

const QString kElementId = QStringLiteral("element_id");
const QString kCycleId = QStringLiteral("cycle_id");
const QString kPhotos = QStringLiteral("photos");

bool wholeInt(const QJsonValue& v, int* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return false;
    *out = int(d);
    return true;
}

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
        return {PlannedValue::Number, v.toBool() ? QStringLiteral("1") : QStringLiteral("0")};
    case QJsonValue::Array:
        return {PlannedValue::Text, QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))};
    case QJsonValue::Object:
        return {PlannedValue::Text, QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))};
    default:
        return {PlannedValue::Null, QString()};
    }
}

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

} // namespace

InspectionRecordPlan planInspectionRecord(const QString& group, QJsonObject record, int cycleId)
{
    InspectionRecordPlan plan;
    plan.group = group;
    record.insert(kCycleId, cycleId);
    record.remove(QStringLiteral("inspect_id"));
    plan.valid = wholeInt(record.value(kElementId), &plan.elementId);
    if (!plan.valid) {
        plan.elementId = 0;
        plan.refusal = QStringLiteral("element_id не является целым числом");
        return plan;
    }
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (holdsNul(it.key(), it.value()) || plan.group.contains(QChar(0))) {
            plan.valid = false;
            plan.refusal = QStringLiteral("запись содержит символ NUL");
            return plan;
        }
    }
    const bool ts = group == QLatin1String("ts");
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (it.key() == kPhotos || (ts && it.key() == QLatin1String("depth_proj")))
            continue;
        PlannedValue value = plannedValue(it.value());
        if (value.text.size() > kImportTextLimit) {
            plan.valid = false;
            plan.refusal = QStringLiteral("поле %1 длиннее %2 символов (%3): такие заметки не импортируются")
                               .arg(it.key(), QString::number(kImportTextLimit), QString::number(value.text.size()));
            return plan;
        }
        plan.columns << it.key();
        plan.values << std::move(value);
    }
    if (ts) {
        for (const QString& name : {QStringLiteral("h"), QStringLiteral("depth"), QStringLiteral("depth_proj")}) {
            const QJsonValue v = record.value(name);
            if (v.isDouble() && std::isfinite(v.toDouble())) {
                plan.wellColumns << name;
                plan.wellValues << v.toDouble();
            }
        }
    }
    const QJsonValue photos = record.value(kPhotos);
    if (photos.isString() && !photos.toString().isEmpty()) {
        // Base64 may come broken into lines (RFC 2045); white space is no part of it.
        QByteArray text = photos.toString().toLatin1();
        text.replace(' ', QByteArray()).replace('\t', QByteArray()).replace('\r', QByteArray()).replace('\n', QByteArray());
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        // Characters outside Latin-1 become '?', which is no base64 either.
        if (decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !decoded.decoded.isEmpty()) {
            plan.photo = InspectionRecordPlan::PhotoBytes;
            plan.photoBytes = decoded.decoded;
        } else {
            plan.photo = InspectionRecordPlan::PhotoUndecodable;
        }
    }
    return plan;
}

QString integerFieldRefusal(const InspectionRecordPlan& plan, const QSet<QString>& integerColumns)
{
    for (int i = 0; i < plan.columns.size(); ++i) {
        const PlannedValue& value = plan.values.at(i);
        if (value.kind != PlannedValue::Number || !integerColumns.contains(plan.columns.at(i)))
            continue;
        bool ok = false;
        const double d = value.text.toDouble(&ok);
        if (!ok || d != std::floor(d))
            return QStringLiteral("поле %1 — целое число, а в записи %2").arg(plan.columns.at(i), value.text);
        if (d < double(LLONG_MIN) || d > double(LLONG_MAX))
            return QStringLiteral("поле %1 — целое число, а в записи %2: вне допустимого диапазона")
                .arg(plan.columns.at(i), value.text);
    }
    return QString();
}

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

QString updateSheetStatement(PGconn* conn, const InspectionRecordPlan& plan, int sheetId)
{
    QStringList pairs;
    for (int i = 0; i < plan.columns.size(); ++i) {
        if (plan.columns[i] == kElementId || plan.columns[i] == kCycleId)
            continue;
        pairs << sql::identifier(conn, plan.columns[i]) + QLatin1String(" = ") + sqlValueText(conn, plan.values[i]);
    }
    if (pairs.isEmpty())
        return QString();
    // Filled in one pass: a note's "%3" stays as typed.
    return sql::fillPlaceholders(QStringLiteral("UPDATE %1 SET %2 WHERE inspect_id = %3 RETURNING inspect_id;"),
                                 {inspectionTableName(conn, plan.group), pairs.join(QLatin1String(", ")),
                                  QString::number(sheetId)});
}

QString insertSheetStatement(PGconn* conn, const InspectionRecordPlan& plan)
{
    QStringList names, values;
    for (int i = 0; i < plan.columns.size(); ++i) {
        names << sql::identifier(conn, plan.columns[i]);
        values << sqlValueText(conn, plan.values[i]);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING inspect_id;")
        .arg(inspectionTableName(conn, plan.group), names.join(QLatin1String(", ")), values.join(QLatin1String(", ")));
}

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

QString photoStatement(PGconn* conn, const InspectionRecordPlan& plan)
{
    return QStringLiteral("UPDATE %1 SET photos = $1::bytea WHERE inspect_id = $2::integer")
        .arg(inspectionTableName(conn, plan.group));
}
