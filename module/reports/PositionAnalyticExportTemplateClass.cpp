/*
 * Fills the summary table with one numbered row per position, grouped by object, and writes the
 * state codes that hold at the last selected cycle. exportTo hands fillAnalyticTable to the
 * exporter as a callback; that method reloads positionRows, then has writeStates load each
 * position in full, and positionStates runs the analytics only for positions with norms. The
 * inherited cycleIds and cycleTexts feed these calculations, so the cycles must be chosen before
 * the export starts.
 */
#include "reports/PositionAnalyticExportTemplateClass.h"

#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "analytics/NormBands.h"
#include "analytics/TSAnalytics.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "reports/PositionCycleAnalytics.h"
#include "reports/ReportTables.h"


int SummaryReportStates::overall() const
{
    return worstPositionState({thermal, deformation, profiles});
}

PositionAnalyticExportTemplateClass::PositionAnalyticExportTemplateClass()
{
    describe(QStringLiteral("position_summary"), QStringLiteral("ГТС сводная."), 3, ConditionCycles,
             {{m_key_table, QStringLiteral("Ведомость ГТС"), TableVariable},
              {m_key_current_cycle, QStringLiteral("Текущий цикл измерений"), TextVariable},
              {m_key_base_cycle, QStringLiteral("Исходный цикл измерений"), TextVariable}});
}

QString PositionAnalyticExportTemplateClass::stateCode(int state)
{
    return stateLabel(state);
}

void PositionAnalyticExportTemplateClass::exportTo(const QString& outputPath)
{
    // The order of cycleIds decides the roles: 3, 5, 8 gives base 3 and current 8, and a single
    // cycle serves as both. With none selected, both captions are asked for -1.
    const int base = cycleIds.isEmpty() ? -1 : cycleIds.first();
    const int current = cycleIds.isEmpty() ? -1 : cycleIds.last();
    // The summary covers every position: its header names no one of them,
    // whichever is current.
    const QString all = QStringLiteral("все");
    exportTables(outputPath, {{m_key_table, [this](DocxTable& table) { fillAnalyticTable(table); }}},
                 {{m_key_base_cycle, cycleCaption(base)},
                  {m_key_current_cycle, cycleCaption(current)},
                  {m_key_object_name, all},
                  {m_key_subobject_name, all},
                  {m_key_position_name, all}});
}

bool PositionAnalyticExportTemplateClass::loadPositionRows()
{
    // The left joins keep a position that has no subobject or object. Sorting by object first
    // brings an object's positions together for the grouping by name in fillAnalyticTable.
    const sql::Result r = sql::exec(
        projectContext().connection(),
        QStringLiteral("select object_id, object, subobject_id, subobject, position_id,position from positions left "
                       "join subobjects using (subobject_id) left join objects using (object_id) order by "
                       "objects.appearence, subobjects.appearence, positions.appearence"));
    if (!r.tuplesOk())
        return false;
    // Cleared only once the query has succeeded, so a failed one leaves the earlier list as it was
    // and a repeated load doubles nothing.
    positionRows.clear();
    for (int i = 0; i < r.rows(); ++i)
        positionRows << PositionSummaryRow{r.text(i, 0).toInt(), r.text(i, 1), r.text(i, 2).toInt(),
                                           r.text(i, 3),         r.text(i, 4).toInt(), r.text(i, 5)};
    return true;
}

void PositionAnalyticExportTemplateClass::fillAnalyticTable(DocxTable& table)
{
    if (!loadPositionRows())
        return;
    // Every object opens with its heading, the first one too.
    ReportTables::GroupedRows rows(table, 2, table.rowCount() - 1, QString(QChar(0xFFFF)));
    for (int k = 0; k < positionRows.size(); ++k) {
        const PositionSummaryRow& p = positionRows.at(k);
        const QDomElement dataRow = rows.next(p.objectName);
        // The number runs on through the whole table and does not restart under a new object.
        table.setRowCellText(dataRow, 0, QString::number(k + 1));
        table.setRowCellText(dataRow, 1, p.subobjectName);
        table.setRowCellText(dataRow, 2, p.positionName);
        writeStates(table, dataRow, p.positionId);
    }
}

SummaryReportStates PositionAnalyticExportTemplateClass::positionStates(Position& position) const
{
    // The states start at 5, printed as "--", and an early return keeps that value for whatever
    // was not reached: a refused deformation read still leaves the thermal state found before it.
    SummaryReportStates states;
    if (cycleIds.isEmpty())
        return states;
    const int base = cycleIds.first();
    const int current = cycleIds.last();
    {
        TSPositionAnalytics thermal(&position);
        // Refused, the report's FailureWatch has noted why and no document is written.
        if (!PositionCycleAnalytics::classify(thermal, *this))
            return states;
        const QMap<int, TSCycleAnalytics> cycles = thermal.cycles();
        // A cycle the analytics hold no entry for counts as 5, not as a good state.
        states.thermal = cycles.contains(current) ? cycles.value(current).positionState() : 5;
    }
    {
        DMPositionAnalytics deformation(&position);
        // Refused, the report's FailureWatch has noted why and no document is written.
        if (!PositionCycleAnalytics::classify(deformation, *this))
            return states;
        // Profiles are judged over the pair of base and current cycles, whereas the marks' state
        // below is looked up for the current cycle alone.
        const RowsRead<DMProfileAnalytics> profiles = deformation.makeProfileAnalytics(base, current, cycleTexts);
        states.profiles = profiles ? profiles->state : 5;
        const QMap<int, DMCycleAnalytics> cycles = deformation.cycles();
        states.deformation = cycles.contains(current) ? cycles.value(current).positionState() : 5;
    }
    return states;
}

void PositionAnalyticExportTemplateClass::writeStates(DocxTable& table, const QDomElement& row, int positionId)
{
    const int last = table.columnCount() - 1;
    const RowsRead<std::unique_ptr<Position>> read = Position::readWhole(positionId);
    // Refused, the report's FailureWatch has noted why and no document is written: nothing more is read.
    if (!read)
        return;
    // The local read owns the position, so this reference is good only until the method returns.
    Position& position = **read;
    if (!position.loaded) {
        // A single dash from column 3 on marks a position that did not load, apart from the "--"
        // of one without norms.
        for (int c = 3; c <= last; ++c)
            table.setRowCellText(row, c, QStringLiteral("-"));
        return;
    }
    // Norms are set when one of them gives verdicts, not merely when the
    // position has an attributes row.
    const bool norms = normbands::anyNorm(position.attributes);
    table.setRowCellText(row, 3, norms ? QStringLiteral("Да") : QStringLiteral("Нет"));
    if (!norms) {
        // Column 3 already says "Нет", so the dashes start at 4, and returning here spares reading
        // measurements that could give no verdict.
        for (int c = 4; c <= last; ++c)
            table.setRowCellText(row, c, QStringLiteral("--"));
        return;
    }
    const SummaryReportStates states = positionStates(position);
    table.setRowCellText(row, 4, stateCode(states.thermal));
    table.setRowCellText(row, 5, stateCode(states.deformation));
    table.setRowCellText(row, 6, stateCode(states.profiles));
    table.setRowCellText(row, 7, stateCode(states.overall()));
}
