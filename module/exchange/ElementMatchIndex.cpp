/*
 * Finds the element an import row refers to, by equal name or by a place closer than 0.0001.
 * matchElement scans a list; ElementMatchIndex applies the same rule through hashes by name, by
 * grid cell and by id, which hold slot numbers of m_elements. add and drop keep those hashes in
 * step with the slots. The import run also uses the cell keys to see whether a row comes near a
 * write still waiting.
 */
#include "exchange/ElementMatchIndex.h"

#include "nrxdbgate/NrxDbGate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNear = 0.0001;
// A cell has to be wider than twice kNear, or the reach around a coordinate could span more than
// two cells and cellsAround would miss the middle one.
constexpr double kCell = 0.001;

double distance(const StoredElement& e, const ImportRow& row)
{
    return NcGePoint3d(e.x, e.y, e.z).distanceTo(NcGePoint3d(row.x, row.y, row.z));
}

qint64 cellOf(double v)
{
    // Far beyond any survey: one cell for all.
    const double cell = std::floor(v / kCell);
    // The bound keeps the cast to an integer defined; infinity and NaN land in cell 0 as well.
    return std::isfinite(cell) && std::abs(cell) < 1e18 ? qint64(cell) : 0;
}

// Different cells may share a key, so a hit only names a candidate and match still measures the
// distance.
quint64 cellKey(int positionId, qint64 x, qint64 y, qint64 z)
{
    quint64 h = quint64(quint32(positionId));
    for (qint64 v : {x, y, z})
        h = (h ^ quint64(v)) * 0x100000001b3ULL + (h >> 29);
    return h;
}

// The one or two cells the match distance around a coordinate reaches.
int cellsAround(double v, qint64 cells[2])
{
    // For 1.00005 the reach is 0.99995 to 1.00015, cells 999 and 1000; for 1.0005 both ends fall
    // in cell 1000.
    cells[0] = cellOf(v - kNear);
    cells[1] = cellOf(v + kNear);
    return cells[0] == cells[1] ? 1 : 2;
}

} // namespace

MatchState matchElement(const QVector<StoredElement>& elements, const ImportRow& row, int* elementId)
{
    *elementId = -1;
    // List order decides before the kind of match: an element at the place that comes first wins
    // over a later one with the name.
    for (const StoredElement& e : elements) {
        const bool samePlace = distance(e, row) < kNear;
        if (e.name == row.name) {
            *elementId = e.id;
            return samePlace ? SameNameAndPlace : SameName;
        }
        if (samePlace) {
            *elementId = e.id;
            return SamePlace;
        }
    }
    return NoMatch;
}

quint64 placeCell(int positionId, double x, double y, double z)
{
    return cellKey(positionId, cellOf(x), cellOf(y), cellOf(z));
}

QVarLengthArray<quint64, 8> placeCellsNear(int positionId, double x, double y, double z)
{
    qint64 xs[2], ys[2], zs[2];
    const int nx = cellsAround(x, xs), ny = cellsAround(y, ys), nz = cellsAround(z, zs);
    // On the stack: asked twice for every line of an import.
    QVarLengthArray<quint64, 8> cells;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k)
                cells << cellKey(positionId, xs[i], ys[j], zs[k]);
    return cells;
}

ElementMatchIndex::ElementMatchIndex(const QVector<StoredElement>& elements)
{
    m_elements.reserve(elements.size());
    m_removed.reserve(elements.size());
    m_byName.reserve(elements.size());
    m_byCell.reserve(elements.size());
    m_byId.reserve(elements.size());
    for (const StoredElement& e : elements)
        append(e);
}

// Returns the slot, which stays good for the life of the index: remove only marks it, and nothing
// is shifted or reused.
int ElementMatchIndex::append(const StoredElement& element)
{
    m_elements.append(element);
    m_removed.append(false);
    add(m_elements.size() - 1);
    return m_elements.size() - 1;
}

void ElementMatchIndex::set(int at, const StoredElement& element)
{
    if (m_removed[at])
        return;
    // drop finds the hash entries by the old values, so it has to run before the element is
    // overwritten.
    drop(at);
    m_elements[at] = element;
    add(at);
}

void ElementMatchIndex::setId(int at, int id)
{
    if (m_removed[at])
        return;
    StoredElement& e = m_elements[at];
    const auto old = m_byId.find(e.id);
    // Another slot may own this id in the hash; its entry must stay.
    if (old != m_byId.end() && old.value() == at)
        m_byId.erase(old);
    e.id = id;
    if (id != -1 && !m_byId.contains(id))
        m_byId.insert(id, at);
}

void ElementMatchIndex::remove(int at)
{
    if (m_removed[at])
        return;
    drop(at);
    m_removed[at] = true;
}

const StoredElement& ElementMatchIndex::at(int at) const { return m_elements[at]; }

void ElementMatchIndex::add(int at)
{
    const StoredElement& e = m_elements[at];
    m_byName.insert(e.name, at);
    // One index covers one position, so the position part of the key is a constant 0. drop and
    // match have to use the same.
    m_byCell.insert(placeCell(0, e.x, e.y, e.z), at);
    // New elements carry -1 until they are written, and several may wait at once, so -1 is kept
    // out of the hash. For a repeated id the first slot stays.
    if (e.id != -1 && !m_byId.contains(e.id))
        m_byId.insert(e.id, at);
}

void ElementMatchIndex::drop(int at)
{
    const StoredElement& e = m_elements[at];
    m_byName.remove(e.name, at);
    m_byCell.remove(placeCell(0, e.x, e.y, e.z), at);
    const auto id = m_byId.find(e.id);
    if (id != m_byId.end() && id.value() == at)
        m_byId.erase(id);
}

MatchState ElementMatchIndex::match(const ImportRow& row, int* elementId) const
{
    // The first element in order with the name or at the place.
    int first = -1;
    // Hash order is not slot order, so the lowest slot is picked by comparison, as the scan in
    // matchElement would meet it. Removed slots are no longer in the hashes and need no test.
    for (auto named = m_byName.constFind(row.name); named != m_byName.cend() && named.key() == row.name; ++named)
        if (first == -1 || named.value() < first)
            first = named.value();
    for (quint64 cell : placeCellsNear(0, row.x, row.y, row.z))
        for (auto near = m_byCell.constFind(cell); near != m_byCell.cend() && near.key() == cell; ++near) {
            const int i = near.value();
            if ((first == -1 || i < first) && distance(m_elements[i], row) < kNear)
                first = i;
        }
    *elementId = -1;
    if (first == -1)
        return NoMatch;
    const StoredElement& e = m_elements[first];
    *elementId = e.id;
    // The slot may have come from either search, so name and place are both tested again to tell
    // the three states apart.
    const bool samePlace = distance(e, row) < kNear;
    if (e.name == row.name)
        return samePlace ? SameNameAndPlace : SameName;
    return SamePlace;
}

int ElementMatchIndex::indexOfId(int id) const { return id == -1 ? -1 : m_byId.value(id, -1); }

// An element still waiting for its id holds -1 and so counts as another holder of the name.
bool ElementMatchIndex::nameHeldByOther(const QString& name, int id) const
{
    for (auto named = m_byName.constFind(name); named != m_byName.cend() && named.key() == name; ++named)
        if (m_elements[named.value()].id != id)
            return true;
    return false;
}
