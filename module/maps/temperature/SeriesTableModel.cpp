/*
 * Shows the series of several wells side by side, computing each cell on request instead of
 * storing it. The model keeps the headers, the keys and a function; data() turns a column and a
 * key into a call of that function. seriesCellAt() is a ready rule for such a function, telling
 * readings from interpolated values. The function must stay valid until the next reset() or
 * clear().
 */
#include "maps/temperature/SeriesTableModel.h"

#include "maps/temperature/TemperatureTexts.h"

#include <QBrush>
#include <QColor>

#include <cmath>

SeriesCell seriesCellAt(const TemperatureSeries& series, double key, int decimals)
{
    // An exact key match wins even when the reading is not finite: it shows "--" and is not
    // replaced by an interpolated value.
    const auto found = series.constFind(key);
    if (found != series.constEnd())
        return {std::isfinite(found.value()) ? temperatureCellText(found.value(), decimals) : QStringLiteral("--"),
                false};
    if (const auto value = interpolateSeriesAsRead(series, key))
        return {temperatureCellText(*value, decimals), true};
    return {QStringLiteral("--"), false};
}

SeriesTableModel::SeriesTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SeriesTableModel::reset(const QString& keyHeader, const QStringList& wellHeaders, QVector<double> keys,
                             CellFunction cell, Qt::Alignment keyAlignment)
{
    // The headers, keys and function change together between begin and end, so a view never sees
    // new keys with the old function.
    beginResetModel();
    m_headers = QStringList{keyHeader} + wellHeaders;
    m_keys = std::move(keys);
    m_cell = std::move(cell);
    m_keyAlignment = keyAlignment;
    endResetModel();
}

void SeriesTableModel::clear()
{
    beginResetModel();
    m_headers.clear();
    m_keys.clear();
    m_cell = nullptr;
    endResetModel();
}

QString SeriesTableModel::cellText(int row, int column) const
{
    // Goes through data(), so the text equals what the view shows; a cell outside the table gives
    // an empty string.
    return data(index(row, column)).toString();
}

int SeriesTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, being a cell, has no children.
    return parent.isValid() ? 0 : m_keys.size();
}

int SeriesTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant SeriesTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size() || index.column() >= m_headers.size())
        return QVariant();
    const double key = m_keys[index.row()];
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return tableCellText(key);
        if (role == Qt::TextAlignmentRole)
            return int(m_keyAlignment);
        return QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Other roles leave before the cell function is called, which may have to interpolate.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole)
        return QVariant();
    // Column 0 is the key, so table column 3 asks for well 2. The function runs separately for the
    // text and for the colour, so it should be cheap and give the same answer each time.
    const SeriesCell cell = m_cell ? m_cell(index.column() - 1, key) : SeriesCell();
    if (role == Qt::DisplayRole)
        return cell.text;
    // An empty variant leaves the view's default text colour.
    return cell.interpolated ? QVariant(QBrush(QColor(0, 255, 0))) : QVariant();
}

QVariant SeriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SeriesTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
