// Creating a stored profile along a picked line: matching, scope, closed lines, saving.

#include "DeformationFixture.h"
#include "DialogAnswers.h"
#include "maps/deformation/CreateProfileForm.h"
#include "projects/DeformationProfile.h"
#include "projects/TermalProfile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/HostTranscript.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A missing widget is reported by its name, but EXPECT does not stop the test, so the caller still
// receives null.
template <typename T>
T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Appends each vertex at the current count, which keeps the given order. The closed flag is
// separate from repeating the first vertex at the end, and the caller owns the returned line.
std::unique_ptr<NcDbPolyline> polyline(std::initializer_list<NcGePoint2d> vertices, bool closed = false)
{
    std::unique_ptr<NcDbPolyline> line(new NcDbPolyline);
    for (const NcGePoint2d& v : vertices)
        line->addVertexAt(line->numVerts(), v);
    line->setClosed(closed);
    return line;
}

// Names are read from column 0 in row order, so comparisons also check the order of the marks
// along the profile.
QStringList tableNames(const CreateProfileForm& form)
{
    QStringList names;
    for (int r = 0; r < form.model()->rowCount(); ++r)
        names << form.model()->item(r, 0)->text();
    return names;
}

TEST(CreateProfile, MarksExactlyOrInACorridorAndByScope)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    // Ч.1 lies exactly on the line but in another position, 1001. Д.1 is in position 1000 but 5 m
    // beyond the end and 5 m aside, about 7.07 m from the end point (30, 0).
    f.db.exec("insert into dm_elements (element_id, element_name, position_id, x, y, z) overriding system value values"
              " (5, 'Ч.1', 1001, 25, 0, 7), (6, 'Д.1', 1000, 35, 5, 8)");
    CreateProfileForm form;
    form.setKind(0);
    const auto line = polyline({{0, 0}, {30, 0}});
    ASSERT_TRUE(form.setProfileLine(line.get()));
    // The order follows the line, not the ids: Ч.1 at x = 25 falls between М.3 at 20 and М.4 at
    // 30.
    EXPECT_EQ(tableNames(form), (QStringList{"М.1", "М.2", "М.3", "Ч.1", "М.4"}));
    EXPECT_EQ(form.model()->horizontalHeaderItem(3)->text(), "Z");
    EXPECT_EQ(form.model()->item(1, 1)->text(), "10.00");
    EXPECT_EQ(form.model()->item(1, 2)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(child<QLineEdit>(form, "ProfileName")->text(), "Профиль М.1 М.2 М.3 Ч.1 М.4");
    EXPECT_EQ(child<QLabel>(form, "ProfLength")->text(), "30.00");

    // A 10 m corridor reaches a mark 5 m beside and beyond the line's end (outside the old 1 m box).
    child<QAbstractButton>(form, "MatcTolerance")->click();
    EXPECT_TRUE(tableNames(form).contains("Д.1"));
    // Limiting the choice to the current position drops Ч.1, while the corridor is still in force.
    child<QAbstractButton>(form, "SelectByPosition")->click();
    EXPECT_FALSE(tableNames(form).contains("Ч.1"));
    EXPECT_EQ(child<QLineEdit>(form, "ProfileName")->text(), "Профиль М.1 М.2 М.3 Ч.1 М.4");  // proposed once

    // Back to exact matching, so Д.1 is out again; the position limit stays on, so Ч.1 is out as
    // well.
    child<QAbstractButton>(form, "MatchPreciss")->click();
    // The apostrophe checks that the name is quoted correctly in the SQL statement.
    child<QLineEdit>(form, "ProfileName")->setText("O'Brien");
    child<QAbstractButton>(form, "OkBtn")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The stored geometry has a vertex for each of the four marks left, at x = 0, 10, 20 and 30,
    // not just the two vertices of the picked line.
    EXPECT_EQ(f.db.rows("select profile_name, position_id, ST_AsText(geom) from deformation_profiles"),
              QStringList{"O'Brien|1000|LINESTRING(0 0,10 0,20 0,30 0)"});
}

TEST(CreateProfile, ClosedLineAndAFailedSaveThatKeepsTheDialogOpen)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    CreateProfileForm form;
    form.setKind(0);
    // Closed by repeating the first point; the closed flag stays false.
    const auto triangle = polyline({{0, 0}, {20, 0}, {10, 10}, {0, 0}});  // ends where it starts
    form.setProfileLine(triangle.get());
    // The mark at the shared start and end point is listed twice, opening and closing the profile.
    ASSERT_EQ(tableNames(form), (QStringList{"М.1", "М.2", "М.3", "М.1"}));
    // The closing М.1 gets the parameter of the point before it plus one, which puts it last
    // instead of back beside the first М.1.
    EXPECT_DOUBLE_EQ(form.deformationProfile()->points[3].param, form.deformationProfile()->points[2].param + 1);

    CreateProfileForm empty;
    empty.setKind(0);
    const auto away = polyline({{500, 500}, {600, 500}});
    empty.setProfileLine(away.get());
    EXPECT_EQ(empty.model()->rowCount(), 0);
    // A dialog that was never shown is not visible, so without this the later visibility check
    // would fail whatever the save did.
    empty.show();
    // The answer object must exist before the click, as the message box opens inside it.
    MessageBoxAnswer ok(QMessageBox::Ok);
    child<QAbstractButton>(empty, "OkBtn")->click();
    EXPECT_EQ(ok.texts, QStringList{"Внимание|Профиль не записан в базу данных:\nВ профиле нет ни одного элемента"});
    EXPECT_TRUE(empty.isVisible());
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles"), "0");
}

TEST(CreateProfile, TemperatureProfileStoresItsDrawingSettings)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    CreateProfileForm form;
    // Kind 1 collects temperature elements and saves to termal_profiles; kind 0 above saves to
    // deformation_profiles.
    form.setKind(1);
    const auto line = polyline({{0, 5}, {10, 5}});
    form.setProfileLine(line.get());
    // The insertion point ends up in origx and origy of the saved row.
    form.setInsertionPoint(NcGePoint3d(100.5, 200.25, 0));
    EXPECT_EQ(child<QLabel>(form, "XCoord")->text(), "100.5000");
    EXPECT_EQ(child<QComboBox>(form, "HSCaleCombo")->currentText(), "1:1000");
    EXPECT_EQ(child<QComboBox>(form, "PicketStepCombo")->currentText(), "100 м.");
    EXPECT_EQ(tableNames(form), (QStringList{"ТС.1", "ТС.2"}));
    // The row stores values belonging to the chosen entries, not the indexes: index 0 gives hscale
    // 2, while index 2 gives vscale 5 and pkstep 500.
    child<QComboBox>(form, "HSCaleCombo")->setCurrentIndex(0);
    child<QComboBox>(form, "VScaleCombo")->setCurrentIndex(2);
    child<QComboBox>(form, "PicketStepCombo")->setCurrentIndex(2);
    child<QAbstractButton>(form, "ByElevation")->setChecked(true);
    HostTranscript transcript;
    // Called directly rather than through the button, so the result can be asserted.
    ASSERT_TRUE(form.save());
    EXPECT_EQ(transcript.text(), QStringLiteral("\nПрофиль «Профиль ТС.1 ТС.2» записан в базу данных.\n"));
    EXPECT_EQ(f.db.rows("select profile_name, origx, origy, hscale, vscale, pkstep, byelevation, tofooter from termal_profiles"),
              QStringList{"Профиль ТС.1 ТС.2|100.5|200.25|2|5|500|1|0"});
}

TEST(CreateProfile, WithoutAPositionNothingIsCollectedOrSaved)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    // The position is removed before the form is built; setKind then creates no profile, and the
    // form has to cope with a null one.
    f.ctx.PositionID = -1;
    CreateProfileForm form;
    form.setKind(0);
    EXPECT_EQ(form.deformationProfile(), nullptr);
    const auto line = polyline({{0, 0}, {30, 0}});
    // The picked line covers marks that the first test finds, so the empty table is due to the
    // missing position alone.
    form.setProfileLine(line.get());
    EXPECT_EQ(form.model()->rowCount(), 0);
    // Saving without a profile returns false.
    EXPECT_FALSE(form.save());
}

} // namespace
