/*
 * Keeps in-memory copies of the project's cycles, predictions and element states, fills combo
 * boxes from them without asking the server, and has the server store the projection and recompute
 * geometries. Rows are kept in maps keyed by id, which lose the query's order, so cycles and
 * predictions have an order vector beside the map that must change together with it. Cycles have
 * to be loaded before predictions, whose labels are built from the cycle map. Likewise the
 * projection has to be stored before geometries are recomputed, since PostGIS looks SRID 9999 up
 * in the table it is written to.
 */
#include "core/ProjectContext.h"

#include "core/CycleRange.h"
#include "core/HostOutput.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/WholeTexts.h"

#include <QComboBox>

RowsRead<ReadDone> ProjectContext::loadCycles()
{
    // The check may replace the Connection pointer, so the query below must read the member after
    // it, not a copy taken earlier.
    if (!checkConnection())
        return ServerRefusal{QStringLiteral("нет соединения с базой данных"), true};
    // The sort needs the separate alias ds: PostgreSQL resolves a bare name in ORDER BY to the
    // output column first, and date_start there is the formatted text, which would put 01.02.24
    // before 02.01.23.
    const sql::Result r = sql::exec(Connection,
        QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                       "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end, description, date_start as ds "
                       "from cycles order by ds"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(Connection, r);
    // Cleared only once the rows have arrived, so a refused query leaves the former list usable.
    Cycles.clear();
    CycleOrder.clear();
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        // The position in the list is the contract with readers: 0 number, 1 start, 2 end, 3
        // description. The prediction labels take index 0.
        Cycles.insert(id, {r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4)});
        CycleOrder.append(id);
    }
    return ReadDone();
}

// Runs on the connection as it stands, without checking it first. The cycle labels are fixed here
// as text, so a cycle renumbered later shows its old number until predictions are loaded again.
RowsRead<ReadDone> ProjectContext::loadPredictions()
{
    // The left join keeps a prediction that has no data rows, and count(meas_id) skips nulls, so
    // such a prediction shows 0 elements instead of 1. Grouping by prediction_id alone is accepted
    // by PostgreSQL only while it is the primary key of dm_predictions.
    const sql::Result r = sql::exec(Connection,
        QStringLiteral("select prediction_id,dm_predictions.prediction_date,name,begin_cycle_id,end_cycle_id, "
                       "count(meas_id) as elements from dm_predictions left join dm_predictions_data using "
                       "(prediction_id) group by prediction_id order by dm_predictions.prediction_date "));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(Connection, r);
    // A cycle missing from the cache shows an empty number; the lookup must
    // not add it to the cache.
    const auto cycleLabel = [this](const QString& id) {
        const auto it = Cycles.constFind(id.toInt());
        const QString number = it != Cycles.constEnd() && !it->isEmpty() ? it->at(0) : QString();
        return QStringLiteral("Цикл %1").arg(number);
    };
    Predictions.clear();
    PredictionOrder.clear();
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        // Stored as 0 date, 1 name, 2 first cycle's label, 3 last cycle's label, 4 element count.
        Predictions.insert(id, {r.text(i, 1), r.text(i, 2), cycleLabel(r.text(i, 3)), cycleLabel(r.text(i, 4)),
                                r.text(i, 5)});
        PredictionOrder.append(id);
    }
    return ReadDone();
}

RowsRead<ReadDone> ProjectContext::loadStates()
{
    // No ordering is asked for: the map sorts the states by their id, and that is the order the
    // combo box shows.
    const sql::Result r = sql::exec(Connection, QStringLiteral("select state_id,note, colorindex from states"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(Connection, r);
    StateNotes.clear();
    StateColors.clear();
    for (int i = 0; i < r.rows(); ++i) {
        StateNotes.insert(r.text(i, 0), r.text(i, 1));
        StateColors.insert(r.text(i, 0), r.toInt(i, 2));
    }
    return ReadDone();
}

void ProjectContext::sayWhenNotReadAgain(const RowsRead<ReadDone>& read, const QString& list)
{
    if (!read)
        hostPrint(QStringLiteral("\nСписок %1 не прочитан заново из базы данных: %2. Показан список, прочитанный "
                                 "прежде.\n")
                      .arg(list, read.why()));
}

RowsRead<ReadDone> ProjectContext::loadCaches(QString* said)
{
    // The array order is the load order: the first entry checks the connection for the two after
    // it and supplies the cycle numbers to the second.
    const struct
    {
        RowsRead<ReadDone> (ProjectContext::*load)();
        const char* list;
    } loads[] = {{&ProjectContext::loadCycles, "циклов"},
                 {&ProjectContext::loadPredictions, "прогнозов"},
                 {&ProjectContext::loadStates, "состояний"}};
    for (const auto& l : loads) {
        RowsRead<ReadDone> read = (this->*l.load)();
        if (read)
            continue;
        // One refusal empties all the lists, including those just read: if states are refused
        // after cycles and predictions succeeded, these are dropped too, so that lists of
        // different databases are never mixed.
        Cycles.clear();
        CycleOrder.clear();
        Predictions.clear();
        PredictionOrder.clear();
        StateNotes.clear();
        StateColors.clear();
        // Written only on a refusal; after a success the caller's string keeps whatever it held.
        if (said)
            *said = QStringLiteral("Списки циклов, прогнозов и состояний не прочитаны из базы данных (список %1: %2); "
                                   "они пусты, пока их не прочитает следующая загрузка проекта или соединение с БД.")
                        .arg(QString::fromUtf8(l.list), read.why());
        return read;
    }
    return ReadDone();
}

// Both -1: nothing; one -1: the other one alone. Otherwise the stretch of
// CycleOrder between the two, or the one found when the other is unknown.
QVector<int> ProjectContext::cyclesBetween(int first, int last) const
{
    return cycleIdsBetween(CycleOrder, first, last);
}

// The visible text is the cycle's four fields joined, so with " - " as separator it reads "3 -
// 01.02.24 - 01.03.24 - note". The id travels as item data, and selections should be read from
// there.
void ProjectContext::fillCyclesCombo(QComboBox* combo, const QString& separator) const
{
    combo->clear();
    for (int id : CycleOrder)
        combo->addItem(Cycles.value(id).join(separator), id);
    keepComboItemsWhole(combo);
}

void ProjectContext::fillPredictionsCombo(QComboBox* combo, const QString& separator) const
{
    combo->clear();
    for (int id : PredictionOrder) {
        const QStringList p = Predictions.value(id);
        // value() yields an empty string for a missing index, so an incomplete entry gives a
        // shorter label rather than an out-of-range access.
        combo->addItem(p.value(0) + separator + p.value(1), id);
    }
}

void ProjectContext::fillStatesCombo(QComboBox* combo) const
{
    if (StateNotes.isEmpty())
        return;
    combo->clear();
    for (auto it = StateNotes.constBegin(); it != StateNotes.constEnd(); ++it)
        combo->addItem(it.value(), it.key());
}

// Looks for the row first because an UPDATE that matches no row still counts as successful, so its
// result could not tell that an insert is needed. Proj4 goes as a bound parameter and needs no
// quoting.
bool ProjectContext::storeProjection()
{
    const sql::Result found = sql::exec(Connection,
        QStringLiteral("select srid, auth_name, auth_srid from spatial_ref_sys where srid = 9999"));
    if (!found.tuplesOk())
        return false;
    const QString statement = found.rows() > 0
        ? QStringLiteral("update spatial_ref_sys set (srid, auth_name, auth_srid, proj4text) = "
                         "(9999,'VELKA',9999,$1) where srid=9999")
        : QStringLiteral("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) "
                         "values (9999,'VELKA',9999,$1)");
    return sql::execParams(Connection, statement, {Proj4}).commandOk();
}

GeometriesRefresh ProjectContext::updateElementGeometries()
{
    // Relies on the flag left by the last connection check and does not probe the session itself.
    if (!Connected)
        return {false, QStringLiteral("нет соединения с базой данных")};
    // Each element table is written twice, in degrees (4326) and then in plane coordinates (9999).
    // A column bound to one SRID accepts just its own variant; a column without such a bound
    // accepts both and ends with the later, plane one, so the two groups must keep their order.
    static const char* const statements[] = {
        "UPDATE dm_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE ts_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE rp_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE tss_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE ggs_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE tsg_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE igs_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ",
        "UPDATE dm_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "UPDATE rp_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "UPDATE ts_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "UPDATE igs_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "UPDATE ggs_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "UPDATE tss_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "UPDATE tsg_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);",
        "update contours set geom=ST_GeomFromText(build_contour_geometry(contour_id),9999); ",
        "update deformation_profiles set geom=ST_GeomFromText(build_deformation_profile_geometry(profile_id),9999); ",
        "update termal_profiles set geom=ST_GeomFromText(build_termal_profile_geometry(profile_id),9999); ",
    };
    // Which of the two statements of an element table succeeds depends on its
    // geometry column, and one fails on a projection PostGIS cannot use (its
    // own faults come as the server's internal errors, XX000): such a failure
    // does not stop the others. A table held beyond the bound, a deadlock or
    // the server failing stops them all: each later one would wait again or
    // fail alike.
    int succeeded = 0;
    // The statements must run outside an open transaction: there the first refused one would make
    // PostgreSQL reject the rest. It also means that an early return leaves the tables already
    // updated as they are.
    for (const char* statement : statements) {
        const sql::Result r = sql::exec(Connection, QString::fromLatin1(statement));
        if (r.commandOk()) {
            ++succeeded;
            continue;
        }
        const QString state = r.sqlState();
        // 55P03 is PostgreSQL's code for a lock that could not be obtained, 40P01 for a detected
        // deadlock.
        if (state == QLatin1String("55P03") || state == QLatin1String("40P01")
            || (serverItselfFailed(state) && !state.startsWith(QLatin1String("XX"))))
            return {false, serverRefusal(Connection, r).words};
    }
    // With every element column bound to one SRID at most 7 + 3 = 10 of the 17 statements succeed,
    // so the first field is false although nothing was held back; the empty text is what tells
    // this from an interrupted run.
    return {succeeded == int(std::size(statements)), QString()};
}
