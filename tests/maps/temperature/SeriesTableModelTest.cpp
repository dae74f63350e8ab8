// The series table served on demand from the wells' series.

#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"

#include <QBrush>
#include <gtest/gtest.h>

#include <limits>

TEST(SeriesTableModel, ShowsReadingsAndInterpolatedValuesInGreen)
{
    TemperatureSeries first, second;
    first.insert(1, -1);
    first.insert(2, -2);
    second.insert(1, 0.5);
    // A stored reading that is not finite shows as "--"; it is not bridged from its neighbours,
    // which would give 1.75.
    second.insert(1.5, std::numeric_limits<double>::infinity());
    second.insert(2, 3);
    const QVector<TemperatureSeries> wells{first, second};
    SeriesTableModel model;
    // The callback holds wells by reference, so the list is declared before the model and outlives
    // it.
    model.reset("Глубина", {"W1", "W2"}, {1, 1.5, 2, 3},
                [&wells](int column, double key) { return seriesCellAt(wells[column], key, 2); });
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Глубина");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "W2");
    // W1 has no reading at 1.5, so it shows the value halfway between -1 and -2. Key 3 lies below
    // the last reading of both wells, and nothing is extrapolated there.
    const char* expected[4][3] = {{"1.00", "-1.00", "0.50"},
                                  {"1.50", "-1.50", "--"},
                                  {"2.00", "-2.00", "3.00"},
                                  {"3.00", "--", "--"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(model.cellText(r, c), expected[r][c]) << r << "," << c;
    // Row 1, column 1 is W1 at 1.5, the one interpolated value in the table; column 0 holds the
    // keys.
    const QVariant green = model.data(model.index(1, 1), Qt::ForegroundRole);
    ASSERT_TRUE(green.canConvert<QBrush>());
    EXPECT_EQ(green.value<QBrush>().color(), QColor(0, 255, 0));
    // A real reading returns no brush at all, which leaves the view's own text colour.
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST(SeriesTableModel, ReadingsOfThreePlacesShowEveryPlace)
{
    // The readings' own places, and a value interpolated between them
    // (-0.9655) rounded once on its decimals.
    const TemperatureSeries well{{1, -0.965}, {2, -0.966}};
    // The number of decimals is taken from the readings, three here; two, as in the test above,
    // could not show either reading in full.
    const int decimals = mapTemperatureDecimals(well);
    EXPECT_EQ(seriesCellAt(well, 1, decimals).text, "-0.965");
    EXPECT_EQ(seriesCellAt(well, 1.5, decimals).text, "-0.966");
    EXPECT_TRUE(seriesCellAt(well, 1.5, decimals).interpolated);
}
