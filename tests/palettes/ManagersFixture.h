#pragma once

#include "PalettesFixture.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QStandardItemModel;

// The palettes' database with the managers' kinds registered, cycles 1 and 2
// as the base and current cycles, the states loaded and
//   ДМ2 (11): cycle 1 measured (id 1001, 101.5), cycle 2 measured (1002, 1003: the later kept);
//   ДМ10 (12): cycle 1 measured (1004, 102.25) with device «SN-77».
class ManagersDbTest : public PalettesDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers the next message box with the button and records "title|text".
    void answerBox(QMessageBox::StandardButton button);
    // Answers the next cycle dialog with that cycle and "OK".
    void answerCycleDialog(int cycleId);
    // Column 0 texts of the rows, then "|" and the other columns' texts.
    static QStringList tableRows(const QStandardItemModel* model);
    static QStringList headers(const QStandardItemModel* model);

    QStringList boxes;
};
