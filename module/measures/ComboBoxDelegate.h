#pragma once

#include "measures/LookupItem.h"

#include <QItemDelegate>

// Edits an id cell of an import preview by choosing from a lookup list: the
// cell shows the chosen text and keeps the id under Qt::UserRole. The editor
// offers "Не установлено" (id -1) first, then the list's entries with " | "
// shown as " - ".
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    ComboBoxDelegate(const LookupList& items, QObject* parent);
    ~ComboBoxDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Text first with the model's signals blocked, then the id: listeners get
    // one change notification, after both are in place.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    const LookupList& items() const { return m_items; }

private:
    LookupList m_items;
};
