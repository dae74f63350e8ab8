// The stored profile list (rename, delete, draw) and the form around it.

#include "DeformationFixture.h"
#include "DialogAnswers.h"
#include "maps/deformation/DeformationProfileListForm.h"
#include "maps/deformation/DeformationProfileListWidget.h"
#include "projects/DeformationProfile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/AxisProfile.h"
#include "support/HostDocument.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Two stored profiles of position 1000 and a drawing with the layer "PROFILE".
class ProfileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new DeformationFixture);
        // Each pair is an element id and the mark's x, so the first line runs from 0 to 10 and the
        // second from 10 to 30. Mark 2 belongs to both. The returned ids are what the tests later
        // match against profile_id.
        first = storeAxisProfile<DeformationProfileClass>(1000, "первый", {{1, 0}, {2, 10}});
        second = storeAxisProfile<DeformationProfileClass>(1000, "второй", {{2, 10}, {3, 20}, {4, 30}});
        drawing.reset(new HostDocument);
        db = drawing->db;
        db->setClayer(drawing->addLayer(L"PROFILE"));
        // The form tests compare the whole list of sent strings with a single _regen, so anything
        // sent earlier has to go.
        ncDocManagerPtr()->clearSentStrings();
    }
    void TearDown() override
    {
        drawing.reset();
    }
    QString dump() const { return drawing->dump(); }

    std::unique_ptr<DeformationFixture> fixture;
    int first = -1, second = -1;
    std::unique_ptr<HostDocument> drawing;
    NcDbDatabase* db = nullptr;
};

// The constructor already loads the list, since the rows are read here without a reload. With no
// check column the name stands in column 0 and the marks in column 1.
TEST_F(ProfileList, WidgetListsRenamesAndDraws)
{
    DeformationProfileListWidget widget;
    QStandardItemModel* m = widget.model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->horizontalHeaderItem(0)->text(), "Имя");
    EXPECT_EQ(m->item(0, 1)->text(), "М.1,М.2");
    EXPECT_EQ(m->item(1, 0)->data(Qt::UserRole).toInt(), second);
    EXPECT_EQ(profileFromVariant(m->item(1, 0)->data(Qt::UserRole + 1))->name, "второй");
    EXPECT_EQ(profileFromVariant(QVariant()), nullptr);
    EXPECT_TRUE(widget.checkedProfiles().isEmpty());

    QSignalSpy renamed(&widget, &DeformationProfileListWidget::NameChanged);
    // Setting the item's text acts as an edit in the table and stores the name at once. The
    // apostrophe could end an SQL literal and the dashes start a comment, so reading the name back
    // whole shows that it was stored as plain data.
    m->item(1, 0)->setText("O'Brien; --");
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed[0][0].toInt(), 1);
    EXPECT_EQ(renamed[0][1].toString(), "O'Brien; --");
    EXPECT_EQ(fixture->db.scalar(QStringLiteral("select profile_name from deformation_profiles where profile_id=%1").arg(second)),
              "O'Brien; --");

    // A rename that cannot be stored (a line of one mark) warns and keeps the old name.
    fixture->db.exec(QStringLiteral("delete from deformation_profiles_points where profile_id=%1 and element_id=2").arg(first));
    // Setting the same position again reloads the profiles, so the first one, stored with marks 1
    // and 2, now has only mark 1. The model object survives the reload, which is why m is still
    // used below.
    widget.setPosition(1000);
    {
        // The answer has to exist before the edit, because the box opens inside setText. Its texts
        // are recorded as the title, a bar and the message.
        MessageBoxAnswer ok(QMessageBox::Ok);
        m->item(0, 0)->setText("новое");
        EXPECT_EQ(ok.texts.size(), 1);
        EXPECT_TRUE(ok.texts.value(0).startsWith("Внимание|Не удалось переименовать профиль:\n")) << ok.texts.value(0).toStdString();
    }
    // Putting the old name back changes the item again, yet that must neither count as a rename
    // nor raise a second box: the spy still holds just the signal from above.
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(m->item(0, 0)->text(), "первый");

    // Drawing goes by the table's current row. Row 1 is the second profile, hence the vertices at
    // 10, 20 and 30.
    widget.table()->setCurrentIndex(m->index(1, 0));
    widget.drawCurrentProfile();
    EXPECT_TRUE(dump().contains("LWPOLYLINE layer=PROFILE color=5 closed=0 elev=0 (10,0) (20,0) (30,0)\n")) << dump().toStdString();
}

TEST_F(ProfileList, WidgetDeletesOnlyOnYes)
{
    DeformationProfileListWidget widget;
    // The flag takes effect when the rows are built, and the constructor has already built them,
    // so a reload must follow. The tick then takes column 0 and the name moves to column 1.
    widget.showCheckColumn = true;
    widget.reloadProfiles();
    widget.adjustColumns();
    EXPECT_EQ(widget.model()->horizontalHeaderItem(0)->text(), "Выбор");
    EXPECT_EQ(widget.table()->horizontalHeader()->sectionSize(0), 35);
    EXPECT_EQ(widget.table()->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(widget.checkedProfiles().size(), 2);
    widget.model()->item(0, 0)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(widget.checkedProfiles().size(), 1);
    EXPECT_EQ(widget.checkedProfiles()[0]->profile_id, second);

    QSignalSpy deleted(&widget, &DeformationProfileListWidget::DeleteRequested);
    widget.table()->setCurrentIndex(widget.model()->index(0, 1));
    {
        MessageBoxAnswer no(QMessageBox::No);
        widget.deleteCurrentProfile();
        EXPECT_EQ(no.texts, QStringList{"Внимание|Удалить профиль первый ?"});
    }
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(fixture->db.scalar("select count(*) from deformation_profiles"), "2");
    {
        MessageBoxAnswer yes(QMessageBox::Yes);
        widget.deleteCurrentProfile();
    }
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(fixture->db.scalar("select count(*) from deformation_profiles"), "1");
    ASSERT_EQ(widget.model()->rowCount(), 1);
    EXPECT_EQ(widget.model()->item(0, 1)->text(), "второй");

    // A position without profiles: an empty table without headers.
    widget.setPosition(1001);
    EXPECT_EQ(widget.model()->rowCount(), 0);
    EXPECT_EQ(widget.model()->columnCount(), 0);
}

// The tick has to follow the profile and not the row. The unticked profile moves from row 1 to row
// 0, where the deleted one was ticked; a state kept by row would tick it again.
TEST_F(ProfileList, AProfileTheUserUntickedStaysUntickedAfterADeletion)
{
    DeformationProfileListWidget widget;
    widget.showCheckColumn = true;
    widget.reloadProfiles();
    widget.model()->item(1, 0)->setCheckState(Qt::Unchecked);  // "второй"
    widget.table()->setCurrentIndex(widget.model()->index(0, 1));
    {
        MessageBoxAnswer yes(QMessageBox::Yes);
        widget.deleteCurrentProfile();
    }
    ASSERT_EQ(widget.model()->rowCount(), 1);
    EXPECT_EQ(widget.model()->item(0, 1)->text(), "второй");
    EXPECT_EQ(widget.model()->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(widget.checkedProfiles().isEmpty());
}

TEST_F(ProfileList, FormWithoutProjectCyclesShowsTheCyclesItsCombosShow)
{
    // With -1 for both cycles the combos settle on 1 and 3, and the tables must be worked out from
    // these and not from the -1 in the context.
    fixture->ctx.BaseCycleID = -1;
    fixture->ctx.CurrentCycleID = -1;
    DeformationProfileListForm form;
    EXPECT_EQ(form.BaseCyclesCombo->currentData().toInt(), 1);
    EXPECT_EQ(form.CurrentCyclesCombo->currentData().toInt(), 3);
    // Tab 0 of the form is the list and has no model here, so model 1 belongs to the second
    // profile. Its row 0 is mark 2.
    EXPECT_EQ(form.tabModels()[1]->horizontalHeaderItem(1)->text(), "Цикл 1");
    EXPECT_EQ(form.tabModels()[1]->horizontalHeaderItem(2)->text(), "Цикл 3");
    EXPECT_EQ(form.tabModels()[1]->item(0, 3)->text(), "-50.00");
    form.OkBtn->click();
    EXPECT_TRUE(dump().contains("LWPOLYLINE layer=PROFILE")) << dump().toStdString();
}

TEST_F(ProfileList, FormFollowsCyclesPredictionRenamesAndDeletes)
{
    fixture->ctx.BaseCycleID = 1;
    fixture->ctx.CurrentCycleID = 2;
    DeformationProfileListForm form;
    EXPECT_EQ(form.windowTitle(), "Профили деформаций");
    EXPECT_EQ(form.objectName(), "DeformationFrofileListFormClass");
    ASSERT_EQ(form.ProfileTabs->count(), 3);
    EXPECT_EQ(form.ProfileTabs->tabText(0), "Профили");
    EXPECT_EQ(form.ProfileTabs->tabText(2), "второй");
    EXPECT_EQ(form.LayerCombo->currentText(), "PROFILE");
    EXPECT_TRUE(form.UsePredictionCheck->isEnabled());
    EXPECT_FALSE(form.PredictionsList->isEnabled());
    EXPECT_EQ(form.tabModels()[1]->item(0, 3)->text(), "-10.00");

    // The prediction takes the place of the current cycle: mark 2 goes from -10.00 to -50.00 and
    // the cycle combo is locked.
    form.UsePredictionCheck->click();
    EXPECT_FALSE(form.CurrentCyclesCombo->isEnabled());
    EXPECT_EQ(form.tabModels()[1]->item(0, 3)->text(), "-50.00");
    EXPECT_TRUE(form.tabModels()[1]->horizontalHeaderItem(2)->text().startsWith("Прогноз"));

    // The form shows the check column, so names are in column 1. Row r belongs to tab r + 1, here
    // row 1 to tab 2.
    form.ProfilesList->model()->item(1, 1)->setText("третий");
    EXPECT_EQ(form.ProfileTabs->tabText(2), "третий");

    // After a delete the rebuilt tabs still show the prediction chosen.
    form.ProfilesList->table()->setCurrentIndex(form.ProfilesList->model()->index(0, 1));
    {
        MessageBoxAnswer yes(QMessageBox::Yes);
        form.ProfilesList->deleteCurrentProfile();
    }
    ASSERT_EQ(form.ProfileTabs->count(), 2);
    EXPECT_EQ(form.ProfileTabs->tabText(1), "третий");
    EXPECT_EQ(form.tabModels()[0]->item(0, 3)->text(), "-50.00");

    form.UsePredictionCheck->click();
    EXPECT_TRUE(form.CurrentCyclesCombo->isEnabled());
    EXPECT_EQ(form.tabModels()[0]->item(0, 3)->text(), "-10.00");

    form.LabelsEnabled->setChecked(true);
    form.OkBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QString d = dump();
    EXPECT_TRUE(d.contains("GROUP VELKA_DEF_")) << d.toStdString();
    EXPECT_TRUE(d.contains("TEXT layer=PROFILE color=5 \"-10.00\"")) << d.toStdString();
    EXPECT_EQ((std::vector<std::wstring>{L"_regen\n"}), ncDocManagerPtr()->sentStrings());
}

TEST_F(ProfileList, FormWithoutProfilesOnlyRegenerates)
{
    fixture->ctx.PositionID = 1001;
    // The context keeps its own list of predictions, so it is reloaded after the delete; finding
    // none still counts as success.
    fixture->db.exec("delete from dm_predictions");
    EXPECT_TRUE(fixture->ctx.loadPredictions());
    DeformationProfileListForm form;
    EXPECT_EQ(form.ProfileTabs->count(), 1);
    EXPECT_FALSE(form.UsePredictionCheck->isEnabled());
    form.OkBtn->click();
    EXPECT_EQ(dump(), "");
    EXPECT_EQ((std::vector<std::wstring>{L"_regen\n"}), ncDocManagerPtr()->sentStrings());
}

} // namespace
