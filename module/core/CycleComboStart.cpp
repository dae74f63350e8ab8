/*
 * Moves the selection of two combo boxes by looking ids up in their item data, without adding or
 * removing items.
 */
#include "core/CycleComboStart.h"

#include <QComboBox>

void selectStartingCycles(QComboBox* base, QComboBox* current, int projectBase, int projectCurrent)
{
    if (base && base->count() > 0) {
        const int index = base->findData(projectBase);
        base->setCurrentIndex(index >= 0 ? index : 0);
    }
    if (current && current->count() > 0) {
        const int index = current->findData(projectCurrent);
        current->setCurrentIndex(index >= 0 ? index : current->count() - 1);
    }
}

// Both pointers must be non-null here, since neither is checked.
void selectProjectCycles(QComboBox* base, QComboBox* current, int projectBase, int projectCurrent)
{
    for (const auto& wanted : {qMakePair(base, projectBase), qMakePair(current, projectCurrent)}) {
        const int index = wanted.first->findData(wanted.second);
        // findData gives -1 for an unlisted id, and setCurrentIndex(-1) would clear the selection.
        if (index >= 0)
            wanted.first->setCurrentIndex(index);
    }
}
