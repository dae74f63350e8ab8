// The import's index of a position's elements as new elements get their ids:
// new elements (no id yet), shared names and places, ids given, elements
// moved and removed, the index answering every question as a scan of the same
// elements in the same order does.
#include "exchange/ElementMatchIndex.h"
#include "ImportRows.h"

#include <gtest/gtest.h>

namespace {

int scannedIndexOfId(const QVector<StoredElement>& elements, int id)
{
    for (int i = 0; i < elements.size(); ++i)
        if (elements[i].id == id)
            return i;
    return -1;
}

bool scannedNameHeldByOther(const QVector<StoredElement>& elements, const QString& name, int id)
{
    for (const StoredElement& e : elements)
        if (e.name == name && e.id != id)
            return true;
    return false;
}

} // namespace

TEST(ElementMatchIndex, NewElementsTakingTheirIdsAnswerAsTheScanInOrder)
{
    const double places[] = {0, 0.00005, 0.0001001, 0.00095, 0.001, 5};
    const QString names[] = {"A", "B", "ДМ.1"};
    quint32 seed = 777;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    QVector<StoredElement> scanned;
    ElementMatchIndex index;
    QVector<int> placeOf;
    int nextId = 1;
    for (int step = 0; step < 600; ++step) {
        const int op = scanned.isEmpty() ? 0 : next(4);
        if (op == 0) {
            // A new element, as the import adds it before it is written: no id yet.
            scanned.append({-1, names[next(3)], places[next(6)], places[next(6)], places[next(2)]});
            placeOf.append(index.append(scanned.last()));
        } else if (op == 1) {
            // Written: it takes its id, its name and place unchanged.
            const int i = next(scanned.size());
            if (scanned[i].id == -1) {
                scanned[i].id = nextId++;
                index.setId(placeOf[i], scanned[i].id);
            }
        } else if (op == 2) {
            const int i = next(scanned.size());
            scanned[i] = {scanned[i].id, names[next(3)], places[next(6)], places[next(6)], places[next(2)]};
            index.set(placeOf[i], scanned[i]);
        } else {
            // Refused by the server: gone from the run's view.
            const int i = next(scanned.size());
            index.remove(placeOf[i]);
            scanned.remove(i);
            placeOf.remove(i);
        }
        for (int probe = 0; probe < 4; ++probe) {
            const ImportRow row = rowAt(names[next(3)], places[next(6)], places[next(6)], places[next(2)]);
            int scanId = 0, indexId = 0;
            const MatchState scan = matchElement(scanned, row, &scanId);
            ASSERT_EQ(index.match(row, &indexId), scan) << step;
            ASSERT_EQ(indexId, scanId) << step;
            const int id = 1 + next(nextId);
            const int at = scannedIndexOfId(scanned, id);
            ASSERT_EQ(index.indexOfId(id), at < 0 ? -1 : placeOf[at]) << step;
            ASSERT_EQ(index.nameHeldByOther(row.name, id), scannedNameHeldByOther(scanned, row.name, id)) << step;
        }
    }
}
