#pragma once

#include <QAbstractTableModel>
#include <QMap>
#include <QString>
#include <QStringList>

// The raw view of a measurement file: one row per line, its fields split at
// the separator when a cell is shown, as many columns as the longest line has
// fields. Holds the lines themselves, not a cell object per field, so that a
// file of 100,000 lines costs little more than its text. Of a line longer
// than kMeasureLineLimit only that many characters are shown. A line that
// gives no row tells why in its tooltip.
class RawLinesModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the lines (one reset of the views).
    void setLines(const QStringList& lines, const QString& separator);
    void clear() { setLines({}, m_separator); }
    // Why each line (by index) gives no row; replaces those known.
    void setLineFaults(const QMap<int, QString>& faults);
    const QStringList& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_lines;
    QMap<int, QString> m_faults;
    QString m_separator;
    int m_columns = 0;
};
