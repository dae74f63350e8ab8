#pragma once

#include <QVariant>

class QComboBox;

// Selects the item holding the stored value; a value without an item gets
// one of its own (its text the value), so that saving keeps what is stored
// instead of the first item.
void selectStoredValue(QComboBox* combo, const QVariant& stored);
