/*
 * Derives an element's state from its kind's inspection rows, ordered by the start date of their
 * cycles, for one element or for a whole element table. Each state is chosen and stored in a
 * single update.
 */
#include "palettes/ElementStates.h"

#include "core/Sql.h"

QString recomputeElementState(PGconn* conn, const ManagerKind& kind, int elementId, const QString& defaultStateId)
{
    // QString::arg fills the lowest-numbered place left, so the id must go in first, to %1; the
    // two tables then take %3 and %4.
    const QString statement =
        QStringLiteral("update %3 set state_id = coalesce((select state_id from(select state_id, cycle_id from %4 "
                       "where element_id = %1) as elleft join cycles using (cycle_id)order by date_start DESC limit 1), "
                       "$1)where element_id = %1 returning state_id;")
            .arg(elementId)
            .arg(kind.elementTable, kind.inspectionTable);
    const sql::Result r = sql::execParams(conn, statement, {defaultStateId});
    // The returning clause makes the update yield rows, hence tuplesOk; an unknown id yields none.
    if (!r.tuplesOk() || r.rows() < 1)
        return defaultStateId;
    const QString stateId = r.text(0, 0);
    if (kind.prefix == QLatin1String("ts")) {
        // The united 0.0 row resets depth and h when the element has no inspection.
        sql::exec(conn, QStringLiteral("update ts_elements set(depth, h) = ( select depth, h  from(select depth, h from "
                                       "ts_inspection left join cycles using (cycle_id) where element_id = %1 order by "
                                       "date_start DESC  limit 1) as found_data union all select 0.0, 0.0 limit 1) "
                                       "where element_id = %1 returning depth, h;")
                          .arg(elementId));
    }
    return stateId;
}

bool recomputeKindStates(PGconn* conn, const ManagerKind& kind, QString* error)
{
    // 'exist' also replaces a null state in the chosen sheet.
    const sql::Result r = sql::exec(
        conn, QStringLiteral("update %2 set  state_id = (coalesce((select state_id from %1 join cycles using "
                             "(cycle_id) where element_id = %2.element_id order by date_start DESC limit 1), 'exist'));")
                  .arg(kind.inspectionTable, kind.elementTable));
    if (!r.commandOk() && error)
        *error = r.error();
    return r.commandOk();
}
