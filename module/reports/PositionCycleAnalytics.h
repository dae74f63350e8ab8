#pragma once

class DMPositionAnalytics;
class TSPositionAnalytics;
struct ReportConditions;

// The position reports read a position's states cycle by cycle the same way:
// the analytics get the report's cycle texts and cycles, load the
// measurements and classify each cycle.
namespace PositionCycleAnalytics {

void classify(TSPositionAnalytics& thermal, const ReportConditions& conditions);
void classify(DMPositionAnalytics& deformation, const ReportConditions& conditions);

} // namespace PositionCycleAnalytics
