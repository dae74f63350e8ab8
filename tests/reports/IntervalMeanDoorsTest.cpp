// Every place that takes a mean over a depth interval gives none for a well
// that does not cover the interval ("--", left out, or judged НИ), never the
// mean of the part it reaches. The places are found in the sources: a new
// one fails until it is listed here with the test that holds it.

#include "analytics/AnalyticsState.h"
#include "analytics/TSAnalytics.h"
#include "core/ExactRatio.h"
#include "kinds/ts/DepthProfile.h"
#include "maps/temperature/TemperatureSeries.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "reports/TemperatureReportTables.h"
#include "reports/TemperatureWells.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kSourceDir = QStringLiteral(VELKA_SOURCE_DIR);

// The calls that take a mean over an interval, or judge whether a well covers it.
const QRegularExpression& intervalMeanCall()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\b(depthWeightedMean\w*|weightedMean\w*|coversDepthInterval|IntervalNotCovered)\b)"));
    return re;
}

// Each source file under module/ that names one, and the test that shows a
// well not covering the interval gets no mean there.
const QMap<QString, QString>& doors()
{
    static const QMap<QString, QString> table{
        // Where the rule lives.
        {"module/kinds/ts/DepthProfile.h", "DepthProfile.CoversDepthInterval; IntervalMeanDoors.NoMeanOfAPart"},
        {"module/kinds/ts/DepthProfile.cpp", "DepthProfile.CoversDepthInterval; IntervalMeanDoors.NoMeanOfAPart"},
        {"module/maps/temperature/TemperatureSeries.h", "TemperatureSeries.WeightedMeanOverTheInterval"},
        {"module/maps/temperature/TemperatureSeries.cpp",
         "TemperatureSeries.WeightedMeanOverTheInterval; IntervalMeanDoors.NoMeanOfAPart"},
        {"module/reports/TemperatureReportTables.h", "TemperatureTableTexts.WeightedMeanBetweenThreeAndFourMetres"},
        {"module/reports/TemperatureReportTables.cpp",
         "TemperatureTableTexts.WeightedMeanBetweenThreeAndFourMetres; IntervalMeanDoors.NoMeanOfAPart"},
        // Where it is used.
        {"module/kinds/ts/TSMeasure.h", "TSMeasure (the finding's text)"},
        {"module/kinds/ts/TSMeasure.cpp", "TSMeasure (the finding's text)"},
        {"module/kinds/ts/TSImportValidator.cpp", "TsDbTest.ValidationFlags (IntervalNotCovered, no mean)"},
        {"module/kinds/ts/TSImportValidator.h", "TsDbTest.ValidationFlags (IntervalNotCovered, no mean)"},
        {"module/analytics/TSAnalytics.cpp", "IntervalMeanDoors.NoMeanOfAPart (judged НИ)"},
        {"module/analytics/PositionPassport.cpp", "PositionPassportTest.AWellThatDoesNotCoverTheIntervalHasNoMean"},
        {"module/maps/temperature/TemperatureMapForm.cpp", "TemperatureMapFormTest.WeightedModeBottomAndRememberedValues"},
        {"module/maps/temperature/TemperatureDiffMapForm.cpp", "IntervalMeanDoors.NoMeanOfAPart (the map's mean)"},
        {"module/reports/TemperaturesExportTemplateClass.cpp",
         "TemperatureReportsTest.AWellThatDoesNotCoverThreeToFourMetresHasNoMean"},
        {"module/reports/TempDiffExportTemplateClass.cpp",
         "TemperatureReportsTest.AWellThatDoesNotCoverThreeToFourMetresHasNoMean"},
    };
    return table;
}

QStringList filesWithIntervalMeans()
{
    QStringList files;
    QDirIterator it(QDir(kSourceDir).filePath(QStringLiteral("module")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && intervalMeanCall().match(QString::fromUtf8(file.readAll())).hasMatch())
            files << QDir(kSourceDir).relativeFilePath(path);
    }
    files.sort();
    return files;
}

// Wells read only at 0.5-1 m and down to 3.5 m.
const DepthProfile kShallow{{0.5, -1.38}, {1.0, -1.38}};
const DepthProfile kToThreeAndAHalf{{0.5, -1.0}, {1.0, -1.5}, {2.0, -1.8}, {3.5, -2.0}};

} // namespace

TEST(IntervalMeanDoors, EveryPlaceThatTakesAnIntervalMeanIsListed)
{
    const QStringList found = filesWithIntervalMeans();
    ASSERT_FALSE(found.isEmpty());
    QStringList differences;
    for (const QString& file : found)
        if (!doors().contains(file))
            differences << file + QStringLiteral(": takes an interval mean, not listed");
    for (auto it = doors().constBegin(); it != doors().constEnd(); ++it)
        if (!found.contains(it.key()))
            differences << it.key() + QStringLiteral(": listed, takes no interval mean");
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan finds each name and no look-alike.
TEST(IntervalMeanDoors, TheScanFindsEveryName)
{
    const struct
    {
        const char* line;
        bool found;
    } cases[] = {
        {"value = depthWeightedMeanAsRead(s, a, b, false);", true},
        {"weightedMeanDepthRange(series, kMeanFrom, kMeanTo, mean)", true},
        {"if (coversDepthInterval(profile, from, to))", true},
        {"m.validity |= IntervalNotCovered;", true},
        {"const double meanOfWeights = 0; coversDepth(x);", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(intervalMeanCall().match(QString::fromUtf8(c.line)).hasMatch(), c.found) << c.line;
}

// Each routine a door takes its mean through, over 3-4 m (the reports, the
// analytics) and 1-4 m (the maps), for a well read at 0.5-1 m and one read
// down to 3.5 m: no mean, never the clamped one of the part.
TEST(IntervalMeanDoors, NoMeanOfAPart)
{
    for (const DepthProfile& well : {kShallow, kToThreeAndAHalf}) {
        const std::string name = well == kShallow ? "read at 0.5-1 m" : "read down to 3.5 m";

        // The guard of the import check, the passport and the analytics.
        EXPECT_FALSE(coversDepthInterval(well, 3.0, 4.0)) << name;

        // The temperature reports' column "Среднее 3-4 м".
        double mean = -777;
        EXPECT_FALSE(TemperatureReportTables::weightedMeanDepthRange(well, kMeanFrom, kMeanTo, mean)) << name;
        ExactRatio exact;
        EXPECT_FALSE(TemperatureReportTables::weightedMeanDepthRange(well, kMeanFrom, kMeanTo, exact)) << name;

        // The temperature map and the map of changes, "Средневзвешенное по глубине" over 1-4 m.
        const TemperatureSeries series(well);
        EXPECT_EQ(depthWeightedMeanAsRead(series, 1.0, 4.0, false), std::nullopt) << name;
        EXPECT_EQ(depthWeightedMeanTemperature(series, 1.0, 4.0, false), std::nullopt) << name;

        // The position's state: the well is judged НИ, its part's mean counts nowhere.
        Position position;
        position.attributes = new PositionAttributes;
        PositionAttributes& a = *position.attributes;
        a.loaded = true;
        a.temperature_deep_min = 3;
        a.temperature_deep_max = 4;
        a.base_depth = 1;
        a.temperature_h = -0.5;
        a.temperature_bf = -0.1;
        ElementPoint point;
        point.element_id = 7;
        position.ts_points << point;
        TSCycleAnalytics analytics(&position);
        analytics.classify(QMap<int, DepthProfile>{{7, well}});
        EXPECT_EQ(analytics.wellsByState[NoMeasures].size(), 1) << name;
        EXPECT_TRUE(std::isinf(analytics.minMean)) << name;
        EXPECT_EQ(analytics.positionState(), NoMeasures) << name;
    }

    // A well that covers the interval has its mean at every door.
    const DepthProfile deep{{0.5, -1.0}, {3.0, -2.0}, {4.0, -3.0}};
    double mean = 0;
    EXPECT_TRUE(coversDepthInterval(deep, 3.0, 4.0));
    ASSERT_TRUE(TemperatureReportTables::weightedMeanDepthRange(deep, kMeanFrom, kMeanTo, mean));
    EXPECT_DOUBLE_EQ(mean, -2.5);
    EXPECT_EQ(depthWeightedMeanAsRead(TemperatureSeries(deep), 3.0, 4.0, false), std::optional<double>(-2.5));
}
