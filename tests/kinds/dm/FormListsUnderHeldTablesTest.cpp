// The mark's passport and measurement dialog while a colleague's session keeps
// a table they read locked whole (ACCESS EXCLUSIVE, as VACUUM FULL or ALTER
// do) beyond a short bound. A dialog whose lists (positions, types, cycles,
// devices, performers) were refused says so once, naming who holds the table,
// and closes as soon as it is shown: no empty list passes for the database's.
// A check before a write that was refused (is the new name taken, has the
// cycle a measurement already) says so and writes nothing: a refusal is
// neither "free" nor "taken". With nobody holding anything the same dialogs
// open and write in silence.

#include "DmDbFixture.h"

#include "core/Sql.h"
#include "kinds/dm/DMElementPassport.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include <functional>

namespace {

// Shown and given the events that follow its showing: still open, or closed at once.
template <class Dialog>
bool staysOpen(const std::function<void()>&, TestDatabase&)
{
    Dialog dialog;
    dialog.show();
    QApplication::processEvents();
    return dialog.isVisible();
}

struct Case
{
    const char* form;
    const char* table;
    // The start and the end of what the user is told.
    const char* said;
    const char* end;
    // Whether the form did its work (opened, wrote); `holdNow` takes the
    // table once the form is ready for the step that reads it.
    std::function<bool(const std::function<void()>& holdNow, TestDatabase& db)> run;
};

const char kPassportLists[] = "Списки типов, позиций и каталогов не прочитаны из базы данных: ";
const char kPassportClosed[] = "Окно паспорта закрыто, ничего не изменено.";
const char kEditLists[] = "Списки циклов, исполнителей и оборудования не прочитаны из базы данных: ";
const char kEditClosed[] = "Окно измерения закрыто, ничего не изменено.";

const Case kCases[] = {
    {"passport", "positions", kPassportLists, kPassportClosed, staysOpen<DMElementPassport>},
    {"passport", "dm_types", kPassportLists, kPassportClosed, staysOpen<DMElementPassport>},
    {"passport", "performers", kPassportLists, kPassportClosed, staysOpen<DMElementPassport>},
    {"measurement dialog", "cycles", kEditLists, kEditClosed, staysOpen<DMMeasureEditDialog>},
    {"measurement dialog", "devices", kEditLists, kEditClosed, staysOpen<DMMeasureEditDialog>},
    {"passport rename", "dm_elements", "Имена элементов позиции не прочитаны из базы данных: ",
     "Элемент не изменен.",
     [](const std::function<void()>& holdNow, TestDatabase& db) {
         db.exec("update dm_elements set element_name = 'ДМ.002' where element_id = 12");
         DMElementPassport passport;
         EXPECT_TRUE(passport.loadElement(12));
         passport.findChild<QLineEdit*>(QStringLiteral("ElementName"))->setText(QStringLiteral("ДМ.009"));
         holdNow();
         return passport.applyChanges();
     }},
    {"measurement moved to another cycle", "dm_meas", "Измерения элемента в цикле не прочитаны из базы данных: ",
     "Измерение не сохранено.",
     [](const std::function<void()>& holdNow, TestDatabase& db) {
         db.exec("update dm_meas set cycle_id = 2 where meas_dm_id = 50");
         DMMeasureEditDialog dialog;
         EXPECT_TRUE(dialog.loadMeasure(50));
         auto* cycles = dialog.findChild<QComboBox*>(QStringLiteral("CycleCombo"));
         cycles->setCurrentIndex(cycles->findData(3));
         holdNow();
         dialog.save();
         return dialog.result() == QDialog::Accepted;
     }},
};

class FormListsUnderHeldTables : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
                  "insert into dm_types (type_id, name) values ('dm', 'ДМ') on conflict do nothing;"
                  "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value"
                  " values (3, 3, '2024-05-01', '2024-05-31', '');"
                  "insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id)"
                  " overriding system value values (50, 11, 2, 1, '2024-03-15', 152.3456, 1);");
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(projectContext().loadCycles());
        ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostDialogDriver::instance().watch();
        // Every message box is read and closed; any other dialog left open is closed too.
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            HostDialogActions::reject(modal);
            return true;
        });
    }

    void TearDown() override
    {
        HostDialogDriver::instance().setHandler(nullptr);
        DmDbTest::TearDown();
    }

    bool hold(const QString& statement) { return sql::exec(db().conn(), statement).ok(); }

    QStringList boxes;
};

} // namespace

TEST_F(FormListsUnderHeldTables, EachFormSaysWhatWasRefusedNamingTheHolderAndWritesNothing)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 held").arg(QLatin1String(c.form), QLatin1String(c.table)).toStdString());
        const QString table = QLatin1String(c.table);
        const QString holder = QStringLiteral("таблицу %1 держит пользователь %2").arg(table, TestDatabase::server().user);
        // What the statements of the check would change.
        const auto stored = [this] {
            return db().rows(QStringLiteral("select element_name from dm_elements order by element_id"))
                   + db().rows(QStringLiteral("select meas_dm_id, cycle_id from dm_meas order by 1"));
        };

        // Nobody holds anything: the form does its work, nothing refused is said.
        boxes.clear();
        {
            HostTranscript out;
            EXPECT_TRUE(c.run([] {}, db()));
            for (const QString& box : boxes)
                EXPECT_FALSE(box.contains(QStringLiteral("не прочитан"))) << box.toStdString();
            EXPECT_FALSE(out.text().contains(QStringLiteral("не прочитан"))) << out.text().toStdString();
        }

        boxes.clear();
        HostTranscript out;
        bool held = false;
        QStringList before;
        const bool worked = c.run(
            [&] {
                before = stored();
                held = hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(table));
            },
            db());
        if (!held) {
            // A dialog that reads its lists as it is built is held from the start.
            ASSERT_TRUE(boxes.isEmpty());
            before = stored();
            ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(table)));
            EXPECT_FALSE(c.run([] {}, db()));
        } else {
            EXPECT_FALSE(worked);
        }
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_EQ(stored(), before);
        // Said once, at once, over the form and on the command line, naming the holder.
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.said))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(holder)) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().endsWith(QString::fromUtf8(c.end))) << boxes.first().toStdString();
        EXPECT_TRUE(out.text().contains(boxes.first())) << out.text().toStdString();
    }
}
