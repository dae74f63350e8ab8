/*
 * Builds a dialog with six checkboxes and triggers the two actions of the menu made for it,
 * expecting every box to follow while a box outside the dialog stays unchecked. It then checks
 * that install switches the dialog to a custom context menu.
 */
#include "measures/InspectionSheetChecks.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(InspectionSheetChecks, MenuChecksAndUnchecksEveryBoxOfTheSheet)
{
    QDialog sheet;
    auto* layout = new QVBoxLayout(&sheet);
    QList<QCheckBox*> boxes;
    for (int i = 0; i < 6; ++i) {
        boxes << new QCheckBox(&sheet);
        layout->addWidget(boxes.last());
    }
    // One box starts checked, so the first action meets a mixed state and must set boxes, not
    // toggle them.
    boxes[2]->setChecked(true);
    QCheckBox outside;  // not on the sheet

    QMenu* menu = inspectionchecks::makeMenu(&sheet);
    const QList<QAction*> actions = menu->actions();
    // Fatal on a mismatch, because the lines below index both actions.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Выбрать все"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Снять все"));

    actions[0]->trigger();
    for (QCheckBox* b : boxes)
        EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(outside.isChecked());
    actions[1]->trigger();
    for (QCheckBox* b : boxes)
        EXPECT_FALSE(b->isChecked());

    inspectionchecks::install(&sheet);
    EXPECT_EQ(sheet.contextMenuPolicy(), Qt::CustomContextMenu);
}
