/*
 * Builds cycle captions from cycleTexts.
 */
#include "reports/ReportConditions.h"

QString ReportConditions::cycleText(int cycle, int index) const
{
    // An unknown cycle gives an empty list, so index 0 already falls to the dash.
    const QStringList texts = cycleTexts.value(cycle);
    return index < texts.size() ? texts.at(index) : QStringLiteral("-");
}

QString ReportConditions::cycleCaption(int cycle) const
{
    return QStringLiteral("Цикл %1 (%2 - %3)").arg(cycleText(cycle, 0), cycleText(cycle, 1), cycleText(cycle, 2));
}
