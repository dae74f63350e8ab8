/*
 * Gives each test its own seeded database and connects the shared project context to it for the
 * duration of that test. Setup saves the context first, then seeds, then reconnects; teardown
 * restores the context before the database object goes.
 */
#include "MeasuresFixture.h"

void MeasuresDbTest::SetUp()
{
    VELKA_REQUIRE_DB();
    // The restorer copies the context's settings on construction, so it must exist before they are
    // changed below.
    m_restore = std::make_unique<ContextRestorer>();
    m_db = std::make_unique<TestDatabase>();
    // Explicit ids do not advance the identity sequences, so the closing setval moves five of them
    // to 100; the next generated element_id is 101 and cannot collide with 11 to 13.
    m_db->exec(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
        " values (1, 1, 'Подобъект', 1);"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value values "
        " (1, 1, 'Позиция 1', 1), (2, 1, 'Позиция 2', 2);"
        "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value "
        " values (11, 'dm', 'ДМ.001', 'exist', 1), (12, 'dm', 'ДМ.002', 'exist', 1), (13, 'dm', 'ДМ.003', 'exist', 2);"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values "
        " (1, 1, '2023-03-01', '2023-03-31', 'весна'), (2, 2, '2023-09-01', '2023-09-30', 'осень');"
        "insert into devices (device_id, name, serial, description) overriding system value values "
        " (1, 'Нивелир', '1234', 'нивелир'), (2, 'Тахеометр', '5678', 'тахеометр');"
        "insert into performers (performer_id, fullname, name, post) overriding system value values "
        " (1, 'Иванов И.И.', 'Иванов', 'геодезист'), (2, 'Петров П.П.', 'Петров', 'техник');"
        "select setval(pg_get_serial_sequence(t, c), 100) from (values ('dm_elements', 'element_id'), "
        " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'), "
        " ('positions', 'position_id')) s(t, c);");
    db().pointAt(ctx());
    ASSERT_TRUE(ctx().reconnect());
    ctx().Connected = true;
    ctx().PositionID = 1;
}

void MeasuresDbTest::TearDown()
{
    // Its destructor closes the context's connection, which has to happen while the database still
    // exists.
    m_restore.reset();
    m_db.reset();
}

void MeasuresDbTest::dropConnection()
{
    // The restorer puts host and port back at teardown.
    ctx().SQLHost = "127.0.0.1";
    ctx().SQLPort = "1";  // nothing listens there
    ctx().reconnect();
}
