/*
 * Builds the generator's template objects and answers, from a kind's type string, which condition
 * rows it reads, whether it is a batch and whether it needs cycles. The three lookups keep
 * separate lists of exact, case-sensitive strings, so a new kind must be entered in each that
 * applies. A string none of them knows reads no row, is no batch and needs no cycles.
 */
#include "reports/ReportKinds.h"

#include "docx/ExportTemplateClass.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ElementListExportTemplateClass.h"
#include "reports/InspectionsExportTemplateClass.h"
#include "reports/PositionAnalyticExportTemplateClass.h"
#include "reports/PositionStateExportTemplate.h"
#include "reports/TSPassportExportTemplate.h"
#include "reports/TempDiffExportTemplateClass.h"
#include "reports/TemperaturesExportTemplateClass.h"

#include <QHash>
#include <QSet>

std::vector<std::unique_ptr<ExportTemplateClass>> makeReportTemplates()
{
    std::vector<std::unique_ptr<ExportTemplateClass>> kinds;
    kinds.push_back(std::make_unique<ExportTemplateClass>());
    kinds.push_back(std::make_unique<ElementListExportTemplateClass>());
    kinds.push_back(std::make_unique<TSPassportExportTemplate>());
    kinds.push_back(std::make_unique<DeformationExportTemplateClass>());
    kinds.push_back(std::make_unique<TemperaturesExportTemplateClass>());
    kinds.push_back(std::make_unique<TempDiffExportTemplateClass>());
    kinds.push_back(std::make_unique<InspectionsExportTemplateClass>());
    kinds.push_back(std::make_unique<PositionStateExportTemplate>());
    kinds.push_back(std::make_unique<PositionAnalyticExportTemplateClass>());
    return kinds;
}

bool reportKindReadsRow(const QString& type, int bit)
{
    // The kinds with ConditionOutputFolder are the same two that isBatchReportKind accepts, since
    // a batch is written into a folder; keep both in step.
    static const QHash<QString, int> rows = {
        {QStringLiteral("ts_passport"), ConditionElementFilter | ConditionCycles | ConditionOutputFolder},
        {QStringLiteral("deformations"), ConditionCycles | ConditionDeformationColormap | ConditionProjectPart},
        {QStringLiteral("ts_temperatures"),
         ConditionSingleCycle | ConditionTemperatureColormap | ConditionProjectPart},
        {QStringLiteral("ts_temp_diff"),
         ConditionCycles | ConditionTemperatureDifferenceColormap | ConditionProjectPart},
        {QStringLiteral("inspections"), ConditionSingleCycle | ConditionProjectPart | ConditionDefectsOnly},
        {QStringLiteral("lists"), ConditionProjectPart},
        {QStringLiteral("position_state"), ConditionCycles | ConditionPositionSelector | ConditionOutputFolder},
        {QStringLiteral("position_summary"), ConditionCycles},
    };
    // An unlisted type gets the mask 0 and so false. "lists" holds ConditionProjectPart alone, so
    // asking it for ConditionCycles gives false too.
    return (rows.value(type, 0) & bit) != 0;
}

bool isBatchReportKind(const QString& type)
{
    return type == QLatin1String("ts_passport") || type == QLatin1String("position_state");
}

bool reportKindNeedsCycles(const QString& type)
{
    // Each kind here also reads ConditionCycles or ConditionSingleCycle in the table above. The
    // batch kinds read ConditionCycles but do not depend on it, so they are absent.
    static const QSet<QString> kinds = {QStringLiteral("deformations"), QStringLiteral("ts_temperatures"),
                                        QStringLiteral("ts_temp_diff"), QStringLiteral("inspections"),
                                        QStringLiteral("position_summary")};
    return kinds.contains(type);
}
