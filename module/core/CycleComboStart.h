#pragma once

class QComboBox;

// Puts two cycle combos (items in cycle order, the cycle id as item data) at
// the cycles a form starts with: the project's base and current cycles when
// the combos list them; otherwise the earliest cycle as base and the latest as
// current, so that a project without chosen cycles does not compare a cycle
// with itself.
void selectStartingCycles(QComboBox* base, QComboBox* current, int projectBase, int projectCurrent);

// Puts the two cycle combos at the project's base and current cycles where
// they list them; a combo that does not keeps its entry.
void selectProjectCycles(QComboBox* base, QComboBox* current, int projectBase, int projectCurrent);
