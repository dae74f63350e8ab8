/*
 * Builds the small project that the palette tests share and connects the module's context to it.
 * SetUp creates the database, fills it with fixed ids, then points the context at it, reconnects
 * and loads the cycles; TearDown undoes this. Tests assert on these ids, names and counts, so a
 * changed row here can break tests in several files.
 */
#include "PalettesFixture.h"

void PalettesDbTest::SetUp()
{
    VELKA_REQUIRE_DB();
    m_restore = std::make_unique<ContextRestorer>();
    m_db = std::make_unique<TestDatabase>();
    // Mark 12 has the state 'gone', which the states insert here does not add, and the three marks
    // differ in z: null, 5.5 and 0. The closing setval moves three sequences to 100, so a row
    // inserted without an id gets 101 or more and cannot collide with the fixed ids.
    m_db->exec(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
        " values (1, 1, 'Подобъект', 1);"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value values "
        " (1, 1, 'Поз.1', 1), (2, 1, 'Поз.2', 2);"
        "insert into dm_types (type_id, name) values ('dm', 'ДМ') on conflict do nothing;"
        "insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачен') on conflict do nothing;"
        "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
        " overriding system value values (11, 'dm', 'ДМ2', 'exist', 1, 10.1234, 20.5678, null, 1.0), "
        " (12, 'dm', 'ДМ10', 'gone', 1, 30, 20, 5.5, 0), (13, 'dm', 'ДМ1a', 'lost', 2, 50, 20, 0, 0);"
        "insert into igs_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
        " overriding system value values (31, 'igs', 'ИГС1', 'exist', 1, 1, 2);"
        "insert into rp_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
        " overriding system value values (41, 'rpgr', 'Р1', 'exist', 2, 3, 4);"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values "
        " (1, 1, '2023-03-01', '2023-03-31', 'весна'), (2, 2, '2023-09-01', '2023-09-30', 'осень');"
        "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Н', '1', 'н');"
        "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'И', 'И', 'г');"
        "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values "
        " (11, 2, 1, '2023-09-02', 1, 1), (11, 1, 1, '2023-03-02', 1, 1), (11, 2, 1, '2023-09-03', 1, 1);"
        "insert into dm_files (element_id, file_type, content) values (11, 'photo', ''), (11, 'photo', ''), "
        " (11, 'photo', '');"
        "select setval(pg_get_serial_sequence(t, c), 100) from (values ('dm_elements', 'element_id'), "
        " ('cycles', 'cycle_id'), ('positions', 'position_id')) s(t, c);");
    // The order matters: the context must know the new database before it reconnects, and the
    // cycles are loaded over that connection.
    m_db->pointAt(projectContext());
    ASSERT_TRUE(projectContext().reconnect());
    projectContext().Connected = true;
    projectContext().PositionID = 1;
    projectContext().PositionName = QStringLiteral("Поз.1");
    ASSERT_TRUE(projectContext().loadCycles());
}

void PalettesDbTest::TearDown()
{
    projectContext().PositionName.clear();
    // The restorer goes first, while the database the context was pointed at still exists. After a
    // SetUp that stopped early both pointers may be null, and reset then does nothing.
    m_restore.reset();
    m_db.reset();
}
