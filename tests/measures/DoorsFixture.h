/*
 * Prepares a database with one element of seven kinds and the rows around them, and answers
 * message boxes by itself, so that tests can drive forms without anyone at the screen. The seed
 * goes through the constructor to KindDbTest; SetUp then loads states and cycles into the project
 * context and installs the modal handler, which gathers texts in m_messages. The seed inserts rows
 * ahead of those that name their ids. Its closing setval raises six sequences to 100, so the next
 * ids handed out there begin at 101, clear of the fixed ones.
 */
#pragma once

#include "../kinds/KindDbFixture.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

// Position 1 with one element of every kind (dm 11, ggs 12, rp 13, ts 14,
// tsg 15, tss 16, igs 17), a measurement of each (id 1), sheets of the
// kinds with number fields (id 1), the TSG catalogue entry 1, the EGE 1 and
// two layers under each well.
inline constexpr const char* kDoorsSeed =
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
    " (1, 1, 'Позиция 1', 1);"
    "insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
    "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
    " (1, 1, '2024-01-01', '2024-01-31', '');"
    "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Прибор', '1', '');"
    "insert into performers (performer_id, fullname, name, post) overriding system value values"
    " (1, 'Иванов Иван', 'Иванов И.', '');"
    "insert into tsg_catalog (catalog_id, name, note) overriding system value values (1, 'Тип 1', '');"
    "insert into geology_ege_catalog (ege_id, project_id, code, name, hatch_pattern_name, color_hex)"
    " overriding system value values (1, 1, 'ИГЭ-1', 'Глина', 'CLAY', '#FFFFFF');"
    "insert into dm_elements  (element_id, type_id, element_name, state_id, position_id) overriding system value"
    " values (11, 'dm', 'ДМ.1', 'exist', 1);"
    "insert into ggs_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
    " values (12, 'ggs', 'ГГС.1', 'exist', 1);"
    "insert into rp_elements  (element_id, type_id, element_name, state_id, position_id) overriding system value"
    " values (13, 'rp', 'Рп.1', 'exist', 1);"
    "insert into ts_elements  (element_id, type_id, element_name, state_id, position_id) overriding system value"
    " values (14, 'ts', 'ТС.1', 'exist', 1);"
    "insert into tsg_elements (element_id, type_id, element_name, state_id, position_id, catalog_id)"
    " overriding system value values (15, 'tsg', 'ТСГ.1', 'exist', 1, 1);"
    "insert into tss_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
    " values (16, 'tss', 'ТСС.1', 'exist', 1);"
    "insert into igs_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
    " values (17, 'igs', 'ИГС.1', 'exist', 1);"
    "insert into igs_geology_elements (element_id, description) values (17, '');"
    "insert into positions_attributes (position_id, norm_id) values (1, -1);"
    "insert into dm_meas  (meas_dm_id, element_id, cycle_id, device_id, date, performer_id) overriding system value"
    " values (1, 11, 1, 1, '2024-01-15', 1);"
    "insert into ggs_meas (meas_id, element_id, cycle_id, device_id, date, performer_id) overriding system value"
    " values (1, 12, 1, 1, '2024-01-15', 1);"
    "insert into rp_meas  (meas_rp_id, element_id, cycle_id, device_id, date, performer_id) overriding system value"
    " values (1, 13, 1, 1, '2024-01-15', 1);"
    "insert into ts_meas  (meas_ts_id, element_id, cycle_id, device_id, date, performer_id) overriding system value"
    " values (1, 14, 1, 1, '2024-01-15', 1);"
    "insert into tsg_meas (meas_id, element_id, cycle_id, device_id, date, performer_id) overriding system value"
    " values (1, 15, 1, 1, '2024-01-15', 1);"
    "insert into tss_meas (meas_id, element_id, cycle_id, device_id, date, performer_id) overriding system value"
    " values (1, 16, 1, 1, '2024-01-15', 1);"
    "insert into ts_inspection (inspect_id, element_id, cycle_id, namemarked, protectcase, casecover, ttcover,"
    " insulation, iceinpipe, waterinpipe, inspectresult, note, state_id) overriding system value"
    " values (1, 14, 1, 0, 1, 0, 1, 0, 1, 0, 1, '', 'exist');"
    "insert into ggs_inspection (inspect_id, element_id, cycle_id, namemarked, protectcase, casecover, ttcover,"
    " insulation, iceinpipe, waterinpipe, inspectresult, note, state_id) overriding system value"
    " values (1, 12, 1, 1, 0, 1, 0, 1, 0, 1, 0, '', 'exist');"
    "insert into igs_geology_layers (element_id, ege_id) values (17, 1), (17, 1);"
    "insert into ts_geology_layers (element_id, ege_id) values (14, 1), (14, 1);"
    "select setval(pg_get_serial_sequence(t, c), 100) from (values ('positions', 'position_id'),"
    " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'),"
    " ('tsg_catalog', 'catalog_id'), ('geology_ege_catalog', 'ege_id')) s(t, c);";

// The kinds' database (KindDbTest) with the rows above, states and cycles
// loaded; every message box is taken down in `m_messages` and answered with
// its default button.
class DoorsTest : public KindDbTest
{
protected:
    // The seed writes fixed ids past the identity columns, which does not move their sequences.
    // Without its closing setval, a position or device added by a test could be handed id 1 again.
    DoorsTest() : KindDbTest({kDoorsSeed}) {}

    void SetUp() override
    {
        KindDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be checked here before the project context is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        ProjectContext& ctx = projectContext();
        // States and cycles are loaded after the base SetUp has prepared the database, and the
        // test stops if either load fails, since the forms would then lack their lists.
        ASSERT_TRUE(ctx.loadStates());
        ASSERT_TRUE(ctx.loadCycles());
        // Matches catalogue entry 1 of the seed, the one element 15 refers to.
        ctx.CurrentTsgCatalogID = 1;
        // Every message is taken down and answered with its default button.
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // False tells the driver that this handler did not deal with the dialog; message boxes
            // are the one kind it answers.
            if (!box)
                return false;
            // The text is taken before the click, because the click closes the box.
            m_messages << box->text();
            // Clicking the button, rather than just closing the box, gives the code that opened it
            // that button as the answer. accept covers a box for which no default button was set.
            if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->accept();
            return true;
        });
    }

    void TearDown() override
    {
        // Taken out before the base cleans up. GoogleTest runs TearDown after a failed SetUp too,
        // and then this merely sets null where no handler was installed.
        HostDialogDriver::instance().setHandler(nullptr);
        KindDbTest::TearDown();
    }

    // Texts in the order the boxes appeared. GoogleTest makes a new fixture object for each test,
    // so the list starts empty.
    QStringList m_messages;
};

// The TSG catalogue with its first entry chosen, saved as it stands.
inline void saveTsgCatalogEntry()
{
    TSGCatalogForm form;
    auto* view = form.findChild<QTableView*>(QStringLiteral("TSGRecordsList"));
    // ASSERT needs a function returning void, and a failure returns from this helper alone. A test
    // that must stop as well has to check HasFatalFailure after the call.
    ASSERT_TRUE(view);
    // Selecting the row is what should give the form its current record; the check below keeps
    // onSaveClicked from running without one.
    view->selectRow(0);
    ASSERT_TRUE(form.currentRecord());
    form.onSaveClicked();
}
