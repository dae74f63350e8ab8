/*
 * Takes either kind of analytics through one fixed order, cycle texts and ids, then reading, then
 * classifying, so that cycles() can be used once the call succeeds.
 */
#include "reports/PositionCycleAnalytics.h"

#include "analytics/DMAnalytics.h"
#include "analytics/TSAnalytics.h"
#include "reports/ReportConditions.h"

namespace PositionCycleAnalytics {

RowsRead<ReadDone> classify(TSPositionAnalytics& thermal, const ReportConditions& conditions)
{
    thermal.cycleMap = conditions.cycleTexts;
    thermal.setCycleIds(conditions.cycleIds);
    if (RowsRead<ReadDone> read = thermal.read(); !read)
        return read;
    thermal.classifyCycles();
    return ReadDone{};
}

RowsRead<ReadDone> classify(DMPositionAnalytics& deformation, const ReportConditions& conditions)
{
    deformation.cycleMap = conditions.cycleTexts;
    deformation.addCycleIds(conditions.cycleIds);
    // A refusal is passed on unchanged, with its reason, before classifyCycles could work on
    // incomplete measurements.
    if (RowsRead<ReadDone> read = deformation.read(); !read)
        return read;
    deformation.classifyCycles();
    return ReadDone{};
}

} // namespace PositionCycleAnalytics
