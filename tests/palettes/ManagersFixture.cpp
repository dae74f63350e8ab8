/*
 * Prepares the state shared by the manager tests and scripts the answers to their modal dialogs.
 * Each answer is queued with the dialog driver, runs when the next dialog opens, records its title
 * or text in one list and presses a button. Answers are taken in the order queued, so they must
 * match the order of the dialogs.
 */
#include "ManagersFixture.h"

#include "measures/ReportSingleCycleSelectionWidget.h"
#include "palettes/KindManagers.h"

#include "nrxhostgate/hostdialogdriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>

void ManagersDbTest::SetUp()
{
    PalettesDbTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    registerKindManagers();
    // Replaces the measurements with rows of known ids. The sequence then stands at 2000, so rows
    // added later get higher ids than these.
    db().exec(
        "update devices set serial = 'SN-77' where device_id = 1;"
        "delete from dm_meas;"
        "insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id) "
        " overriding system value values (1001, 11, 1, 1, '2023-03-02', 101.5, 1), "
        " (1002, 11, 2, 1, '2023-09-02', 101.4, 1), (1003, 11, 2, 1, '2023-09-03', 101.45, 1), "
        " (1004, 12, 1, 1, '2023-03-05', 102.25, 1);"
        "select setval(pg_get_serial_sequence('dm_meas', 'meas_dm_id'), 2000);");
    ProjectContext& ctx = projectContext();
    ctx.BaseCycleID = 1;
    ctx.CurrentCycleID = 2;
    ASSERT_TRUE(ctx.loadStates());
}

void ManagersDbTest::TearDown()
{
    // The driver is shared by the whole process; an unused answer would go to a dialog of the next
    // test.
    HostDialogDriver::instance().clearAnswers();
    // Puts back kinds that a test replaced or unregistered in the shared registry.
    registerKindManagers();
    PalettesDbTest::TearDown();
}

void ManagersDbTest::answerBox(QMessageBox::StandardButton button)
{
    HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // Recorded before the click, which closes the box.
        boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(button)->click();
    });
}

void ManagersDbTest::answerCycleDialog(int cycleId)
{
    HostDialogDriver::instance().answerNext([this, cycleId](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        boxes << dialog->windowTitle();
        auto* combo = dialog->findChild<ReportSingleCycleSelectionWidget*>()->findChild<QComboBox*>(
            QStringLiteral("CurrentCycleCombo"));
        // An id not in the combo gives index -1 and clears the selection.
        combo->setCurrentIndex(combo->findData(cycleId));
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK"))
                b->click();
    });
}

QStringList ManagersDbTest::tableRows(const QStandardItemModel* model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        // Needs an item in each cell, because item() returns null where none was set.
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->item(r, c)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList ManagersDbTest::headers(const QStandardItemModel* model)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->horizontalHeaderItem(c)->text();
    return texts;
}
