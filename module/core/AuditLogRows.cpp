/*
 * Holds the log rows in memory as a flat table model that grows page by page and is emptied by a
 * reset before a new read. appendPage copies what it needs out of the libpq result, so the page
 * may be released afterwards; repeated texts go through a cache and become one shared string,
 * while the data columns stay raw bytes until data() is asked for them. clear must run first,
 * since it sets the headers and columnCount comes from them.
 */
#include "core/AuditLogRows.h"

#include <QDateTime>

AuditLogRowsModel::AuditLogRowsModel(QObject* parent) : QAbstractTableModel(parent)
{
}

QString AuditLogRowsModel::shared(const char* text, int length)
{
    // The lookup wraps libpq's own bytes without copying them; only a text not met before is
    // copied, because the stored key has to outlive the page.
    const QByteArray key = QByteArray::fromRawData(text, length);
    const auto it = m_texts.constFind(key);
    if (it != m_texts.cend())
        return it.value();
    return *m_texts.insert(QByteArray(text, length), QString::fromUtf8(text, length));
}

QString AuditLogRowsModel::timeText(qint64 seconds)
{
    // The rows of one statement share their time: it is turned into local
    // time once for them.
    if (seconds != m_lastSeconds) {
        m_lastSeconds = seconds;
        m_lastTime = QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return m_lastTime;
}

void AuditLogRowsModel::appendPage(const sql::Result& page)
{
    const int count = page.rows();
    if (count == 0)
        return;
    PGresult* r = page.get();
    const auto bytes = [r](int row, int column) {
        return QByteArray(PQgetvalue(r, row, column), PQgetlength(r, row, column));
    };
    // The last row number is inclusive: 5000 rows added to 200 are announced as 200 to 5199. An
    // empty page has returned above, as its range would end before it began.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + count - 1);
    m_rows.reserve(m_rows.size() + count);
    for (int i = 0; i < count; ++i)
        m_rows.append({shared(PQgetvalue(r, i, 0), PQgetlength(r, i, 0)),
                       shared(PQgetvalue(r, i, 1), PQgetlength(r, i, 1)),
                       shared(PQgetvalue(r, i, 2), PQgetlength(r, i, 2)),
                       timeText(QByteArray::fromRawData(PQgetvalue(r, i, 3), PQgetlength(r, i, 3)).toLongLong()),
                       bytes(i, 4), bytes(i, 5)});
    endInsertRows();
}

void AuditLogRowsModel::clear(const QStringList& headers)
{
    beginResetModel();
    m_headers = headers;
    m_rows.clear();
    m_texts.clear();
    m_lastSeconds = -1;
    endResetModel();
}

int AuditLogRowsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children: a valid parent is a cell, and answering anything but 0 would make
    // it look like a tree.
    return parent.isValid() ? 0 : m_rows.size();
}

int AuditLogRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant AuditLogRowsModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = m_rows.at(index.row());
    switch (index.column()) {
    case 0: return row.table;
    case 1: return row.operation;
    case 2: return row.user;
    case 3: return row.time;
    case 4: return QString::fromUtf8(row.oldData);
    case 5: return QString::fromUtf8(row.newData);
    default: return QVariant();
    }
}

QVariant AuditLogRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags AuditLogRowsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
