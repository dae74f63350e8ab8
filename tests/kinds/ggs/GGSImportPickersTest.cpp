#include "GgsDbFixture.h"

#include "kinds/ggs/GGSImportCmdDialog.h"
#include "measures/KindMeasure.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/PreviewCell.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>

// A picker closed with "OK" reloads the pick lists and the dialog's own lists
// and reads the file again; closed otherwise it refreshes nothing.
TEST_F(GgsDbTest, PickersReloadTheLists)
{
    GGSImportCmdDialog d;
    d.openFile(writeFile(QStringLiteral("Имя;Дата;Уровень ГВ;SN прибора\nG1;05.06.24;1;SN1\n")));
    ASSERT_EQ(d.records().size(), 1);
    EXPECT_EQ(d.records()[0]->cycleId, -1);
    auto* cycles = d.findChild<QComboBox*>(QStringLiteral("CyclesCombo"));
    const int before = cycles->count();

    struct Case
    {
        const char* button;
        bool ok;
        int added;
    };
    const Case cases[] = {{"BTNCycleList", false, 0}, {"BTNCycleList", true, 1}};
    int cycle = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "closed");
        HostDialogDriver::instance().answerNext([this, &c, &cycle](QWidget* w) {
            auto* picker = qobject_cast<QDialog*>(w);
            ASSERT_TRUE(picker);
            EXPECT_EQ(picker->windowTitle(), QStringLiteral("Циклы измерений"));
            if (!c.ok) {
                picker->reject();
                return;
            }
            // A summer cycle is made in the list meanwhile.
            db().exec(QStringLiteral("insert into cycles (cycle_id, number, date_start, date_end, description) overriding"
                                     " system value values (%1, %1, '2024-06-01', '2024-06-30', 'лето%1')").arg(cycle++));
            for (QPushButton* b : picker->findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("OK")) {
                    b->click();
                    return;
                }
            }
            FAIL() << "no OK button";
        });
        d.findChild<QToolButton*>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(cycles->count(), before + c.added);
    }
    // The re-read row found the new cycle, and its caption comes from the reloaded list.
    ASSERT_EQ(d.records().size(), 1);
    EXPECT_EQ(d.records()[0]->cycleId, 3);
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 2).text(), QStringLiteral("01.06.24 - 30.06.24 - лето3"));
}
