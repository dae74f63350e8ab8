#pragma once

#include "exchange/ElementImportLines.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// The models of the element import dialog's two tables: the file's lines as they are, and the
// preview of what each line gives.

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
    // The cells of line `row`.
    QStringList cellsOf(int row) const;
    // The lines as set.
    const QVector<ImportLine>& lines() const { return m_lines; }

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

// The rows of a preview, built a line at a time. A line kept as texts has every cell's text in one
// string, so that a preview of 100,000 lines holds a few blocks, not an item (and a string) for each
// cell; a line shown from a row (addMadeRow) keeps nothing but the row's place, its texts made only
// when a view asks for them, so that the import's preview holds its rows once (those the run writes).
class ImportPreviewRows
{
public:
    // The texts of a row given by setMadeRows.
    using RowTexts = std::function<QStringList(const ImportRow&)>;

    // Room for `lines` lines, `keptCells` cells of them kept as texts.
    void reserve(int lines, int keptCells);
    // A line of these texts, the cells given a colour (by column) drawn in it.
    void addRow(const QStringList& texts, const QHash<int, QColor>& colors = {});
    // A line showing row `at` of those setMadeRows gives.
    void addMadeRow(int at);
    // The rows addMadeRow names and what makes their texts.
    void setMadeRows(QVector<ImportRow> rows, RowTexts texts);
    int rowCount() const { return m_lines.size(); }

private:
    friend class ImportPreviewModel;
    QString m_text;
    QVector<int> m_cellStart{0};  // each kept cell's first character in m_text, and the end of the last
    QVector<int> m_rowStart{0};   // each kept line's first cell, and the end of the last
    QHash<int, QColor> m_colors;  // by kept cell
    QVector<int> m_lines;         // each line: its made row (0 and above), or -1 less its kept line
    QVector<ImportRow> m_made;
    RowTexts m_madeTexts;
};

// The preview table: the rows given, under the headers given; a row shows as many of its texts as
// there are columns, a coloured cell in its colour. Read-only.
class ImportPreviewModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The columns; the rows are kept.
    void setHeaders(const QStringList& headers);
    // Replaces every row (one reset of the views).
    void setRows(ImportPreviewRows rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    ImportPreviewRows m_rows;
};
