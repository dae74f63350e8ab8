// The two temperature profile forms: wells on the line, tables, section arrays,
// outline rules, mode switches, exports and saving.

#include "SectionDrawing.h"
#include "SectionFixture.h"
#include "maps/deformation/DialogAnswers.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureDiffProfileForm.h"
#include "maps/temperature/TemperatureProfileForm.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes points as "(x,y,z)" with a space between them, so one string comparison checks the
// number, the order and the coordinates of an array. QString::arg prints a double with six
// significant digits by default, which hides rounding noise: 225.00000001 comes out as 225.
QString pointsText(const QVector<NcGePoint3d>& points)
{
    QStringList texts;
    for (const NcGePoint3d& p : points)
        texts << QStringLiteral("(%1,%2,%3)").arg(p.x).arg(p.y).arg(p.z);
    return texts.join(' ');
}

// Collects the display texts of one column from top to bottom, so a comparison covers the row
// count as well as the contents.
QStringList column(const QAbstractItemModel* model, int c)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, c).data().toString();
    return texts;
}

QStringList headers(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// The line from (0, 0) to (100, 0) on the layer "SECTION", inserted at (100, 200).
template <class Form>
void pickLine(Form& form)
{
    // The polyline is a local that is gone when this function returns, while the tests go on
    // reloading wells with the same form. setProfileLine must therefore not keep the pointer.
    NcDbPolyline line(2);
    line.addVertexAt(0, NcGePoint2d(0, 0));
    line.addVertexAt(1, NcGePoint2d(100, 0));
    line.setLayer(L"SECTION");
    form.setProfileLine(&line);
    form.origin = NcGePoint3d(100, 200, 0);
    form.updateLineInfo();
    // Comes last because it turns the wells into drawing points with both the line and the origin:
    // W1 at distance 0 lands on x = 100 and W2 at distance 50 on x = 150.
    form.reloadWells();
}

// Tests here change wells and readings and count stored rows, so they rely on each SectionFixture
// starting from the same data. gtest makes a new object of this class for each test, and SetUp
// fills it.
class TemperatureProfileForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to stand before the fixture is built, because the fixture works on the database.
        VELKA_REQUIRE_DB();
        fixture.reset(new SectionFixture);
        drawing.reset(new SectionDrawing);
    }
    // Members are destroyed in reverse order, so the drawing goes before the database fixture.
    std::unique_ptr<SectionFixture> fixture;
    std::unique_ptr<SectionDrawing> drawing;
};

TEST_F(TemperatureProfileForms, TemperatureFormTakesTheWellsOnTheLine)
{
    TemperatureProfileForm form;
    EXPECT_EQ(form.windowTitle(), "Профиль температур.");
    EXPECT_EQ(form.size(), QSize(743, 554));
    EXPECT_EQ(form.CyclesCombo->currentData().toInt(), 2);
    EXPECT_EQ(form.Position->text(), "П-1");
    EXPECT_EQ(form.PositionProfilesList->count(), 0);
    EXPECT_EQ(form.HScaleCombo->currentText(), "1:1000");
    EXPECT_EQ(form.VScaleCombo->currentText(), "1:100");
    EXPECT_EQ(form.PicketLengthCombo->currentText(), "1000 м.");
    EXPECT_FALSE(form.DrawToFooter->isEnabled());
    EXPECT_TRUE(form.wells.isEmpty());
    // The dash means that no line has been set. A line without vertices shows 0.00 instead, as the
    // stored profile without wells does further down.
    EXPECT_EQ(form.ProfLength->text(), "—");

    pickLine(form);
    EXPECT_EQ(form.ProfVertexCount->text(), "2");
    EXPECT_EQ(form.ProfLength->text(), "100.00");
    EXPECT_EQ(form.XOrigib->text(), "100.00");
    EXPECT_EQ(form.lineLayer(), "SECTION");
    // The current position by default: W4 of the other position, on the line too, is left out.
    EXPECT_TRUE(form.SelectByPosition->isChecked());
    EXPECT_FALSE(form.SelectByDataBase->isChecked());
    EXPECT_FALSE(form.wholeDatabase);
    ASSERT_EQ(form.wells.size(), 2);
    EXPECT_EQ(form.wells[1].name, "W2");
    // The whole database: W4 lies on the line, without a series.
    form.SelectByDataBase->click();
    // Wells are ordered by distance along the line and not by name: W1 at 0, W4 at 30, W2 at 50.
    ASSERT_EQ(form.wells.size(), 3);
    EXPECT_EQ(form.wells[0].name, "W1");
    EXPECT_EQ(form.wells[1].name, "W4");
    EXPECT_EQ(form.wells[2].name, "W2");
    EXPECT_DOUBLE_EQ(form.wells[2].dist, 50);
    // param is the distance as a fraction of the whole line: 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(form.wells[2].param, 0.5);

    const SeriesTableModel* meas = form.measModel();
    // The rows are the union of the wells' depths: W1 was read at 2 and 3 m, W2 at 0.5, 1 and 3 m.
    // The columns do not follow the order along the line here; W4, which has no series, comes
    // last.
    EXPECT_EQ(headers(meas), (QStringList{"Глубина", "W1", "W2", "W4"}));
    EXPECT_EQ(column(meas, 0), (QStringList{"0.50", "1.00", "2.00", "3.00"}));
    EXPECT_EQ(column(meas, 1), (QStringList{"--", "--", "-0.50", "-1.50"}));
    // W2 has no reading at 2 m, so the table interpolates between 0.5 at 1 m and -1.2 at 3 m: (0.5
    // - 1.2) / 2 = -0.35. Above a well's first reading nothing is filled in, hence the dashes of
    // W1 at 0.5 and 1 m.
    EXPECT_EQ(column(meas, 2), (QStringList{"1.50", "0.50", "-0.35", "-1.20"}));
    EXPECT_EQ(column(meas, 3), (QStringList{"--", "--", "--", "--"}));
    // The interpolated -0.35 is shown in green.
    EXPECT_EQ(meas->index(2, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 255, 0));
    // This table keeps the order along the line and lists a well's own readings, so the
    // interpolated -0.35 is absent from W2. Shorter columns are padded with blanks to the longest
    // one, here three readings.
    EXPECT_EQ(column(form.pointModel(), 1), (QStringList{"W4", "D=30.00", "Z=97.00", "", "", ""}));
    EXPECT_EQ(column(form.pointModel(), 2), (QStringList{"W2", "D=50.00", "Z=99.00", "1.50", "0.50", "-1.20"}));

    // By depth y = 200 + (keyMaximum - depth) * 10, which puts the greatest depth, 3 m, at the
    // origin: 2 m gives 210 and 0.5 m gives 225. W4 has no readings and adds no point.
    EXPECT_EQ(pointsText(form.sectionPoints),
              "(100,210,-0.5) (100,200,-1.5) (150,225,1.5) (150,220,0.5) (150,200,-1.2)");
    // The order forms a ring: the first reading of each well from left to right, then the last
    // readings from right to left. With the bottoms in the other order the outline would cross
    // itself.
    EXPECT_EQ(pointsText(form.sectionOutline), "(100,210,-0.5) (150,225,1.5) (150,200,-1.2) (100,200,-1.5)");

    // The position only: W4 is left out.
    form.SelectByPosition->click();
    EXPECT_EQ(form.wells.size(), 2);
    // A corridor of 0 takes no well: no section of the earlier reload stays behind.
    form.MatcTolerance->click();
    form.Tolerance->setValue(0);
    EXPECT_TRUE(form.wells.isEmpty());
    EXPECT_TRUE(form.sectionPoints.isEmpty());
    EXPECT_TRUE(form.sectionOutline.isEmpty());
    EXPECT_EQ(form.pointModel()->columnCount(), 0);
    // With the exact match the corridor, still at 0, no longer counts, and both wells come back.
    form.MatchPreciss->click();
    EXPECT_EQ(form.wells.size(), 2);
}

TEST_F(TemperatureProfileForms, ElevationModeAndTheFooter)
{
    TemperatureProfileForm form;
    form.SelectByPosition->click();
    pickLine(form);
    form.HSampling->click();
    EXPECT_TRUE(form.DrawToFooter->isEnabled());
    EXPECT_EQ(headers(form.measModel()).first(), "Отметка");
    // An elevation key is z - h - depth. W1 with z = 100 and h = 0.5 turns 2 and 3 m into 97.5 and
    // 96.5; W2 with z = 99 and h = 0 gives 98.5, 98 and 96. The rows now run downwards from the
    // highest elevation.
    EXPECT_EQ(column(form.measModel(), 0), (QStringList{"98.50", "98.00", "97.50", "96.50", "96.00"}));
    EXPECT_DOUBLE_EQ(form.keyMinimum, 96.0);
    EXPECT_DOUBLE_EQ(form.keyMaximum, 98.5);
    // Top at the ground (z − h), bottom at the lowest reading, the temperature of the highest reading.
    EXPECT_EQ(pointsText(form.sectionOutline), "(100,235,-0.5) (150,230,1.5) (150,200,1.5) (100,205,-0.5)");
    // On the footer each bottom goes to the lowest key of the section: W1 drops from (96.5 - 96) *
    // 10 = 5 above the origin to 200. The arrays are rebuilt by a direct call, so the check does
    // not depend on which signal of the box the form listens to.
    form.DrawToFooter->setChecked(true);
    form.buildSectionArrays();
    EXPECT_EQ(pointsText(form.sectionOutline), "(100,235,-0.5) (150,230,1.5) (150,200,1.5) (100,200,-0.5)");

    // By elevation the key maximum also counts a reading without value.
    fixture->db.exec("update ts_meas set meas = '0.1:inf|2.0:-0.5|3.0:-1.5' where element_id = 11 and cycle_id = 2");
    form.reloadWells();
    // The ground of W1 is 99.5, so its reading at 0.1 m gives 99.4 and raises the maximum although
    // its cell shows dashes.
    EXPECT_DOUBLE_EQ(form.keyMaximum, 99.4);
    EXPECT_EQ(form.measModel()->cellText(0, 1), "--");
    form.DeepSampling->click();
    // By depth the same reading is passed over: the minimum is the 0.5 of W2 and not 0.1.
    EXPECT_DOUBLE_EQ(form.keyMinimum, 0.5);
    EXPECT_FALSE(form.DrawToFooter->isEnabled());
}

TEST_F(TemperatureProfileForms, DrawingPointsFollowScalesAndMode)
{
    TemperatureProfileForm form;
    form.origin = NcGePoint3d(10, 20, 0);
    // The key range is set by hand, so the arithmetic is checked without a line or wells. In the
    // first turn (250, 3) with offset 1 falls on x = 10 + 250 * 2 = 510 and y = 20 + (10 - 3) * 20
    // + 1 = 161.
    form.keyMinimum = 1;
    form.keyMaximum = 10;
    const double h[] = {2, 1, 0.5, 0.2, 0.1};
    const double v[] = {20, 10, 5, 2, 1};
    for (int i = 0; i < 5; ++i) {
        form.HScaleCombo->setCurrentIndex(i);
        form.VScaleCombo->setCurrentIndex(i);
        EXPECT_DOUBLE_EQ(form.HScaleCombo->currentData().toDouble(), h[i]);
        const NcGePoint3d depth = form.toDrawingPoint(250, 3, 1);
        EXPECT_DOUBLE_EQ(depth.x, 10 + 250 * h[i]);
        EXPECT_DOUBLE_EQ(depth.y, 20 + 7 * v[i] + 1);
        // By elevation y is measured up from keyMinimum instead of down from keyMaximum: 20 + (3 -
        // 1) * 20 + 1 = 61 in the first turn. The last argument is added as it is and not
        // multiplied by the scale.
        form.HSampling->setChecked(true);
        EXPECT_DOUBLE_EQ(form.toDrawingPoint(250, 3, 1).y, 20 + 2 * v[i] + 1);
        // The next turn begins with the depth formula, so the mode has to be switched back.
        form.DeepSampling->setChecked(true);
    }
    form.HScaleCombo->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(form.toDrawingPoint(250, 0, 0).x, 10 + 500);
    form.VScaleCombo->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(form.toDrawingPoint(0, 3, 0).y, 20 + 70);
}

TEST_F(TemperatureProfileForms, ExportsByteForByte)
{
    TemperatureProfileForm form;
    form.SelectByPosition->click();
    pickLine(form);
    // The rows follow sectionPoints, with two decimals and no line break after the last one. Since
    // bytes are compared, another decimal sign or line ending fails the test.
    const QByteArray expected = "100.00;210.00;-0.50\n100.00;200.00;-1.50\n150.00;225.00;1.50\n"
                                "150.00;220.00;0.50\n150.00;200.00;-1.20";
    QTemporaryDir dir;
    const QString path = dir.filePath("section.csv");
    // The instance is shared, so requests recorded by earlier tests are dropped before one request
    // is expected. The path must be queued before the click, because the export asks for it while
    // the click is handled.
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().push(path);
    form.ExportCSVBTN->click();
    ASSERT_EQ(HostFileAnswers::instance().requests().size(), 1u);
    EXPECT_EQ(HostFileAnswers::instance().requests()[0].caption, "Экспорт в csv");
    EXPECT_EQ(HostFileAnswers::instance().requests()[0].filter, "*.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    form.CopyClipBTN->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(expected).replace(';', '\t'));
    // A cancelled dialog writes nothing.
    HostFileAnswers::instance().pushCancel();
    form.ExportCSVBTN->click();
    // The directory still holds nothing but the first export.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"section.csv"});
}

TEST_F(TemperatureProfileForms, SavingInsertsEveryTimeAndReportsAFailure)
{
    TemperatureProfileForm form;
    form.SelectByPosition->click();
    pickLine(form);
    // Both choices differ from the defaults of 1:1000 and 1000 м., so the stored 2 and 200 prove
    // that the current settings are written.
    form.HScaleCombo->setCurrentIndex(0);
    form.PicketLengthCombo->setCurrentIndex(1);
    for (int i = 0; i < 2; ++i) {
        // The answer has to exist before the click, because the name prompt opens inside it. The
        // quote and the %2 in the name would spoil a statement put together as plain text or by
        // chained arg calls.
        InputAnswer name("Профиль O'Brien %2");
        form.SaveToDB->click();
        EXPECT_EQ(name.proposed, QStringList{"Сохранение профиля|Профиль W1 W2"});
    }
    // Two rows with one name: the second save does not replace the first. The stored geometry runs
    // through the wells, from W1 at 0 to W2 at 50, and not to the end of the picked line at 100.
    EXPECT_EQ(fixture->db.rows("select profile_name, origx, origy, hscale, vscale, pkstep, byelevation, tofooter, "
                               "ST_AsEWKT(geom) from termal_profiles order by profile_id"),
              (QStringList{"Профиль O'Brien %2|100|200|2|10|200|0|0|SRID=9999;LINESTRING(0 0,50 0)",
                           "Профиль O'Brien %2|100|200|2|10|200|0|0|SRID=9999;LINESTRING(0 0,50 0)"}));
    // param still refers to the picked line of length 100, which is why W2 has 0.5 although the
    // stored geometry ends there.
    EXPECT_EQ(fixture->db.rows("select element_id, param, dist from termal_profiles_points order by profile_id, param"),
              (QStringList{"11|0|0", "12|0.5|50", "11|0|0", "12|0.5|50"}));
    {
        InputAnswer cancel{QString()};
        form.SaveToDB->click();
    }
    EXPECT_EQ(fixture->db.scalar("select count(*) from termal_profiles"), "2");

    // A line through one well is refused by the server: the user is told.
    form.MatcTolerance->click();
    form.Tolerance->setValue(0.5);
    // At y = 5 W2 lies outside the corridor of 0.5, which leaves W1 alone.
    fixture->db.exec("update ts_elements set y = 5 where element_id = 12");
    form.reloadWells();
    ASSERT_EQ(form.wells.size(), 1);
    {
        InputAnswer name("один");
        MessageBoxAnswer ok(QMessageBox::Ok);
        form.SaveToDB->click();
        ASSERT_EQ(ok.texts.size(), 1);
        // Just the fixed beginning is compared, title and message joined by a bar; the text after
        // the line break is left open.
        EXPECT_TRUE(ok.texts[0].startsWith("Внимание|Профиль не записан в базу данных:\n")) << ok.texts[0].toStdString();
    }
    EXPECT_EQ(fixture->db.scalar("select count(*) from termal_profiles"), "2");
}

TEST_F(TemperatureProfileForms, StoredProfileAppliesItsLineAndSettings)
{
    // Explicit ids need "overriding system value" because profile_id is an identity column.
    // Profile 70 has settings other than the temperature form's defaults, so one that is not
    // applied shows up; profile 71 has no points.
    fixture->db.exec("insert into termal_profiles (profile_id, position_id, profile_name, origx, origy, hscale, vscale, "
                     "pkstep, byelevation, tofooter) overriding system value values "
                     "(70, 1000, 'сохранённый', 5, 6, 0.5, 20, 500, 1, 1), (71, 1000, 'пустой', 0, 0, 1, 10, 100, 0, 0);"
                     "insert into termal_profiles_points values (70, 12, 0, 0), (70, 11, 1, 50)");
    TemperatureDiffProfileForm form;
    ASSERT_EQ(form.PositionProfilesList->count(), 2);
    form.PositionProfilesList->setCurrentIndex(1);  // the profile without wells
    // QComboBox sends no change signal when the index stays the same. Coming from entry 1, the
    // step to entry 0 is a real change.
    form.PositionProfilesList->setCurrentIndex(0);
    EXPECT_EQ(form.HScaleCombo->currentText(), "1:2000");
    EXPECT_EQ(form.VScaleCombo->currentText(), "1:50");
    EXPECT_EQ(form.PicketLengthCombo->currentText(), "500 м.");
    EXPECT_TRUE(form.HSampling->isChecked());
    EXPECT_TRUE(form.DrawToFooter->isChecked());
    EXPECT_TRUE(form.DrawToFooter->isEnabled());
    EXPECT_EQ(form.XOrigib->text(), "5.00");
    // The line runs from W2 back to W1: W2 is at distance 0 (W4 of the other position left out).
    ASSERT_EQ(form.wells.size(), 2);
    EXPECT_EQ(form.wells[0].name, "W2");
    EXPECT_EQ(form.wells[1].name, "W1");
    // Choosing a profile without wells must also drop the wells that the profile before it left in
    // the form.
    form.PositionProfilesList->setCurrentIndex(1);
    EXPECT_EQ(form.ProfVertexCount->text(), "0");
    EXPECT_EQ(form.ProfLength->text(), "0.00");
    EXPECT_TRUE(form.wells.isEmpty());
}

TEST_F(TemperatureProfileForms, DifferenceFormTakesTheChangeBetweenCycles)
{
    TemperatureDiffProfileForm form;
    EXPECT_EQ(form.windowTitle(), "Профиль динамики температур.");
    EXPECT_EQ(form.size(), QSize(807, 545));
    EXPECT_EQ(form.BaseCyclesCombo->currentData().toInt(), 1);
    EXPECT_EQ(form.CurrentCyclesCombo->currentData().toInt(), 2);
    // The current position by default, as in the temperature form; here the whole database.
    EXPECT_TRUE(form.SelectByPosition->isChecked());
    EXPECT_FALSE(form.wholeDatabase);
    form.SelectByDataBase->click();
    pickLine(form);
    ASSERT_EQ(form.wells.size(), 3);
    // Unlike in the temperature form, the columns follow the order along the line.
    EXPECT_EQ(headers(form.measModel()), (QStringList{"Глубина", "W1", "W4", "W2"}));
    EXPECT_EQ(column(form.measModel(), 1), (QStringList{"--", "--", "0.50", "0.50"}));
    EXPECT_EQ(column(form.measModel(), 2), (QStringList{"--", "--", "--", "--"}));
    // The value of W2 at 2 m is interpolated here too, between the differences at 1 and 3 m: (0.00
    // - 0.20) / 2 = -0.10.
    EXPECT_EQ(column(form.measModel(), 3), (QStringList{"0.50", "0.00", "-0.10", "-0.20"}));
    // W4 has no difference: by depth only a top point at depth 0.
    EXPECT_EQ(pointsText(form.sectionOutline),
              "(100,210,0.5) (130,230,0) (150,225,0.5) (150,200,-0.2) (100,200,0.5)");

    form.HSampling->click();
    // By elevation W4 is left out; top at the highest key, bottom at the lowest or on the footer.
    EXPECT_EQ(pointsText(form.sectionOutline), "(100,215,0.5) (150,225,0.5) (150,200,-0.2) (100,205,0.5)");
    // The bottom of W1 moves from elevation 96.5 at y = 205 to the lowest key 96 at y = 200. Its
    // top stays at the highest reading, 97.5 at y = 215, whereas the temperature form starts from
    // the ground at 235.
    form.DrawToFooter->setChecked(true);
    form.buildSectionArrays();
    EXPECT_EQ(pointsText(form.sectionOutline), "(100,215,0.5) (150,225,0.5) (150,200,-0.2) (100,200,0.5)");

    // A well measured twice in a cycle gets no series at all.
    fixture->db.exec("insert into ts_meas (element_id, cycle_id, meas) values (11, 2, '2.0:5')");
    form.DeepSampling->click();
    // The 2 m row came from W1 alone and disappears with its series. W1 itself stays in the list
    // of wells, with no values.
    EXPECT_EQ(column(form.measModel(), 0), (QStringList{"0.50", "1.00", "3.00"}));
    EXPECT_EQ(column(form.measModel(), 1), (QStringList{"--", "--", "--"}));
    EXPECT_TRUE(form.wells[0].values.isEmpty());
}

TEST_F(TemperatureProfileForms, TemperatureFormTakesAWellMeasuredTwiceTwice)
{
    fixture->db.exec("insert into ts_meas (element_id, cycle_id, meas) values (11, 2, '2.0:5')");
    TemperatureProfileForm form;
    form.SelectByPosition->click();
    pickLine(form);
    // There is one entry for each measurement row and not for each well: W1 twice and W2 once. A
    // name therefore does not identify an entry.
    ASSERT_EQ(form.wells.size(), 3);
    EXPECT_EQ(form.wells[0].name, "W1");
    EXPECT_EQ(form.wells[1].name, "W1");
    EXPECT_EQ(headers(form.measModel()).count("W1"), 2);
}

TEST_F(TemperatureProfileForms, SheetOfTheFormsTitlesAndValues)
{
    TemperatureProfileForm form;
    form.SelectByPosition->click();
    pickLine(form);
    form.drawProfileByDepth();
    const QString d = drawing->dump();
    EXPECT_TRUE(d.contains("\"Цикл " + form.CyclesCombo->currentText() + "\" at=(100,150,0)")) << d.toStdString();
    // Temperatures are written with one decimal, 0.8 to the left of the well's line at x = 100.
    EXPECT_TRUE(d.contains("\"-0.5\" at=(99.2,210,0)")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"-1.5\" at=(99.2,200,0)"));
    EXPECT_TRUE(d.contains("\"П-1\" at=(100,155,0)"));

    TemperatureDiffProfileForm diff;
    diff.SelectByPosition->click();
    pickLine(diff);
    diff.drawProfileByElevation();
    const QString e = drawing->dump();
    EXPECT_TRUE(e.contains("\"Цикл " + diff.CurrentCyclesCombo->currentText() + " - Цикл " +
                           diff.BaseCyclesCombo->currentText() + "\" at=(100,140,0)"))
        << e.toStdString();
    // Both forms drew into the same drawing, and each run made one group.
    EXPECT_EQ(drawing->dumpLines("GROUP ").size(), 2);
}

} // namespace
