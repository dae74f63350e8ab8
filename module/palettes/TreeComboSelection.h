#pragma once

#include <QString>

class QComboBox;

// Makes the first item of the combo's model tree (each item before its
// children, siblings in order) whose text equals the text exactly the combo's
// current item, so that a combo whose pop-up is a tree shows a nested item.
// False, with the current item kept, when no item has that text.
bool selectTreeComboItemByText(QComboBox* combo, const QString& text);
