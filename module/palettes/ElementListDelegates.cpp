/*
 * Edits a table cell through a combo filled from the choices the cell itself carries. The base
 * delegate creates the combo, selects the stored id and writes the choice back, calling the
 * virtual choiceCombo and cellId for the map type and the id type. The position delegate overrides
 * these two and the write, which also records the id being replaced.
 */
#include "palettes/ElementListDelegates.h"

#include "core/ComboChoice.h"
#include "palettes/ElementMaps.h"

#include <QComboBox>

namespace {

constexpr int IdRole = Qt::UserRole;
constexpr int PreviousRole = Qt::UserRole + 1;
constexpr int ChoicesRole = Qt::UserRole + 2;

template <class Map>
QComboBox* comboOfChoices(QWidget* parent, const QModelIndex& index)
{
    auto* combo = new QComboBox(parent);
    const Map choices = index.data(ChoicesRole).value<Map>();
    // A cell without choices yields an empty map, so the combo has no items and no current index.
    for (auto it = choices.constBegin(); it != choices.constEnd(); ++it)
        combo->addItem(it.value(), it.key());
    return combo;
}

} // namespace

QWidget* ElementListItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    QComboBox* combo = choiceCombo(parent, index);
    // Adding items made the first one current; findData gives -1 for an unknown id, which clears
    // that, so setModelData won't write a choice nobody made.
    combo->setCurrentIndex(combo->findData(cellId(index)));
    return combo;
}

void ElementListItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    selectComboData(editor, cellId(index));
}

void ElementListItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // An editor left without a chosen item (an id missing from the choices, an empty
    // catalogue) writes nothing: the cell keeps its stored id.
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (combo && combo->currentIndex() >= 0)
        writeComboChoice(combo, model, index, IdRole);
}

void ElementListItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

QComboBox* ElementListItemDelegate::choiceCombo(QWidget* parent, const QModelIndex& index) const
{
    return comboOfChoices<StringMap>(parent, index);
}

QVariant ElementListItemDelegate::cellId(const QModelIndex& index) const
{
    return index.data(IdRole).toString();
}

void ElementPositionItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                               const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    // Must come before the new id is written: going from position 3 to 7 leaves 3 here and 7 in
    // the id role.
    model->setData(index, index.data(IdRole).toInt(), PreviousRole);
    writeComboChoice(combo, model, index, IdRole);
}

QComboBox* ElementPositionItemDelegate::choiceCombo(QWidget* parent, const QModelIndex& index) const
{
    return comboOfChoices<ComboData>(parent, index);
}

QVariant ElementPositionItemDelegate::cellId(const QModelIndex& index) const
{
    // A missing id becomes 0, which selects nothing unless the choices hold 0.
    return index.data(IdRole).toInt();
}
