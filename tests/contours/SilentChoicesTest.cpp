// What a map build chose without being asked is said on the command line: marks all on one line
// (the values across it come from the samples on the boundary) and, under the triangulation, the
// samples on the boundary valued by inverse distance.

#include "contours/LevelMap.h"
#include "contours/TinSurface.h"
#include "support/HostTranscript.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

namespace {

const QString kOneLine = QStringLiteral("Все точки карты лежат на одной прямой");
const QString kBoundarySamples = QStringLiteral("У границы карты, между крайними точками и границей, значения взяты по обратным");

class SilentChoices : public PlanMapTest {};

TEST_P(SilentChoices, MarksOnOneLineAndTheBoundarySamplesAreNamed)
{
    const int method = GetParam();
    const PlanLoop outline{{0, 0}, {50, 0}, {50, 30}, {0, 30}};
    NcGePoint3dArray inLine, spread;
    for (int i = 0; i < 40; ++i) {
        inLine.append(NcGePoint3d(5 + i, 5 + 0.5 * i, -5 + 0.25 * i));
        spread.append(NcGePoint3d(5 + i, 5 + (i * 7) % 20, -5 + 0.25 * i));
    }
    EXPECT_TRUE(allOnOneLine(inLine, TinSurface::kTolerance));
    EXPECT_FALSE(allOnOneLine(spread, TinSurface::kTolerance));
    for (const bool oneLine : {true, false}) {
        SCOPED_TRACE(oneLine ? "on one line" : "spread");
        HostTranscript said;
        buildPlanMap(oneLine ? inLine : spread, LevelMap::Deformation, method, outline);
        EXPECT_EQ(oneLine, said.text().contains(kOneLine)) << said.text().toStdString();
        EXPECT_EQ(method == 0, said.text().contains(kBoundarySamples)) << said.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, SilentChoices, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
