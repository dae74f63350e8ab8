#pragma once

#include <QItemDelegate>

class QComboBox;

// Combo editors of the element table: each cell carries its choices in the
// user role + 2 (a StringMap for types and states, a ComboData for positions)
// and its id in the user role; the editor writes back the name and the id.
class ElementListItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    ~ElementListItemDelegate() override = default;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // A combo of the cell's choices (names shown, ids as data).
    virtual QComboBox* choiceCombo(QWidget* parent, const QModelIndex& index) const;
    // The cell's id as the combo's data holds it.
    virtual QVariant cellId(const QModelIndex& index) const;
};

// The position editor: its choices are a ComboData, and it also keeps the
// position before the edit in the user role + 1, so the edit handler
// compares the chosen position with it.
class ElementPositionItemDelegate : public ElementListItemDelegate
{
    Q_OBJECT
public:
    using ElementListItemDelegate::ElementListItemDelegate;
    ~ElementPositionItemDelegate() override = default;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    QComboBox* choiceCombo(QWidget* parent, const QModelIndex& index) const override;
    QVariant cellId(const QModelIndex& index) const override;
};
