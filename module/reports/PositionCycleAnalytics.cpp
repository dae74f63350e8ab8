#include "reports/PositionCycleAnalytics.h"

#include "analytics/DMAnalytics.h"
#include "analytics/TSAnalytics.h"
#include "reports/ReportConditions.h"

namespace PositionCycleAnalytics {

void classify(TSPositionAnalytics& thermal, const ReportConditions& conditions)
{
    thermal.cycleMap = conditions.cycleTexts;
    thermal.setCycleIds(conditions.cycleIds);
    thermal.load();
    thermal.classifyCycles();
}

void classify(DMPositionAnalytics& deformation, const ReportConditions& conditions)
{
    deformation.cycleMap = conditions.cycleTexts;
    deformation.addCycleIds(conditions.cycleIds);
    deformation.load();
    deformation.classifyCycles();
}

} // namespace PositionCycleAnalytics
