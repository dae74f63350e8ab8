// The temperature map form: selections, values by mode, remembered values, exports.

#include "TemperatureFormWidgets.h"
#include "TemperatureMapFixture.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "elements/StateFilterForm.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Texts come in the model's current row order, so after a sort of the table the list shows the
// sorted order.
QStringList resultColumn(const TemperatureMapForm& form, int c)
{
    QStringList texts;
    for (int r = 0; r < form.resultModel()->rowCount(); ++r)
        texts << form.resultModel()->item(r, c)->text();
    return texts;
}

// Looks the well up by the name in column 0 and takes the value from column 3. "(absent)" means
// the well is not listed, which differs from "--", a listed well without a value. When a name
// occurs twice, the first row counts.
QString valueOf(const TemperatureMapForm& form, const QString& name)
{
    const int row = resultColumn(form, 0).indexOf(name);
    return row < 0 ? QStringLiteral("(absent)") : form.resultModel()->item(row, 3)->text();
}

// Gives null when the form has no button of that name, and the callers click the result without a
// check.
QPushButton* child(QWidget& form, const char* name)
{
    return form.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Works on its own copy, for checks where the row order is not the point. Latin names sort before
// Cyrillic ones, so "W4" stands ahead of "Злой" in the expected lists.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Builds a closed polygon in memory. It is added to no drawing, so the returned pointer keeps
// ownership and deletes it.
std::unique_ptr<NcDbPolyline> polyline(std::initializer_list<NcGePoint2d> vertices, const wchar_t* layer = L"0")
{
    std::unique_ptr<NcDbPolyline> line(new NcDbPolyline);
    // The index numVerts() is one past the last vertex, so each vertex is appended and the given
    // order is kept.
    for (const NcGePoint2d& v : vertices)
        line->addVertexAt(line->numVerts(), v);
    line->setClosed(true);
    line->setLayer(layer);
    return line;
}

// The fixture is built in SetUp, after the database check, because its constructor already needs
// the database. A form made in a test body is destroyed before this member, so it goes while the
// context is still connected.
class TemperatureMapFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new TemperatureMapFixture);
    }
    std::unique_ptr<TemperatureMapFixture> fixture;
};

// Reads one depth in two cycles, then moves the depth onto and past the last reading. W4 is
// missing from the list because it belongs to position 1001.
TEST_F(TemperatureMapFormTest, ValuesOfTheWellsOfThePosition)
{
    TemperatureMapForm form;
    TemperatureFormWidgets widgets(form);
    TemperatureFormWidgets* ui = &widgets;
    EXPECT_EQ(form.windowTitle(), "Построение карты температур");
    EXPECT_EQ(form.size(), QSize(797, 680));
    EXPECT_EQ(ui->Position->text(), "П-1");
    EXPECT_EQ(ui->CyclesCombo->currentData().toInt(), 2);
    EXPECT_EQ(ui->SelectedStatesLb->text(), "Все");
    EXPECT_EQ(ui->PositionContourList->count(), 2);
    EXPECT_EQ(ui->BoundLayer->itemText(0), "Укажите слой");
    EXPECT_FALSE(ui->SelectionGroup->isEnabled());
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W2", "W3"}));

    ui->DeepSpin->setValue(2.5);
    // In cycle 2 W1 reads -0.5 at 2 m and -1.5 at 3 m, so halfway between them it has -1.00. W2
    // goes from 1.0 to 0.0 over the same step and has 0.50.
    EXPECT_EQ(valueOf(form, "W1"), "-1.00");
    EXPECT_EQ(valueOf(form, "W2"), "0.50");
    // A single reading gives no value at any depth, nor does a depth outside the readings.
    EXPECT_EQ(valueOf(form, "W3"), "--");
    const int w3 = resultColumn(form, 0).indexOf("W3");
    // A well without a value is unticked and gives no point, which is why two points come from
    // three rows.
    EXPECT_EQ(form.resultModel()->item(w3, 4)->checkState(), Qt::Unchecked);
    QStringList labels;
    const NcGePoint3dArray points = form.pointsWithLabels(labels);
    ASSERT_EQ(points.length(), 2);
    // Labels carry a plus sign that the table leaves out: "+0.50" here, "0.50" in column 3.
    EXPECT_EQ(sorted(labels), (QStringList{"+0.50", "-1.00"}));

    // In cycle 1 W1 reads -1.0 at 2 m and -2.0 at 3 m, hence -1.50 at the same depth of 2.5 m.
    ui->CyclesCombo->setCurrentIndex(ui->CyclesCombo->findData(1));
    EXPECT_EQ(valueOf(form, "W1"), "-1.50");
    ui->DeepSpin->setValue(3.0);  // the deepest reading itself
    EXPECT_EQ(valueOf(form, "W1"), "-2.00");
    ui->DeepSpin->setValue(3.01);
    EXPECT_EQ(valueOf(form, "W1"), "--");

    // The series table: depths ascending, the single reading shown at its own depth.
    SeriesTableModel* series = form.seriesModel();
    EXPECT_EQ(series->headerData(0, Qt::Horizontal).toString(), "Глубина");
    EXPECT_EQ(series->cellText(0, 0), "0.50");
    // Column 0 holds the depths, so well i stands in column i + 1. If W3 were not found, the index
    // would stay 0 and the check below would read a depth instead of 4.00 and fail.
    int w3Column = 0;
    for (int i = 0; i < form.wells().size(); ++i)
        if (form.wells()[i].name == "W3")
            w3Column = i + 1;
    EXPECT_EQ(series->cellText(1, w3Column), "4.00");
}

// A well read to 0.001 °C shows its values to 0.001 °C, rounded once on
// their exact decimals (-0.9645 between -0.964 and -0.965 shows -0.965); a
// well read to 0.01 °C keeps two places.
TEST_F(TemperatureMapFormTest, ReadingsOfThreePlacesShowEveryPlace)
{
    // Changed before the form is built, and for W1 alone, so that W2 shows in the same table that
    // the number of places is decided well by well.
    fixture->db.exec("update ts_meas set meas = '2.0:-0.964|3.0:-0.965' where element_id = 21 and cycle_id = 2");
    TemperatureMapForm form;
    TemperatureFormWidgets ui(form);
    ui.DeepSpin->setValue(2.5);
    EXPECT_EQ(valueOf(form, "W1"), "-0.965");
    EXPECT_EQ(valueOf(form, "W2"), "0.50");
    QStringList labels;
    form.pointsWithLabels(labels);
    EXPECT_EQ(sorted(labels), (QStringList{"+0.50", "-0.965"}));
    // A depth that falls on a reading gives that reading itself, with its three places.
    ui.DeepSpin->setValue(2.0);
    EXPECT_EQ(valueOf(form, "W1"), "-0.964");
}

// Both map forms: W1 unticked at 2.5 m stays out through another depth and a
// cycle change; ticked again it stays in.
template <class Form>
void untickedWellStaysUnticked(int useColumn, const char* cycleCombo)
{
    Form form;
    TemperatureFormWidgets ui(form);
    ui.DeepSpin->setValue(2.5);
    // Looks the item up by name at each call, so no item pointer is kept across a rebuild of the
    // table. It gives null for a well that is not listed, and the calls below use the result
    // unchecked.
    auto useOf = [&form, useColumn](const QString& name) {
        QStandardItemModel* m = form.resultModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->item(r, 0)->text() == name)
                return m->item(r, useColumn);
        return static_cast<QStandardItem*>(nullptr);
    };
    // The two forms name their cycle box differently, so it is found by object name. The word
    // "template" is needed because the type of form depends on the template parameter.
    auto* cycles = form.template findChild<QComboBox*>(QString::fromLatin1(cycleCombo));
    useOf("W1")->setCheckState(Qt::Unchecked);
    ui.DeepSpin->setValue(2.0);
    // Moves to the other cycle first, since choosing the current one again would change nothing.
    // From cycle 2 the path is 2, 1, 2; from cycle 1 it is 1, 2, and the next line then has no
    // effect. Either way the cycle changes at least once and ends at 2.
    cycles->setCurrentIndex(cycles->findData(1) == cycles->currentIndex() ? cycles->findData(2) : cycles->findData(1));
    cycles->setCurrentIndex(cycles->findData(2));
    ui.DeepSpin->setValue(2.5);
    EXPECT_EQ(useOf("W1")->checkState(), Qt::Unchecked) << cycleCombo;
    EXPECT_EQ(useOf("W2")->checkState(), Qt::Checked) << cycleCombo;
    // W2 alone is left: W1 is unticked and W3, with its single reading, has no value.
    EXPECT_EQ(form.points().length(), 1) << cycleCombo;
    useOf("W1")->setCheckState(Qt::Checked);
    // The depth leaves 2.5 m and comes back, so the renewed tick is checked after rebuilds too,
    // not just on the item that was set.
    ui.DeepSpin->setValue(2.0);
    ui.DeepSpin->setValue(2.5);
    EXPECT_EQ(useOf("W1")->checkState(), Qt::Checked) << cycleCombo;
    EXPECT_EQ(form.points().length(), 2) << cycleCombo;
}

TEST_F(TemperatureMapFormTest, AWellTheUserUntickedStaysUntickedThroughRebuilds)
{
    // The numbers are the tick column of each form: 4 in the temperature map, 5 in the difference
    // map.
    untickedWellStaysUnticked<TemperatureMapForm>(4, "CyclesCombo");
    untickedWellStaysUnticked<TemperatureDiffMapForm>(5, "CurrentCycleCombo");
}

// One form goes through the depth, elevation and weighted modes in turn. The order of the clicks
// matters, because each step checks what the earlier ones left behind: 2.5 as the depth and 6.5 as
// the elevation.
TEST_F(TemperatureMapFormTest, WeightedModeBottomAndRememberedValues)
{
    TemperatureMapForm form;
    TemperatureFormWidgets widgets(form);
    TemperatureFormWidgets* ui = &widgets;
    ui->DeepSpin->setValue(2.5);

    // The remembered elevation starts at the highest elevation: W2 at 12.5 − 0.5 − 0.5.
    ui->HSampling->click();
    EXPECT_DOUBLE_EQ(ui->DeepSpin->value(), 11.5);
    EXPECT_EQ(form.seriesModel()->headerData(0, Qt::Horizontal).toString(), "Отметка");
    EXPECT_EQ(form.seriesModel()->cellText(0, 0), "11.50");
    ui->DeepSpin->setValue(6.5);  // W1: depth 2.5 below 10 − 1
    EXPECT_EQ(valueOf(form, "W1"), "-1.00");
    // A click on the mode already chosen keeps the typed elevation.
    ui->HSampling->click();
    EXPECT_DOUBLE_EQ(ui->DeepSpin->value(), 6.5);
    // "по забою" in the elevation mode takes the deepest reading.
    ui->EndPoint->click();
    EXPECT_EQ(valueOf(form, "W1"), "-1.50");
    // The second click releases "по забою" again, so that the weighted mode is entered without it.
    ui->EndPoint->click();

    // The weighted mode keeps the quantity it left.
    ui->AverageSampling->click();
    EXPECT_FALSE(ui->DeepSpin->isEnabled());
    EXPECT_FALSE(ui->EndPoint->isEnabled());
    EXPECT_TRUE(ui->IntervalEnd->isEnabled());
    EXPECT_EQ(resultColumn(form, 3), (QStringList{"--", "--", "--"}));
    // With the interval running to the end of the readings there is no end to type, so that field
    // is disabled.
    ui->ToEndSamplihg->click();
    EXPECT_FALSE(ui->IntervalEnd->isEnabled());
    // W1 is read from 2 m: it has no mean from 0 m, never that of its part.
    EXPECT_EQ(valueOf(form, "W1"), "--");
    // From 2 m to the last reading at 3 m W1 goes evenly from -0.5 to -1.5, and the mean is -1.00.
    ui->IntervalBegin->setValue(2);
    EXPECT_EQ(valueOf(form, "W1"), "-1.00");
    ui->ToEndSamplihg->click();
    // The ends fall between readings and are interpolated: -0.75 at 2.25 m and -1.25 at 2.75 m,
    // again with the mean -1.00.
    ui->IntervalBegin->setValue(2.25);
    ui->IntervalEnd->setValue(2.75);
    EXPECT_EQ(valueOf(form, "W1"), "-1.00");  // both ends inside one step
    // Depth and elevation are remembered apart, and the interval typed in the weighted mode has
    // touched neither. The elevation comes back as 6.5 and the depth as 2.5, and a second click on
    // the depth mode keeps it.
    ui->HSampling->click();
    EXPECT_DOUBLE_EQ(ui->DeepSpin->value(), 6.5);
    ui->DeepSampling->click();
    EXPECT_DOUBLE_EQ(ui->DeepSpin->value(), 2.5);
    ui->DeepSampling->click();
    EXPECT_DOUBLE_EQ(ui->DeepSpin->value(), 2.5);
    EXPECT_DOUBLE_EQ(form.rememberedElevation(), 6.5);
}

TEST_F(TemperatureMapFormTest, BoundaryWholeDatabaseEdgesAndStates)
{
    // Three wells for the edge cases: "Край" lies on the side x = 60 of the first contour, "Угол"
    // at x = 1.005, and "Злой" has a state id containing quotes, doubled here for SQL. The first
    // two belong to position 1001. The last row gives W1 a second measurement in cycle 2.
    fixture->db.exec(
        "insert into ts_elements (element_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
        " (30, 'Край', 'exist', 1001, 60, 0, 5, 0), (31, 'Угол', 'exist', 1001, 1.005, 0.5, 5, 0),"
        " (32, 'Злой', 'x'' or ''1''=''1', 1000, 5, 5, 5, 0);"
        "insert into ts_meas (element_id, cycle_id, meas) values (30, 2, '1:1|2:2'), (31, 2, '1:1|2:2'), (32, 2, '1:1|2:2'),"
        " (21, 2, '2.0:5|3.0:5')");
    TemperatureMapForm form;
    TemperatureFormWidgets widgets(form);
    TemperatureFormWidgets* ui = &widgets;
    // W1 measured twice in the cycle is listed twice.
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W1", "W2", "W3", "Злой"}));

    ui->PositionContourList->setCurrentIndex(1);
    EXPECT_EQ(resultColumn(form, 0), (QStringList{"W3"}));
    // The first contour spans x from -10 to 60 and y from -10 to 10. W4 at (25, 5) is inside it as
    // well, but stays out while the selection is limited to the current position.
    ui->PositionContourList->setCurrentIndex(0);
    EXPECT_TRUE(form.boundaryLoaded());
    EXPECT_EQ(ui->BoundStatus->text(), "Загружена");
    EXPECT_TRUE(ui->SelectionGroup->isEnabled());
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W1", "W2", "Злой"}));
    // The whole database inside the boundary: W4 of the other position and a well on the edge.
    ui->ByDataBase->click();
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W1", "W2", "W4", "Злой", "Край", "Угол"}));

    // A vertex at x = 1.005 must not lose the well there to the box's two decimals.
    const auto narrow = polyline({{-1, -1}, {1.005, -1}, {1.005, 1}, {-1, 1}});
    // The selection still covers the whole database from the click above, so "Угол" of position
    // 1001 can be found. "Злой" at (5, 5) is now outside.
    form.setBoundary(narrow.get());
    form.selectWells();
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W1", "Угол"}));

    // A state id with quotes is one literal, not a condition of its own.
    fixture->ctx.StateFilter = {{"x' or '1'='1", "Злое"}};
    // A new form takes the filter from the context as it is built. Its position holds W1, W2 and
    // W3 too, so one listed row shows that the quoted id was matched as a whole.
    TemperatureMapForm filtered;
    EXPECT_EQ(resultColumn(filtered, 0), (QStringList{"Злой"}));
    fixture->ctx.StateFilter.clear();
}

TEST_F(TemperatureMapFormTest, ExportsFollowTheSortedTableByteForByte)
{
    TemperatureMapForm form;
    TemperatureFormWidgets widgets(form);
    TemperatureFormWidgets* ui = &widgets;
    ui->DeepSpin->setValue(2.5);
    ui->PointData->sortByColumn(0, Qt::DescendingOrder);
    // Each row ends with a separator before the line break. W3 is exported with "--" although it
    // gives no point.
    const QByteArray expected = "W3;200.00;200.00;--;\nW2;50.00;0.00;0.50;\nW1;0.00;0.00;-1.00;\n";
    EXPECT_EQ(form.exportText(";").toUtf8(), expected);
    // The sorted rows are the order of the points.
    const NcGePoint3dArray points = form.points();
    ASSERT_EQ(points.length(), 2);
    // W2 comes first, as in the descending table. The z of a point is its temperature, -1.0 for
    // W1, not the elevation 10 of the well.
    EXPECT_EQ(points[0].x, 50);
    EXPECT_EQ(points[1].z, -1.0);

    QTemporaryDir dir;
    const QString path = dir.filePath("карта.csv");
    // The answer is queued before the click, because the file dialog is asked for inside it.
    HostFileAnswers::instance().push(path);
    ui->ExportCSVBTN->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    file.close();
    // A cancelled dialog must leave the file of the first export as it was, so the same bytes are
    // read again.
    HostFileAnswers::instance().pushCancel();
    ui->ExportCSVBTN->click();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);

    ui->CopyClipBTN->click();
    // The clipboard gets the same rows with tabs in place of semicolons, trailing separator
    // included.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "W3\t200.00\t200.00\t--\t\nW2\t50.00\t0.00\t0.50\t\nW1\t0.00\t0.00\t-1.00\t\n");
    // A rebuilt table lists the wells in their selection order again.
    ui->DeepSpin->setValue(2.0);
    EXPECT_EQ(resultColumn(form, 0), (QStringList{"W1", "W2", "W3"}));
}

TEST_F(TemperatureMapFormTest, StateFilterDialogNarrowsTheWells)
{
    // W3 is moved to a second state, so that a filter on "exist" has something to leave out.
    fixture->db.exec("insert into states (state_id, note, colorindex) values ('lost', 'Утрачен', 1);"
                     "update ts_elements set state_id = 'lost' where element_id = 23");
    // The fixture loaded the states before this one was inserted, so they are loaded again.
    EXPECT_TRUE(fixture->ctx.loadStates());
    TemperatureMapForm form;
    TemperatureFormWidgets ui(form);
    EXPECT_EQ(ui.SelectedStatesLb->text(), "Все");
    // Queues an answer for the next dialog, which ticks the one state and unticks the others, then
    // accepts or cancels. The values are captured by copy because the answer runs later, inside
    // the button's click; stateId must stay valid until then, as a string literal does.
    auto chooseOnly = [](const char* stateId, bool accept) {
        HostDialogDriver::instance().answerNext([=](QWidget* dialog) {
            auto* filter = qobject_cast<StateFilterForm*>(dialog);
            // Ends just this answer, not the test, when the dialog is of another kind.
            ASSERT_NE(filter, nullptr);
            QStandardItemModel* model = filter->model();
            for (int r = 0; r < model->rowCount(); ++r)
                model->item(r)->setCheckState(model->item(r)->data(Qt::UserRole).toString() == stateId ? Qt::Checked
                                                                                                       : Qt::Unchecked);
            dialog->findChild<QPushButton*>(accept ? "OkBtn" : "CancelBtn")->click();
        });
    };
    // The ticks are changed before the cancel, so the unchanged label and list show that they were
    // dropped.
    chooseOnly("lost", false);
    child(form, "StateFilterBtn")->click();
    EXPECT_EQ(ui.SelectedStatesLb->text(), "Все");
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W2", "W3"}));
    chooseOnly("exist", true);
    child(form, "StateFilterBtn")->click();
    EXPECT_EQ(ui.SelectedStatesLb->text(), "Существующий");
    EXPECT_EQ(sorted(resultColumn(form, 0)), (QStringList{"W1", "W2"}));
    // The choice is written to the shared context, keyed by state id, and not just kept in the
    // form.
    EXPECT_EQ(fixture->ctx.StateFilter.keys(), QStringList{"exist"});
    fixture->ctx.StateFilter.clear();
}

} // namespace
