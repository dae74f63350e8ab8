// The settlement table and the drawn settlement diagram of a stored profile.

#include "DeformationFixture.h"
#include "projects/DeformationProfile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "projects/Position.h"
#include "support/PositionRead.h"
#include "projects/PositionAttributes.h"
#include "support/HostDocument.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Checks how a settlement profile is presented: as rows of a Qt item model and as entities of a
// drawing, compared through the drawing's text dump. SetUp inserts four marks into the database,
// loads their values with setCycles and opens a drawing whose group names are predictable. The
// tests then call fillTable or draw and compare exact strings. After a change of cycles or of the
// prediction flag they call setCycles again, since that call loads the values shown. mark places
// its point on y = 0, so x also serves as the distance along the profile.
DeformationProfilePoint mark(int id, double x, double param)
{
    DeformationProfilePoint p;
    p.element_id = id;
    p.x = x;
    p.y = 0;
    p.param = param;
    p.dist = x;
    return p;
}

// Marks 1..4 of the fixture stored as one profile and loaded for cycles 1 and 2:
// settlements 0, -10, -30 mm and none.
class ProfileOutput : public ::testing::Test {
protected:
    // The order matters: the database fixture first, then the insert, then setCycles, which loads
    // the values for the stored marks. A failed ASSERT here also keeps the test body from running.
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new DeformationFixture);
        profile.position_id = 1000;
        profile.name = "п";
        profile.points = {mark(1, 0, 0), mark(2, 10, 1), mark(3, 20, 2), mark(4, 30, 3)};
        ASSERT_TRUE(profile.insert());
        profile.loadProjectCycles();
        EXPECT_TRUE(profile.setCycles(1, 2).ok());

        drawing.reset(new HostDocument);
        ASSERT_NE(nullptr, drawing->doc);
        db = drawing->db;
        drawing->addLayer(L"PROFILE", true);
        // Group names are built from the time and a random number, so fixing both makes the name
        // exact: 1700000000 in base 36 is s44we8 and 35 is z, which gives the s44we8z expected by
        // the diagram test.
        ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
        ncdbGroupNames::setRandom([] { return std::uint32_t(35); });
    }
    void TearDown() override
    {
        // The clock and the random source are not members of this fixture and would stay set for
        // later tests, so both are replaced by empty functions.
        ncdbGroupNames::setClock({});
        ncdbGroupNames::setRandom({});
        drawing.reset();
    }
    QString dump() const { return drawing->dump(); }

    std::unique_ptr<DeformationFixture> fixture;
    DeformationProfileClass profile;
    std::unique_ptr<HostDocument> drawing;
    NcDbDatabase* db = nullptr;
};

QColor foreground(QStandardItemModel& m, int row, int column)
{
    // item() returns null for a cell that was never filled, so this may be called only for cells
    // that exist.
    return m.item(row, column)->foreground().color();
}

TEST_F(ProfileOutput, TableShowsValuesDashesAndNorms)
{
    VELKA_REQUIRE_DB();
    QStandardItemModel model;
    QTableView view;
    view.setModel(&model);
    // Even with no position passed the limits apply: below, -10 mm comes out green and -30 mm red.
    profile.fillTable(&model, &view, nullptr);
    ASSERT_EQ(model.rowCount(), 6);
    ASSERT_EQ(model.columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers << model.horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Имя", "Цикл 1", "Цикл 2", "Осадка, мм", "Разность \n осадок, мм", "Расстояние, м",
                                    "Отн. разн. \n осадки"}));
    const QColor red(255, 0, 0), green(0, 255, 0);
    EXPECT_EQ(model.item(1, 0)->text(), "М.2");
    // The name cell carries the mark's element id, which ties a row to its mark whatever the text
    // says.
    EXPECT_EQ(model.item(1, 0)->data(Qt::UserRole).toInt(), 2);
    EXPECT_FALSE(model.item(1, 0)->isEditable());
    EXPECT_EQ(model.item(1, 1)->text(), "100.0000");
    EXPECT_EQ(model.item(1, 2)->text(), "99.9900");
    EXPECT_EQ(model.item(1, 3)->text(), "-10.00");
    EXPECT_EQ(foreground(model, 1, 3), green);
    EXPECT_EQ(model.item(2, 3)->text(), "-30.00");
    EXPECT_EQ(foreground(model, 2, 3), red);
    EXPECT_EQ(model.item(3, 2)->text(), "--");
    EXPECT_EQ(model.item(3, 3)->text(), "--");
    // The style is compared because a default brush has a colour as well; only NoBrush shows that
    // no colour was set.
    EXPECT_EQ(model.item(3, 3)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(model.item(0, 4)->text(), "-10.00");
    EXPECT_EQ(model.item(0, 5)->text(), "10.00");
    // Each pair stands in the row of its first mark: marks 1 and 2 differ by 0.010 m over 10 m, so
    // 0.001.
    EXPECT_EQ(model.item(0, 6)->text(), "0.001000");
    EXPECT_EQ(foreground(model, 0, 6), green);
    EXPECT_EQ(model.item(2, 4), nullptr);  // the pair with mark 4 has no values
    EXPECT_EQ(model.item(4, 0)->text(), "Максимальная осадка по модулю, мм");
    EXPECT_EQ(model.item(4, 3)->text(), "30.00");
    EXPECT_EQ(foreground(model, 4, 3), red);
    EXPECT_EQ(model.item(5, 0)->text(), "Средняя осадка по модулю, мм");
    // Mark 4 has no value and is not counted: (0 + 10 + 30) / 3 = 13.33.
    EXPECT_EQ(model.item(5, 3)->text(), "13.33");
    EXPECT_EQ(foreground(model, 5, 3), green);
    EXPECT_EQ(model.item(5, 0)->textAlignment(), Qt::AlignCenter);
    EXPECT_EQ(view.rowHeight(5), int(view.rowHeight(0) * 1.5));
    // The summary captions span the columns left of their value: read whole.
    EXPECT_EQ(view.columnSpan(4, 0), 3);
    EXPECT_EQ(view.columnSpan(5, 0), 3);
    EXPECT_EQ(view.columnSpan(1, 0), 1);

    // The limit itself is still green in the table; the prediction names its date.
    fixture->db.exec("update positions_attributes set averagediff = 3");
    profile.usePrediction = true;
    profile.predictionId = 5;
    EXPECT_TRUE(profile.setCycles(1, 2).ok());
    // Read after the update, so that it carries the new limit: the stored 3 appears as 30.00 mm in
    // the note below.
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    Position& position = *positionHeld;
    profile.fillTable(&model, &view, &position);
    EXPECT_TRUE(model.horizontalHeaderItem(2)->text().startsWith("Прогноз \n ")) << model.horizontalHeaderItem(2)->text().toStdString();
    // The prediction gives 99.95 against a base of 100.00, so even mark 1, which had not moved,
    // now shows -50 mm and exceeds 30.
    EXPECT_EQ(model.item(0, 3)->text(), "-50.00");
    EXPECT_EQ(foreground(model, 0, 3), red);
    // What red and green mean, with the limits they compare with.
    EXPECT_TRUE(profile.colourNote(&position).startsWith(
        QStringLiteral("Красный — больше допустимого для позиции, зеленый — в пределах: осадка и разность осадок "
                       "сравниваются с допустимой осадкой (30.00 мм), относительная разность — с допустимой (")))
        << profile.colourNote(&position).toStdString();

    // A position without limits: nothing is compared, so nothing is coloured, and the note says why.
    fixture->db.exec("update positions_attributes set averagediff = null, relativediff = null");
    profile.usePrediction = false;
    EXPECT_TRUE(profile.setCycles(1, 2).ok());
    const std::unique_ptr<Position> unlimitedHeld = positionRead(1000);
    Position& unlimited = *unlimitedHeld;
    profile.fillTable(&model, &view, &unlimited);
    // Columns 3 to 6 hold the values that can be coloured; cells without an item, such as those of
    // a pair lacking a value, are skipped.
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 3; column < 7; ++column)
            if (model.item(row, column))
                EXPECT_EQ(model.item(row, column)->foreground().style(), Qt::NoBrush) << row << "," << column;
    EXPECT_EQ(profile.colourNote(&unlimited), QStringLiteral("Допустимые осадка и относительная разность осадок для "
                                                             "позиции не заданы: значения не окрашены."));

    // No points: only the two summary rows, with 0.00.
    DeformationProfileClass empty;
    empty.position_id = 1001;
    // The model still holds the six rows of the earlier fill, so two rows also prove that
    // fillTable clears it first.
    empty.fillTable(&model, &view, nullptr);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.item(0, 3)->text(), "0.00");
    EXPECT_EQ(model.item(1, 3)->text(), "0.00");
    EXPECT_EQ(model.horizontalHeaderItem(1)->text(), "");
}

TEST_F(ProfileOutput, DiagramDrawsCirclesWedgesAndTextsInOneGroup)
{
    VELKA_REQUIRE_DB();
    // A UCS turned by 30 degrees tells the two kinds of text apart: point texts get rot=0.523599
    // (pi/6), while segment texts keep the direction of their segment, 0.
    ncedSetCurrentUCS(NcGeMatrix3d::rotation(M_PI / 6, NcGeVector3d::kZAxis));
    profile.showValues = true;
    profile.draw(QStringLiteral("PROFILE"), nullptr);
    const QString d = dump();
    // Mark 3 (30 mm, limit 20 mm) gets a circle with a solid hatch on it.
    EXPECT_TRUE(d.contains("CIRCLE layer=PROFILE color=1 center=(20,0,0) r=0.5\n")) << d.toStdString();
    EXPECT_TRUE(d.contains("HATCH layer=PROFILE color=1 pattern=SOLID style=0 elev=0 loops=1\n  loop type=0 (")) << d.toStdString();
    EXPECT_EQ(d.count("CIRCLE"), 1);
    // Wedges: the widest difference (20 mm) is 2 units wide at the mark with the greater settlement value.
    EXPECT_TRUE(d.contains("LWPOLYLINE layer=PROFILE color=3 closed=0 elev=0 (0,0)w1/0 (10,0)\n")) << d.toStdString();
    EXPECT_TRUE(d.contains(" (10,0)w2/0 (20,0)\n")) << d.toStdString();
    // Point texts in colour 5 turned with the UCS; segment texts along the segment.
    EXPECT_TRUE(d.contains("TEXT layer=PROFILE color=5 \"-30.00\" at=(20,0,0) h=1 rot=0.523599 hmode=1 vmode=2")) << d.toStdString();
    EXPECT_TRUE(d.contains("TEXT layer=PROFILE color=256 \"1.000\" at=(5,0,0) h=1 rot=0 hmode=1 vmode=2")) << d.toStdString();
    // Three settlements and two segment values; mark 4 and the segment leading to it add no text.
    EXPECT_EQ(d.count("TEXT "), 5);
    EXPECT_TRUE(d.contains("GROUP VELKA_DEF_s44we8z: ")) << d.toStdString();
    // Shapes (ids 1 to 4: circle, hatch, wedges) below the texts.
    EXPECT_TRUE(d.contains(QRegularExpression("DRAWORDER( \\d+)*\n"))) << d.toStdString();
}

TEST_F(ProfileOutput, EqualSettlementsDrawWedgesOfWidthZeroAndAMissingLayerNothing)
{
    VELKA_REQUIRE_DB();
    // The same cycle on both sides makes each settlement 0, so the widest difference, by which the
    // wedges are scaled, is 0 too. The dump then shows the vertices without a w part.
    EXPECT_TRUE(profile.setCycles(1, 1).ok());
    profile.showValues = false;
    profile.draw(QStringLiteral("NOPE"), nullptr);
    EXPECT_EQ(dump(), "");
    profile.draw(QStringLiteral("PROFILE"), nullptr);
    const QString d = dump();
    EXPECT_TRUE(d.contains("LWPOLYLINE layer=PROFILE color=3 closed=0 elev=0 (0,0) (10,0)\n")) << d.toStdString();
    EXPECT_EQ(d.count("TEXT"), 0);
    EXPECT_EQ(d.count("CIRCLE"), 0);
    // The plain line runs through all four marks, whether or not they have settlements to compare.
    profile.drawPolyline(QStringLiteral("PROFILE"));
    EXPECT_TRUE(dump().contains("LWPOLYLINE layer=PROFILE color=5 closed=0 elev=0 (0,0) (10,0) (20,0) (30,0)\n"))
        << dump().toStdString();
}

} // namespace
