#include "docx/VariableListItemDelegate.h"

#include "docx/ExportTemplateClass.h"

#include <QComboBox>

const char* const VariableListItemDelegate::NoVariable = "----";

QWidget* VariableListItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("Не выбрано"), QString::fromLatin1(NoVariable));
    const StringMap captions = index.data(CaptionsRole).value<StringMap>();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it) {
        if (it.key().contains(QLatin1String("separator")))
            combo->insertSeparator(combo->count());
        else
            combo->addItem(it.value(), it.key());
    }
    combo->setCurrentIndex(combo->findData(index.data(KeyRole).toString(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return combo;
}

void VariableListItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const int found = combo->findData(index.data(KeyRole).toString(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void VariableListItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    // Both values are in place before views hear of the change.
    const bool blocked = model->blockSignals(true);
    model->setData(index, combo->currentText(), Qt::DisplayRole);
    model->blockSignals(blocked);
    model->setData(index, combo->currentData(), KeyRole);
}

void VariableListItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
