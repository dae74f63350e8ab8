// What a map build chose without being asked is said on the command line: marks all on one line
// (the values across it come from the samples on the boundary) and, under the triangulation, the
// samples on the boundary valued by inverse distance.

#include "contours/LevelMap.h"
#include "contours/TinSurface.h"
#include "support/HostTranscript.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kOneLine = QStringLiteral("Все точки карты лежат на одной прямой");
const QString kBoundarySamples = QStringLiteral("У границы карты, между крайними точками и границей, значения взяты по обратным");

class SilentChoices : public PlanMapTest {};

TEST_P(SilentChoices, MarksOnOneLineAndTheBoundarySamplesAreNamed)
{
    const int method = GetParam();
    const PlanLoop outline{{0, 0}, {50, 0}, {50, 30}, {0, 30}};
    NcGePoint3dArray inLine, stored, spread;
    // A row on a line turned 23°, its places stored to 0.1 mm: off the line by up to 0.07 mm.
    const double c = std::cos(23 * M_PI / 180), s = std::sin(23 * M_PI / 180);
    auto toTenth = [](double v) { return std::round(v * 1e4) / 1e4; };
    for (int i = 0; i < 40; ++i) {
        inLine.append(NcGePoint3d(5 + i, 5 + 0.5 * i, -5 + 0.25 * i));
        stored.append(NcGePoint3d(toTenth(5 + 1.037 * i * c), toTenth(8 + 1.037 * i * s), -5 + 0.25 * i));
        spread.append(NcGePoint3d(5 + i, 5 + (i * 7) % 20, -5 + 0.25 * i));
    }
    EXPECT_TRUE(allOnOneLine(inLine, TinSurface::kTolerance));
    EXPECT_FALSE(allOnOneLine(stored, TinSurface::kTolerance));
    EXPECT_FALSE(allOnOneLine(spread, TinSurface::kTolerance));
    const struct {
        const char* name;
        const NcGePoint3dArray& marks;
        bool oneLine;
    } cases[] = {{"on one line", inLine, true}, {"on a turned line, stored to 0.1 mm", stored, true}, {"spread", spread, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        HostTranscript said;
        buildPlanMap(k.marks, LevelMap::Deformation, method, outline);
        EXPECT_EQ(k.oneLine, said.text().contains(kOneLine)) << said.text().toStdString();
        EXPECT_EQ(method == 0, said.text().contains(kBoundarySamples)) << said.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, SilentChoices, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
