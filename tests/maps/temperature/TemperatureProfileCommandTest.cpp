// The profile commands in process: the checks, the prompts, the dialogs and the
// turn of everything drawn into the current UCS.

#include "SectionDrawing.h"
#include "SectionFixture.h"
#include "maps/temperature/TemperatureProfileCommand.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "support/DumpedLegend.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Appending hands the entity over to the database, so the caller must not delete it. It is closed
// here, as an entity left open for write could not be opened by the command under test. Callers
// keep the id and not the pointer.
NcDbObjectId addEntity(NcDbDatabase* db, NcDbEntity* entity)
{
    NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForWrite);
    NcDbObjectId id;
    ms->appendNcDbEntity(id, entity);
    entity->close();
    return id;
}

// Answers the next modal dialog with the button of that name (accept when it is "OkBtn" or
// "okButton", reject otherwise) and records its title.
void answerDialog(QStringList* titles, const char* button)
{
    // The answer runs when the dialog opens, after this function has returned, so the list behind
    // the pointer must still exist then. Answers queued one after another serve successive
    // dialogs.
    HostDialogDriver::instance().answerNext([titles, button](QWidget* dialog) {
        *titles << dialog->windowTitle();
        // Whichever button has the name is clicked, cancel buttons included. The reject is for a
        // dialog without such a button, so that it still closes and the command can go on.
        if (auto* b = dialog->findChild<QPushButton*>(QLatin1String(button)))
            b->click();
        else if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

// Each test starts with a drawing that holds a polyline and a plain line, runs a command on queued
// input and dialog answers, and compares the drawing's dump with the one taken before.
class TemperatureProfileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new SectionFixture);
        drawing.reset(new SectionDrawing);
        auto* line = new NcDbPolyline(2);
        line->addVertexAt(0, NcGePoint2d(0, 0));
        line->addVertexAt(1, NcGePoint2d(100, 0));
        line->setLayer(L"SECTION");
        polyline = addEntity(drawing->db, line);
        // Not a polyline, for the test that picks the wrong kind of entity.
        plainLine = addEntity(drawing->db, new NcDbLine(NcGePoint3d(0, 10, 0), NcGePoint3d(100, 10, 0)));
        // Taken after both lines are added, so an equal dump later means that the command drew
        // nothing.
        before = drawing->dump();
    }
    void TearDown() override
    {
        // The dialog answers and the current UCS outlive the test object, so they are reset here
        // even when a test stops early.
        HostDialogDriver::instance().clearAnswers();
        ncedSetCurrentUCS(NcGeMatrix3d());
    }

    std::unique_ptr<SectionFixture> fixture;
    std::unique_ptr<SectionDrawing> drawing;
    // These ids belong to the drawing above and are of no use once it is gone.
    NcDbObjectId polyline, plainLine;
    QString before;
    QStringList titles;
};

// Both refusals must come before the first prompt. Each half has its own transcript, so the two
// messages are checked apart.
TEST_F(TemperatureProfileCommands, NoConnectionOrNoPositionAsksNothing)
{
    HostQueueInput input;
    HostInputScope scope(&input);
    {
        HostTranscript out;
        fixture->ctx.PositionID = -1;
        temperatureProfileCommand();
        EXPECT_EQ(out.text(), "Не выбрана текущая позиция с базой данных");
    }
    {
        HostTranscript out;
        // A database name that does not exist makes the reconnect fail and leaves the context
        // without a connection.
        fixture->ctx.SQLDatabase = "no_such_database";
        fixture->ctx.reconnect();
        temperatureDiffProfileCommand();
        EXPECT_EQ(withoutNoConnectionAdvice(out.text()), "Не установлено соединение с базой данных");
    }
    EXPECT_TRUE(input.prompts().isEmpty());
    EXPECT_EQ(drawing->dump(), before);
}

TEST_F(TemperatureProfileCommands, EscapeAtTheInsertionPointShowsNoForm)
{
    HostQueueInput input;
    // The queue answers the prompts in order: the polyline picked at its first vertex, then Escape
    // in place of the insertion point.
    input.entity(polyline.handle(), 0, 0).escape();
    HostInputScope scope(&input);
    HostTranscript out;
    temperatureProfileCommand();
    EXPECT_EQ(input.prompts(), (QStringList{"Укажите линию профиля (ESC список в позиции)", "Точка вставки профиля:"}));
    EXPECT_EQ(out.text(), "Необходимо указать точку вставки профиля");
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
    EXPECT_EQ(drawing->dump(), before);
}

TEST_F(TemperatureProfileCommands, EscapeWithoutStoredProfilesDrawsNothing)
{
    HostQueueInput input;
    input.escape();
    HostInputScope scope(&input);
    HostTranscript out;
    answerDialog(&titles, "OkBtn");
    temperatureDiffProfileCommand();
    // The form opened without line and wells; no contouring dialog followed.
    EXPECT_EQ(titles, QStringList{"Профиль динамики температур."});
    // After Escape at the line prompt the insertion point is not asked for.
    EXPECT_EQ(input.prompts().size(), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(drawing->dump(), before);
}

TEST_F(TemperatureProfileCommands, CancelInEitherDialogDrawsNothing)
{
    // The empty string stands for a cancel in the profile form itself; the other value accepts
    // that form and cancels the contouring dialog after it.
    for (const char* contourAnswer : {"", "cancelButton"}) {
        titles.clear();
        HostQueueInput input;
        input.entity(polyline.handle(), 0, 0).point(100, 200);
        HostInputScope scope(&input);
        if (*contourAnswer) {
            // Queued in the order in which the dialogs open.
            answerDialog(&titles, "OkBtn");
            answerDialog(&titles, contourAnswer);
        } else {
            answerDialog(&titles, "CancelBtn");
        }
        temperatureProfileCommand();
        EXPECT_EQ(titles.size(), *contourAnswer ? 2 : 1);
        EXPECT_EQ(drawing->dump(), before);
    }
    // Accepting the form and then cancelling the contouring stores no profile either.
    EXPECT_EQ(fixture->db.scalar("select count(*) from termal_profiles"), "0");
}

TEST_F(TemperatureProfileCommands, NonPolylinePickStillAsksTheInsertionPoint)
{
    HostQueueInput input;
    // The pick succeeds but gives a plain line, which cannot serve as a profile line. The form
    // still opens, and accepting it leads to no contouring dialog.
    input.entity(plainLine.handle(), 0, 10).point(100, 200);
    HostInputScope scope(&input);
    answerDialog(&titles, "OkBtn");
    temperatureProfileCommand();
    EXPECT_EQ(input.prompts().size(), 2);
    EXPECT_EQ(titles, QStringList{"Профиль температур."});
    EXPECT_EQ(drawing->dump(), before);
}

// The whole run once in the world system and once with the UCS turned by 30°:
// every entity drawn the second time is the first one turned about the insertion point.
TEST_F(TemperatureProfileCommands, EverythingDrawnTurnsWithTheUcs)
{
    QStringList runs;
    for (const double angle : {0.0, M_PI / 6}) {
        // A drawing of its own for each run, so that each dump holds one section and the two can
        // be compared.
        SectionDrawing fresh;
        auto* line = new NcDbPolyline(2);
        line->addVertexAt(0, NcGePoint2d(0, 0));
        line->addVertexAt(1, NcGePoint2d(100, 0));
        line->setLayer(L"SECTION");
        const NcDbObjectId picked = addEntity(fresh.db, line);
        // The turn is about the insertion point (100, 200), which therefore stays in place while
        // the rest of the section moves around it.
        ncedSetCurrentUCS(NcGeMatrix3d::rotation(angle, NcGeVector3d::kZAxis, NcGePoint3d(100, 200, 0)));
        ads_point ucs = {100, 200, 0};
        ads_point insertion = {0, 0, 0};
        // Points are entered in the current UCS, so the world point is converted first. As the
        // centre of the turn it has the coordinates (100, 200) in both runs.
        ncdbWcs2Ucs(ucs, insertion, 0);
        HostQueueInput input;
        input.entity(picked.handle(), 0, 0).point(insertion[0], insertion[1]);
        HostInputScope scope(&input);
        answerDialog(&titles, "OkBtn");
        answerDialog(&titles, "okButton");
        temperatureProfileCommand();
        runs << fresh.dump();
        // Put back before the next round, so that its drawing is set up in the world system again.
        ncedSetCurrentUCS(NcGeMatrix3d());
    }
    EXPECT_EQ(titles, (QStringList{"Профиль температур.", "Построение изоконтуров", "Профиль температур.",
                                   "Построение изоконтуров"}));
    const QString& plain = runs[0];
    const QString& turned = runs[1];
    EXPECT_TRUE(plain.contains("GROUP VELKA_PROF_")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("GROUP VELKA_HATCH_")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("\"-0.5\" at=(99.2,210,0) h=1.8 rot=0")) << plain.toStdString();
    // One line count for both dumps: the turn neither adds nor loses anything.
    EXPECT_EQ(plain.count('\n'), turned.count('\n'));
    // The well line of W1 from (100, 210) to (100, 190), and the text "Масштаб" at (85, 206).
    EXPECT_TRUE(turned.contains("LINE layer=SECTION color=256 (95,208.66,0)-(105,191.34,0)")) << turned.toStdString();
    // From the insertion point the text is at (-15, 6). Turned by 30° this is (-12.990 - 3, -7.5 +
    // 5.196) = (-15.990, -2.304), which gives (84.0096, 197.696). The rotation 0.523599 is 30° in
    // radians.
    EXPECT_TRUE(turned.contains("\"Масштаб\" at=(84.0096,197.696,0) h=2.5 rot=0.523599")) << turned.toStdString();
    // The legend of the section's palette right of the sheet (the line ends at 200), level with the
    // section's top (the depth 0.5 at 225), turned with the section about the insertion point.
    const DumpedLegend flat = legendInDump(plain), turnedLegend = legendInDump(turned);
    ASSERT_TRUE(flat.found) << plain.toStdString();
    ASSERT_TRUE(turnedLegend.found) << turned.toStdString();
    EXPECT_NEAR(flat.x, 210, 1e-6);
    EXPECT_NEAR(flat.y, 225, 1e-6);
    // The legend is 110 to the right of the insertion point and 25 above it, so the turn takes it
    // to about (182.76, 276.65). The tolerance is wider than for the flat run because the dump
    // prints turned coordinates rounded.
    EXPECT_NEAR(turnedLegend.x, 100 + 110 * std::cos(M_PI / 6) - 25 * std::sin(M_PI / 6), 0.01);
    EXPECT_NEAR(turnedLegend.y, 200 + 110 * std::sin(M_PI / 6) + 25 * std::cos(M_PI / 6), 0.01);
    // Nothing of the first run's hatches stays unturned: the hatch lines differ between the runs.
    const QRegularExpression hatch("^  loop type=.*$", QRegularExpression::MultilineOption);
    const QString firstHatch = hatch.match(plain).captured(0);
    // An empty match has to stop the test here, because contains() is true for an empty string and
    // the next check would fail for the wrong reason.
    ASSERT_FALSE(firstHatch.isEmpty()) << plain.toStdString();
    EXPECT_FALSE(turned.contains(firstHatch));
    // The command writes nothing to the database.
    EXPECT_EQ(fixture->db.scalar("select count(*) from termal_profiles"), "0");
}

TEST_F(TemperatureProfileCommands, EscapeAppliesTheFirstStoredProfileWithItsOrigin)
{
    // The stored origin (300, 400) differs from the (100, 200) used elsewhere, so the position of
    // the drawn texts tells which origin was taken.
    fixture->db.exec("insert into termal_profiles (profile_id, position_id, profile_name, origx, origy, hscale, vscale, "
                     "pkstep, byelevation, tofooter) overriding system value values "
                     "(70, 1000, 'сохранённый', 300, 400, 1, 10, 1000, 0, 0);"
                     "insert into termal_profiles_points values (70, 11, 0, 0), (70, 12, 1, 50)");
    HostQueueInput input;
    input.escape();
    HostInputScope scope(&input);
    answerDialog(&titles, "OkBtn");
    answerDialog(&titles, "okButton");
    temperatureDiffProfileCommand();
    // Only the line was asked for: the insertion point comes from the stored profile.
    EXPECT_EQ(input.prompts().size(), 1);
    const QString d = drawing->dump();
    // The text keeps its offset of (-15, 6) from the insertion point: 300 - 15 = 285 and 400 + 6 =
    // 406.
    EXPECT_TRUE(d.contains("\"Масштаб\" at=(285,406,0)")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"Цикл ")) << d.toStdString();
    EXPECT_TRUE(d.contains("GROUP VELKA_PROF_")) << d.toStdString();
}

} // namespace
