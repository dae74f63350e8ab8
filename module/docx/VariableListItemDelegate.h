#pragma once

#include <QItemDelegate>

// The combo-box editor of the variable column of the template editor: "Не
// выбрано" and the captions of the cell's variables (role 258), with a
// divider for every separator key; the chosen key goes to role 256.
class VariableListItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int CaptionsRole = Qt::UserRole + 2;
    static const char* const NoVariable; // "----"
};
