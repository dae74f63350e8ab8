/*
 * Reads the rows behind the managers' tables and deletes or copies measurements by SQL. Both reads
 * go through readCycleEntries, which runs one statement for the scope's elements and one for their
 * rows per cycle, then joins the two in memory by element id. A copy loads each measurement into a
 * record, moves it to the destination cycle and inserts it; the replaced rows are deleted after
 * the last insert, within the same transaction.
 */
#include "palettes/ManagerStorage.h"
#include "core/DateText.h"

#include "core/Sql.h"
#include "elements/SqlTransaction.h"
#include "measures/KindMeasure.h"
#include "palettes/KindManagers.h"

#include <QHash>

#include <functional>

namespace {

// The left joins climb from the element to its project, so any scope level can be filtered on, and
// without a scope an element that has no position is still listed. The text ends in a space with
// or without a condition, which lets a caller append "order by" or put the query in brackets as a
// subquery.
QString scopedElements(const QString& columns, const ManagerKind& kind, int level, int id)
{
    return QStringLiteral("select %1 from %2 left join positions using (position_id) left join subobjects using "
                          "(subobject_id) left join objects using (object_id) left join projects using (project_id) %3")
        .arg(columns, kind.elementTable, managerScopeCondition(level, id));
}

// The scope's elements by name as entries (id and name from the first two
// columns, readElement for the others), then every row of the statement on
// the elements' cycles (element id and cycle id first) given to its entry.
// A refusal of either leaves the entries unchanged.
template <class Entry>
RowsRead<ReadDone> readCycleEntries(PGconn* conn, const ManagerKind& kind, int level, int id, const QString& columns,
                      const std::function<void(Entry&, const sql::Result&, int)>& readElement,
                      const QString& cycleStatement,
                      const std::function<void(Entry&, const sql::Result&, int, int)>& readCycle,
                      QVector<Entry>* entries)
{
    const sql::Result elements =
        sql::exec(conn, scopedElements(columns, kind, level, id) + QStringLiteral("order by element_name;"));
    if (!elements.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, elements);
    // Filled apart from the caller's entries and assigned to them only at the end, so a refused
    // second statement cannot leave elements without their cycles.
    QVector<Entry> loaded(elements.rows());
    QHash<int, int> rowOf;
    for (int r = 0; r < elements.rows(); ++r) {
        loaded[r].elementId = elements.toInt(r, 0);
        loaded[r].elementName = elements.text(r, 1);
        readElement(loaded[r], elements, r);
        // Maps an element id to its index in loaded, so each cycle row finds its entry without a
        // search through the list.
        rowOf.insert(loaded[r].elementId, r);
    }
    const sql::Result cycles = sql::exec(conn, cycleStatement);
    if (!cycles.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, cycles);
    // Rows are handed over in the statement's order, and the callbacks overwrite what a cycle
    // already holds: the statement's "order by" therefore decides which of two rows in one cycle
    // is kept.
    for (int r = 0; r < cycles.rows(); ++r) {
        const auto it = rowOf.constFind(cycles.toInt(r, 0));
        // The two statements run separately, so a row may name an element the first one did not
        // return; such a row is skipped.
        if (it != rowOf.constEnd())
            readCycle(loaded[it.value()], cycles, r, cycles.toInt(r, 1));
    }
    *entries = loaded;
    return ReadDone();
}

} // namespace

QString managerScopeCondition(int level, int id)
{
    if (id == -1)
        return QString();
    static const char* const columns[] = {"project_id", "object_id", "subobject_id", "position_id"};
    // A level outside 0 to 3 is pulled to the nearest end: 7 filters by position_id, -2 by
    // project_id. This also keeps the index inside the array.
    const int clamped = qBound(0, level, 3);
    return QStringLiteral(" where %1=%2 ").arg(QLatin1String(columns[clamped])).arg(id);
}

RowsRead<ReadDone> readElementMeasures(PGconn* conn, const ManagerKind& kind, int level, int id,
                                       QVector<ElementCycleMeasures>* entries)
{
    // No extra element columns are read, hence the empty first callback. Ascending order makes the
    // highest id win: with measurements 5 and 9 in one cycle, 9 is inserted last and replaces 5
    // together with its date.
    return readCycleEntries<ElementCycleMeasures>(
        conn, kind, level, id, QStringLiteral("element_id, element_name"),
        [](ElementCycleMeasures&, const sql::Result&, int) {},
        QStringLiteral("select element_id, cycle_id, TO_CHAR(date::date, 'yyyy-mm-dd') as date, %1 from %2 "
                       "where element_id in (%3) order by %1")
            .arg(kind.measIdColumn, kind.measTable, scopedElements(QStringLiteral("element_id"), kind, level, id)),
        [](ElementCycleMeasures& entry, const sql::Result& meas, int r, int cycle) {
            entry.measIds.insert(cycle, meas.toInt(r, 3));
            // The ISO form is read without the local-time machinery of a format string (a file check per call).
            entry.dates.insert(cycle, datetext::fromServer(meas.text(r, 2)));
        },
        entries);
}

RowsRead<ReadDone> readElementSheets(PGconn* conn, const ManagerKind& kind, int level, int id,
                                     QVector<ElementCycleSheets>* entries)
{
    // Of two sheets in one cycle the lowest id is the one the records find.
    return readCycleEntries<ElementCycleSheets>(
        conn, kind, level, id, QStringLiteral("element_id, element_name, state_id"),
        [](ElementCycleSheets& entry, const sql::Result& elements, int r) { entry.stateId = elements.text(r, 2); },
        QStringLiteral("select element_id, cycle_id, state_id, inspect_id from %1 where element_id in (%2) "
                       "order by inspect_id desc")
            .arg(kind.inspectionTable, scopedElements(QStringLiteral("element_id"), kind, level, id)),
        [](ElementCycleSheets& entry, const sql::Result& sheets, int r, int cycle) {
            // Rows come with inspect_id descending, so of sheets 9 and 5 in one cycle 5 is
            // inserted last. State and id are overwritten by the same row and stay a pair.
            entry.sheetStates.insert(cycle, sheets.text(r, 2));
            entry.sheetIds.insert(cycle, sheets.toInt(r, 3));
        },
        entries);
}

bool deleteMeasurements(PGconn* conn, const ManagerKind& kind, const QVector<int>& measIds, QString* error)
{
    // An empty list would give "in ()", which PostgreSQL rejects as a syntax error. This false
    // leaves *error untouched, so a caller cannot tell it from a refusal by the result alone.
    if (measIds.isEmpty())
        return false;
    QStringList ids;
    ids.reserve(measIds.size());
    for (int id : measIds)
        ids << QString::number(id);
    const sql::Result r = sql::exec(conn, QStringLiteral("delete from %1 where %2 in (%3)")
                                              .arg(kind.measTable, kind.measIdColumn, ids.join(QLatin1Char(','))));
    if (!r.commandOk() && error)
        *error = r.error();
    return r.commandOk();
}

MeasureCopy copyMeasurement(PGconn* conn, const kindmanagers::KindManager& manager, const MeasureLookupSet& lookups,
                            int measId, int cycleId, QString* error)
{
    std::unique_ptr<BaseMeasure> record = manager.newMeasure(lookups);
    // A measurement whose read was refused is no measurement missing: the copy fails, saying why.
    const RowsRead<bool> found = record->read(measId);
    // Two different tests: !found means the read was refused and carries a reason, while !*found
    // below means the read succeeded but gave no measurement.
    if (!found) {
        if (error)
            *error = found.why();
        return MeasureCopy::Failed;
    }
    // The cycle is set only on a loaded record, and before insertSql, so that the statement is
    // built for the destination cycle.
    if (!*found || record->setCycleById(cycleId) != 0)
        return MeasureCopy::NotCopied;
    // A measurement stored without its value (a NULL elevation) has nothing to copy: it is named
    // with those not copied, as one without a device is.
    const auto* values = dynamic_cast<const KindMeasure*>(record.get());
    // The check applies only to records that derive from KindMeasure; for any other the cast gives
    // null and the copy goes on.
    if (values && !values->hasValues())
        return MeasureCopy::NotCopied;
    const QString statement = record->insertSql();
    if (statement.isEmpty())
        return MeasureCopy::NotCopied;
    const sql::Result r = sql::exec(conn, statement);
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return MeasureCopy::Failed;
    }
    return MeasureCopy::Written;
}

MeasureCopyOutcome copyMeasurements(PGconn* conn, const ManagerKind& kind, const kindmanagers::KindManager& manager,
                                    const MeasureLookupSet& lookups, const QVector<MeasureCopyRequest>& requests,
                                    int cycleId)
{
    MeasureCopyOutcome outcome;
    // Opened before the first insert; every return ahead of commit() below leaves the work
    // uncommitted.
    SqlTransaction transaction(conn);
    if (!transaction.isOpen()) {
        outcome.ok = false;
        outcome.error = transaction.refusal().words;
        return outcome;
    }
    // Ids to delete once all copies are in. With replaced ids -1, 40 and 41, where the third
    // request is NotCopied, copied ends at 2 and only 40 is deleted; 41 stays in its cycle.
    QVector<int> replaced;
    for (const MeasureCopyRequest& request : requests) {
        QString error;
        switch (copyMeasurement(conn, manager, lookups, request.sourceMeasId, cycleId, &error)) {
        case MeasureCopy::Written:
            ++outcome.copied;
            if (request.replacedMeasId != -1)
                replaced << request.replacedMeasId;
            break;
        // A measurement that cannot be copied does not stop the batch; its element is named and
        // the loop goes on.
        case MeasureCopy::NotCopied:
            outcome.notCopied << request.elementName;
            break;
        case MeasureCopy::Failed:
            outcome.ok = false;
            outcome.error = error;
            // Copies counted so far are not kept either, so the count goes back to zero.
            outcome.copied = 0;
            return outcome;
        }
    }
    QString error;
    // The emptiness test is needed because deleteMeasurements returns false for an empty list,
    // which would turn a batch that replaces nothing into a failure.
    if (!replaced.isEmpty() && !deleteMeasurements(conn, kind, replaced, &error)) {
        outcome = MeasureCopyOutcome{false, error, 0, {}};
        return outcome;
    }
    // The inserts and deletes count only once the commit succeeds; a refused one reports zero
    // copies with its own words.
    if (!transaction.commit()) {
        outcome = MeasureCopyOutcome{false, transaction.refusal().words, 0, {}};
        return outcome;
    }
    return outcome;
}
