/*
 * Serves a table of elements from compact rows, building a cell's value only when a view or caller
 * asks for it. A load goes through beginLoad, the appended rows and endLoad; texts that repeat
 * across rows are stored once through textIndex, and the rows carry their indices. data looks
 * first among the values written by setData and then falls back to rowData, which formats the
 * row's fields with the name maps. An edit leaves the row itself as it was read, so the next load
 * discards it.
 */
#include "palettes/ElementListModel.h"

#include "palettes/ElementMaps.h"

namespace {

constexpr int kRole = Qt::UserRole;
constexpr int kRole1 = Qt::UserRole + 1;
constexpr int kRole2 = Qt::UserRole + 2;
constexpr int kStoredRole = Qt::UserRole + 3;

const int kDecimals[] = {2, 2, 4, 4};

} // namespace

ElementListModel::ElementListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Takes index 0 for the empty text before anything else is added, so a Row whose table, type,
    // state or measures stays at its default 0 resolves to an empty string and not to an index
    // past the end.
    textIndex(QString());
}

void ElementListModel::setTypeNames(const QString& table, const QVariant& names)
{
    // The table may be named before any row uses it, since textIndex adds it. beginLoad keeps
    // m_texts, so this key stays good across loads.
    m_typeNames.insert(textIndex(table), names);
}

void ElementListModel::beginLoad()
{
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    // The keys hold row numbers; kept over a reload, old edits would show on whichever elements
    // now stand in those rows.
    m_set.clear();
}

void ElementListModel::endLoad()
{
    m_rows.squeeze();
    endResetModel();
}

int ElementListModel::textIndex(const QString& text)
{
    const auto it = m_textIndex.constFind(text);
    if (it != m_textIndex.constEnd())
        return *it;
    m_texts.append(text);
    m_textIndex.insert(text, m_texts.size() - 1);
    return m_texts.size() - 1;
}

int ElementListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ElementListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

quint64 ElementListModel::key(int row, int column, int role)
{
    // Edit and display share one key, so a value set with EditRole is what DisplayRole reads back.
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    // The row takes the upper 32 bits, the column starts at bit 16 and the role fills the low 16:
    // row 2, column 3, role 257 gives (2 << 32) + (3 << 16) + 257.
    return (quint64(quint32(row)) << 32) | (quint64(column) << 16) | quint64(quint16(role));
}

QVariant ElementListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    if (!m_set.isEmpty()) {
        const auto it = m_set.constFind(key(index.row(), index.column(), role));
        if (it != m_set.constEnd())
            return *it;
    }
    return rowData(m_rows[index.row()], index.column(), role);
}

QVariant ElementListModel::rowData(const Row& row, int column, int role) const
{
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    if (role == Qt::TextAlignmentRole)
        return column >= XCol ? QVariant(int(Qt::AlignCenter)) : QVariant();
    // The id's type picks the map: an int looks in a ComboData, anything else in a StringMap. An
    // id without a name shows as empty text, while kRole still gives the id.
    const auto named = [&](const QVariant& names, const QVariant& id) -> QVariant {
        switch (role) {
        case Qt::DisplayRole:
            return id.type() == QVariant::Int ? names.value<ComboData>().value(id.toInt())
                                              : names.value<StringMap>().value(id.toString());
        case kRole: return id;
        case kRole2: return names;
        default: return QVariant();
        }
    };
    switch (column) {
    case IdCol:
        switch (role) {
        case Qt::DisplayRole: return QString::number(row.id);
        case kRole: return row.id;
        case kRole1: return m_texts[row.table];
        case kRole2: return QStringLiteral("position_id");
        case kStoredRole: return row.version;
        default: return QVariant();
        }
    case NameCol: return role == Qt::DisplayRole || role == kRole ? QVariant(row.name) : QVariant();
    case TypeCol: return named(m_typeNames.value(row.table), m_texts[row.type]);
    case StateCol: return named(m_stateNames, m_texts[row.state]);
    case PositionCol:
        return role == kRole1 ? QVariant(row.positionId) : named(m_positionNames, row.positionId);
    case XCol:
    case YCol:
    case ZCol:
    case HCol: {
        const int c = column - XCol;
        // HCol gives c = 3 and tests mask 8. A null coordinate shows as zero, "0.00" for X and
        // "0.0000" for H; only kStoredRole tells it from a real zero.
        const bool null = row.nullCoordinates & (1 << c);
        switch (role) {
        case Qt::DisplayRole:
        case kRole: return QString::number(null ? 0.0 : row.coordinates[c], 'f', kDecimals[c]);
        case kStoredRole: return null ? QVariant() : QVariant(row.coordinates[c]);
        default: return QVariant();
        }
    }
    case MeasuresCol: return role == Qt::DisplayRole ? QVariant(m_texts[row.measures]) : QVariant();
    default: {
        if (role != Qt::DisplayRole)
            return QVariant();
        switch (row.files[column - PhotoCol]) {
        case NoFiles: return QStringLiteral("-");
        case FileMissing: return QStringLiteral("нет");
        case FileLoaded: return QStringLiteral("загр.");
        }
        return QVariant();
    }
    }
}

bool ElementListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return false;
    const QVariant now = data(index, role);
    // QVariant equality may convert between types, so the types are compared too. An unchanged
    // value counts as success but sends no signal.
    if (now == value && now.type() == value.type())
        return true;
    // Stored before the signals, so that a listener calling data already gets the new value.
    m_set.insert(key(index.row(), index.column(), role), value);
    emit dataChanged(index, index, {role});
    emit cellChanged(index.row(), index.column());
    return true;
}

Qt::ItemFlags ElementListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const bool readOnly = index.column() == IdCol || index.column() >= MeasuresCol;
    return readOnly ? flags : flags | Qt::ItemIsEditable;
}

QVariant ElementListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
