#pragma once

#include "measures/MeasureFileLines.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QString>
#include <QStringList>

// The raw view of a measurement file: one row per line, its fields split at
// the separator when a cell is shown, as many columns as the longest line has
// fields. Holds the file's bytes, not a string per line nor a cell object per
// field, so that a file of 100,000 lines costs little more than its size; a
// line is decoded when one of its cells is shown. Of a line longer
// than kMeasureLineLimit only that many characters are shown. A line that
// gives no row tells why in its tooltip.
class RawLinesModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the lines (one reset of the views).
    void setText(MeasureFileText text, const QString& separator);
    void setLines(const QStringList& lines, const QString& separator)
    {
        setText(MeasureFileText::fromLines(lines), separator);
    }
    void clear() { setText({}, m_separator); }
    // Why each line (by index) gives no row; replaces those known.
    void setLineFaults(const QMap<int, QString>& faults);
    const MeasureFileText& text() const { return m_text; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    MeasureFileText m_text;
    QMap<int, QString> m_faults;
    QString m_separator;
    int m_columns = 0;
};
