// Which wells a section line takes with "Точно", and what the user is told when they are too few:
// wells stored to 0.1 mm on lines turned every way are all taken and the section is drawn; a line
// that takes one well or none draws nothing and says how many it took and why that is too few.

#include "SectionDrawing.h"
#include "SectionFixture.h"
#include "maps/temperature/TemperatureProfileCommand.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

NcDbObjectId addLine(NcDbDatabase* db, const NcGePoint2d& from, const NcGePoint2d& to)
{
    auto* line = new NcDbPolyline(2);
    line->addVertexAt(0, from);
    line->addVertexAt(1, to);
    line->setLayer(L"SECTION");
    NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForWrite);
    NcDbObjectId id;
    ms->appendNcDbEntity(id, line);
    line->close();
    return id;
}

// A coordinate as the database holds one surveyed to 0.1 mm.
double toTenthOfMillimetre(double v)
{
    return std::round(v * 1e4) / 1e4;
}

class SectionLineWells : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new SectionFixture);
        fixture->db.exec("delete from ts_elements");
    }
    void TearDown() override { HostDialogDriver::instance().clearAnswers(); }

    // A well of the current position with three readings in the current cycle (none when t is NaN).
    void addWell(int id, const QString& name, double x, double y, double t)
    {
        fixture->db.exec(QStringLiteral("insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z, h) "
                                        "overriding system value values (%1, '%2', 'ts', 1000, %3, %4, 100, 0)")
                             .arg(id)
                             .arg(name)
                             .arg(x, 0, 'f', 4)
                             .arg(y, 0, 'f', 4));
        if (!std::isnan(t))
            fixture->db.exec(QStringLiteral("insert into ts_meas (element_id, cycle_id, meas) values (%1, 2, '1.0:%2|2.0:%3|3.0:%4')")
                                 .arg(id)
                                 .arg(t)
                                 .arg(t - 1)
                                 .arg(t - 2.5));
    }

    // The profile command on the line, both dialogs accepted: what it printed; titles gets the
    // dialogs that opened.
    QString runOn(const NcDbObjectId& line, QStringList* titles)
    {
        HostQueueInput input;
        input.entity(line.handle(), 0, 0).point(100, 200);
        HostInputScope scope(&input);
        for (const char* button : {"OkBtn", "okButton"})
            HostDialogDriver::instance().answerNext([titles, button](QWidget* dialog) {
                *titles << dialog->windowTitle();
                dialog->findChild<QPushButton*>(QLatin1String(button))->click();
            });
        HostTranscript out;
        temperatureProfileCommand();
        HostDialogDriver::instance().clearAnswers();
        return out.text();
    }

    std::unique_ptr<SectionFixture> fixture;
};

// Nine wells 25 m apart on a line turned every way, far from the origin, each coordinate stored to
// 0.1 mm; the line drawn through the first and the last well's stored places, or through the true
// ends: all nine are taken, and the section is drawn with each well on its sheet.
TEST_F(SectionLineWells, WellsStoredToATenthOfAMillimetreOnATurnedLineAreAllTaken)
{
    const double start[2] = {412345.6789, 6512345.6789};
    for (const double degrees : {0.0, 7.0, 23.0, 38.0, 71.0, 113.0, 200.0})
        for (const bool throughWells : {true, false}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, the line through "
                                            << (throughWells ? "the wells' stored places" : "the true ends"));
            fixture->db.exec("delete from ts_elements");
            const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
            for (int i = 0; i < 9; ++i)
                addWell(100 + i, QStringLiteral("T%1").arg(i + 1), toTenthOfMillimetre(start[0] + 25 * i * c),
                        toTenthOfMillimetre(start[1] + 25 * i * s), -2 + 0.7 * i);
            auto end = [&](int i) {
                const double x = start[0] + 25 * i * c, y = start[1] + 25 * i * s;
                return throughWells ? NcGePoint2d(toTenthOfMillimetre(x), toTenthOfMillimetre(y)) : NcGePoint2d(x, y);
            };
            SectionDrawing drawing;
            const NcDbObjectId line = addLine(drawing.db, end(0), end(8));
            QStringList titles;
            const QString printed = runOn(line, &titles);
            EXPECT_FALSE(printed.contains(QStringLiteral("Что-то пошло не так"))) << printed.toStdString();
            EXPECT_FALSE(printed.contains(QStringLiteral("Разрез не построен"))) << printed.toStdString();
            EXPECT_EQ(titles, (QStringList{"Профиль температур.", "Построение изоконтуров"}));
            const QString d = drawing.dump();
            EXPECT_TRUE(d.contains("GROUP VELKA_HATCH_")) << printed.toStdString();
            EXPECT_TRUE(d.contains("GROUP VELKA_PROF_")) << printed.toStdString();
            for (int i = 1; i <= 9; ++i)
                EXPECT_TRUE(d.contains(QStringLiteral("\"T%1\"").arg(i))) << "T" << i << " is not on the sheet";
        }
}

// A line that takes too few wells draws nothing, opens no contouring dialog and says how many wells
// it took, how many of them measured, and why that is too few.
TEST_F(SectionLineWells, ALineWithTooFewWellsSaysSoAndDrawsNothing)
{
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<std::array<double, 3>> wells;   // x, y, temperature
        int onLine, measured;
    } cases[] = {
        {"wells a metre beside the line but the first",
         {{6000, 4000, 1}, {6050, 4001, 2}, {6100, 4001, 3}, {6150, 4001, 4}, {6200, 4001, 5}}, 1, 1},
        {"no well near the line", {{6000, 4010, 1}, {6100, 4010, 2}}, 0, 0},
        {"two wells on the line, one without readings", {{6000, 4000, 1}, {6100, 4000.0001, nan}}, 2, 1},
        {"a well 0.2 mm off the line beside one on it", {{6000, 4000, 1}, {6100, 4000.0002, 2}}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture->db.exec("delete from ts_elements");
        int id = 100;
        for (const auto& w : c.wells)
            addWell(id, QStringLiteral("T%1").arg(id), w[0], w[1], w[2]), ++id;
        SectionDrawing drawing;
        const NcDbObjectId line = addLine(drawing.db, NcGePoint2d(6000, 4000), NcGePoint2d(6200, 4000));
        const QString before = drawing.dump();
        QStringList titles;
        const QString printed = runOn(line, &titles);
        EXPECT_EQ(printed, QStringLiteral("Разрез не построен: на линии профиля (ближе 0.00015 м к ней) скважин %1, из них "
                                          "с замерами %2; разрез строится между скважинами, нужны хотя бы две скважины с "
                                          "замерами в разных местах линии")
                               .arg(c.onLine)
                               .arg(c.measured));
        EXPECT_EQ(titles, QStringList{"Профиль температур."});
        EXPECT_EQ(drawing.dump(), before);
    }
}

} // namespace
