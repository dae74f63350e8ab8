#pragma once

#include "maps/temperature/TemperatureSeries.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <functional>

// One cell of a series table: its text, and whether the value was
// interpolated (shown in green) rather than read.
struct SeriesCell
{
    QString text;
    bool interpolated = false;
};

// The cell of a series at a key: the reading there ("--" when it is not
// finite); else the value interpolated at the key, marked; else "--". Values
// at `decimals` places (mapTemperatureDecimals of the series).
SeriesCell seriesCellAt(const TemperatureSeries& series, double key, int decimals);

// The read-only table of the wells' series: one row per key, the key (two
// decimals) in the first column, then one column per well. The cells are made
// when the view asks for them, so a table of many keys and many wells holds no
// item per cell.
class SeriesTableModel : public QAbstractTableModel
{
public:
    // The cell of well column `column` (0 = first well) at `key`.
    using CellFunction = std::function<SeriesCell(int column, double key)>;

    explicit SeriesTableModel(QObject* parent = nullptr);

    // Replaces the whole table; the keys are shown in the order given.
    void reset(const QString& keyHeader, const QStringList& wellHeaders, QVector<double> keys, CellFunction cell,
               Qt::Alignment keyAlignment = Qt::AlignCenter);
    void clear();

    // The text shown in a cell (column 0 is the key).
    QString cellText(int row, int column) const;
    const QVector<double>& keys() const { return m_keys; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_headers;
    QVector<double> m_keys;
    CellFunction m_cell;
    Qt::Alignment m_keyAlignment = Qt::AlignCenter;
};
