#include "kinds/dm/DeformationPrediction.h"
#include "core/DateText.h"

#include "core/CsvText.h"
#include "core/Sql.h"
#include "core/SqlBinaryArray.h"
#include "core/SqlGrowingTable.h"
#include "core/WholeFile.h"
#include "elements/SqlTransaction.h"
#include "kinds/dm/PolynomialTrend.h"

#include <algorithm>
#include <cmath>

namespace dmprediction {

namespace {

const QString kNoPrognosis = QStringLiteral("--");

QDateTime localMidnight(const QDate& date)
{
    return datetext::localDay(date);
}

// A date as the trend takes it: whole days of 86,400,000 ms since 1970-01-01,
// the same on every computer. Local midnights would put an hour more or less
// between two dates across a daylight-saving change, and the prognosis would
// depend on the computer's time zone.
qint64 calendarDayMs(const QDate& date)
{
    constexpr qint64 kDayMs = 86400000;
    return QDate(1970, 1, 1).daysTo(date) * kDayMs;
}

// For each cycle of the range (in range order) with a measurement: the key of
// its date -> the elevation; a later cycle on the same date replaces the value.
template <typename KeyOf>
auto rangeValues(const PredictionElement& mark, const QVector<int>& range, KeyOf keyOf)
{
    QMap<decltype(keyOf(QDate())), double> series;
    for (int cycle : range) {
        const auto it = mark.byCycle.constFind(cycle);
        const auto date = mark.dateByCycle.constFind(cycle);
        if (it != mark.byCycle.cend() && date != mark.dateByCycle.cend())
            series.insert(keyOf(date.value()), it.value());
    }
    return series;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString scopeWhere(const PredictionScope& scope)
{
    if (scope.id == -1)
        return QString();
    switch (scope.level) {
    case 3: return QStringLiteral(" where position_id=%1 ").arg(scope.id);
    case 2: return QStringLiteral(" where subobject_id=%1 ").arg(scope.id);
    case 1: return QStringLiteral(" where object_id=%1 ").arg(scope.id);
    default: return QStringLiteral(" where project_id=%1 ").arg(scope.id);
    }
}

RowsRead<QVector<PredictionElement>> loadElements(PGconn* conn, const PredictionScope& scope)
{
    const QString from = QStringLiteral(
        " from %1 left join positions using (position_id) left join subobjects using (subobject_id)"
        " left join objects using (object_id) left join projects using (project_id) %2")
                             .arg(QStringLiteral("dm_elements"), scopeWhere(scope));
    const sql::Result list =
        sql::exec(conn, QStringLiteral("select element_id, element_name ") + from + QStringLiteral("order by element_name;"));
    if (!list.tuplesOk())
        return RowsRead<QVector<PredictionElement>>::refusedBy(conn, list);
    QVector<PredictionElement> loaded(list.rows());
    QHash<int, int> rowOf;
    for (int r = 0; r < list.rows(); ++r) {
        loaded[r].elementId = list.toInt(r, 0);
        loaded[r].name = list.text(r, 1);
        rowOf.insert(loaded[r].elementId, r);
    }

    // One statement for the whole scope instead of one per mark: within a mark
    // the rows come in the same order (date, then cycle id), so the maps match.
    // A measurement without a date of its own is dated as the imports date it:
    // the middle day of its cycle; with no cycle dates either it has no place
    // on the time axis.
    const sql::Result meas = sql::exec(conn,
        QStringLiteral("select element_id, cycle_id, TO_CHAR(coalesce(dm_meas.date::date, cycles.date_start + "
                       "(cycles.date_end - cycles.date_start + 1) / 2), 'yyyy-mm-dd') as date, meas from dm_meas"
                       " left join cycles using (cycle_id) where element_id in (select element_id ") + from +
            QStringLiteral(") order by element_id, date, cycle_id"));
    // Marks without their measurements would pass for marks without a prognosis.
    if (!meas.tuplesOk())
        return RowsRead<QVector<PredictionElement>>::refusedBy(conn, meas);
    for (int r = 0; r < meas.rows(); ++r) {
        const auto it = rowOf.constFind(meas.toInt(r, 0));
        // A row without an elevation (a null, or the server's Infinity or
        // NaN) is no measurement.
        const std::optional<double> elevation = meas.finiteDouble(r, 3);
        if (it == rowOf.cend() || !elevation)
            continue;
        const double value = *elevation;
        PredictionElement& mark = loaded[it.value()];
        const int cycle = meas.toInt(r, 1);
        const QDate date = datetext::fromServer(meas.text(r, 2));
        mark.byCycle.insert(cycle, value);
        if (!date.isValid())
            continue;
        mark.byDate.insert(date, value);
        mark.dateByCycle.insert(cycle, date);
    }
    return loaded;
}

QMap<QDateTime, double> rangeSeries(const PredictionElement& mark, const QVector<int>& range)
{
    return rangeValues(mark, range, localMidnight);
}

QMap<QDateTime, double> allMeasurements(const PredictionElement& mark)
{
    QMap<QDateTime, double> series;
    for (auto it = mark.byDate.cbegin(); it != mark.byDate.cend(); ++it)
        series.insert(localMidnight(it.key()), it.value());
    return series;
}

PredictionResult calculate(const PredictionElement& mark, const QVector<int>& range, const QDate& predictionDate)
{
    PredictionResult result;
    const QMap<qint64, double> series = rangeValues(mark, range, calendarDayMs);
    if (series.size() < 3)
        return result;
    PolynomialTrend trend;
    trend.setSeries(series);
    const Eigen::VectorXd c = trend.fit(1);
    result.hasPrognosis = true;
    // The base cycle's measurement, else the one of the smallest cycle id (even
    // outside the range).
    result.baseElevation = !range.isEmpty() && mark.byCycle.contains(range.first()) ? mark.byCycle.value(range.first())
                                                                                    : mark.byCycle.first();
    result.scatterMm = std::sqrt(trend.meanSquaredResidual(c)) * 1000.0;
    const double t = static_cast<double>(calendarDayMs(predictionDate));
    result.predicted = PolynomialTrend::valueAt(c, t);
    result.deformationMm = (result.predicted - result.baseElevation) * 1000.0;
    return result;
}

QString exportText(const QVector<PredictedMark>& marks, const QDate& predictionDate, const QString& serial)
{
    QStringList lines;
    const QString separator = QStringLiteral(";");
    lines << csvtext::line({QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Отметка"),
                            QStringLiteral("SN прибора")},
                           separator);
    const QString date = predictionDate.toString(QStringLiteral("dd.MM.yyyy"));
    for (const PredictedMark& m : marks) {
        if (m.predictedText != kNoPrognosis)
            lines << csvtext::line({m.name, date, m.predictedText, serial}, separator);
    }
    return lines.join(QLatin1Char('\n'));
}

bool writeTextFile(const QString& path, const QString& text, QString* error)
{
    return wholefile::write(path, text.toUtf8(), error);
}

int marksWithPrognosis(const QVector<PredictedMark>& marks)
{
    return int(std::count_if(marks.cbegin(), marks.cend(),
                             [](const PredictedMark& m) { return m.predictedText != kNoPrognosis; }));
}

QString noPrognosisText(int marks, int withoutPrognosis, int rangeCycles)
{
    if (marks == 0 || withoutPrognosis == 0)
        return QString();
    if (rangeCycles == 0)
        return QStringLiteral("Прогноз не построен: не выбраны исходный и текущий циклы.");
    const QString rule = QStringLiteral("прогноз марки строится по трем и более ее измерениям в циклах от исходного "
                                        "до текущего");
    if (withoutPrognosis < marks)
        return QStringLiteral("Марки без прогноза («--»): %1 из %2 — у них меньше трех измерений в выбранных циклах "
                              "(%3).")
            .arg(withoutPrognosis)
            .arg(marks)
            .arg(rule);
    if (rangeCycles < 3)
        return QStringLiteral("Прогноз не построен ни для одной марки: %1, а выбрано циклов: %2. Выберите исходный "
                              "и текущий циклы так, чтобы от одного до другого было не меньше трех циклов.")
            .arg(rule)
            .arg(rangeCycles);
    return QStringLiteral("Прогноз не построен ни для одной марки: %1, а ни у одной марки нет трех измерений в "
                          "выбранных циклах (%2).")
        .arg(rule)
        .arg(rangeCycles);
}

bool storePrediction(PGconn* conn, const QString& name, const QDate& predictionDate, const QVector<int>& range,
                     const QVector<PredictedMark>& marks, int* predictionId, QString* error)
{
    if (range.isEmpty()) {
        setError(error, QStringLiteral("не выбраны исходный и текущий циклы"));
        return false;
    }
    const QString date = predictionDate.toString(QStringLiteral("yyyy-MM-dd"));
    QVector<const PredictedMark*> stored;
    for (const PredictedMark& m : marks) {
        if (m.predictedText != kNoPrognosis)
            stored << &m;
    }
    if (stored.isEmpty()) {
        setError(error, QStringLiteral("нет элементов с прогнозом"));
        return false;
    }

    SqlTransaction transaction(conn);
    if (!transaction.isOpen()) {
        setError(error, transaction.refusal().words);
        return false;
    }
    const sql::Result header = sql::execParams(conn,
        QStringLiteral("insert into dm_predictions (name, prediction_date, begin_cycle_id, end_cycle_id) "
                       "VALUES ($1,'%1',%2,%3) returning prediction_id")
            .arg(date).arg(range.first()).arg(range.last()),
        {name});
    if (!header.tuplesOk() || header.rows() < 1) {
        setError(error, header.error());
        return false;
    }
    const int id = header.toInt(0, 0);
    sql::rowsAddedTo(conn, QStringLiteral("dm_predictions"), 1);
    // The marks and their elevations as two array parameters: one statement
    // whose size the server does not parse value by value, in the marks' order.
    sql::BinaryArray elements(sql::BinaryArray::Integer, stored.size());
    sql::BinaryArray elevations(sql::BinaryArray::Text, stored.size());
    for (const PredictedMark* m : stored) {
        elements.add(qint32(m->elementId));
        elevations.add(m->predictedText);
    }
    const sql::Result data = sql::execParams(conn,
        QStringLiteral("insert into dm_predictions_data (element_id,prediction_id,prediction_date,meas) "
                       "select d.element_id, $3, $4::date, d.meas::double precision "
                       "from unnest($1::integer[], $2::text[]) with ordinality as d(element_id, meas, at) order by d.at"),
        {elements.bytes(), elevations.bytes(), id, date});
    if (!data.commandOk()) {
        setError(error, data.error());
        return false;
    }
    if (!transaction.commit()) {
        setError(error, transaction.refusal().words);
        return false;
    }
    if (predictionId)
        *predictionId = id;
    return true;
}

} // namespace dmprediction
