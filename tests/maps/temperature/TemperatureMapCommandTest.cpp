// The two temperature map commands in process: checks, the boundary prompt, the
// dialogs in turn, the map and its labels.

#include "TemperatureMapFixture.h"
#include "maps/temperature/TemperatureMapCommands.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxdbgate/NcDbGroupNames.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void click(QWidget* dialog, const char* name)
{
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// The form's answer: a depth, the labels, then OK (or Cancel).
void answerForm(double depth, bool labels, bool accept = true, QStringList* seen = nullptr)
{
    HostDialogDriver::instance().answerNext([=](QWidget* form) {
        if (seen)
            *seen << form->windowTitle();
        form->findChild<QDoubleSpinBox*>("DeepSpin")->setValue(depth);
        form->findChild<QCheckBox*>("LabelsOutEnabled")->setChecked(labels);
        click(form, accept ? "OkBtn" : "CancelBtn");
    });
}

void answerIsoDialog(bool accept)
{
    HostDialogDriver::instance().answerNext(
        [accept](QWidget* dialog) { click(dialog, accept ? "okButton" : "cancelButton"); });
}

class TemperatureMapCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new TemperatureMapFixture);
        ncDocManagerPtr()->executeInApplicationContext(
            [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
        doc = ncDocManagerPtr()->curDocument();
        ASSERT_NE(doc, nullptr);
        ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
    }
    void TearDown() override
    {
        ncdbGroupNames::setClock({});
        HostDialogDriver::instance().clearAnswers();
        if (doc)
            ncDocManagerPtr()->closeDocument(doc);
    }
    QString dump() const { return QString::fromStdWString(ncdbDumpEntities(doc->database())); }
    NcDbObjectId addEntity(NcDbEntity* entity)
    {
        NcDbObjectPointer<NcDbBlockTableRecord> ms(doc->database()->modelSpaceId(), NcDb::kForWrite);
        NcDbObjectId id;
        ms->appendNcDbEntity(id, entity);
        entity->close();
        return id;
    }

    std::unique_ptr<TemperatureMapFixture> fixture;
    NcApDocument* doc = nullptr;
};

TEST_F(TemperatureMapCommandTest, NoConnectionOrNoPositionOnlyPrints)
{
    HostQueueInput input;
    HostInputScope scope(&input);
    HostTranscript transcript;
    fixture->ctx.PositionID = -1;
    cmdTemperatureMap();
    EXPECT_TRUE(transcript.text().contains("Не выбрана текущая позиция с базой данных"));
    const QString port = fixture->ctx.SQLPort;
    fixture->ctx.SQLPort = QStringLiteral("1");
    PQfinish(fixture->ctx.Connection);
    fixture->ctx.Connection = nullptr;
    cmdTempDiffMap();
    fixture->ctx.SQLPort = port;
    EXPECT_TRUE(transcript.text().contains("Не установлено соединение с базой данных"));
    EXPECT_TRUE(input.prompts().isEmpty());
    EXPECT_EQ(dump(), "");
}

TEST_F(TemperatureMapCommandTest, EscTakesTheFirstContourAndDrawsTheMapAndItsLabelsOnce)
{
    HostQueueInput input;
    input.escape();
    HostInputScope scope(&input);
    HostTranscript transcript;
    QStringList titles;
    answerForm(2.5, true, true, &titles);
    answerIsoDialog(true);
    cmdTemperatureMap();
    EXPECT_EQ(input.prompts(), (QStringList{"Укажите линию границы (ESC список в позиции)"}));
    EXPECT_EQ(titles, (QStringList{"Построение карты температур"}));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    // The boundary's layer "0" holds no polyline, and the map takes the stored
    // contour handed to it: no polyline is said to be missing.
    EXPECT_FALSE(transcript.text().contains("не найдено ни одной полилинии")) << transcript.text().toStdString();
    const QString d = dump();
    EXPECT_TRUE(d.contains("HATCH")) << d.toStdString();
    // The labels' height follows the extent of the wells (50 m): 1.8 × 50 / 288.
    EXPECT_TRUE(d.contains("\"-1.00\" at=(0,0,-1) h=0.3125 rot=0 hmode=1 vmode=2")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"+0.50\" at=(50,0,0.5) h=0.3125 rot=0 hmode=1 vmode=2")) << d.toStdString();
    EXPECT_EQ(d.count("TEXT"), 2) << d.toStdString();
    EXPECT_EQ(d.count("GROUP VELKA_VALS_"), 1) << d.toStdString();

    // The difference map: two labels per well, in a group of its own.
    input.escape();
    answerForm(2.5, true);
    answerIsoDialog(true);
    cmdTempDiffMap();
    const QString both = dump();
    EXPECT_TRUE(both.contains("\"-1.50\" at=(0,0,0.5) h=0.3125 rot=0 hmode=1 vmode=3")) << both.toStdString();
    EXPECT_TRUE(both.contains("\"d+0.50\" at=(0,0,0.5) h=0.3125 rot=0 hmode=1 vmode=1")) << both.toStdString();
    EXPECT_EQ(both.count("GROUP VELKA_VALS_"), 2) << both.toStdString();
    EXPECT_EQ(both.count("TEXT"), 6) << both.toStdString();
}

TEST_F(TemperatureMapCommandTest, CancelledDialogsAndTooFewWellsDrawNothing)
{
    HostQueueInput input;
    HostInputScope scope(&input);
    // Cancel in the form.
    input.escape();
    answerForm(2.5, true, false);
    cmdTemperatureMap();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    // Cancel in the contouring dialog.
    input.escape();
    answerForm(2.5, true);
    answerIsoDialog(false);
    cmdTemperatureMap();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    // No well with a value, or one (at 1 m only W2 of the first contour's
    // wells is measured: its map would paint the whole boundary one colour):
    // the contouring dialog never opens, and the user reads why, with the
    // depth the values were looked for at.
    const struct
    {
        double depth;
        const char* said;
    } shortages[] = {
        {50, "\nКарта не построена: ни у одной отмеченной скважины нет значения на глубине 50.00 м. Значение есть только "
             "в пределах глубин, на которых скважина измерена в выбранном цикле (колонки таблицы формы); выберите "
             "глубину в этих пределах.\n"},
        {1, "\nКарта не построена: значение на глубине 1.00 м есть у отмеченных скважин только в одном месте плана "
            "(скважин со значением: 1); карта строится между скважинами, нужны хотя бы две скважины со значением в "
            "разных местах. Выберите другую глубину или отметьте больше скважин.\n"},
    };
    for (const auto& shortage : shortages) {
        SCOPED_TRACE(shortage.depth);
        input.escape();
        answerForm(shortage.depth, true);
        answerIsoDialog(true);
        HostTranscript transcript;
        cmdTemperatureMap();
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 1);
        HostDialogDriver::instance().clearAnswers();
        EXPECT_EQ(dump(), "");
        EXPECT_TRUE(transcript.text().contains(QString::fromUtf8(shortage.said))) << transcript.text().toStdString();
    }
}

TEST_F(TemperatureMapCommandTest, APickedPolylineWinsAndOtherPicksLeaveNoBoundary)
{
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 5);
    const NcDbObjectId circleId = addEntity(circle);
    const NcDbObjectId segmentId = addEntity(new NcDbLine(NcGePoint3d(-5, -5, 0), NcGePoint3d(5, 5, 0)));
    auto* line = new NcDbPolyline;
    for (const NcGePoint2d& v : {NcGePoint2d(-5, -5), NcGePoint2d(5, -5), NcGePoint2d(5, 5), NcGePoint2d(-5, 5)})
        line->addVertexAt(line->numVerts(), v);
    line->setClosed(true);
    const NcDbObjectId lineId = addEntity(line);
    const QString before = dump();

    HostQueueInput input;
    HostInputScope scope(&input);
    QStringList wells;
    bool contoursEnabled = false;
    auto inspect = [&](QWidget* form) {
        contoursEnabled = form->findChild<QWidget*>("PositionContourList")->isEnabled();
        wells.clear();
        auto* view = form->findChild<QAbstractItemView*>("PointData");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            wells << view->model()->index(r, 0).data().toString();
        wells.sort();
        click(form, "CancelBtn");
    };
    input.entity(segmentId.handle());
    HostDialogDriver::instance().answerNext(inspect);
    {
        HostTranscript transcript;
        cmdTemperatureMap();
        // The user reads why no boundary was taken.
        EXPECT_TRUE(transcript.text().contains("Выбранный объект не является полилинией или окружностью: укажите полилинию "
                                               "(из отрезков и дуг) или окружность."))
            << transcript.text().toStdString();
    }
    EXPECT_TRUE(contoursEnabled);
    EXPECT_EQ(wells, (QStringList{"W1", "W2", "W3"}));

    // A circle is an outline: W1 at its centre inside, the others named as outside.
    input.entity(circleId.handle());
    HostDialogDriver::instance().answerNext(inspect);
    cmdTemperatureMap();
    EXPECT_FALSE(contoursEnabled);
    EXPECT_EQ(wells, (QStringList{"W1"}));

    input.entity(lineId.handle());
    HostDialogDriver::instance().answerNext(inspect);
    cmdTempDiffMap();
    EXPECT_FALSE(contoursEnabled);
    EXPECT_EQ(wells, QStringList());  // only W1 inside, without a difference at depth 0

    input.entity(lineId.handle());
    HostDialogDriver::instance().answerNext(inspect);
    cmdTemperatureMap();
    EXPECT_EQ(wells, (QStringList{"W1"}));
    EXPECT_EQ(dump(), before);
}

TEST_F(TemperatureMapCommandTest, WithoutStoredContoursEveryWellAndLabelsTurnWithTheUcs)
{
    fixture->db.exec("delete from contours");
    HostQueueInput input;
    input.escape();
    HostInputScope scope(&input);
    QStringList wells;
    HostDialogDriver::instance().answerNext([&](QWidget* form) {
        auto* view = form->findChild<QAbstractItemView*>("PointData");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            wells << view->model()->index(r, 0).data().toString();
        wells.sort();
        form->findChild<QDoubleSpinBox*>("DeepSpin")->setValue(2.5);
        form->findChild<QCheckBox*>("LabelsOutEnabled")->setChecked(true);
        click(form, "OkBtn");
    });
    // Without a boundary the dialog computes one.
    HostDialogDriver::instance().answerNext([](QWidget* dialog) {
        auto* calculate = dialog->findChild<QCheckBox*>("CalculateBoundCheck");
        ASSERT_NE(calculate, nullptr);
        ASSERT_TRUE(calculate->isEnabled());
        calculate->setChecked(true);
        click(dialog, "okButton");
    });
    ncedSetCurrentUCS(NcGeMatrix3d::rotation(M_PI / 6, NcGeVector3d::kZAxis));
    cmdTemperatureMap();
    ncedSetCurrentUCS(NcGeMatrix3d());
    EXPECT_EQ(wells, (QStringList{"W1", "W2", "W3"}));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    const QString d = dump();
    EXPECT_TRUE(d.contains("\"-1.00\" at=(0,0,-1) h=0.3125 rot=0.523599 hmode=1 vmode=2")) << d.toStdString();
    EXPECT_EQ(d.count("TEXT"), 2) << d.toStdString();
}

// The map's hatch lies over its boundary: a pick on the hatch is refused in
// words and the boundary asked again, so the next pick takes the polyline.
TEST_F(TemperatureMapCommandTest, APickOnTheHatchAsksForTheBoundaryAgain)
{
    auto* line = new NcDbPolyline;
    for (const NcGePoint2d& v : {NcGePoint2d(-5, -5), NcGePoint2d(5, -5), NcGePoint2d(5, 5), NcGePoint2d(-5, 5)})
        line->addVertexAt(line->numVerts(), v);
    line->setClosed(true);
    const NcDbObjectId lineId = addEntity(line);
    auto* hatch = new NcDbHatch;
    hatch->setPattern(NcDbHatch::kPreDefined, L"SOLID");
    NcGePoint2dArray vertices;
    NcGeDoubleArray bulges;
    for (const NcGePoint2d& v : {NcGePoint2d(-5, -5), NcGePoint2d(5, -5), NcGePoint2d(5, 5), NcGePoint2d(-5, 5)}) {
        vertices.append(v);
        bulges.append(0);
    }
    ASSERT_EQ(hatch->appendLoop(NcDbHatch::kExternal, vertices, bulges), Nc::eOk);
    const NcDbObjectId hatchId = addEntity(hatch);

    HostQueueInput input;
    HostInputScope scope(&input);
    QStringList wells;
    bool contoursEnabled = true;
    HostDialogDriver::instance().answerNext([&](QWidget* form) {
        contoursEnabled = form->findChild<QWidget*>("PositionContourList")->isEnabled();
        auto* view = form->findChild<QAbstractItemView*>("PointData");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            wells << view->model()->index(r, 0).data().toString();
        click(form, "CancelBtn");
    });
    input.entity(hatchId.handle());
    input.entity(lineId.handle());
    HostTranscript transcript;
    cmdTemperatureMap();
    EXPECT_EQ(input.prompts(), (QStringList{"Укажите линию границы (ESC список в позиции)",
                                            "Укажите линию границы (ESC список в позиции)"}));
    EXPECT_TRUE(transcript.text().contains("Выбрана штриховка, а не граница: укажите полилинию (из отрезков и дуг) "
                                           "или окружность границы."))
        << transcript.text().toStdString();
    EXPECT_FALSE(contoursEnabled);
    EXPECT_EQ(wells, (QStringList{"W1"}));
}

// A boundary whose arcs would need more vertices than a map takes is not
// loaded, and the command line says why; the map's form then opens as after
// a pick of something that is no outline.
TEST_F(TemperatureMapCommandTest, ABoundaryWhoseArcsNeedTooManyVerticesIsRefusedInWords)
{
    auto* huge = new NcDbPolyline;
    huge->addVertexAt(0, NcGePoint2d(-1e7, 0), 1);
    huge->addVertexAt(1, NcGePoint2d(1e7, 0), 1);
    huge->setClosed(true);
    const NcDbObjectId hugeId = addEntity(huge);
    const QString before = dump();

    HostQueueInput input;
    HostInputScope scope(&input);
    input.entity(hugeId.handle());
    bool contoursEnabled = false;
    QStringList wells;
    HostDialogDriver::instance().answerNext([&](QWidget* form) {
        contoursEnabled = form->findChild<QWidget*>("PositionContourList")->isEnabled();
        auto* view = form->findChild<QAbstractItemView*>("PointData");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            wells << view->model()->index(r, 0).data().toString();
        wells.sort();
        click(form, "CancelBtn");
    });
    HostTranscript transcript;
    cmdTemperatureMap();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    EXPECT_TRUE(transcript.text().contains("Граница не загружена: чтобы хорды отходили от её дуг не больше чем на 0.075 мм, "
                                           "дуги пришлось бы заменить более чем 200000 вершинами. Замените большие дуги "
                                           "полилинией из отрезков."))
        << transcript.text().toStdString();
    // As after a pick of something that is no outline: the stored contours may be chosen, every well is offered.
    EXPECT_TRUE(contoursEnabled);
    EXPECT_EQ(wells, (QStringList{"W1", "W2", "W3"}));
    EXPECT_EQ(dump(), before);
}

// The contouring dialog shows the points the map hands it, read only, and
// draws at "OK" only the outputs ticked; the command line says how many points
// the triangulation took on the boundary, that the points lie on one line
// and which wells lie beyond the boundary. W1 and W2 of the first contour are
// the points: -1.00 at (0, 0) and +0.50 at (50, 0).
TEST_F(TemperatureMapCommandTest, TheContouringDialogShowsItsPointsAndDrawsOnlyTheTickedOutputs)
{
    const struct
    {
        bool isolines, contours, hatches;
        const char* drawn;  // what the map adds besides its legend
    } outputs[] = {{true, false, false, "LWPOLYLINE"}, {false, true, false, "LWPOLYLINE"}, {false, false, true, "HATCH"}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.isolines ? "isolines" : output.contours ? "contours" : "hatches");
        const QString before = dump();
        HostQueueInput input;
        input.escape();
        HostInputScope scope(&input);
        answerForm(2.5, false);
        QStringList shown;
        bool readOnly = true;
        HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
            for (const char* name : {"PointCount", "XMin", "XMax", "ZMin", "ZMax"}) {
                auto* label = dialog->findChild<QLabel*>(name);
                shown << label->text();
                readOnly = readOnly && !(label->textInteractionFlags() & Qt::TextEditable);
            }
            dialog->findChild<QCheckBox*>("IsoLineOutCheck")->setChecked(output.isolines);
            dialog->findChild<QCheckBox*>("IsoContoursOutCheck")->setChecked(output.contours);
            dialog->findChild<QCheckBox*>("HatchOutChek")->setChecked(output.hatches);
            click(dialog, "okButton");
        });
        HostTranscript transcript;
        cmdTemperatureMap();
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        EXPECT_EQ(shown, (QStringList{"2", "0.00", "50.00", "-1.00", "0.50"}));
        EXPECT_TRUE(readOnly);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("квадратам расстояний до 8 ближайших точек \\(точек на границе: \\d+\\)"))
                        .match(transcript.text())
                        .hasMatch())
            << transcript.text().toStdString();
        // The two wells lie on one line, W3 beyond the contour.
        EXPECT_TRUE(transcript.text().contains("Все точки карты лежат на одной прямой")) << transcript.text().toStdString();
        EXPECT_TRUE(transcript.text().contains("Скважин вне границы карты (на карту не нанесены): 1 — W3"))
            << transcript.text().toStdString();
        const QString added = dump().mid(before.size());
        EXPECT_TRUE(added.contains(QLatin1String(output.drawn))) << added.toStdString();
        EXPECT_EQ(added.contains(QLatin1String("HATCH")), output.hatches) << added.toStdString();
        // Isolines are open lines across the map, isocontours close around their bands.
        EXPECT_EQ(added.contains(QLatin1String("LWPOLYLINE layer=0 color=256 closed=0 elev=-1.5 (-10,10)")), output.contours)
            << added.toStdString();
    }
}

// The wells' values are taken at a depth, at an elevation or as the mean over an interval of depths,
// as the form's mode says; the labels the command draws carry them.
TEST_F(TemperatureMapCommandTest, EachWayOfTakingTheValuesLabelsTheWellsWithIt)
{
    // W2 set 2.5 m lower, so both wells have readings at the elevation 7 m (W1 at 2 m, W2 at 2.5 m).
    fixture->db.exec(QStringLiteral("update ts_elements set z = 10 where element_id = 22"));
    const struct
    {
        const char* mode;
        double depthOrElevation, from, to;
        const char* first;   // W1's label
        const char* second;  // W2's label
    } ways[] = {{"DeepSampling", 2.5, 0, 0, "\"-1.00\" at=(0,0,", "\"+0.50\" at=(50,0,"},
                {"HSampling", 7.0, 0, 0, "\"-0.50\" at=(0,0,", "\"+0.50\" at=(50,0,"},
                {"AverageSampling", 0, 2.0, 2.5, "\"-0.75\" at=(0,0,", "\"+0.75\" at=(50,0,"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mode);
        const QString before = dump();
        HostQueueInput input;
        input.escape();
        HostInputScope scope(&input);
        HostDialogDriver::instance().answerNext([&](QWidget* form) {
            form->findChild<QRadioButton*>(QString::fromLatin1(way.mode))->click();
            if (way.to > 0) {
                form->findChild<QDoubleSpinBox*>("IntervalBegin")->setValue(way.from);
                form->findChild<QDoubleSpinBox*>("IntervalEnd")->setValue(way.to);
            } else {
                form->findChild<QDoubleSpinBox*>("DeepSpin")->setValue(way.depthOrElevation);
            }
            form->findChild<QCheckBox*>("LabelsOutEnabled")->setChecked(true);
            click(form, "OkBtn");
        });
        answerIsoDialog(true);
        cmdTemperatureMap();
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        const QString added = dump().mid(before.size());
        EXPECT_TRUE(added.contains(QLatin1String(way.first))) << added.toStdString();
        EXPECT_TRUE(added.contains(QLatin1String(way.second))) << added.toStdString();
        EXPECT_TRUE(added.contains(QLatin1String("HATCH"))) << added.toStdString();
    }
}

// Where the zero isoline crosses the line between W1 (−1 °C at x = 0) and W2 (+0.5 °C at x = 50):
// by inverse distances to the power p, 1/x^p = 2/(50 − x)^p.
double zeroCrossing(const QString& drawn, int* vertices = nullptr)
{
    double best = 1e9, x = -1;
    for (const QString& line : drawn.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("LWPOLYLINE")) || !line.contains(QLatin1String(" elev=0 ")))
            continue;
        if (vertices)
            *vertices += line.count(QLatin1Char('('));
        static const QRegularExpression vertex(QStringLiteral("\\(([-\\d.e]+),([-\\d.e]+)\\)"));
        for (auto it = vertex.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            if (std::fabs(m.captured(2).toDouble()) < best) {
                best = std::fabs(m.captured(2).toDouble());
                x = m.captured(1).toDouble();
            }
        }
    }
    return x;
}

// "IDW": the power weighs the near wells more, and smoothing puts more points into the same isolines.
TEST_F(TemperatureMapCommandTest, TheInverseDistancePowerAndTheSmoothingShapeTheIsolines)
{
    const struct
    {
        const char* power;
        bool smoothed;
        double crossing;  // x of the zero isoline on the wells' line
    } settings[] = {{"1", false, 50 / 1.5}, {"4", false, 50 / (1 + std::pow(0.5, 0.25))}, {"4", true, 50 / (1 + std::pow(0.5, 0.25))}};
    int plainVertices = 0, smoothVertices = 0;
    for (const auto& setting : settings) {
        SCOPED_TRACE(std::string("power ") + setting.power + (setting.smoothed ? ", smoothed" : ""));
        const QString before = dump();
        HostQueueInput input;
        input.escape();
        HostInputScope scope(&input);
        answerForm(2.5, false);
        HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
            dialog->findChild<QComboBox*>("MethodCombo")->setCurrentIndex(1);
            dialog->findChild<QLineEdit*>("MethodParamOne")->setText(QLatin1String(setting.power));
            dialog->findChild<QCheckBox*>("SplineLine")->setChecked(setting.smoothed);
            dialog->findChild<QCheckBox*>("IsoLineOutCheck")->setChecked(true);
            dialog->findChild<QCheckBox*>("IsoContoursOutCheck")->setChecked(false);
            dialog->findChild<QCheckBox*>("HatchOutChek")->setChecked(false);
            click(dialog, "okButton");
        });
        cmdTemperatureMap();
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        const QString added = dump().mid(before.size());
        int vertices = 0;
        EXPECT_NEAR(zeroCrossing(added, &vertices), setting.crossing, 1.0) << added.toStdString();
        if (QLatin1String(setting.power) == QLatin1String("4"))
            (setting.smoothed ? smoothVertices : plainVertices) = vertices;
    }
    EXPECT_GT(smoothVertices, plainVertices);
}

} // namespace
