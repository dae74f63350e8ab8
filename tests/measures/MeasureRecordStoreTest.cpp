#include "kinds/dm/DMMeasure.h"
#include "measures/MeasureRecordStore.h"

#include <gtest/gtest.h>

#include <vector>

// An import's records are kept in blocks: a record made early keeps its place
// and its fields while thousands more are added after it, over several
// blocks, every record shares the reading's lists, and a cleared store makes
// records anew.
TEST(MeasureRecordStore, RecordsKeepTheirPlaceAsMoreAreAdded)
{
    MeasureLookupSet set;
    set.elements = {{QStringLiteral("ДМ.001"), 11}};
    const SharedLookupSet lookups(set);
    MeasureRecordBlocks<DMMeasure> store;
    std::vector<KindMeasure*> made;
    constexpr int kRecords = 10'000;
    for (int i = 0; i < kRecords; ++i) {
        KindMeasure* record = store.add(lookups);
        record->measId = i;
        record->setValue(0, i + 0.5);
        made.push_back(record);
    }
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[size_t(i)]->measId, i);
        EXPECT_EQ(made[size_t(i)]->value(0), i + 0.5);
        EXPECT_EQ(&made[size_t(i)]->lookups(), &made.front()->lookups());
    }
    store.clear();
    KindMeasure* fresh = store.add(lookups);
    EXPECT_EQ(fresh->measId, -1);
    EXPECT_EQ(fresh->elements().size(), 1);
}
