#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The element list's table: one compact row per element (its ids, name,
// coordinates and the indices of its shared texts), the cells' texts and
// roles made when asked. A position of 100,000 marks costs a few hundred
// bytes a mark, where an item per cell cost kilobytes.
//
// The cells answer as the list's items always did: Qt::DisplayRole (and
// EditRole) the text; Qt::UserRole the id or the text as read (name, the
// coordinates' texts); UserRole + 1 the element table (id column) or the
// position before an edit (position column); UserRole + 2 the column's choices
// (type, state, position names) or "position_id" (id column); UserRole + 3
// the row version (id column) or the stored coordinate (a double, null when
// the row holds none). What is set on a cell is kept over what the row says,
// and each change is told by cellChanged.
class ElementListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IdCol, NameCol, TypeCol, StateCol, PositionCol, XCol, YCol, ZCol, HCol, MeasuresCol,
                  PhotoCol, AbrisCol, GeocolCol, ColumnCount };
    enum FileState : quint8 { NoFiles, FileMissing, FileLoaded };

    // One element as read. Texts shared by many rows (the table, type and
    // state ids, the measured cycles) are indices of text().
    struct Row
    {
        int id = 0;
        int positionId = 0;
        qint64 version = 0;
        QString name;
        double coordinates[4] = {0, 0, 0, 0};
        int table = 0, type = 0, state = 0, measures = 0;
        quint8 nullCoordinates = 0;  // bit c: coordinate c is null
        FileState files[3] = {NoFiles, NoFiles, NoFiles};
    };

    explicit ElementListModel(QObject* parent = nullptr);

    void setHeaders(const QStringList& headers) { m_headers = headers; }
    // The choices the type column offers for the element table, and those
    // of the state and position columns.
    void setTypeNames(const QString& table, const QVariant& names);
    void setStateNames(const QVariant& names) { m_stateNames = names; }
    void setPositionNames(const QVariant& names) { m_positionNames = names; }

    // Rows are given between these two; the views see one reset.
    void beginLoad();
    void append(Row&& row) { m_rows.append(std::move(row)); }
    void endLoad();
    // The index of a shared text, added when new.
    int textIndex(const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The cell's value of the role (as data() of its index).
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const { return data(index(row, column), role); }
    QString text(int row, int column) const { return cell(row, column).toString(); }

signals:
    // A cell's value of some role was changed through setData.
    void cellChanged(int row, int column);

private:
    QVariant rowData(const Row& row, int column, int role) const;
    static quint64 key(int row, int column, int role);

    QVector<Row> m_rows;
    QStringList m_texts;
    QHash<QString, int> m_textIndex;
    QHash<int, QVariant> m_typeNames;  // by the table's text index
    QVariant m_stateNames, m_positionNames;
    QStringList m_headers;
    // What was set on cells since the rows were read, by row, column and role.
    QHash<quint64, QVariant> m_set;
};
