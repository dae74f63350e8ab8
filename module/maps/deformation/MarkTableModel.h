#pragma once

#include "maps/deformation/DMSample.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// A table of the deformation map form: one row per mark, its cells' texts
// made when asked from the mark itself, so that a map of 100,000 marks keeps
// its marks once and not an item per cell.
//
// The marks table (Measurements) shows the name, X, Y, both elevations and
// the displacement ("--" where missing). The points table (Points) shows the
// name (Qt::UserRole: the DMSample), X, Y, the base elevation and the
// displacement (Qt::UserRole: the number) and a box "Использовать" the user
// ticks (Qt::CheckStateRole of the last column); the rows of degenerate marks
// are red.
class MarkTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Kind { Measurements, Points };
    static constexpr int UseColumn = 5;

    explicit MarkTableModel(Kind kind, QObject* parent = nullptr);

    // Replaces the marks; `used` and `degenerate` are parallel to them (Points only).
    void setMarks(const QStringList& headers, QVector<DMSample> marks, QVector<bool> used = {},
                  QVector<bool> degenerate = {});
    const DMSample& mark(int row) const { return m_marks[row]; }
    bool isUsed(int row) const { return m_used.value(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The user ticked or unticked the row's box.
    void useChanged(int row);

private:
    QString text(const DMSample& mark, int column) const;

    Kind m_kind;
    QStringList m_headers;
    QVector<DMSample> m_marks;
    QVector<bool> m_used, m_degenerate;
};
