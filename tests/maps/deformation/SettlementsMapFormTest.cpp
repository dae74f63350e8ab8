// The settlement profile along a picked line: marks, corridor, scope, exports, saving and drawing.

#include "DeformationFixture.h"
#include "DialogAnswers.h"
#include "maps/deformation/SettlementsMapForm.h"
#include "projects/DeformationProfile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/CutTexts.h"
#include "support/HostDocument.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/HostTranscript.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The line is not put into the drawing here and belongs to the caller. Passing numVerts as the
// index appends each vertex, which keeps the order given.
std::unique_ptr<NcDbPolyline> polyline(std::initializer_list<NcGePoint2d> vertices, bool closed = false)
{
    std::unique_ptr<NcDbPolyline> line(new NcDbPolyline);
    for (const NcGePoint2d& v : vertices)
        line->addVertexAt(line->numVerts(), v);
    line->setClosed(closed);
    line->setLayer(L"PROFILE");
    return line;
}

QStringList names(const DeformationProfileClass& p)
{
    QStringList n;
    for (const DeformationProfilePoint& point : p.points)
        n << point.name;
    return n;
}

class Settlements : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new DeformationFixture);
        fixture->ctx.BaseCycleID = 1;
        fixture->ctx.CurrentCycleID = 2;
        drawing.reset(new HostDocument);
        db = drawing->db;
        drawing->addLayer(L"PROFILE");
    }
    void TearDown() override
    {
        drawing.reset();
    }
    QString dump() const { return drawing->dump(); }

    std::unique_ptr<DeformationFixture> fixture;
    std::unique_ptr<HostDocument> drawing;
    NcDbDatabase* db = nullptr;
};

TEST_F(Settlements, MarksOnTheLineInOrderWithCorridorAndScope)
{
    // The extra marks each test a rule: Б.1 is 0.5 m beside the line, Ч.1 lies on it but in
    // position 1001, Д.1 is 5 m away, and К.1 is 0.5 m past the end at x = 0. Overriding the
    // system value lets the ids be chosen here.
    fixture->db.exec(
        "insert into dm_elements (element_id, element_name, position_id, x, y) overriding system value values"
        " (5, 'Б.1', 1000, 15, 0.5), (6, 'Ч.1', 1001, 25, 0), (7, 'Д.1', 1000, 15, 5), (8, 'К.1', 1000, -0.5, 0)");
    SettlementsMapForm form;
    EXPECT_EQ(form.windowTitle(), "Профиль деформаций");
    EXPECT_EQ(form.BaseCyclesCombo->currentText(), "Цикл 1 01.01.24-10.01.24");
    EXPECT_EQ(form.CurrentCyclesCombo->currentData().toInt(), 2);
    // The line runs from x = 30 back to x = 0: marks come out ordered along it.
    const auto line = polyline({{30, 0}, {0, 0}});
    ASSERT_TRUE(form.setLine(line.get()));
    EXPECT_EQ(form.ProfLength->text(), "30.00");
    EXPECT_EQ(form.ProfVertexCount->text(), "2");
    form.loadMarks();
    EXPECT_EQ(names(*form.profile()), (QStringList{"М.4", "Ч.1", "М.3", "М.2", "М.1"}));
    // Distance is counted from the line's start at x = 30, so Ч.1 at x = 25 is at 5.
    EXPECT_DOUBLE_EQ(form.profile()->points[1].dist, 5.0);
    EXPECT_FALSE(form.profile()->points[0].hasValue);  // no elevation in cycle 2
    EXPECT_EQ(form.model()->item(0, 3)->text(), "--");

    // A corridor of 0.6 m takes the mark 0.5 m off the line and the one 0.5 m beyond its end.
    form.MatcTolerance->click();
    // Changing the value takes the marks anew without a call to loadMarks. The seven are the five
    // on the line plus Б.1 and К.1; Д.1 stays out.
    form.Tolerance->setValue(0.6);
    const QStringList wide = names(*form.profile());
    EXPECT_EQ(wide.size(), 7);
    // Only five are compared in order. К.1 lies past the end, so its nearest place on the line is
    // the one М.1 has, and the test leaves open which of the two comes first.
    EXPECT_EQ(wide.mid(0, 5), (QStringList{"М.4", "Ч.1", "М.3", "Б.1", "М.2"}));
    EXPECT_TRUE(wide.contains("К.1"));
    // A corridor above 1 m reaches marks beyond the line's extent grown by 1 m.
    form.Tolerance->setValue(10);
    EXPECT_TRUE(names(*form.profile()).contains("Д.1"));
    form.SelectByPosition->click();
    EXPECT_FALSE(names(*form.profile()).contains("Ч.1"));
    // The exact match drops the corridor but leaves the scope by position, so Ч.1 does not return
    // although it lies on the line.
    form.MatchPreciss->click();
    EXPECT_EQ(names(*form.profile()), (QStringList{"М.4", "М.3", "М.2", "М.1"}));

    form.UsePredictionCheck->click();
    EXPECT_FALSE(form.CurrentCyclesCombo->isEnabled());
    // М.4 has no value in cycle 2 but gets one from the prediction. The delta is in metres: -0.05
    // is 50 mm down.
    EXPECT_NEAR(form.profile()->points[0].delta, -0.05, 1e-9);
}

TEST_F(Settlements, ClosedLineReturnsToItsFirstMark)
{
    SettlementsMapForm form;
    const auto line = polyline({{0, 0}, {10, 0}, {20, 0}, {10, 5}}, true);
    form.setLine(line.get());
    form.loadMarks();
    ASSERT_EQ(names(*form.profile()), (QStringList{"М.1", "М.2", "М.3", "М.1"}));
    // The first mark is added again to close the profile. The copy gets a param one above the last
    // mark's, which keeps it last, while its dist stays the first mark's 0.
    EXPECT_DOUBLE_EQ(form.profile()->points[3].param, form.profile()->points[2].param + 1);
    EXPECT_DOUBLE_EQ(form.profile()->points[3].dist, 0.0);
}

TEST_F(Settlements, ExportsWriteCommasAsThePartSays)
{
    SettlementsMapForm form;
    QStandardItemModel* m = form.model();
    m->clear();
    m->setHorizontalHeaderLabels({"Имя", "Разность \n осадок"});
    m->setItem(0, 0, new QStandardItem("A.1"));
    m->setItem(0, 1, new QStandardItem("0.0123"));
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    // The path is queued before the click, because the export asks for it through the host's file
    // dialog. It is pushed again for the next export, which asks anew.
    HostFileAnswers::instance().push(path);
    form.CSVExpBtn->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line break in the header becomes one space between the two already there, hence three.
    // In the file the dot turns into a comma in 0.0123 but not in the name A.1, while the
    // clipboard text below changes both.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "Имя;Разность   осадок\nA.1;0,0123\n");
    form.ClipExpBtn->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Имя\tРазность   осадок\nA,1\t0,0123\n");

    // Names holding the separator or a quote are quoted; the other cells stay.
    m->setItem(1, 0, new QStandardItem("A;2"));
    m->setItem(1, 1, new QStandardItem("0.5"));
    m->setItem(2, 0, new QStandardItem("\"Б\" 3"));
    m->setItem(2, 1, new QStandardItem("1"));
    HostFileAnswers::instance().push(path);
    form.CSVExpBtn->click();
    QFile quoted(path);
    ASSERT_TRUE(quoted.open(QIODevice::ReadOnly));
    // In the third name the inner quotes are doubled and the whole is then put in quotes, which
    // gives three quotes at the start. The file is rewritten, not appended to.
    EXPECT_EQ(QString::fromUtf8(quoted.readAll()),
              "Имя;Разность   осадок\nA.1;0,0123\n\"A;2\";0,5\n\"\"\"Б\"\" 3\";1\n");

    // A file that cannot be written is reported, and nothing is left behind.
    const QString blocked = dir.filePath("missing/out.csv");
    HostFileAnswers::instance().push(blocked);
    MessageBoxAnswer ok(QMessageBox::Ok);
    form.CSVExpBtn->click();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].startsWith("Внимание|Не удалось записать файл:\n" + blocked + "\n")) << ok.texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(blocked));
}

TEST_F(Settlements, SaveStoresTheProfileAndOkDrawsIt)
{
    SettlementsMapForm form;
    const auto line = polyline({{0, 0}, {30, 0}});
    form.setLine(line.get());
    form.loadMarks();
    // The transcript starts before the cancelled save, so the text compared below also shows that
    // cancelling printed nothing.
    HostTranscript transcript;
    {
        // A null string stands for a cancelled dialog. The proposed name joins the marks in their
        // order along the line.
        InputAnswer cancel{QString()};
        form.WriteDBbtn->click();
        EXPECT_EQ(cancel.proposed, QStringList{"Имя профиля|Профиль М.1-М.2-М.3-М.4"});
    }
    EXPECT_EQ(fixture->db.scalar("select count(*) from deformation_profiles"), "0");
    {
        InputAnswer name("Профиль O'Brien");
        form.WriteDBbtn->click();
    }
    EXPECT_EQ(transcript.text(), "Профиль Профиль O'Brien записан в базу данных");
    // The stored geometry goes through the marks and not through the picked line: four vertices
    // here, where the line has two.
    EXPECT_EQ(fixture->db.rows("select profile_name, position_id, ST_AsText(geom) from deformation_profiles"),
              QStringList{"Профиль O'Brien|1000|LINESTRING(0 0,10 0,20 0,30 0)"});
    EXPECT_EQ(fixture->db.scalar("select count(*) from deformation_profiles_points"), "4");

    // A second save after a change of corridor rewrites the stored marks.
    form.MatcTolerance->click();
    // The insert has to come before setValue, since that is what makes the form look for marks
    // again. Б.1, 0.5 m off, then falls inside the corridor of 1 m.
    fixture->db.exec("insert into dm_elements (element_id, element_name, position_id, x, y) overriding system value values (5, 'Б.1', 1000, 15, 0.5)");
    form.Tolerance->setValue(1);
    {
        InputAnswer again("Профиль O'Brien");
        form.WriteDBbtn->click();
    }
    // Saving under the same name updates the same profile, so one row remains, and the stored
    // marks go from 4 to 5 and not to 9.
    EXPECT_EQ(fixture->db.scalar("select count(*) from deformation_profiles"), "1");
    EXPECT_EQ(fixture->db.scalar("select count(*) from deformation_profiles_points"), "5");

    form.LabelsEnabled->setChecked(true);
    form.OkBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QString d = dump();
    EXPECT_TRUE(d.contains("GROUP VELKA_DEF_")) << d.toStdString();
    EXPECT_TRUE(d.contains("CIRCLE layer=PROFILE color=1 center=(20,0,0)")) << d.toStdString();
}

} // namespace

namespace {

// A coordinate as the database holds one surveyed to 0.1 mm.
double toTenthOfMillimetre(double v)
{
    // Scaling by 10000 makes a tenth of a millimetre the unit to round to: 10.12344 becomes
    // 101234.4, then 101234, then 10.1234.
    return std::round(v * 1e4) / 1e4;
}

} // namespace

// Nine marks 25 m apart on a line turned every way, far from the origin, each coordinate stored to
// 0.1 mm; the line drawn through the first and the last mark's stored places, or through the true
// ends: with "Точно" all nine are taken and the profile is drawn.
TEST_F(Settlements, MarksStoredToATenthOfAMillimetreOnATurnedLineAreAllTaken)
{
    // Rounding moves each coordinate by up to 0.05 mm, and so a mark by up to about 0.071 mm. A
    // line through rounded ends may shift by as much again, 0.142 mm at worst together, which
    // still lies under the 0.15 mm limit of the exact match.
    const double start[2] = {412345.6789, 6512345.6789};
    for (const double degrees : {0.0, 7.0, 23.0, 38.0, 71.0, 113.0, 200.0})
        for (const bool throughMarks : {true, false}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, the line through "
                                            << (throughMarks ? "the marks' stored places" : "the true ends"));
            // The database lasts through all fourteen runs, so the marks of the run before are
            // removed. The ids from 100 up are the ones this test adds. Readings go first because
            // they refer to marks.
            fixture->db.exec("delete from dm_meas where element_id >= 100; delete from dm_elements where element_id >= 100");
            const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
            QStringList expected;
            for (int i = 0; i < 9; ++i) {
                // The fixed format with four decimals is needed: by default arg writes six
                // significant digits, and 412345.6789 would go in as 412346. Each mark settles by
                // 10 mm, from 100 to 99.99.
                fixture->db.exec(QStringLiteral("insert into dm_elements (element_id, element_name, position_id, x, y) "
                                                "overriding system value values (%1, 'Н.%2', 1000, %3, %4);"
                                                "insert into dm_meas (element_id, cycle_id, meas) values (%1, 1, 100), (%1, 2, 99.99)")
                                     .arg(100 + i)
                                     .arg(i + 1)
                                     .arg(toTenthOfMillimetre(start[0] + 25 * i * c), 0, 'f', 4)
                                     .arg(toTenthOfMillimetre(start[1] + 25 * i * s), 0, 'f', 4));
                expected << QStringLiteral("Н.%1").arg(i + 1);
            }
            auto end = [&](int i) {
                const double x = start[0] + 25 * i * c, y = start[1] + 25 * i * s;
                return throughMarks ? NcGePoint2d(toTenthOfMillimetre(x), toTenthOfMillimetre(y)) : NcGePoint2d(x, y);
            };
            SettlementsMapForm form;
            const auto line = polyline({end(0), end(8)});
            form.setLine(line.get());
            form.loadMarks();
            EXPECT_EQ(names(*form.profile()), expected);
            HostTranscript transcript;
            form.OkBtn->click();
            EXPECT_EQ(transcript.text(), "");
            EXPECT_TRUE(dump().contains("GROUP VELKA_DEF_"));
        }
}

// A line that takes too few marks with settlements draws nothing and says how many marks it took,
// how many of them have settlements, and why that is too few.
TEST_F(Settlements, ALineWithTooFewMarksSaysSoAndDrawsNothing)
{
    // The fields onLine and measured are the two counts the message must give. The limit is 0.15
    // mm: the mark at 4000.0001 is 0.1 mm off and taken, the one at 4000.0002 is 0.2 mm off and
    // left out.
    const struct {
        const char* name;
        const char* marks;   // dm_elements rows beside the fixture's, which lie off the line
        int onLine, measured;
    } cases[] = {
        {"marks a metre beside the line but the first",
         "(100, 'Н.1', 1000, 6000, 4000), (101, 'Н.2', 1000, 6050, 4001), (102, 'Н.3', 1000, 6100, 4001)", 1, 1},
        {"no mark near the line", "(100, 'Н.1', 1000, 6000, 4010)", 0, 0},
        {"two marks on the line, one without readings", "(100, 'Н.1', 1000, 6000, 4000), (103, 'Н.4', 1000, 6100, 4000.0001)", 2, 1},
        {"a mark 0.2 mm off the line beside one on it", "(100, 'Н.1', 1000, 6000, 4000), (101, 'Н.2', 1000, 6100, 4000.0002)", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture->db.exec("delete from dm_meas where element_id >= 100; delete from dm_elements where element_id >= 100");
        fixture->db.exec(QStringLiteral("insert into dm_elements (element_id, element_name, position_id, x, y) "
                                        "overriding system value values %1").arg(QLatin1String(c.marks)));
        // Marks 100 to 102, where present, get the reading 100 in cycles 1 and 2. That is a
        // settlement of zero, which still counts as having one. Mark 103 gets no reading, so it is
        // on the line but not measured.
        fixture->db.exec("insert into dm_meas (element_id, cycle_id, meas) select element_id, cycle_id, 100 "
                         "from dm_elements, (values (1), (2)) as c(cycle_id) where element_id in (100, 101, 102)");
        SettlementsMapForm form;
        const auto line = polyline({{6000, 4000}, {6200, 4000}});
        form.setLine(line.get());
        form.loadMarks();
        // The cases share one drawing, so it is compared with its state just before the click.
        const QString before = dump();
        HostTranscript transcript;
        form.OkBtn->click();
        EXPECT_EQ(transcript.text(), QStringLiteral("Профиль не построен: на линии профиля (ближе 0.00015 м к ней) марок %1, из "
                                                    "них с осадками %2; профиль строится между марками, нужны хотя бы две "
                                                    "марки с осадками в разных местах линии")
                                         .arg(c.onLine)
                                         .arg(c.measured));
        EXPECT_EQ(dump(), before);
    }
}

// Ten marks along a line, settled and risen both ways past the limit: at
// 1280 × 800 every row of the table, the summary rows and the note on the
// colours are read whole.
TEST_F(Settlements, TenMarksAreReadWholeAt1280x800)
{
    // The series adds М.5 to М.10 at x = 40 to 90, which with the fixture's four marks makes ten.
    // Their changes are -8, -2, -15, -25, +4 and -0.5 mm.
    fixture->db.exec(
        "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y) overriding system value"
        " select 20 + i, 'М.' || (4 + i), 'dm', 'exist', 1000, 30 + 10 * i, 0 from generate_series(1, 6) i;"
        "insert into dm_meas (element_id, cycle_id, meas) select 20 + i, 1, 100.0 from generate_series(1, 6) i;"
        "insert into dm_meas (element_id, cycle_id, meas) values"
        " (21, 2, 99.992), (22, 2, 99.998), (23, 2, 99.985), (24, 2, 99.975), (25, 2, 100.004), (26, 2, 99.9995)");
    SettlementsMapForm form;
    const auto line = polyline({{0, 0}, {90, 0}});
    ASSERT_TRUE(form.setLine(line.get()));
    form.loadMarks();
    ASSERT_EQ(form.profile()->points.size(), 10);
    auto* note = form.ColoursNote;
    const QString cut = cutTextsShown(&form, QStringLiteral("SettlementsMapForm-10-marks"), QSize(1280, 800)).join('\n');
    EXPECT_TRUE(cut.isEmpty()) << cut.toStdString();
    // An empty note would pass the height check, so its text is tested first. A wrapped label
    // needs the height that heightForWidth gives for its width; with less, its last lines would be
    // hidden.
    EXPECT_FALSE(note->text().isEmpty());
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
}
