/*
 * Lets a layer's EGE be chosen from a combo box. The entries come from the map under Qt::UserRole
 * + 2, id text to label, and the chosen id is read from and written back to Qt::UserRole.
 */
#include "kinds/geology/IGSLayerEGEDelegate.h"

#include "core/ComboChoice.h"

#include <QComboBox>

IGSLayerEGEDelegate::~IGSLayerEGEDelegate() = default;

QWidget* IGSLayerEGEDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* combo = new QComboBox(parent);
    // The keys are ids written as text, so they come in text order ("10" before "2").
    const QVariantMap choices = index.data(Qt::UserRole + 2).toMap();
    for (auto it = choices.constBegin(); it != choices.constEnd(); ++it)
        combo->addItem(it.value().toString(), it.key().toInt());
    // findData gives -1 when the stored id is not among the choices; the index is then left as it
    // was after filling, since setting -1 would clear the selection.
    const int current = combo->findData(index.data(Qt::UserRole));
    if (current >= 0)
        combo->setCurrentIndex(current);
    return combo;
}

void IGSLayerEGEDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    selectComboData(editor, index.data(Qt::UserRole));
}

void IGSLayerEGEDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        writeComboChoice(combo, model, index, Qt::UserRole);
}

void IGSLayerEGEDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
