#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

// One cell of an import's preview as a test reads and edits it: through the
// model, as the view and its delegates do.
class PreviewCell
{
public:
    PreviewCell(QAbstractItemModel* model, int row, int column) : m_model(model), m_index(model->index(row, column)) {}

    QString text() const { return m_index.data().toString(); }
    QVariant data(int role) const { return m_index.data(role); }
    Qt::CheckState checkState() const { return Qt::CheckState(m_index.data(Qt::CheckStateRole).toInt()); }
    bool isEnabled() const { return m_model->flags(m_index) & Qt::ItemIsEnabled; }
    bool isEditable() const { return m_model->flags(m_index) & Qt::ItemIsEditable; }
    void setText(const QString& text) { m_model->setData(m_index, text, Qt::DisplayRole); }
    void setData(const QVariant& value, int role) { m_model->setData(m_index, value, role); }
    void setCheckState(Qt::CheckState state) { m_model->setData(m_index, state, Qt::CheckStateRole); }

private:
    QAbstractItemModel* m_model;
    QModelIndex m_index;
};
