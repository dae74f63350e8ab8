/*
 * Lets a table cell be edited through a list of captions while the model stores the key behind the
 * chosen one. The list is built from data held in the cell itself, the current key is selected in
 * it, and the choice is written back to the same cell under KeyRole.
 */
#include "docx/VariableListItemDelegate.h"

#include "core/ComboChoice.h"
#include "docx/ExportTemplateClass.h"

#include <QComboBox>

const char* const VariableListItemDelegate::NoVariable = "----";

QWidget* VariableListItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("Не выбрано"), QString::fromLatin1(NoVariable));
    const StringMap captions = index.data(CaptionsRole).value<StringMap>();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it) {
        // Any key containing "separator" becomes a dividing line, and its caption is not shown.
        // The map iterates in key order, so the key also decides where the line falls.
        if (it.key().contains(QLatin1String("separator")))
            combo->insertSeparator(combo->count());
        else
            combo->addItem(it.value(), it.key());
    }
    // findData gives -1 for a key not in the list, which leaves the combo box without a selection.
    combo->setCurrentIndex(combo->findData(index.data(KeyRole).toString(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return combo;
}

void VariableListItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    selectComboData(editor, index.data(KeyRole).toString());
}

void VariableListItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        writeComboChoice(combo, model, index, KeyRole);
}

void VariableListItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
