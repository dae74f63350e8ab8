#pragma once

#include "exchange/ElementImportLines.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <QVector>

// The raw view of an element list file: one row a line, its cells split at the
// separator only when one is shown, as many columns as the line with the most
// cells has. Holds the lines' texts, not an item for each cell, so that a file
// of 100,000 lines costs little more than its text. Its horizontal header keeps
// a caption and a role (Qt::UserRole) for each column; a column without a
// caption shows its number.
class ImportLinesModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the lines and forgets every caption (one reset of the views).
    void setLines(QVector<ImportLine> lines, const QString& separator);
    const QVector<ImportLine>& lines() const { return m_lines; }
    // The cells of line `row`.
    QStringList cellsOf(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Header
    {
        QVariant caption, role;
    };
    QVector<ImportLine> m_lines;
    QString m_separator;
    QVector<Header> m_headers;  // one a column
};
