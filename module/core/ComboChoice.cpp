/*
 * Carries a choice between a delegate's combo editor and its model cell, in both directions.
 */
#include "core/ComboChoice.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QSignalBlocker>

void selectComboData(QWidget* editor, const QVariant& data)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    // findData gives -1 when nothing matches, and setCurrentIndex(-1) would clear the combo's
    // choice.
    const int at = combo->findData(data);
    if (at >= 0)
        combo->setCurrentIndex(at);
}

void writeComboChoice(QComboBox* combo, QAbstractItemModel* model, const QModelIndex& index, int dataRole)
{
    {
        const QSignalBlocker blocker(model);
        model->setData(index, combo->currentText(), Qt::DisplayRole);
    }
    // Runs after the blocker's scope has ended, or the views would hear of neither write.
    model->setData(index, combo->currentData(), dataRole);
}
