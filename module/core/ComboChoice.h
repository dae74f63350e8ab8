#pragma once

class QAbstractItemModel;
class QComboBox;
class QModelIndex;
class QVariant;
class QWidget;

// What the item delegates that edit a cell with a combo of choices share: the
// choice's text is shown in the cell, its data kept under a role of the cell.

// Makes the editor's current item the one holding `data` (Qt::UserRole, exact
// match); an editor that is no combo, or data no item holds, stays as it is.
void selectComboData(QWidget* editor, const QVariant& data);

// Writes the combo's current text (Qt::DisplayRole) and then its data
// (`dataRole`): the text goes in unheard, so the views hear of the change
// once, with both in place.
void writeComboChoice(QComboBox* combo, QAbstractItemModel* model, const QModelIndex& index, int dataRole);
