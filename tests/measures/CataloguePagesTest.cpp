/*
 * Checks that a page given to reloadCataloguePage comes out of the installed hook unchanged and in
 * call order. The lambda captures nothing and records into a file-level vector, which is why the
 * vector is cleared first.
 */
#include "measures/CataloguePages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CataloguePage> reloaded;

} // namespace

// Each catalogue asks for its own page; without the explorer's hook nothing happens.
TEST(CataloguePages, ReloadReachesTheHookWithThePage)
{
    reloaded.clear();
    setCataloguePageReload(nullptr);
    reloadCataloguePage(CataloguePage::Cycles);
    EXPECT_TRUE(reloaded.empty());
    setCataloguePageReload([](CataloguePage page) { reloaded.push_back(page); });
    for (CataloguePage page : {CataloguePage::Cycles, CataloguePage::Devices, CataloguePage::Performers})
        reloadCataloguePage(page);
    EXPECT_EQ(reloaded, (std::vector<CataloguePage>{CataloguePage::Cycles, CataloguePage::Devices,
                                                     CataloguePage::Performers}));
    // The hook outlasts the test body, so null is put back.
    setCataloguePageReload(nullptr);
}
