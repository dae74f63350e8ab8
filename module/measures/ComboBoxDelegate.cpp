/*
 * Lets a table cell that stores an id be edited through a combo box, finding entries by id and not
 * by their text.
 */
#include "measures/ComboBoxDelegate.h"

#include "core/ComboChoice.h"

#include <QComboBox>

ComboBoxDelegate::ComboBoxDelegate(const LookupList& items, QObject* parent)
    : QItemDelegate(parent), m_items(items)
{
}

ComboBoxDelegate::~ComboBoxDelegate() = default;

QWidget* ComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("Не установлено"), -1);
    for (const LookupItem& item : m_items)
        combo->addItem(lookupDisplayText(item.text), item.id);
    // findData gives -1 for an id that is not in the list, which leaves the combo without a
    // selection until setEditorData picks an entry.
    combo->setCurrentIndex(combo->findData(index.data(Qt::UserRole).toInt(), Qt::UserRole, Qt::MatchExactly));
    return combo;
}

void ComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const int found = combo->findData(index.data(Qt::UserRole).toInt(), Qt::UserRole, Qt::MatchExactly);
    // An unknown id falls back to entry 0, "Не установлено". A cell without an id reads as 0
    // through toInt, so it lands there too unless an item has the id 0.
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void ComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (combo && model)
        writeComboChoice(combo, model, index, Qt::UserRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
