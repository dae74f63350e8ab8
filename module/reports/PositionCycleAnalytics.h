#pragma once

#include "core/RowsRead.h"

class DMPositionAnalytics;
class TSPositionAnalytics;
struct ReportConditions;

// The position reports read a position's states cycle by cycle the same way:
// the analytics get the report's cycle texts and cycles, read the
// measurements and classify each cycle. Refused, why, naming who holds the
// table, and no cycle classified: no state is to be reported.
namespace PositionCycleAnalytics {

[[nodiscard]] RowsRead<ReadDone> classify(TSPositionAnalytics& thermal, const ReportConditions& conditions);
[[nodiscard]] RowsRead<ReadDone> classify(DMPositionAnalytics& deformation, const ReportConditions& conditions);

} // namespace PositionCycleAnalytics
