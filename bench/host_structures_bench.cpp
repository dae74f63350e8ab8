// A part, not a command: the host's structures against a vector and a hash set, item by item, so
// that a structure's own cost shows apart from any command that fills it.
// What the host's structures cost a command per item it fills them with, at 10,000, 100,000 and
// 1,000,000 items: lines appended to model space (the objects' index by handle and the block's
// list), the same ids appended to a group one by one, moved to the bottom of the draw order in one
// move (reversed, so every id changes place), and added to a selection set one by one. Beside them the floor: the same ids put in a plain vector and in a hash set. Each figure is
// the least of three runs, in nanoseconds an item, and the growth an item from the least size to the
// largest. A hash set alone grows several times an item from 10,000 items to a million (its memory
// no longer fits the caches, and fresh pages cost what the machine makes them cost): each
// structure's growth is also shown beside the hash set's, its goal <= 1.1 from 10,000 items to a
// million (no structure costs more than O(log n) an item beyond what its memory costs).
//   scripts/bench host_structures_bench [SIZE...]

#include "hostui/HostMemorySteps.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const char* const kHashFloor = "floor: hash set insert";

// Model space's lines: made and appended, not timed.
std::vector<NcDbObjectId> appendLines(NcDbDatabase& db, int n)
{
    std::vector<NcDbObjectId> ids;
    ids.reserve(std::size_t(n));
    NcDbBlockTableRecord* space = nullptr;
    ncdbOpenNcDbObject(space, db.modelSpaceId(), NcDb::kForWrite);
    for (int i = 0; i < n; ++i) {
        NcDbObjectId id;
        auto* line = new NcDbLine(NcGePoint3d(i, 0, 0), NcGePoint3d(i, 1, 0));
        space->appendNcDbEntity(id, line);
        line->close();
        ids.push_back(id);
    }
    space->close();
    return ids;
}

// Seconds of the step, run on a fresh drawing of n lines each time (made beforehand, not timed).
double timed(int n, const std::function<void(NcDbDatabase&, const std::vector<NcDbObjectId>&)>& step)
{
    NcDbDatabase db;
    const std::vector<NcDbObjectId> ids = appendLines(db, n);
    const auto start = Clock::now();
    step(db, ids);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Structure
{
    const char* name;
    std::function<double(int)> seconds;
};

std::vector<Structure> structures()
{
    return {
        {"floor: vector push_back",
         [](int n) {
             return timed(n, [](NcDbDatabase&, const std::vector<NcDbObjectId>& ids) {
                 std::vector<NcDbObjectId> v;
                 for (const NcDbObjectId& id : ids)
                     v.push_back(id);
                 benchmark::DoNotOptimize(v.size());
             });
         }},
        {kHashFloor,
         [](int n) {
             return timed(n, [](NcDbDatabase&, const std::vector<NcDbObjectId>& ids) {
                 std::unordered_set<NcDbObjectId> s;
                 for (const NcDbObjectId& id : ids)
                     s.insert(id);
                 benchmark::DoNotOptimize(s.size());
             });
         }},
        {"model space append",
         [](int n) {
             NcDbDatabase db;
             const auto start = Clock::now();
             appendLines(db, n);
             return std::chrono::duration<double>(Clock::now() - start).count();
         }},
        {"group append",
         [](int n) {
             return timed(n, [](NcDbDatabase& db, const std::vector<NcDbObjectId>& ids) {
                 NcDbDictionary* dict = nullptr;
                 db.getGroupDictionary(dict, NcDb::kForWrite);
                 auto* group = new NcDbGroup;
                 NcDbObjectId groupId;
                 dict->setAt(L"BENCH", group, groupId);
                 for (const NcDbObjectId& id : ids)
                     group->append(id);
                 group->close();
                 dict->close();
             });
         }},
        {"draw order: one move to the bottom",
         [](int n) {
             return timed(n, [](NcDbDatabase& db, const std::vector<NcDbObjectId>& ids) {
                 NcDbObjectIdArray all;
                 for (const NcDbObjectId& id : ids)
                     all.append(id);
                 all.reverse();
                 NcDbBlockTableRecord* space = nullptr;
                 ncdbOpenNcDbObject(space, db.modelSpaceId(), NcDb::kForWrite);
                 NcDbSortentsTable* order = nullptr;
                 space->getSortentsTable(order, NcDb::kForWrite, true);
                 order->moveToBottom(all);
                 order->close();
                 space->close();
             });
         }},
        {"selection set: add one by one",
         [](int n) {
             return timed(n, [](NcDbDatabase&, const std::vector<NcDbObjectId>& ids) {
                 ads_name set = {0, 0};
                 bool any = false;
                 for (const NcDbObjectId& id : ids) {
                     ads_name entity;
                     ncdbGetAdsName(entity, id);
                     if (ncedSSAdd(entity, any ? set : nullptr, set) == RTNORM)
                         any = true;
                 }
                 std::int32_t length = 0;
                 ncedSSLength(set, &length);
                 benchmark::DoNotOptimize(std::size_t(length));
                 ncedSSFree(set);
             });
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    std::printf("%-36s", "ns an item (least of 3)");
    for (int n : sizes)
        std::printf(" | %9d", n);
    std::printf(" | growth an item %d -> %d | beside the hash set's (goal <= 1.1)\n", sizes.front(), sizes.back());
    std::vector<double> floorPerItem;
    for (const Structure& s : structures()) {
        std::vector<double> perItem;
        for (int n : sizes) {
            double least = 1e30;
            for (int run = 0; run < 3; ++run)
                least = std::min(least, s.seconds(n));
            perItem.push_back(least * 1e9 / n);
        }
        std::printf("%-36s", s.name);
        for (double ns : perItem)
            std::printf(" | %9.1f", ns);
        const double growth = perItem.back() / perItem.front();
        // What a hash set alone costs more an item at the larger size (its memory, not its steps) is
        // taken out: the growth beside it is that of the structure's own steps.
        if (std::strcmp(s.name, kHashFloor) == 0)
            floorPerItem = perItem;
        if (floorPerItem.empty() || std::strcmp(s.name, kHashFloor) == 0) {
            std::printf(" | %6.2f |\n", growth);
            continue;
        }
        const double beside = growth / (floorPerItem.back() / floorPerItem.front());
        std::printf(" | %6.2f | %.2f %s\n", growth, beside, beside <= 1.1 ? "met" : "NOT MET");
    }
    return 0;
}
