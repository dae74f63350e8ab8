/*
 * Builds the vertical displacement report: a colour scale, a table of DM marks and one of RP
 * points, with an element's elevations by cycle and the changes between them. Elements are loaded
 * from the database and sorted into runs by position, CycleMeasurements supplies their readings,
 * readingDecimals and readingTexts turn these into cell texts, and differenceColour picks the
 * shading of the changes. writeHeader has to widen a table before its rows are written. The column
 * layout is repeated in writeHeader, readingTexts and the row writers, so a change to one has to
 * be made in the others. hasRpElements fills the list that fillRpDeformationTable writes, so it
 * has to run first.
 */
#include "reports/DeformationExportTemplateClass.h"

#include "core/MeasuredValues.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "reports/CycleMeasurements.h"
#include "reports/ReportLegend.h"
#include "reports/ReportNumbers.h"
#include "reports/ReportDocumentExport.h"
#include "reports/ReportTables.h"
#include "reports/TemperatureReportTables.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// The shading of a difference cell: the scale's colour of d; a cell without
// a level is white in the DM table and left unshaded (false) in the RP table.
bool differenceColour(const QString& text, double d, const LevelMap& scale, bool whiteWithoutLevel, QColor& colour)
{
    // A change that reads as zero belongs to no side: it takes a level's
    // colour only when the level holds zero inside it, never the heave or
    // settlement level that merely starts at zero.
    bool zeroOnEdge = false;
    // One boundary at zero anywhere in the scale is enough. With levels -5..0 and 0..5 a change of
    // 0 gets no level colour; with the single level -1..1 zeroOnEdge stays false and levelColour
    // is asked.
    for (const LevelEntry& level : scale.entries)
        zeroOnEdge = zeroOnEdge || level.min == 0 || level.max == 0;
    // The text is tested before d, because d means nothing when the text is the missing mark: it
    // may still hold the change of an earlier pair of cycles.
    if (text != ReportNumbers::missing() && !(d == 0 && zeroOnEdge) && ReportLegend::levelColour(scale, d, &colour))
        return true;
    // White is set even when false is returned, so the DM writer can ignore the result and use the
    // colour as it stands, while the RP writers go by the result.
    colour = QColor(255, 255, 255);
    return whiteWithoutLevel;
}

// Writes a difference cell of a DOM row: its text and shading.
void writeDifference(DocxTable& table, const QDomElement& row, int column, const QString& text, double d,
                     const LevelMap& scale, bool whiteWithoutLevel)
{
    table.setRowCellText(row, column, text);
    QColor colour;
    // On false no shading call is made, and the cell keeps whatever shading it already had.
    if (differenceColour(text, d, scale, whiteWithoutLevel, colour))
        table.setRowCellShading(row, column, colour.red(), colour.green(), colour.blue());
}

// The decimals of an element's readings in the report's cycles (invalid
// where there is none), each made once for its cell and for both changes it
// takes part in.
void readingDecimals(CycleMeasurements& measurements, int elementId, QVector<std::optional<double>>& read,
                     QVector<DecimalValue>& decimals)
{
    // read is a buffer lent by the caller and reused from element to element. An index means the
    // same cycle in read and in decimals, namely its place in the report's cycle list.
    measurements.latest(elementId, read);
    decimals.resize(read.size());
    for (int i = 0; i < read.size(); ++i)
        decimals[i] = read.at(i) ? DecimalValue::of(*read.at(i)) : DecimalValue();
}

// The elevation texts of an element's readings, and each difference of its
// row with the column it goes in: between neighbouring cycles, then last
// against first.
template <class Difference>
void readingTexts(const QVector<DecimalValue>& readings, QVector<QString>& texts, int firstColumn,
                  Difference difference)
{
    // Elevations go to firstColumn + i, but the columns handed to difference are absolute table
    // columns that count on two leading cells, number and name. With three cycles the elevations
    // stand in columns 2 to 4, the neighbouring changes in 5 and 6 and the whole range in 7.
    const int n = readings.size();
    for (int i = 0; i < n; ++i)
        texts[firstColumn + i] = ReportNumbers::elevation(readings.at(i));
    // One d serves the whole row and is not reset between changes. A missing change leaves the
    // previous value in it, so the callback has to look at the text before it uses d.
    double d = 0;
    const auto change = [&](int later, int earlier) {
        return DeformationExportTemplateClass::displacementDifferenceText(readings.at(later), readings.at(earlier), d);
    };
    for (int i = 1; i < n; ++i) {
        const QString text = change(i, i - 1);
        difference(n + 1 + i, text, d);
    }
    // With a single cycle the last reading is compared with itself, which gives a zero change in
    // column 3. Without readings there is no first one to compare with, hence the check.
    if (n > 0) {
        const QString text = change(n - 1, 0);
        difference(2 * n + 1, text, d);
    }
}

} // namespace

DeformationExportTemplateClass::DeformationExportTemplateClass()
{
    // The empty first entry lets a month number from 1 to 12 serve directly as the index.
    monthNames = QStringList{QString(),          QStringLiteral("Янв."), QStringLiteral("Фев."), QStringLiteral("Мар."),
                             QStringLiteral("Апр."), QStringLiteral("Май"), QStringLiteral("Июн."), QStringLiteral("Июл."),
                             QStringLiteral("Авг."), QStringLiteral("Сен."), QStringLiteral("Окт."), QStringLiteral("Ноя."),
                             QStringLiteral("Дек.")};
    describe(QStringLiteral("deformations"), QStringLiteral("Табл.верт.перемещений"), 1,
             ConditionProjectPart | ConditionDeformationColormap | ConditionCycles,
             {{m_key_color_map, QStringLiteral("Цветовой градиент"), TableVariable},
              {m_key_dm_table, QStringLiteral("Таблица верт. перемещений"), TableVariable},
              {m_key_rp_table, QStringLiteral("Таблица верт. перемещений RP"), TableVariable}});
}

// Pairs the variables declared in the constructor with the methods that fill them. The last lambda
// of the RP entry reports that there are no RP points, and through hasRpElements it also loads the
// list that fillRpDeformationTable then relies on.
void DeformationExportTemplateClass::exportTo(const QString& outputPath)
{
    // A table of many cycles split into column groups repeats the number and the name.
    exportTables(outputPath, {{m_key_color_map, [this](DocxTable& table) { fillColorMapTable(table); }},
                              {m_key_dm_table, [this](DocxTable& table) { fillDeformationTable(table); }, 2},
                              {m_key_rp_table, [this](DocxTable& table) { fillRpDeformationTable(table); }, 2,
                               [this] { return !hasRpElements(); }}});
}

QString DeformationExportTemplateClass::elementsQuery(const QString& elementTable) const
{
    // The part condition is built with %1 in place of the id, so that the id and the table name %2
    // are filled in together below. An empty condition makes the whole query empty, which
    // loadElements takes as no elements.
    const QString part = ReportTables::partSelection(partTable, QStringLiteral("%1"));
    if (part.isEmpty())
        return QString();
    // loadElements reads these columns by number, so their order matters. The left join keeps
    // elements that have no matching position.
    return sql::fillPlaceholders(
        QStringLiteral("select element_id,element_name, position from %2 left join positions using (position_id)") + part
            + QStringLiteral("; "),
        {QString::number(partId), elementTable});
}

void DeformationExportTemplateClass::loadElements(const QString& elementTable, QList<ElementPoint>& elements)
{
    // A failed query lists nothing: the elements of an earlier export are not reused.
    elements.clear();
    const QString statement = elementsQuery(elementTable);
    if (statement.isEmpty())
        return;
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (!r.tuplesOk())
        return;
    for (int i = 0; i < r.rows(); ++i) {
        ElementPoint point;
        point.element_id = r.text(i, 0).toInt();
        point.name = r.text(i, 1);
        point.group = r.text(i, 2);
        elements << point;
    }
    // The row writers start a group row whenever the position differs from that of the element
    // before, so the list has to be in its final order before rows are numbered and written.
    groupRowsByPosition(elements);
}

void DeformationExportTemplateClass::groupRowsByPosition(QList<ElementPoint>& elements)
{
    ReportTables::sortRunsByName(
        elements, [](const ElementPoint& e) { return e.group; }, [](const ElementPoint& e) { return e.name; });
}

QString DeformationExportTemplateClass::displacementDifferenceText(const QString& current, const QString& previous,
                                                                   double& d)
{
    // The server writes a stored NaN or infinity as "NaN" or "Infinity": no
    // elevation, as an empty value is.
    const auto reading = [](const QString& text) {
        // ok stays false for the missing mark, so the 0 beside it is never taken for an elevation.
        // The isfinite test is still needed, since a text can parse successfully into a value that
        // is not finite.
        bool ok = false;
        const double value = text == ReportNumbers::missing() ? 0 : text.toDouble(&ok);
        return ok && std::isfinite(value) ? DecimalValue::of(value) : DecimalValue();
    };
    return displacementDifferenceText(reading(current), reading(previous), d);
}

QString DeformationExportTemplateClass::displacementDifferenceText(const DecimalValue& current,
                                                                   const DecimalValue& previous, double& d)
{
    // Returns without touching d, so the caller's old value survives.
    if (!current.valid || !previous.valid)
        return ReportNumbers::missing();
    // The movement exactly as its readings give it, in millimetres to at
    // least 0.1 mm (to 0.01 mm from readings to 0.01 mm): the value the
    // state analytics judge. The colour goes with the number shown.
    const DecimalValue movement = measured::elevationChange(previous, current).movedPoint(3);
    // d comes from the same decimal as the text, so colour and number cannot disagree through
    // separate rounding. Readings of 101.2340 and then 101.2355 differ by 0.0015, which becomes
    // 1.5 after moving the point three places and is written "+1.5".
    d = movement.toDouble();
    return movement.signedText(1);
}

QString DeformationExportTemplateClass::monthCaption(int cycle) const
{
    // Entry 1 of a cycle's texts is the start date; a shorter list has none to show.
    if (!cycleTexts.contains(cycle) || cycleTexts.value(cycle).size() < 2)
        return QStringLiteral("-");
    const QString start = cycleTexts.value(cycle).at(1);
    const QStringList parts = start.split(QLatin1Char('.'));
    bool ok = false;
    // "15.03.23" splits into three parts, month 3 and year "23", and gives "Мар. 23". With any
    // other number of parts ok stays false and the text is returned unchanged, as it is for a
    // month such as 13.
    const int month = parts.size() == 3 ? parts.at(1).toInt(&ok) : 0;
    if (!ok || month < 1 || month > 12)
        return start;
    return QStringLiteral("%1 %2").arg(monthNames.value(month), parts.at(2));
}

void DeformationExportTemplateClass::writeHeader(DocxTable& table) const
{
    const int n = cycleIds.size();
    // A cycle beyond the second needs two more columns: a change at the right end and an elevation
    // after column 3. A template table of six columns, made for two cycles, thus grows to 2n + 2:
    // five cycles take three passes and give 12. With fewer than two cycles nothing is added or
    // removed.
    for (int k = 0; k < n - 2; ++k) {
        table.insertColumnAfter(table.columnCount() - 1);
        table.insertColumnAfter(3);
    }
    // Row 3 holds the running column numbers, so it is written after the columns have been added.
    // The data rows start below it, at row 4.
    for (int c = 0; c < table.columnCount(); ++c)
        table.setCellText(3, c, QString::number(c + 1));
    for (int i = 0; i < n; ++i) {
        table.setCellText(1, 2 + i, QStringLiteral("%1-цикл").arg(cycleText(cycleIds.at(i), 0)));
        table.setCellText(2, 2 + i, monthCaption(cycleIds.at(i)));
    }
    // The later cycle is named first, as the change is later minus earlier: cycles 3 and 4 give
    // "4-3". The columns are those readingTexts uses for the same pairs.
    for (int i = 0; i + 1 < n; ++i)
        table.setCellText(2, n + 2 + i,
                          QStringLiteral("%2-%1").arg(cycleText(cycleIds.at(i), 0), cycleText(cycleIds.at(i + 1), 0)));
    // The check keeps first() and last() off an empty list.
    if (n > 0)
        table.setCellText(2, 2 * n + 1,
                          QStringLiteral("%2-%1").arg(cycleText(cycleIds.first(), 0), cycleText(cycleIds.last(), 0)));
}

void DeformationExportTemplateClass::fillDeformationTable(DocxTable& table)
{
    // The header goes first because it gives the table the columns that the rows below will fill.
    writeHeader(table);
    loadElements(QStringLiteral("dm_elements"), dmElements);
    QVector<int> ids;
    ids.reserve(dmElements.size());
    for (const ElementPoint& element : dmElements)
        ids << element.element_id;
    // The ids are in the order in which the rows are written, which lets CycleMeasurements read
    // each batch once. Sorting one list without the other would make it go back to earlier
    // batches.
    CycleMeasurements measurements(projectContext().connection(), QStringLiteral("dm_meas"),
                                   QStringLiteral("meas_dm_id"), ids, cycleIds);
    QVector<std::optional<double>> read;
    writeDeformationRows(table, [&](const ElementPoint& element, QVector<DecimalValue>& readings) {
        readingDecimals(measurements, element.element_id, read, readings);
    });
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
}

void DeformationExportTemplateClass::writeDeformationRows(
    DocxTable& table, const std::function<void(const ElementPoint&, QVector<DecimalValue>&)>& elevations)
{
    const int n = cycleIds.size();
    const int count = dmElements.size();
    ReportTables::GroupedRows rows(table, 4, 4);
    // Every cell of a row is written: its number, name, elevations and
    // differences, each difference shaded.
    DocxRowStamp::Values row;
    // Two leading cells, n elevations, n - 1 neighbouring changes and one over the range make 2n +
    // 2: eight for three cycles. Without cycles only the number and the name remain.
    row.texts.resize(n > 0 ? 2 * n + 2 : 2);
    row.fills.resize(row.texts.size());
    const auto writeDifference = [&](int column, const QString& text, double d) {
        row.texts[column] = text;
        QColor colour;
        // The result is ignored on purpose: with whiteWithoutLevel set the colour is filled in
        // either way.
        differenceColour(text, d, colorScale, true, colour);
        row.fills[column] = DocxTable::colourText(colour.red(), colour.green(), colour.blue());
    };
    QVector<DecimalValue> readings;
    int done = 0;
    for (int k = 0; k < count; ++k) {
        const ElementPoint& element = dmElements.at(k);
        row.texts[0] = QString::number(k + 1);
        row.texts[1] = element.name;
        elevations(element, readings);
        // Brings the list to one entry per cycle, whatever the callback delivered. readingTexts
        // derives its columns from the size, and row is reused, so a shorter list would misplace
        // the changes and leave texts of the previous mark in the row.
        readings.resize(n);
        readingTexts(readings, row.texts, 2, writeDifference);
        rows.write(element.group, row);
        // The rows above the one just written are done with.
        table.freezeRowsBefore(std::min(rows.dataIndex(), rows.nextRow() - 1));
        TemperatureReportTables::printProgress(++done, count);
    }
}

bool DeformationExportTemplateClass::hasRpElements()
{
    // Queries anew on each call and replaces the list, so the answer and rpElements belong
    // together.
    loadElements(QStringLiteral("rp_elements"), rpElements);
    return !rpElements.isEmpty();
}

void DeformationExportTemplateClass::fillRpDeformationTable(DocxTable& table)
{
    writeHeader(table);
    // Tested after writeHeader, once the table has its final columns. Both ways have to give the
    // same cells.
    if (ReportTables::rowsWrittenWhole(table, 4))
        writeRpRows(table);
    else
        writeRpRowsByCells(table);
    hostPrint(QStringLiteral("\nОбработка измерений завершена"));
}

void DeformationExportTemplateClass::writeRpRows(DocxTable& table)
{
    const int n = cycleIds.size();
    const int count = rpElements.size();
    // Both messages come at the start because elements and measurements are written in a single
    // pass here; writeRpRowsByCells has a pass for each.
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
    hostPrint(QStringLiteral("\nНачата обработка измерений"));
    QVector<int> ids;
    ids.reserve(count);
    for (const ElementPoint& element : rpElements)
        ids << element.element_id;
    CycleMeasurements measurements(projectContext().connection(), QStringLiteral("rp_meas"),
                                   QStringLiteral("meas_rp_id"), ids, cycleIds);
    ReportTables::GroupedRows rows(table, 4, 4);
    DocxRowStamp::Values row;
    row.texts.resize(n > 0 ? 2 * n + 2 : 2);
    row.fills.resize(row.texts.size());
    // A difference without a level is left unshaded: an empty colour, not
    // a null one, takes away what the copied row had.
    const QString unshaded = QStringLiteral("");
    const auto writeDifference = [&](int column, const QString& text, double d) {
        row.texts[column] = text;
        QColor colour;
        // Here the result does count: on false the white left in colour is dropped in favour of
        // the empty fill.
        row.fills[column] = differenceColour(text, d, colorScale, false, colour)
            ? DocxTable::colourText(colour.red(), colour.green(), colour.blue())
            : unshaded;
    };
    QVector<std::optional<double>> read;
    QVector<DecimalValue> readings;
    int done = 0;
    for (int k = 0; k < count; ++k) {
        const ElementPoint& element = rpElements.at(k);
        row.texts[0] = QString::number(k + 1);
        row.texts[1] = element.name;
        readingDecimals(measurements, element.element_id, read, readings);
        readingTexts(readings, row.texts, 2, writeDifference);
        rows.write(element.group, row);
        table.freezeRowsBefore(std::min(rows.dataIndex(), rows.nextRow() - 1));
        TemperatureReportTables::printProgress(++done, count);
    }
}

void DeformationExportTemplateClass::writeRpRowsByCells(DocxTable& table)
{
    const int n = cycleIds.size();
    const int count = rpElements.size();
    int r = 4;
    QString group;
    QMap<int, int> rowOfElement;
    // The first pass makes the rows with number and name and notes where each element landed; the
    // readings follow in a second pass.
    for (int k = 0; k < count; ++k) {
        const ElementPoint& element = rpElements.at(k);
        if (r >= table.rowCount())
            table.appendRow();
        // group starts empty, so elements without a position name at the head of the list get no
        // group row. writeGroupRow returns the row the element itself goes to, which is why the
        // row is noted only after it.
        if (element.group != group)
            r = ReportTables::writeGroupRow(table, r, element.group);
        table.setCellText(r, 0, QString::number(k + 1));
        table.setCellText(r, 1, element.name);
        group = element.group;
        rowOfElement.insert(element.element_id, r);
        ++r;
    }
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
    hostPrint(QStringLiteral("\nНачата обработка измерений"));
    int done = 0;
    // keys() and the loop below both go by ascending id, so the batches are again asked for in
    // order. The rows are therefore filled in id order rather than from top to bottom, and the
    // noted row numbers stay valid because no row is added any more.
    const QList<int> elementIds = rowOfElement.keys();
    CycleMeasurements measurements(projectContext().connection(), QStringLiteral("rp_meas"),
                                   QStringLiteral("meas_rp_id"), QVector<int>(elementIds.cbegin(), elementIds.cend()),
                                   cycleIds);
    QVector<std::optional<double>> read;
    QVector<DecimalValue> readings;
    QVector<QString> elevations(n);
    for (auto it = rowOfElement.cbegin(); it != rowOfElement.cend(); ++it) {
        const QDomElement row = table.row(it.value());
        readingDecimals(measurements, it.key(), read, readings);
        // elevations holds only the n elevation texts, hence first column 0 here and the offset of
        // 2 when they are written below. The changes go straight to their absolute columns.
        readingTexts(readings, elevations, 0, [&](int column, const QString& text, double d) {
            writeDifference(table, row, column, text, d, colorScale, false);
        });
        for (int i = 0; i < n; ++i)
            table.setCellText(it.value(), 2 + i, elevations.at(i));
        TemperatureReportTables::printProgress(++done, count);
    }
}
