#include "reports/PositionStateExportTemplate.h"

#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "analytics/TSAnalytics.h"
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

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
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
    loadNorms();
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
        currentPosition = std::make_unique<Position>(id);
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
    if (!document.open(m_docx_path)) {
        setLastExportError(templateError(m_docx_path, document));
        return;
    }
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
        table.setCellText(1, 1, QStringLiteral("Глубина %1 м.").arg(deepMin));
    else
        table.setCellText(1, 1, QStringLiteral("Интервал от %1м. до %2м.")
                                    .arg(deepMin.isEmpty() ? QStringLiteral(" -- ") : deepMin,
                                         deepMax.isEmpty() ? QStringLiteral(" -- ") : deepMax));
    const auto limitRow = [&](int row, double limit, const QStringList& texts) {
        for (int c = 1; c <= 3; ++c)
            table.setCellText(row, c, std::isinf(limit) ? QStringLiteral("--") : texts.value(c - 1));
    };
    // The bounds printed are those the verdicts beside them are judged by
    // (TSCycleAnalytics, DMCycleAnalytics, DMProfileAnalytics), so a reader
    // can check each verdict against the table.
    const double th = a->temperature_h;
    const double tbf = a->temperature_bf;
    limitRow(2, std::isinf(tbf) ? tbf : th,
             {QStringLiteral("не выше %1 °C").arg(number(th, 1)),
              QStringLiteral("выше %1 °C, не выше %2 °C; выше %2 °C при температуре у основания ниже %2 °C")
                  .arg(number(th, 1), number(tbf, 1)),
              QStringLiteral("выше %1 °C у основания").arg(number(tbf, 1))});
    const double s = a->averagediff;
    limitRow(3, s,
             {QStringLiteral("не более %1 см").arg(number(s, 2)),
              QStringLiteral("более %1 см, не более %2 см").arg(number(s, 2), number(1.1 * s, 2)),
              QStringLiteral("более %1 см").arg(number(1.1 * s, 2))});
    // A profile's verdict is by the share of the limit: up to a quarter, up
    // to the limit, beyond it.
    const double rel = a->relativediff;
    limitRow(4, rel,
             {QStringLiteral("не более %1").arg(number(0.25 * rel, 6)),
              QStringLiteral("более %1, не более %2").arg(number(0.25 * rel, 6), number(rel, 6)),
              QStringLiteral("более %1").arg(number(rel, 6))});
}

QString PositionStateExportTemplate::meanTemperatureCaption(const PositionAttributes* attributes)
{
    // The mean is taken over the position's norm interval; without one there is no mean.
    if (!attributes || !attributes->loaded || !std::isfinite(attributes->temperature_deep_min)
        || !std::isfinite(attributes->temperature_deep_max))
        return QStringLiteral("Средняя температура");
    return QStringLiteral("Средняя температура %1-%2 м")
        .arg(QString::number(attributes->temperature_deep_min), QString::number(attributes->temperature_deep_max));
}

void PositionStateExportTemplate::fillThermalStateTable(DocxTable& table)
{
    table.setCellText(0, 6, meanTemperatureCaption(currentPosition->attributes));
    // The template's row under the header is the first cycle's.
    for (int k = 1; k < cycleIds.size(); ++k)
        table.appendRow();
    TSPositionAnalytics analytics(currentPosition.get());
    PositionCycleAnalytics::classify(analytics, *this);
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
        const int categories[] = {4, 0, 1, 2, 3};
        for (int c = 0; c < 5; ++c) {
            const QStringList names = namesOf(cycle.wellsByState.value(categories[c]));
            table.setCellText(row, 1 + c, formatCategoryCell(names.size(), names));
        }
        table.setCellText(row, 6,
                          std::isfinite(cycle.minMean) && std::isfinite(cycle.maxMean)
                              ? QStringLiteral("от %1°C до %2°C").arg(number(cycle.minMean, 1), number(cycle.maxMean, 1))
                              : QStringLiteral("--"));
        table.setCellText(row, 7, stateLabel(cycle.positionState()));
    }
}

void PositionStateExportTemplate::fillDeformationStateTable(DocxTable& table)
{
    // The template's row under the header is the first cycle's.
    for (int k = 1; k < cycleIds.size(); ++k)
        table.appendRow();
    DMPositionAnalytics analytics(currentPosition.get());
    PositionCycleAnalytics::classify(analytics, *this);
    analytics.evaluateProfiles();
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
            const int categories[] = {4, 0, 1, 3};
            for (int c = 0; c < 4; ++c) {
                const QStringList names = namesOf(cycle.marksByState.value(categories[c]));
                table.setCellText(row, 1 + c, formatCategoryCell(names.size(), names));
            }
            if (std::isfinite(cycle.minDisplacement) && std::isfinite(cycle.maxDisplacement))
                table.setCellText(row, 5, QStringLiteral("от %1 мм\nдо %2 мм")
                                              .arg(number(cycle.minDisplacement * 1000, 2),
                                                   number(cycle.maxDisplacement * 1000, 2)));
            marks = cycle.positionState();
            table.setCellText(row, 6, stateLabel(marks));
        }
        int profileState = 4;
        if (profiles.contains(id)) {
            const DMProfileAnalytics& profile = profiles[id];
            if (std::isfinite(profile.minRelative) && std::isfinite(profile.maxRelative))
                table.setCellText(row, 7, QStringLiteral("от %1\nдо %2 ")
                                              .arg(number(profile.minRelative, 6), number(profile.maxRelative, 6)));
            profileState = profile.state;
            table.setCellText(row, 8, stateLabel(profileState));
        }
        table.setCellText(row, 9, stateLabel(attributes ? combinePositionStates(profileState, marks) : 5));
    }
}
