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
    for (const LevelEntry& level : scale.entries)
        zeroOnEdge = zeroOnEdge || level.min == 0 || level.max == 0;
    if (text != ReportNumbers::missing() && !(d == 0 && zeroOnEdge) && ReportLegend::levelColour(scale, d, &colour))
        return true;
    colour = QColor(255, 255, 255);
    return whiteWithoutLevel;
}

// Writes a difference cell of a DOM row: its text and shading.
void writeDifference(DocxTable& table, const QDomElement& row, int column, const QString& text, double d,
                     const LevelMap& scale, bool whiteWithoutLevel)
{
    table.setRowCellText(row, column, text);
    QColor colour;
    if (differenceColour(text, d, scale, whiteWithoutLevel, colour))
        table.setRowCellShading(row, column, colour.red(), colour.green(), colour.blue());
}

// A reference point's value in each cycle (of two results in one cycle the
// later counts, as for a mark), and each difference of its row with the
// column it goes in: between neighbouring cycles, then last against first.
template <class Difference>
QStringList rpCycleValues(CycleMeasurements& measurements, int elementId, const QList<int>& cycleIds,
                          Difference difference)
{
    const int n = cycleIds.size();
    const QMap<int, QStringList> texts = measurements.of(elementId);
    QStringList values;
    for (int i = 0; i < n; ++i) {
        const QStringList cycle = texts.value(cycleIds.at(i));
        values << (cycle.isEmpty() ? ReportNumbers::missing() : cycle.last());
    }
    double d = 0;
    for (int i = 1; i < n; ++i) {
        const QString text = DeformationExportTemplateClass::displacementDifferenceText(values.at(i), values.at(i - 1), d);
        difference(n + 1 + i, text, d);
    }
    if (n > 0) {
        const QString text = DeformationExportTemplateClass::displacementDifferenceText(values.last(), values.first(), d);
        difference(2 * n + 1, text, d);
    }
    return values;
}

} // namespace

DeformationExportTemplateClass::DeformationExportTemplateClass()
{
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
    const QString part = ReportTables::partSelection(partTable, QStringLiteral("%1"));
    if (part.isEmpty())
        return QString();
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
    if (current == ReportNumbers::missing() || previous == ReportNumbers::missing())
        return ReportNumbers::missing();
    bool currentOk = false;
    bool previousOk = false;
    const double c = current.toDouble(&currentOk);
    const double p = previous.toDouble(&previousOk);
    // The server writes a stored NaN or infinity as "NaN" or "Infinity": no
    // elevation, as an empty value is.
    if (!currentOk || !previousOk || !std::isfinite(c) || !std::isfinite(p))
        return ReportNumbers::missing();
    // The movement exactly as its readings give it, in millimetres to at
    // least 0.1 mm (to 0.01 mm from readings to 0.01 mm): the value the
    // state analytics judge. The colour goes with the number shown.
    const DecimalValue movement = measured::elevationChange(p, c).movedPoint(3);
    d = movement.toDouble();
    return movement.signedText(1);
}

QString DeformationExportTemplateClass::monthCaption(int cycle) const
{
    if (!cycleTexts.contains(cycle) || cycleTexts.value(cycle).size() < 2)
        return QStringLiteral("-");
    const QString start = cycleTexts.value(cycle).at(1);
    const QStringList parts = start.split(QLatin1Char('.'));
    bool ok = false;
    const int month = parts.size() == 3 ? parts.at(1).toInt(&ok) : 0;
    if (!ok || month < 1 || month > 12)
        return start;
    return QStringLiteral("%1 %2").arg(monthNames.value(month), parts.at(2));
}

void DeformationExportTemplateClass::writeHeader(DocxTable& table) const
{
    const int n = cycleIds.size();
    for (int k = 0; k < n - 2; ++k) {
        table.insertColumnAfter(table.columnCount() - 1);
        table.insertColumnAfter(3);
    }
    for (int c = 0; c < table.columnCount(); ++c)
        table.setCellText(3, c, QString::number(c + 1));
    for (int i = 0; i < n; ++i) {
        table.setCellText(1, 2 + i, QStringLiteral("%1-цикл").arg(cycleText(cycleIds.at(i), 0)));
        table.setCellText(2, 2 + i, monthCaption(cycleIds.at(i)));
    }
    for (int i = 0; i + 1 < n; ++i)
        table.setCellText(2, n + 2 + i,
                          QStringLiteral("%2-%1").arg(cycleText(cycleIds.at(i), 0), cycleText(cycleIds.at(i + 1), 0)));
    if (n > 0)
        table.setCellText(2, 2 * n + 1,
                          QStringLiteral("%2-%1").arg(cycleText(cycleIds.first(), 0), cycleText(cycleIds.last(), 0)));
}

void DeformationExportTemplateClass::fillDeformationTable(DocxTable& table)
{
    writeHeader(table);
    loadElements(QStringLiteral("dm_elements"), dmElements);
    QVector<int> ids;
    ids.reserve(dmElements.size());
    for (const ElementPoint& element : dmElements)
        ids << element.element_id;
    CycleMeasurements measurements(projectContext().connection(), QStringLiteral("dm_meas"),
                                   QStringLiteral("meas_dm_id"), ids, cycleIds);
    writeDeformationRows(table, [&](const ElementPoint& element) {
        // Of two results in one cycle the later one counts.
        QMap<int, QString> values;
        const QMap<int, QStringList> texts = measurements.of(element.element_id);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            values.insert(it.key(), it.value().last());
        return values;
    });
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
}

void DeformationExportTemplateClass::writeDeformationRows(
    DocxTable& table, const std::function<QMap<int, QString>(const ElementPoint&)>& elevations)
{
    const int n = cycleIds.size();
    const int count = dmElements.size();
    ReportTables::GroupedRows rows(table, 4, 4);
    // Every cell of a row is written: its number, name, elevations and
    // differences, each difference shaded.
    DocxRowStamp::Values row;
    row.texts.resize(n > 0 ? 2 * n + 2 : 2);
    row.fills.resize(row.texts.size());
    double d = 0;
    const auto writeDifference = [&](int column, const QString& text) {
        row.texts[column] = text;
        QColor colour;
        differenceColour(text, d, colorScale, true, colour);
        row.fills[column] = DocxTable::colourText(colour.red(), colour.green(), colour.blue());
    };
    int done = 0;
    for (int k = 0; k < count; ++k) {
        const ElementPoint& element = dmElements.at(k);
        d = 0;
        row.texts[0] = QString::number(k + 1);
        row.texts[1] = element.name;
        const QMap<int, QString> values = elevations(element);
        for (int i = 0; i < n; ++i)
            row.texts[2 + i] = ReportNumbers::elevation(values.value(cycleIds.at(i)));
        for (int i = 1; i < n; ++i)
            writeDifference(n + 1 + i,
                            displacementDifferenceText(values.value(cycleIds.at(i)), values.value(cycleIds.at(i - 1)), d));
        if (n > 0)
            writeDifference(2 * n + 1,
                            displacementDifferenceText(values.value(cycleIds.last()), values.value(cycleIds.first()), d));
        rows.write(element.group, row);
        // The rows above the one just written are done with.
        table.freezeRowsBefore(std::min(rows.dataIndex(), rows.nextRow() - 1));
        TemperatureReportTables::printProgress(++done, count);
    }
}

bool DeformationExportTemplateClass::hasRpElements()
{
    loadElements(QStringLiteral("rp_elements"), rpElements);
    return !rpElements.isEmpty();
}

void DeformationExportTemplateClass::fillRpDeformationTable(DocxTable& table)
{
    writeHeader(table);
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
        row.fills[column] = differenceColour(text, d, colorScale, false, colour)
            ? DocxTable::colourText(colour.red(), colour.green(), colour.blue())
            : unshaded;
    };
    int done = 0;
    for (int k = 0; k < count; ++k) {
        const ElementPoint& element = rpElements.at(k);
        row.texts[0] = QString::number(k + 1);
        row.texts[1] = element.name;
        const QStringList values = rpCycleValues(measurements, element.element_id, cycleIds, writeDifference);
        for (int i = 0; i < n; ++i)
            row.texts[2 + i] = ReportNumbers::elevation(values.at(i));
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
    for (int k = 0; k < count; ++k) {
        const ElementPoint& element = rpElements.at(k);
        if (r >= table.rowCount())
            table.appendRow();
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
    const QList<int> elementIds = rowOfElement.keys();
    CycleMeasurements measurements(projectContext().connection(), QStringLiteral("rp_meas"),
                                   QStringLiteral("meas_rp_id"), QVector<int>(elementIds.cbegin(), elementIds.cend()),
                                   cycleIds);
    for (auto it = rowOfElement.cbegin(); it != rowOfElement.cend(); ++it) {
        const QDomElement row = table.row(it.value());
        const QStringList values =
            rpCycleValues(measurements, it.key(), cycleIds, [&](int column, const QString& text, double d) {
                writeDifference(table, row, column, text, d, colorScale, false);
            });
        for (int i = 0; i < n; ++i)
            table.setCellText(it.value(), 2 + i, ReportNumbers::elevation(values.at(i)));
        TemperatureReportTables::printProgress(++done, count);
    }
}
