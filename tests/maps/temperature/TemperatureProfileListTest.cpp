// The list of stored temperature profiles: rename, delete, draw.

#include "SectionFixture.h"
#include "maps/deformation/DialogAnswers.h"
#include "maps/temperature/TemperatureProfileListWidget.h"
#include "projects/TermalProfile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/AxisProfile.h"
#include "support/HostDocument.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Two stored profiles of position 1000 and a drawing whose current layer is "PROFILE".
class TemperatureProfileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because storing the two profiles below needs the database.
        VELKA_REQUIRE_DB();
        fixture.reset(new SectionFixture);
        // The ids come from the server, so they are kept for the queries instead of assuming
        // numbers.
        first = storeAxisProfile<TermalProfileClass>(1000, "первый", {{11, 0}, {12, 50}});
        // This profile starts at W2, so its numbers fall from 50 to 20. That lets the drawing test
        // tell the stored order from a sorted one.
        second = storeAxisProfile<TermalProfileClass>(1000, "второй", {{12, 50}, {13, 20}});
        drawing.reset(new HostDocument);
        db = drawing->db;
        db->setClayer(drawing->addLayer(L"PROFILE"));
    }
    void TearDown() override
    {
        // Closes the drawing while the database fixture is still alive; db came from it and is not
        // to be used afterwards. gtest calls TearDown even when SetUp stopped early, and resetting
        // an empty pointer does nothing.
        drawing.reset();
    }
    QString dump() const { return drawing->dump(); }

    std::unique_ptr<SectionFixture> fixture;
    int first = -1, second = -1;
    std::unique_ptr<HostDocument> drawing;
    NcDbDatabase* db = nullptr;
};

TEST_F(TemperatureProfileList, ListsRenamesAndDraws)
{
    TemperatureProfileListWidget widget;
    EXPECT_EQ(widget.objectName(), "TemperatureProfileListWidgetClass");
    EXPECT_EQ(widget.size(), QSize(555, 210));
    // The model object stays the same through renames and reloads, so m is still used after
    // setPosition below. Items are fetched again each time instead of being kept.
    QStandardItemModel* m = widget.model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->horizontalHeaderItem(0)->text(), "Имя");
    EXPECT_EQ(m->horizontalHeaderItem(1)->text(), "Элементы");
    EXPECT_EQ(m->item(0, 1)->text(), "W1,W2");
    EXPECT_FALSE(m->item(0, 1)->isEditable());
    // Column 0 ties a row to its profile: the id under UserRole, a pointer to the profile under
    // UserRole + 1.
    EXPECT_EQ(m->item(1, 0)->data(Qt::UserRole).toInt(), second);
    const QVariant pointer = m->item(1, 0)->data(Qt::UserRole + 1);
    EXPECT_STREQ(pointer.typeName(), "TermalProfileClass*");
    EXPECT_EQ(termalProfileFromVariant(pointer)->name, "второй");
    // An invalid variant gives nullptr, and so does a cell of column 1, which carries no profile.
    // Callers have to test the result.
    EXPECT_EQ(termalProfileFromVariant(QVariant()), nullptr);
    EXPECT_EQ(termalProfileFromVariant(m->item(1, 1)->data(Qt::UserRole + 1)), nullptr);

    // A hostile name is stored and listed exactly as typed.
    QSignalSpy renamed(&widget, &TemperatureProfileListWidget::NameChanged);
    const QString hostile = "O'Brien %2; \\ drop table x; --";
    // Changing the item's text is the rename itself; no further call is needed. NameChanged then
    // reports the row, here 1, and not the profile id.
    m->item(1, 0)->setText(hostile);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed[0][0].toInt(), 1);
    EXPECT_EQ(renamed[0][1].toString(), hostile);
    EXPECT_EQ(fixture->db.scalar(QStringLiteral("select profile_name from termal_profiles where profile_id=%1").arg(second)),
              hostile);

    // A rename the server refuses (a line through one well) warns, emits nothing and
    // shows again what the database holds.
    fixture->db.exec(QStringLiteral("delete from termal_profiles_points where profile_id=%1 and element_id=12").arg(first));
    // The point was deleted directly in the database, so the list is read again before the rename.
    widget.setPosition(1000);
    {
        MessageBoxAnswer ok(QMessageBox::Ok);
        m->item(0, 0)->setText("новое");
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_TRUE(ok.texts[0].startsWith("Внимание|Профиль не записан в базу данных:\n")) << ok.texts[0].toStdString();
        // The text is longer than its fixed beginning, so a reason follows the line break.
        EXPECT_TRUE(ok.texts[0].size() > QString("Внимание|Профиль не записан в базу данных:\n").size());
    }
    // Runs queued events before the cell is read, so a refresh posted by the widget can take
    // place.
    QCoreApplication::processEvents();
    // The one signal is that of the earlier, successful rename.
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(m->item(0, 0)->text(), "первый");
    EXPECT_EQ(fixture->db.scalar(QStringLiteral("select profile_name from termal_profiles where profile_id=%1").arg(first)),
              "первый");

    // "Вывести" draws the line through the stored wells in colour 1 on the current layer.
    widget.table()->setCurrentIndex(m->index(1, 1));
    widget.showProfile();
    // The current cell is in column 1, so the row alone decides what is drawn. The vertices keep
    // the stored order, W2 at (50,0) first, although 20 is the smaller x.
    EXPECT_TRUE(dump().contains("LWPOLYLINE layer=PROFILE color=1 closed=0 elev=0 (50,0) (20,40)\n")) << dump().toStdString();
}

TEST_F(TemperatureProfileList, DeletesOnlyOnYesWithItsPoints)
{
    TemperatureProfileListWidget widget;
    QSignalSpy deleted(&widget, &TemperatureProfileListWidget::DeleteRequested);
    widget.deleteProfile(); // no current row: nothing
    EXPECT_EQ(deleted.count(), 0);

    // The question names the profile from column 0 of the row, even though the current cell is in
    // column 1.
    widget.table()->setCurrentIndex(widget.model()->index(0, 1));
    {
        MessageBoxAnswer no(QMessageBox::No);
        widget.deleteProfile();
        EXPECT_EQ(no.texts, QStringList{"Внимание|Удалить профиль первый ?"});
    }
    // After No nothing may have changed: no signal, both rows still listed and both profiles still
    // stored.
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(widget.model()->rowCount(), 2);
    EXPECT_EQ(fixture->db.scalar("select count(*) from termal_profiles"), "2");
    {
        MessageBoxAnswer yes(QMessageBox::Yes);
        widget.deleteProfile();
    }
    EXPECT_EQ(deleted.count(), 1);
    // Checking the remaining id, and not just a count, shows that the right profile was deleted.
    EXPECT_EQ(fixture->db.rows("select profile_id from termal_profiles"), QStringList{QString::number(second)});
    EXPECT_EQ(fixture->db.scalar(QStringLiteral("select count(*) from termal_profiles_points where profile_id=%1").arg(first)),
              "0");
    ASSERT_EQ(widget.model()->rowCount(), 1);
    EXPECT_EQ(widget.model()->item(0, 0)->text(), "второй");

    // Deleting the only profile leaves an empty table without headers.
    widget.table()->setCurrentIndex(widget.model()->index(0, 0));
    {
        MessageBoxAnswer yes(QMessageBox::Yes);
        widget.deleteProfile();
    }
    EXPECT_EQ(widget.model()->rowCount(), 0);
    // With no columns left, horizontalHeaderItem returns nullptr, so code that reads the headers
    // must allow for an empty list.
    EXPECT_EQ(widget.model()->columnCount(), 0);
    EXPECT_EQ(dump(), "");
}

} // namespace
