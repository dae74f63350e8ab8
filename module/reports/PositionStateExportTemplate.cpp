#include "reports/PositionStateExportTemplate.h"

#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "core/MeasuredValues.h"
#include "analytics/NormBands.h"
#include "analytics/TSAnalytics.h"
#include "core/DecimalValue.h"
#include "core/HostOutput.h"
#include "core/NaturalOrder.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "reports/ReportBatchFiles.h"
#include "reports/PositionCycleAnalytics.h"
#include "reports/ReportDocumentExport.h"


#include <algorithm>
#include <cmath>

namespace {

QStringList namesOf(const QList<ElementPoint>& points)
{
    QStringList names;
    for (const ElementPoint& p : points)
        names << p.name;
    return names;
}

// A category cell of the elements in `category` of `byState`. Without a
// norm there are no verdicts to count ("--"): every element is then one
// without a verdict ("НИ"), measured or not, so that none vanishes.
QString categoryText(const QMap<int, QList<ElementPoint>>& byState, int category, int sideState)
{
    if (sideState == NoNorms && category != NoMeasures)
        return QStringLiteral("--");
    QStringList names = namesOf(byState.value(category));
    if (category == NoMeasures)
        names += namesOf(byState.value(NoNorms));
    return formatCategoryCell(names.size(), names);
}

} // namespace

QString formatCategoryCell(int count, const QStringList& names)
{
    if (count == 0)
        return QStringLiteral("0");
    // Names in natural order (ДМ.2 before ДМ.10); a long list is cut with the
    // count of the rest, so 2,000 marks take a line, not hundreds of pages.
    constexpr int shown = 20;
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), naturalLessThan);
    QString list = sorted.mid(0, shown).join(QLatin1Char(' '));
    if (sorted.size() > shown)
        list += QStringLiteral(" … и ещё %1").arg(sorted.size() - shown);
    return QStringLiteral("%1 (%2) ").arg(QString::number(count), list);
}

PositionStateExportTemplate::PositionStateExportTemplate()
{
    describe(QStringLiteral("position_state"), QStringLiteral("Тех. состояние сооружения."), 0,
             ConditionPositionSelector | ConditionCycles | ConditionOutputFolder,
             {{m_key_name, QStringLiteral("Имя позиции"), TextVariable},
              {m_key_norm, QStringLiteral("Тип сооружения"), TextVariable},
              {m_key_norm_table, QStringLiteral("Табл. норм. значений"), TableVariable},
              {m_key_thermal_table, QStringLiteral("Табл. сост. грунтов"), TableVariable},
              {m_key_deformation_table, QStringLiteral("Табл. сост. деформаций"), TableVariable}});
    mergeFiles = true;
}

PositionStateExportTemplate::~PositionStateExportTemplate() = default;

void PositionStateExportTemplate::loadNorms()
{
    normDescriptions.clear();
    normDescriptions.insert(-1, QStringLiteral("--"));
    const sql::Result r =
        sql::exec(projectContext().connection(), QStringLiteral("select norm_id,description from norm_sp22_13330"));
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        normDescriptions.insert(r.text(i, 0).toInt(), r.text(i, 1));
}

void PositionStateExportTemplate::exportBatch()
{
    ReportBatchFiles files(exportFolder);
    for (int id : positionIds) {
        const sql::FailureWatch queries;
        // Read under the document's watch: norms the server refused make no
        // document that names none ("--").
        loadNorms();
        RowsRead<std::unique_ptr<Position>> read = Position::readWhole(id);
        // A position whose rows were refused is no position missing: its sheet is
        // said not made, naming who holds the table, and the batch stops there
        // (the next positions would wait on the same table) with nothing merged.
        if (!read) {
            hostPrint(QStringLiteral("Ведомость позиции id=%1 не создана: %2").arg(id).arg(read.why()));
            m_export_written = false;
            return;
        }
        currentPosition = std::move(*read);
        if (currentPosition->loaded) {
            const QString path = files.pathFor(currentPosition->name, id);
            exportPosition(path, queries);
            files.add(path);
        }
        currentPosition.reset();
    }
    m_export_written = ReportDocumentExport::mergeBatch(files, mergeFiles, mergedFilePath, overwriteFiles);
}

void PositionStateExportTemplate::exportPosition(const QString& path, const sql::FailureWatch& queries)
{
    if (!currentPosition)
        return;
    DocxTemplate document;
    if (!openTemplate(document))
        return;
    ReportDocumentExport::fillTaggedTables(
        *this, document,
        {{m_key_norm_table, [this](DocxTable& table) { fillNormTable(table); }},
         {m_key_deformation_table, [this](DocxTable& table) { fillDeformationStateTable(table); }},
         {m_key_thermal_table, [this](DocxTable& table) { fillThermalStateTable(table); }}});
    ReportDocumentExport::writeBoundText(*this, document, m_key_name, currentPosition->name);
    // The header names the document's own position, not the current one.
    const sql::Result part = sql::execParams(
        projectContext().connection(),
        QStringLiteral("select object, subobject from positions left join subobjects using (subobject_id) "
                       "left join objects using (object_id) where position_id = $1"),
        {currentPosition->position_id});
    const bool named = part.tuplesOk() && part.rows() == 1;
    ReportDocumentExport::writeBoundText(*this, document, m_key_object_name, named ? part.text(0, 0) : QString());
    ReportDocumentExport::writeBoundText(*this, document, m_key_subobject_name, named ? part.text(0, 1) : QString());
    ReportDocumentExport::writeBoundText(*this, document, m_key_position_name, currentPosition->name);
    const PositionAttributes* attributes = currentPosition->attributes;
    ReportDocumentExport::writeBoundText(
        *this, document, m_key_norm,
        attributes && attributes->loaded ? normDescriptions.value(attributes->norm_id) : QString());
    ReportDocumentExport::saveBatchDocument(*this, document, path, overwriteFiles, queries);
    document.close();
}

void PositionStateExportTemplate::fillNormTable(DocxTable& table)
{
    const PositionAttributes* a = currentPosition->attributes;
    if (!a || !a->loaded) {
        table.setCellText(1, 1, QStringLiteral("--"));
        for (int r = 2; r < table.rowCount(); ++r)
            for (int c = 1; c < table.columnCount(); ++c)
                table.setCellText(r, c, QStringLiteral("--"));
        return;
    }
    const QString deepMin = a->deepMinText();
    const QString deepMax = a->deepMaxText();
    if (deepMin.isEmpty() && deepMax.isEmpty())
        table.setCellText(1, 1, QStringLiteral("не задан"));
    else if (deepMin == deepMax)
        table.setCellText(1, 1, QStringLiteral("Глубина %1 м").arg(deepMin));
    else
        table.setCellText(1, 1, QStringLiteral("Интервал от %1 м до %2 м")
                                    .arg(deepMin.isEmpty() ? QStringLiteral(" -- ") : deepMin,
                                         deepMax.isEmpty() ? QStringLiteral(" -- ") : deepMax));
    // The bounds printed are those the verdicts beside them are judged by,
    // in the same words (NormBands.h), so a reader can check each verdict
    // against the table; the split of ОР I from ОР II is printed too.
    const auto limitRow = [&](int row, const QStringList& texts) {
        for (int c = 1; c <= 3; ++c)
            table.setCellText(row, c, texts.value(c - 1));
    };
    limitRow(2, normbands::groundTemperatureTexts(a->temperature_h, a->temperature_bf));
    limitRow(3, normbands::settlementTexts(a->averagediff));
    limitRow(4, normbands::relativeSettlementTexts(a->relativediff));
}

QString PositionStateExportTemplate::meanTemperatureCaption(const PositionAttributes* attributes)
{
    // The mean is taken over the position's norm interval; without one there is no mean.
    if (!attributes || !attributes->loaded || !std::isfinite(attributes->temperature_deep_min)
        || !std::isfinite(attributes->temperature_deep_max))
        return QStringLiteral("Средняя температура");
    return QStringLiteral("Средняя температура %1-%2 м")
        .arg(decimal::entered(attributes->temperature_deep_min, 0), decimal::entered(attributes->temperature_deep_max, 0));
}

void PositionStateExportTemplate::fillThermalStateTable(DocxTable& table)
{
    table.setCellText(0, 6, meanTemperatureCaption(currentPosition->attributes));
    // The template's row under the header is the first cycle's.
    for (int k = 1; k < cycleIds.size(); ++k)
        table.appendRow();
    TSPositionAnalytics analytics(currentPosition.get());
    // Refused, the report's FailureWatch has noted why and no document is written.
    if (!PositionCycleAnalytics::classify(analytics, *this))
        return;
    const QMap<int, TSCycleAnalytics> cycles = analytics.cycles();
    for (int k = 0; k < cycleIds.size(); ++k) {
        const int row = 2 + k;
        const int id = cycleIds.at(k);
        table.setCellText(row, 0, QStringLiteral("Цикл %1").arg(cycleText(id, 0)));
        if (!cycles.contains(id)) {
            for (int c = 1; c <= 7; ++c)
                table.setCellText(row, c, QStringLiteral("--"));
            continue;
        }
        const TSCycleAnalytics& cycle = cycles[id];
        const int state = cycle.positionState();
        const int categories[] = {4, 0, 1, 2, 3};
        for (int c = 0; c < 5; ++c)
            table.setCellText(row, 1 + c, categoryText(cycle.wellsByState, categories[c], state));
        table.setCellText(row, 6,
                          std::isfinite(cycle.minMean) && std::isfinite(cycle.maxMean)
                              ? QStringLiteral("от %1 °C до %2 °C")
                                    .arg(DecimalValue::of(cycle.minMean).text(cycle.meanDecimals),
                                         DecimalValue::of(cycle.maxMean).text(cycle.meanDecimals))
                              : QStringLiteral("--"));
        table.setCellText(row, 7, verdictText(state));
    }
}

void PositionStateExportTemplate::fillDeformationStateTable(DocxTable& table)
{
    // The template's row under the header is the first cycle's.
    for (int k = 1; k < cycleIds.size(); ++k)
        table.appendRow();
    DMPositionAnalytics analytics(currentPosition.get());
    // Refused, the report's FailureWatch has noted why and no document is written.
    if (!PositionCycleAnalytics::classify(analytics, *this) || !analytics.evaluateProfiles())
        return;
    const QMap<int, DMCycleAnalytics> cycles = analytics.cycles();
    const QMap<int, DMProfileAnalytics> profiles = analytics.profileStatesByCycle();
    const bool attributes = currentPosition->attributes && currentPosition->attributes->loaded;
    for (int k = 0; k < cycleIds.size(); ++k) {
        const int row = 2 + k;
        const int id = cycleIds.at(k);
        for (int c = 0; c <= 9; ++c)
            table.setCellText(row, c, QStringLiteral("--"));
        table.setCellText(row, 0, QStringLiteral("Цикл %1").arg(cycleText(id, 0)));
        int marks = 4;
        if (cycles.contains(id)) {
            const DMCycleAnalytics& cycle = cycles[id];
            marks = cycle.positionState();
            const int categories[] = {4, 0, 1, 3};
            for (int c = 0; c < 4; ++c)
                table.setCellText(row, 1 + c, categoryText(cycle.marksByState, categories[c], marks));
            if (std::isfinite(cycle.minDisplacement) && std::isfinite(cycle.maxDisplacement))
                table.setCellText(row, 5, QStringLiteral("от %1 мм\nдо %2 мм")
                                              .arg(measured::millimetres(cycle.minDisplacement, 2),
                                                   measured::millimetres(cycle.maxDisplacement, 2)));
            table.setCellText(row, 6, verdictText(marks));
        }
        int profileState = 4;
        if (profiles.contains(id)) {
            const DMProfileAnalytics& profile = profiles[id];
            if (std::isfinite(profile.minRelative) && std::isfinite(profile.maxRelative))
                table.setCellText(row, 7, QStringLiteral("от %1\nдо %2 ")
                                              .arg(decimal::fixed(profile.minRelative, 6), decimal::fixed(profile.maxRelative, 6)));
            profileState = profile.state;
            table.setCellText(row, 8, verdictText(profileState));
        }
        table.setCellText(row, 9, verdictText(attributes ? combinePositionStates(profileState, marks) : NoNorms));
    }
}
