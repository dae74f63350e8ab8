#pragma once

#include "exchange/ElementImportLines.h"

#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

// How a row matches the elements of its position.
enum MatchState { NoMatch = 0, SameName = 1, SamePlace = 2, SameNameAndPlace = 3 };

// The elements of one position as the run knows them: read once, then kept in
// step with what the run inserts and updates.
struct StoredElement {
    int id;
    QString name;
    double x, y, z;
};

// The first element, in the order given, that has the row's name or lies at
// its place (3D distance below 0.0001).
MatchState matchElement(const QVector<StoredElement>& elements, const ImportRow& row, int* elementId);

// A grid over places whose cells are larger than the match distance: two
// places closer than it lie in one cell or in neighbouring ones. A cell is
// one number (with the position); two cells sharing a number only give a
// lookup more places to compare.
quint64 placeCell(int positionId, double x, double y, double z);
// The cells the match distance around a place reaches (one to eight).
QVarLengthArray<quint64, 8> placeCellsNear(int positionId, double x, double y, double z);

// The elements of one position in the order an import run knows them, looked
// up by name and by place: match() answers what matchElement answers over
// the same elements in the same order, without reading them all.
class ElementMatchIndex
{
public:
    explicit ElementMatchIndex(const QVector<StoredElement>& elements = {});

    // Adds an element after the others; its place in the order.
    int append(const StoredElement& element);
    // Gives the element at that place other values (a new name or place, the id it was written under).
    void set(int at, const StoredElement& element);
    // Gives the element at that place the id it was written under; its name and place stay.
    void setId(int at, int id);
    // Leaves the element out of every later answer.
    void remove(int at);
    const StoredElement& at(int at) const;

    MatchState match(const ImportRow& row, int* elementId) const;
    // The place of the element with the id (not -1); -1 when none.
    int indexOfId(int id) const;
    // Whether an element other than the one with the id holds the name.
    bool nameHeldByOther(const QString& name, int id) const;

private:
    void add(int at);
    void drop(int at);

    QVector<StoredElement> m_elements;
    QVector<bool> m_removed;
    // One entry an element (not a list a key): a large position is read
    // once and every line of an import looks it up.
    QMultiHash<QString, int> m_byName;
    QMultiHash<quint64, int> m_byCell;
    QHash<int, int> m_byId;
};
