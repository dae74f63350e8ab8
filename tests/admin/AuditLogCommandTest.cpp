// VELKA_AUDIT_LOG as the user runs it: the log of who changed what and when, its filters, and the
// switch that turns the audit on and off, in the dialog the command opens.

#include "AdminTestSupport.h"

#include "core/AdminCommands.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QTableView>

// The dialog is checked from inside a handler, because the command owns it and the test never
// holds a pointer to the form. The results are copied out to locals and judged once the command
// has returned.
TEST(AuditLogViewer, TheCommandOpensTheLogWithItsFiltersAndSwitch)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The row is an hour old, so it falls within the one-day period the viewer starts with and the
    // test need not set any dates.
    db.exec("insert into audit_log (table_name, operation, changed_by, changed_at, old_data, new_data) values "
            "('dm_elements', 'UPDATE', 'u1', now() - interval '1 hour', '{\"element_name\": \"ДМ.1\"}', "
            "'{\"element_name\": \"ДМ.2\"}')");
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    QStringList seen;
    bool filtersAndSwitch = false;
    // The handler must be in place before cmdAuditLog() runs, since it works on the dialog while
    // the command has it open.
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        // The table stays empty until a period is applied, so this click has to come before the
        // rows are collected.
        dialog->findChild<QPushButton*>(QStringLiteral("ApplyPeriodBtn"))->click();
        const QAbstractItemModel* events = dialog->findChild<QTableView*>(QStringLiteral("EventsView"))->model();
        for (int row = 0; row < events->rowCount(); ++row)
            seen << QStringList{events->index(row, 0).data().toString(), events->index(row, 1).data().toString(),
                                events->index(row, 2).data().toString()}
                        .join(QLatin1Char('|'));
        filtersAndSwitch = dialog->findChild<QDateTimeEdit*>(QStringLiteral("DateTimeBegin"))
                           && dialog->findChild<QComboBox*>(QStringLiteral("OperationsCombo"))
                           && dialog->findChild<QListView*>(QStringLiteral("StructureList"))
                           && !dialog->findChild<QPushButton*>(QStringLiteral("ToggleLogBtn"))->isHidden();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    cmdAuditLog();
    // value(0) gives an empty string for an empty list, so a missing row fails both checks instead
    // of stopping the run.
    EXPECT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.value(0).endsWith(QStringLiteral("|u1"))) << seen.join(';').toStdString();
    EXPECT_TRUE(filtersAndSwitch);
}
