/*
 * Reads from the project database the wells of a project part, and each well's measurement in one
 * cycle, for the temperature reports. The statement built by elementsQuery() goes to loadWells(),
 * whose rows carry no readings yet; the caller takes those from readMeasurement(), well by well,
 * with a single MeasureLookupSet made beforehand by measurementLookups(). Both query steps need
 * the same withTemperatureH, because the result columns are read by index.
 */
#include "reports/TemperatureWells.h"

#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/Sql.h"
#include "kinds/ts/TSMeasure.h"
#include "measures/LookupItem.h"
#include "reports/ReportTables.h"

#include <cmath>


namespace TemperatureWells {

QString elementsQuery(const QString& partTable, int partId, bool withTemperatureH)
{
    // loadWells() reads these by position, 0 to 4; temperature_h comes last as 5, so leaving it
    // out shifts no other index.
    const QString columns = QStringLiteral("element_id,element_name, position,temperature_deep_min,temperature_deep_max")
                            + (withTemperatureH ? QStringLiteral(",temperature_h") : QString());
    // Left joins keep a well that has no position or attributes; its interval is then null and
    // meanIsJudged stays false.
    const QString attributes = QStringLiteral(" left join positions_attributes using (position_id)");
    const QString part = ReportTables::partSelection(partTable, QString::number(partId));
    // Without a part condition the statement would select the wells of every part.
    if (part.isEmpty())
        return QString();
    return QStringLiteral("select ") + columns + QStringLiteral(" from ts_elements left join positions using (position_id)")
        + attributes + part + QStringLiteral("; ");
}

RowsRead<QList<TemperatureWellRow>> loadWells(const QString& statement, bool withTemperatureH)
{
    QList<TemperatureWellRow> wells;
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, statement);
    if (!r.tuplesOk())
        return RowsRead<QList<TemperatureWellRow>>::refusedBy(conn, r);
    // Writes `value` only for a finite number, so a null, unparsable or NaN cell leaves the
    // caller's default in place.
    const auto number = [&r](int row, int column, double& value) {
        bool ok = false;
        const double v = r.isNull(row, column) ? 0.0 : r.text(row, column).toDouble(&ok);
        if (ok && std::isfinite(v))
            value = v;
        return ok && std::isfinite(v);
    };
    for (int i = 0; i < r.rows(); ++i) {
        TemperatureWellRow row;
        row.elementId = r.text(i, 0).toInt();
        row.name = r.text(i, 1);
        row.positionName = r.text(i, 2);
        double from = 0;
        double to = 0;
        // Exact comparison works because 3 and 4 have exact binary forms: an interval of 3 to 4
        // gives true, 3 to 5 or a null bound gives false.
        row.meanIsJudged = number(i, 3, from) && number(i, 4, to) && from == kMeanFrom && to == kMeanTo;
        // The result is ignored on purpose: a missing norm stays infinite, which the report tests
        // with isfinite() and prints as "--".
        if (withTemperatureH)
            number(i, 5, row.temperatureH);
        wells << row;
    }
    ReportTables::sortRunsByName(
        wells, [](const TemperatureWellRow& w) { return w.positionName; },
        [](const TemperatureWellRow& w) { return w.name; });
    return wells;
}

MeasureLookupSet measurementLookups()
{
    MeasureLookupSet lookups;
    // A list that cannot be read fails the report: its FailureWatch notes the refusal.
    const RowsRead<ReadDone> read = lookups.load(QStringLiteral("ts_elements"), -1, true);
    Q_UNUSED(read);
    return lookups;
}

WellMeasurement readMeasurement(const MeasureLookupSet& lookups, int elementId, int cycleId)
{
    WellMeasurement measurement;
    // Of two readings in one cycle the later in time counts, as in every report.
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select meas_ts_id, t_vozd is null from ts_meas where element_id = %1 "
                                                   "and cycle_id=%2 order by %3 limit 1")
                                        .arg(elementId)
                                        .arg(cycleId)
                                        .arg(latestReadingFirst(QStringLiteral("meas_ts_id"))));
    if (!r.tuplesOk() || r.rows() == 0)
        return measurement;
    TSMeasure measure(lookups);
    // Refused, the report's FailureWatch has noted why and no document is written.
    const RowsRead<bool> found = measure.read(r.text(0, 0).toInt());
    // Two different outcomes end here, a refused read and a record that was not found; `found` is
    // still false for both.
    if (!found || !*found)
        return measurement;
    measurement.found = true;
    measurement.date = measure.date;
    // The record reads a missing air temperature as 0; the report shows it missing.
    if (r.text(0, 1) != QLatin1String("t"))
        measurement.airTemperature = measure.airTemperature;
    measurement.deviceSerial = measure.deviceSerial;
    // Non-finite temperatures are passed on because the report still makes a column for their
    // depth: a NaN at 2.5 m gives a 2.5 column with "-" for this well.
    for (const TSPoint& point : measure.series())
        measurement.points << point;
    return measurement;
}

} // namespace TemperatureWells
