/*
 * Runs the position commands against a scripted host and compares what they print, ask and store.
 * A test queues command-line answers in a HostQueueInput, made active by a HostInputScope, and
 * dialog answers in HostDialogDriver; then it calls the command and reads the HostTranscript and
 * the database. Answers must be queued before the command runs, because it asks for them while it
 * is running. ContourDrawing supplies the entities to pick, and AnalyticsFixture the database and
 * the current position. The ContourPoints tests at the top need neither, as they check the
 * conversion of a polyline on its own.
 */
#include "AnalyticsFixture.h"

#include "NrxDbGate.h"
#include "analytics/ContourPoints.h"
#include "analytics/PositionCommands.h"
#include "elements/SyncErrorMarks.h"
#include "maps/deformation/CreateProfileForm.h"
#include "projects/DeformationProfile.h"
#include "projects/TermalProfile.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QDialog>
#include <QInputDialog>
#include <functional>
#include <cmath>
#include <memory>

namespace act = HostDialogActions;

namespace {

// The caller takes over the new polyline: the ContourPoints tests hold it in a unique_ptr, while
// ContourDrawing appends it to the drawing.
NcDbPolyline* polylineThrough(std::initializer_list<std::pair<double, double>> vertices, bool closed)
{
    auto* p = new NcDbPolyline;
    unsigned i = 0;
    for (const auto& v : vertices)
        p->addVertexAt(i++, NcGePoint2d(v.first, v.second));
    p->setClosed(closed);
    return p;
}

// An open document that is current while the object lives, holding a closed
// square polyline and a line.
struct ContourDrawing
{
    NcApDocument* doc = nullptr;
    NcDbObjectId square, line;
    ContourDrawing()
    {
        // The document is opened first because the appendToModelSpace calls below name no
        // database.
        doc = ncDocManagerPtr()->addDocument(std::make_unique<NcDbDatabase>(), L"Контур.dwg");
        NcDbPolyline* p = polylineThrough({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        appendToModelSpace(p, square);
        // An entity stays open after it is appended, and other code may be unable to open it until
        // its creator closes it.
        p->close();
        auto* l = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0));
        appendToModelSpace(l, line);
        l->close();
    }
    // Closing in the destructor also covers a test that returns early from a failed ASSERT, so the
    // next test does not start with this document current.
    ~ContourDrawing() { ncDocManagerPtr()->closeDocument(doc); }
};

// Queues the answer to the name dialog. The lambda runs later, when the command opens the dialog,
// so it captures name and accept by value; references to these parameters would dangle by then. It
// checks the suggested name before typing over it.
void answerName(const QString& name, bool accept = true)
{
    HostDialogDriver::instance().answerNext([=](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("Сохранить контур"));
        EXPECT_EQ(input->labelText(), QStringLiteral("Имя"));
        EXPECT_EQ(input->textValue(), QStringLiteral("Контур"));
        EXPECT_EQ(input->width(), 400);
        act::setText(d, "*", name);
        accept ? act::accept(d) : act::reject(d);
    });
}

} // namespace

TEST(ContourPoints, ParamsOfEveryVertexAndOfAClosingRepeat)
{
    std::unique_ptr<NcDbPolyline> square(polylineThrough({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    QVector<ContourPoint> points = contourPointsOfPolyline(*square);
    ASSERT_EQ(points.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // For straight sides param is the vertex index and dist the length run so far: vertex 2
        // has param 2 and dist 20. The closed square yields 4 points, without a repeat of the
        // first. point_id is -1 on points that do not come from the database.
        EXPECT_DOUBLE_EQ(points[i].param, i);
        EXPECT_DOUBLE_EQ(points[i].dist, 10.0 * i);
        EXPECT_EQ(points[i].point_id, -1);
    }
    EXPECT_DOUBLE_EQ(points[2].x, 10);
    EXPECT_DOUBLE_EQ(points[2].y, 10);

    // An open outline whose last vertex repeats the first (within 1e-6): the
    // polyline gives it param 0, the contour the previous vertex's param + 1.
    std::unique_ptr<NcDbPolyline> repeated(
        polylineThrough({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.0000005, 0}}, false));
    points = contourPointsOfPolyline(*repeated);
    ASSERT_EQ(points.size(), 5);
    // The vertex before has param 3, hence 3 + 1 = 4. The point keeps its own x and is not snapped
    // to the first vertex.
    EXPECT_DOUBLE_EQ(points[4].param, 4);
    EXPECT_DOUBLE_EQ(points[4].x, 0.0000005);
    EXPECT_DOUBLE_EQ(points[0].param, 0);
    EXPECT_DOUBLE_EQ(points[0].dist, 0);
}

// A tank outlined by two half circles (bulge 1): the contour follows the
// arcs, each point on the circle, params and distances rising along it, so
// that a map of the stored contour covers the tank, not the chords' strip.
TEST(ContourPoints, ArcsAreStoredAsTheMapsOutlineTakesThem)
{
    // A bulge is the tangent of a quarter of the arc's angle: tan(180° / 4) = 1 gives a half
    // circle. With ends at x = -15 and 15 the radius is 15, and a positive bulge runs
    // counter-clockwise, so the first arc passes below the axis.
    std::unique_ptr<NcDbPolyline> tank(polylineThrough({{-15, 0}, {15, 0}}, true));
    tank->setBulgeAt(0, 1);
    tank->setBulgeAt(1, 1);
    const QVector<ContourPoint> points = contourPointsOfPolyline(*tank);
    // Two vertices must turn into more than 100 points. ASSERT rather than EXPECT, since the
    // indexing below would fail on an empty list.
    ASSERT_GT(points.size(), 100);
    EXPECT_DOUBLE_EQ(points[0].x, -15);
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 15, 1e-9) << i;
        if (i > 0) {
            EXPECT_GT(points[i].param, points[i - 1].param) << i;
            EXPECT_GT(points[i].dist, points[i - 1].dist) << i;
        }
    }
    // The full circumference is about 94.25, so the last point has to lie within 0.1 of a complete
    // turn.
    EXPECT_NEAR(points.last().dist, 2 * M_PI * 15, 0.1);
    // The points below the x axis come first: the first arc runs there.
    EXPECT_LT(points[points.size() / 4].y, 0);
}

TEST(PositionCommands, EachNeedsACurrentPosition)
{
    projectContext().PositionID = -1;
    HostQueueInput input;
    HostInputScope scope(&input);
    // Each command gets its own transcript, but they share one input: its empty prompt list at the
    // end shows that every one of the five refused before asking anything.
    for (auto command : {&addContourCommand, &addDeformationProfileCommand, &addThermalProfileCommand,
                         &drawPositionCommand, &positionPassportCommand}) {
        HostTranscript out;
        command();
        EXPECT_EQ(out.text(), QStringLiteral("\nНе установлена текущая позиция"));
    }
    EXPECT_TRUE(input.prompts().isEmpty());
}

TEST(PositionCommands, ContourOfTheCurrentPositionStoredAsTyped)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    ContourDrawing drawing;
    // The quote, the %1 and the backslash would each be damaged by SQL pasted together from text
    // or by a second arg() pass over the message. The name must come back unchanged both in the
    // output and from the table.
    const QString name = QStringLiteral("Контур 'Юг' %1 \\");
    HostQueueInput input;
    HostInputScope scope(&input);
    // Answers are consumed in the order of the prompts: first the entity, then the keyword.
    // "Current" is the keyword's global name; the host prints its local form, 'Текущая'.
    input.entity(drawing.square.handle(), 0, 0).keyword("Current");
    answerName(name);
    HostTranscript out;
    addContourCommand();
    EXPECT_EQ(input.prompts(), (QStringList{"Укажите линию контура", "Позиция [Текущая/Выбор]  <Текущая>"}));
    EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Текущая'\nКонтур '%1' сохранен в БД").arg(name));
    // The stored line of a closed polyline repeats its first vertex, so it has 5 vertices, while
    // contours_points below gets 4 rows.
    EXPECT_EQ(f.db.rows("select position_id, contour_name, ST_SRID(geom), ST_AsText(geom) from contours"),
              QStringList{QStringLiteral("1000|%1|9999|LINESTRING(0 0,10 0,10 10,0 10,0 0)").arg(name)});
    EXPECT_EQ(f.db.rows("select param, dist from contours_points order by param"),
              (QStringList{"0|0", "1|10", "2|20", "3|30"}));
}

TEST(PositionCommands, ContourCommandEndsWithoutWriting)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    ContourDrawing drawing;
    const std::int64_t square = drawing.square.handle();
    // One way for the command to end early: answers fills the command line queue, dialogs queues
    // the dialog answers, and printed is the whole expected output. The texts also pin the order
    // of the checks: a picked line is refused after the position prompt, not before it.
    struct Case {
        const char* what;
        std::function<void(HostQueueInput&)> answers;
        std::function<void()> dialogs;
        QString printed;
    } cases[] = {
        {"nothing picked", [](HostQueueInput& in) { in.escape(); }, [] {}, ""},
        {"Enter at the position prompt takes the current one", [&](HostQueueInput& in) { in.entity(square).enter(); },
         [] { answerName(""); }, QStringLiteral("\n Выбор 'Текущая'")},
        {"not a polyline", [&](HostQueueInput& in) { in.entity(drawing.line.handle()).keyword("Текущая"); }, [] {},
         QStringLiteral("\n Выбор 'Текущая'Необходимо выбрать полилинию")},
        {"name cancelled", [&](HostQueueInput& in) { in.entity(square).keyword("Current"); },
         [] { answerName("Север", false); }, QStringLiteral("\n Выбор 'Текущая'")},
        {"empty name", [&](HostQueueInput& in) { in.entity(square).keyword("Current"); },
         [] { answerName(""); }, QStringLiteral("\n Выбор 'Текущая'")},
        {"position dialog rejected", [&](HostQueueInput& in) { in.entity(square).keyword("Выбор"); },
         [] { HostDialogDriver::instance().answerNext([](QWidget* d) { act::click(d, "Отмена"); }); },
         QStringLiteral("\n Выбор 'Выбор'")},
        {"position dialog without a position", [&](HostQueueInput& in) { in.entity(square).keyword("Select"); },
         [] {
             // OK is clicked with nothing chosen in the tree, so the dialog is accepted but gives
             // no position.
             HostDialogDriver::instance().answerNext([](QWidget* d) {
                 EXPECT_EQ(d->size(), QSize(500, 500));
                 act::click(d, "OK");
             });
         },
         QStringLiteral("\n Выбор 'Выбор'Необходимо выбрать позицию")},
    };
    for (const Case& c : cases) {
        HostQueueInput input;
        HostInputScope scope(&input);
        c.answers(input);
        c.dialogs();
        HostTranscript out;
        addContourCommand();
        EXPECT_EQ(out.text(), c.printed) << c.what;
        // Zero means that the dialogs expected by this case did open. Clearing afterwards keeps an
        // unused answer from being given to a dialog of the next case.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0) << c.what;
        HostDialogDriver::instance().clearAnswers();
    }
    // One count is enough, as the cases share a database and a row stored by an earlier one would
    // still be there.
    EXPECT_EQ(f.db.scalar("select count(*) from contours"), "0");
}

// A contour the server refuses is said to be not stored, with the reason,
// and leaves neither the contour nor any of its points.
TEST(PositionCommands, RefusedContourIsReportedAndLeavesNothing)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The trigger sits on contours_points and not on contours, so the contour row itself is
    // acceptable to the server. Both counts are zero at the end only if a refusal of the points
    // takes the contour with it.
    f.db.exec("create function refuse_points() returns trigger language plpgsql as"
              " $$ begin raise exception 'нет прав на запись'; end $$;"
              "create trigger refuse_points before insert on contours_points for each row"
              " execute function refuse_points();");
    ContourDrawing drawing;
    HostQueueInput input;
    HostInputScope scope(&input);
    input.entity(drawing.square.handle(), 0, 0).keyword("Current");
    answerName(QStringLiteral("Север"));
    HostTranscript out;
    addContourCommand();
    // Just the beginning is compared, so the server may add further details after its reason.
    EXPECT_TRUE(out.text().startsWith(
        QStringLiteral("\n Выбор 'Текущая'\nКонтур 'Север' не сохранен в БД: сервер базы данных отказал: нет прав на запись")))
        << out.text().toStdString();
    EXPECT_EQ(f.db.scalar("select count(*) from contours"), "0");
    EXPECT_EQ(f.db.scalar("select count(*) from contours_points"), "0");
}

TEST(PositionCommands, ContourOfAChosenPosition)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    ContourDrawing drawing;
    HostQueueInput input;
    HostInputScope scope(&input);
    input.entity(drawing.square.handle()).keyword("Select");
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        // Поз.3 has id 1100, while the current position is 1000. The row expected below therefore
        // shows that the choice in the dialog wins over the current position.
        EXPECT_TRUE(act::choose(d, "ProjectTree", QStringLiteral("Поз.3")));
        act::click(d, "OK");
    });
    answerName("Контур");
    addContourCommand();
    EXPECT_EQ(f.db.rows("select position_id, contour_name from contours"), QStringList{"1100|Контур"});
}

TEST(PositionCommands, ProfileCommandsHandThePickedPolylineToTheProfileForm)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    ContourDrawing drawing;
    const std::int64_t square = drawing.square.handle();
    const std::int64_t line = drawing.line.handle();
    {
        HostQueueInput input;
        HostInputScope scope(&input);
        input.entity(square);
        // The form is inspected while its dialog is open and the findings are copied out. The
        // starting values differ from the expected ones, so the checks below also fail if no form
        // was shown.
        int kind = -1;
        bool hasProfile = false;
        HostDialogDriver::instance().answerNext([&](QWidget* d) {
            auto* form = qobject_cast<CreateProfileForm*>(d);
            ASSERT_NE(form, nullptr);
            kind = form->kind();
            hasProfile = form->deformationProfile() != nullptr;
            // Rejecting the form leaves nothing stored, which the count at the end of the test
            // relies on.
            act::reject(d);
        });
        addDeformationProfileCommand();
        EXPECT_EQ(input.prompts(), QStringList{"Укажите линию профиля"});
        EXPECT_EQ(kind, 0);
        EXPECT_TRUE(hasProfile);
    }
    {
        HostQueueInput input;
        HostInputScope scope(&input);
        input.entity(square).point(5, 6);
        int kind = -1;
        NcGePoint3d origin(-1, -1, -1);
        HostDialogDriver::instance().answerNext([&](QWidget* d) {
            auto* form = qobject_cast<CreateProfileForm*>(d);
            ASSERT_NE(form, nullptr);
            kind = form->kind();
            ASSERT_NE(form->termalProfile(), nullptr);
            // The point (5, 6) given on the command line must reach the profile before the form is
            // shown.
            origin = form->termalProfile()->origin;
            act::reject(d);
        });
        addThermalProfileCommand();
        EXPECT_EQ(input.prompts(), (QStringList{"Укажите линию профиля", "Точка вставки профиля:"}));
        EXPECT_EQ(kind, 1);
        EXPECT_DOUBLE_EQ(origin.x, 5);
        EXPECT_DOUBLE_EQ(origin.y, 6);
    }
    // The two commands differ when nothing is picked: the deformation one ends silently, the
    // thermal one asks for a polyline. No dialog answers are queued here, because these cases
    // should end before a form opens.
    struct Case {
        const char* what;
        void (*command)();
        std::function<void(HostQueueInput&)> answers;
        QString printed;
    } cases[] = {
        {"DM, nothing picked", &addDeformationProfileCommand, [](HostQueueInput& in) { in.escape(); }, ""},
        {"DM, a line", &addDeformationProfileCommand, [&](HostQueueInput& in) { in.entity(line); },
         QStringLiteral("Необходимо выбрать полилинию")},
        {"TS, nothing picked", &addThermalProfileCommand, [](HostQueueInput& in) { in.escape(); },
         QStringLiteral("Необходимо выбрать полилинию")},
        {"TS, no point", &addThermalProfileCommand, [&](HostQueueInput& in) { in.entity(square).enter(); },
         QStringLiteral("Необходимо указать точку вставки профиля")},
        {"TS, a line", &addThermalProfileCommand, [&](HostQueueInput& in) { in.entity(line).point(1, 1); },
         QStringLiteral("Необходимо выбрать полилинию")},
    };
    for (const Case& c : cases) {
        HostQueueInput input;
        HostInputScope scope(&input);
        c.answers(input);
        HostTranscript out;
        c.command();
        EXPECT_EQ(out.text(), c.printed) << c.what;
    }
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles"), "0");
}

TEST(PositionCommands, DrawsTheChosenGeometryOfTheCurrentPosition)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // Two sides of length 5, so dist runs 0, 5, 10.
    f.db.exec("insert into contours (contour_id, position_id, contour_name) overriding system value values (7, 1000, 'К');"
              "insert into contours_points (contour_id, x, y, param, dist) values (7, 0, 0, 0, 0), (7, 5, 0, 1, 5), (7, 5, 5, 2, 10);");
    ContourDrawing drawing;
    // The drawing already holds the square and the line, so the test compares counts instead of
    // expecting a fixed number.
    const std::size_t before = drawing.doc->database()->objectCount();
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        // The three boxes are set explicitly, so the result does not depend on how the form opens.
        // Deformation and thermal profiles are off, which leaves the contours to account for the
        // new objects.
        act::setChecked(d, "DrawContours", true);
        act::setChecked(d, "DrawDeform", false);
        act::setChecked(d, "DrawTermal", false);
        act::click(d, "OkBtn");
    });
    drawPositionCommand();
    EXPECT_GT(drawing.doc->database()->objectCount(), before);
    const std::size_t drawn = drawing.doc->database()->objectCount();
    // A cancelled dialog must add nothing to what the first run drew.
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::reject(d); });
    drawPositionCommand();
    EXPECT_EQ(drawing.doc->database()->objectCount(), drawn);
}

TEST(PositionCommands, SummaryNeedsTheDatabaseOnly)
{
    VELKA_REQUIRE_DB();
    {
        // The inner block ends the fixture, and its connection with it, before the second call.
        // The first call runs without a current position, which the summary does not need, unlike
        // the commands in EachNeedsACurrentPosition.
        AnalyticsFixture f;
        f.ctx.PositionID = -1;
        QString title;
        HostDialogDriver::instance().answerNext([&](QWidget* d) {
            title = d->windowTitle();
            act::reject(d);
        });
        positionSummaryCommand();
        EXPECT_EQ(title, QStringLiteral("Геотехническое состояние сооружений"));
    }
    HostTranscript out;
    positionSummaryCommand();
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("Не установлено соединение с базой данных"));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}
