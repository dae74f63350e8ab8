/*
 * Builds the lists of a project part's elements, one table for each kind in ListKinds. exportTo
 * first has the coordinates recomputed and gives up if that was held back, then hands exportTables
 * one fill per kind. A fill builds its query from the kind's prefix, loads the rows into that
 * kind's member list, sorts them by position and writes them, as whole rows or cell by cell
 * depending on the table. Both ways of writing use the same ten columns and have to be kept in
 * step.
 */
#include "reports/ElementListExportTemplateClass.h"

#include "core/DecimalValue.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "reports/ReportDocumentExport.h"
#include "reports/ReportNumbers.h"
#include "reports/ReportTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Latitude and longitude of the stored point: geom is kept in the project's
// plane system, so it is transformed here; a point that cannot be transformed
// reads as NULL.
const char* const ElementsStatement =
    "select element_id, position, element_name,(select name from %3 where %3.type_id = %2.type_id) as type, "
    "(select note from states where states.state_id = %2.state_id) as state, y, x, "
    "(select ST_Y(ST_Transform(geom, 4326)) where exists (select 1 from spatial_ref_sys "
    "where srid = ST_SRID(geom))) as b, "
    "(select ST_X(ST_Transform(geom, 4326)) where exists (select 1 from spatial_ref_sys "
    "where srid = ST_SRID(geom))) as l, z, h from %2 left join positions using (position_id)";

// A stored number; NaN for none (NULL), which the table shows as missing.
double numberOf(const sql::Result& r, int row, int column)
{
    // NaN rather than 0 is the default, because 0 is a valid coordinate or height.
    return r.toDouble(row, column, std::numeric_limits<double>::quiet_NaN());
}

QString twoDecimals(double value)
{
    return ReportNumbers::fixed(value, 2);
}

// One list table: its variable and caption, the prefix of its kind's
// elements and types tables, and the rows it keeps. In the order a table of
// the template is tried against them.
struct ListKind
{
    const char* key;
    const char* caption;
    const char* prefix;
    // A pointer to member lets this constant table name a list without an object; exportTo applies
    // it to the exporter at hand.
    QList<ElementListRow> ElementListExportTemplateClass::*rows;
};

// The prefix gives both table names: "rp" leads to rp_elements and rp_types. The constructor and
// exportTo both go through this array, so a new entry is declared and filled under the same key.
const ListKind ListKinds[] = {
    {"31_rp_list_table", "Ведомость  RP", "rp", &ElementListExportTemplateClass::rpRows},
    {"32_ts_list_table", "Ведомость  ТС", "ts", &ElementListExportTemplateClass::tsRows},
    {"33_dm_list_table", "Ведомость  ДМ", "dm", &ElementListExportTemplateClass::dmRows},
    {"34_tss_list_table", "Ведомость  ТСС", "tss", &ElementListExportTemplateClass::tssRows},
    {"35_ggs_list_table", "Ведомость  ГГС", "ggs", &ElementListExportTemplateClass::ggsRows},
    {"36_tsg_list_table", "Ведомость  ТСГ", "tsg", &ElementListExportTemplateClass::tsgRows},
};

} // namespace

ElementListExportTemplateClass::ElementListExportTemplateClass()
{
    QList<Variable> variables;
    for (const ListKind& kind : ListKinds)
        variables.append({QString::fromLatin1(kind.key), QString::fromUtf8(kind.caption), TableVariable});
    describe(QStringLiteral("lists"), QStringLiteral("Ведомость элементов КВЗ"), 3, ConditionProjectPart, variables);
}

void ElementListExportTemplateClass::exportTo(const QString& outputPath)
{
    // Coordinates that could not be recomputed (a table held) would print
    // as they were before: no document is made then.
    const GeometriesRefresh refreshed = projectContext().updateElementGeometries();
    // A non-empty keptFrom means that recomputing was held back. It is passed on as the error, and
    // the export is marked as not written before leaving.
    if (!refreshed.keptFrom.isEmpty()) {
        setLastExportError(refreshed.keptFrom, true);
        m_export_written = false;
        return;
    }
    QList<ReportDocumentExport::TaggedTableFill> fills;
    for (const ListKind& kind : ListKinds) {
        const QString prefix = QString::fromLatin1(kind.prefix);
        // rows refers to the member list itself, so the lambda may keep the reference after this
        // pass of the loop, whereas prefix is local to the pass and has to be captured by value.
        QList<ElementListRow>& rows = this->*kind.rows;
        fills.append({QString::fromLatin1(kind.key), [this, prefix, &rows](DocxTable& table) {
                          // When loading fails the fill writes nothing into the table.
                          if (loadListRows(elementsQuery(prefix + QStringLiteral("_elements"),
                                                         prefix + QStringLiteral("_types")),
                                           rows))
                              fillElementListTable(table, rows);
                      }});
    }
    exportTables(outputPath, fills);
}

QString ElementListExportTemplateClass::elementsQuery(const QString& elementTable, const QString& typesTable) const
{
    const QString part = ReportTables::partSelection(partTable, QStringLiteral("%1"));
    if (part.isEmpty())
        return QString();
    // %1 comes from the part condition and takes the id; %2 and %3, used several times in the
    // statement, take the elements and types tables.
    return sql::fillPlaceholders(QString::fromLatin1(ElementsStatement) + part + QStringLiteral("; "),
                                 {QString::number(partId), elementTable, typesTable});
}

bool ElementListExportTemplateClass::loadListRows(const QString& statement, QList<ElementListRow>& rows) const
{
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (!r.tuplesOk())
        return false;
    // Cleared only once the result is known to be good, so a failed query leaves the list as it
    // was.
    rows.clear();
    for (int i = 0; i < r.rows(); ++i) {
        ElementListRow row;
        row.elementId = r.text(i, 0).toInt();
        row.positionName = r.text(i, 1);
        row.name = r.text(i, 2);
        row.typeName = r.text(i, 3);
        row.stateNote = r.text(i, 4);
        // Columns are read by their place in ElementsStatement, which selects y before x and
        // latitude before longitude; a change there has to be followed here.
        row.y = numberOf(r, i, 5);
        row.x = numberOf(r, i, 6);
        // The second argument picks the letters: 0 for N and S, 1 for E and W.
        row.latitudeText = degreesMinutesSecondsText(numberOf(r, i, 7), 0);
        row.longitudeText = degreesMinutesSecondsText(numberOf(r, i, 8), 1);
        row.z = numberOf(r, i, 9);
        row.h = numberOf(r, i, 10);
        rows << row;
    }
    return true;
}

void ElementListExportTemplateClass::groupRowsByPosition(QList<ElementListRow>& rows)
{
    ReportTables::sortRunsByName(
        rows, [](const ElementListRow& r) { return r.positionName; }, [](const ElementListRow& r) { return r.name; });
}

bool ElementListExportTemplateClass::fillElementListTable(DocxTable& table, QList<ElementListRow>& rows) const
{
    // Sorts the caller's list in place. This has to come first, since the numbering and the group
    // rows of both ways follow the list's order.
    groupRowsByPosition(rows);
    if (ReportTables::rowsWrittenWhole(table, 3)) {
        writeRows(table, rows);
        return true;
    }
    int r = 3;
    QString group;
    for (int k = 0; k < rows.size(); ++k) {
        const ElementListRow& row = rows.at(k);
        ReportTables::ensureRow(table, r);
        // A group row is written where the position name changes. As group starts empty, leading
        // rows with an empty name get none. The returned index is the row for the element itself.
        if (row.positionName != group)
            r = ReportTables::writeGroupRow(table, r, row.positionName);
        table.setCellText(r, 0, QString::number(k + 1));
        table.setCellText(r, 1, row.name);
        table.setCellText(r, 2, row.typeName);
        table.setCellText(r, 3, row.stateNote);
        table.setCellText(r, 4, twoDecimals(row.y));
        table.setCellText(r, 5, twoDecimals(row.x));
        // Longitude belongs in column 7 and latitude in 6; the order of the two calls does not
        // matter.
        table.setCellText(r, 7, row.longitudeText);
        table.setCellText(r, 6, row.latitudeText);
        table.setCellText(r, 8, ReportNumbers::elevation(row.z));
        table.setCellText(r, 9, twoDecimals(row.h));
        group = row.positionName;
        ++r;
    }
    return true;
}

void ElementListExportTemplateClass::writeRows(DocxTable& table, const QList<ElementListRow>& rows)
{
    ReportTables::GroupedRows grouped(table, 3, 3);
    DocxRowStamp::Values values;
    for (int k = 0; k < rows.size(); ++k) {
        const ElementListRow& row = rows.at(k);
        // The texts stand in column order, 0 to 9, matching the cell-by-cell way above. The whole
        // list is replaced for each row, so nothing carries over from the one before.
        values.texts = {QString::number(k + 1), row.name, row.typeName, row.stateNote, twoDecimals(row.y),
                        twoDecimals(row.x), row.latitudeText, row.longitudeText, ReportNumbers::elevation(row.z),
                        twoDecimals(row.h)};
        grouped.write(row.positionName, values);
        // The rows above the one just written are done with.
        table.freezeRowsBefore(std::min(grouped.dataIndex(), grouped.nextRow() - 1));
    }
}

QString ElementListExportTemplateClass::degreesMinutesSecondsText(double degrees, int axis)
{
    // A point not stored (no coordinates) has no place on the globe.
    if (std::isnan(degrees))
        return ReportNumbers::missing();
    QString letter;
    // The sign is expressed by the letter alone, and the digits are made from the absolute value.
    // Any other axis leaves the letter empty.
    if (axis == 0)
        letter = degrees < 0 ? QStringLiteral("S") : QStringLiteral("N");
    else if (axis == 1)
        letter = degrees < 0 ? QStringLiteral("W") : QStringLiteral("E");
    // The seconds are rounded once, to hundredths, and carried into the
    // minutes and degrees: 77°59'59.995" prints as 78°00'00.00".
    qint64 hundredths = 0;
    // If scaling fails, the text is just the letter and a dash, such as "N-".
    if (!decimal::scaled(std::fabs(degrees) * 3600.0, 2, hundredths))
        return letter + QStringLiteral("-");
    // seconds counts hundredths within the minute, 0 to 5999, and is split again when printed. For
    // 55.7558 degrees hundredths is 20072088: the remainder 2088 gives 20.88, 3345 whole minutes
    // leave 45, and 55 degrees remain, so the text is N55°45'20.88".
    const qint64 seconds = hundredths % 6000;
    const qint64 minutes = hundredths / 6000 % 60;
    const qint64 wholeDegrees = hundredths / 360000;
    const QChar zero = QLatin1Char('0');
    // Minutes, seconds and hundredths are padded to two digits, so 5 prints as 05; the degrees are
    // not padded.
    return QStringLiteral("%1%2°%3'%4.%5\"")
        .arg(letter)
        .arg(wholeDegrees)
        .arg(minutes, 2, 10, zero)
        .arg(seconds / 100, 2, 10, zero)
        .arg(seconds % 100, 2, 10, zero);
}
