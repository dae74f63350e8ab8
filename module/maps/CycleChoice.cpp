/*
 * Fills cycle combos and selects a cycle by the id held as item data.
 */
#include "maps/CycleChoice.h"

#include "core/ProjectContext.h"

#include <QComboBox>

void selectCycle(QComboBox* combo, int cycleId)
{
    const int index = combo->findData(cycleId);
    // An unlisted id gives -1, and setting that index would clear the current choice.
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void fillCycleCombos(const QVector<QPair<QComboBox*, int>>& combos)
{
    const ProjectContext& ctx = projectContext();
    for (const auto& combo : combos)
        ctx.fillCyclesCombo(combo.first, QStringLiteral("-"));
    for (const auto& combo : combos)
        selectCycle(combo.first, combo.second);
}
