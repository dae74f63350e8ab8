#pragma once

#include "palettes/ElementListModel.h"

#include <QModelIndex>

// A cell of the element list's table model, read and edited as a user's edit reaches it.
struct ListCell
{
    QModelIndex index;

    bool isValid() const { return index.isValid(); }
    int column() const { return index.column(); }
    QString text() const { return index.data().toString(); }
    QVariant data(int role) const { return index.data(role); }
    bool isEditable() const { return index.flags() & Qt::ItemIsEditable; }
    int textAlignment() const { return index.data(Qt::TextAlignmentRole).toInt(); }
    void setText(const QString& text) const
    {
        const_cast<QAbstractItemModel*>(index.model())->setData(index, text, Qt::EditRole);
    }
};

inline ListCell listCell(const ElementListModel* model, int row, int column)
{
    return {model->index(row, column)};
}
