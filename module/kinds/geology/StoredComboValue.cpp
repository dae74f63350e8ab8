/*
 * Looks the stored value up among the items' data, not their texts, before falling back to
 * appending it.
 */
#include "kinds/geology/StoredComboValue.h"

#include <QComboBox>

void selectStoredValue(QComboBox* combo, const QVariant& stored)
{
    int index = combo->findData(stored);
    if (index < 0) {
        combo->addItem(stored.toString(), stored);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}
