/*
 * Seeds a new database with one small project and aims the shared project context at it, so that
 * tests derived from PassportDbTest work on known rows. SetUp fills the tables, reconnects, saves
 * three context values and then makes position 1 and cycles 1 and 3 current; TearDown puts the
 * three values back and lets go of the database. projectContext() hands out state that outlives a
 * single test, so a change made to it here lasts until something undoes it.
 */
#pragma once

#include "../measures/MeasuresFixture.h"

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh database with the module's context connected and "Поз.1" current:
//   "Проект" > "Объект 1" > "Подобъект 1" > positions 1 "Поз.1", 2 "Поз.2";
//   "Подобъект 2" without positions;
//   attributes of "Поз.1": depths 1 to 10, Th -0.5, Tbf -0.1, base depth 10,
//   relativediff 0.0020004, averagediff 2 cm, no norm; "Поз.2" has none;
//   cycles 1, 2, 3 (numbers 1 to 3, in date order);
//   marks 11 «ДМ-1», 12 «ДМ-2», 13 «ДМ-10», 14 «ДМ-3» of "Поз.1", measured
//   in cycles 1 (100.0 each) and 3 (100.0, 100.01, 100.021, 100.03); mark 14
//   has a null elevation in cycle 2;
//   wells 21 «ТС-1», 22 «ТС-2» of "Поз.1", measured in cycle 3;
//   norms 1 «Здания» (relativediff 0.002, averagediff 10, roll unset) and
//   2 «Сооружения» (relativediff 0.004, averagediff 15, roll 0.005);
//   a stored drawing (file 7) of "Поз.1".
class PassportDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        m_restore = std::make_unique<ContextRestorer>();
        m_db = std::make_unique<TestDatabase>();
        // Parents are inserted before the rows that refer to them. Fixed ids go in through
        // "overriding system value", which does not advance an identity sequence, so setval moves
        // the one behind attr_id to 100: the next generated id is 101 and cannot collide with row
        // 1. 'infinity' marks a limit as unset, whereas the NULL of mark 14 is a row without a
        // reading.
        m_db->exec(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект 1', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values"
            " (1, 1, 'Подобъект 1', 1), (2, 1, 'Подобъект 2', 2);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
            " (1, 1, 'Поз.1', 1), (2, 1, 'Поз.2', 2);"
            "insert into positions_attributes (attr_id, position_id, temperature_deep_min, temperature_deep_max,"
            " temperature_h, relativediff, averagediff, roll, constr_height, norm_id, temperature_bf, base_depth)"
            " overriding system value values (1, 1, 1, 10, -0.5, 0.0020004, 2, 'infinity', 'infinity', -1, -0.1, 10);"
            "select setval(pg_get_serial_sequence('positions_attributes', 'attr_id'), 100);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2023-01-10', '2023-01-20', ''), (2, 2, '2023-05-10', '2023-05-20', ''),"
            " (3, 3, '2023-09-10', '2023-09-20', '');"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
            " (11, 'dm', 'ДМ-1', 'exist', 1), (12, 'dm', 'ДМ-2', 'exist', 1), (13, 'dm', 'ДМ-10', 'exist', 1),"
            " (14, 'dm', 'ДМ-3', 'exist', 1);"
            "insert into dm_meas (element_id, cycle_id, date, meas) values"
            " (11, 1, '2023-01-11', 100.0), (12, 1, '2023-01-11', 100.0), (13, 1, '2023-01-11', 100.0),"
            " (14, 1, '2023-01-11', 100.0), (14, 2, '2023-05-11', NULL),"
            " (11, 3, '2023-09-11', 100.0), (12, 3, '2023-09-11', 100.01), (13, 3, '2023-09-11', 100.021),"
            " (14, 3, '2023-09-11', 100.03);"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
            " (21, 'ts', 'ТС-1', 'exist', 1), (22, 'ts', 'ТС-2', 'exist', 1);"
            "insert into ts_meas (element_id, cycle_id, date, meas) values"
            " (21, 3, '2023-09-12', '1:-0.7|5:-0.1|10:-0.5'),"
            " (22, 3, '2023-09-13', '1:-0.3|2:-0.2|10:0.2|12:0.5');"
            "insert into norm_sp22_13330 (norm_id, code, description, relativediff, averagediff, roll)"
            " overriding system value values (1, 'A', 'Здания', 0.002, 10, 'infinity'), (2, 'B', 'Сооружения', 0.004, 15, 0.005);"
            "insert into positions_files (file_id, position_id, content) overriding system value values (7, 1, '\\x00');");
        // The context has to be aimed at the new database before reconnect() opens the connection.
        // If an ASSERT_TRUE in SetUp fails, googletest skips the test body but still runs
        // TearDown.
        m_db->pointAt(projectContext());
        ASSERT_TRUE(projectContext().reconnect());
        ProjectContext& ctx = projectContext();
        ctx.Connected = true;
        // The braces fill Saved by position, so their order must follow its fields. This has to
        // precede the assignments below, which overwrite the same three values.
        m_saved = {ctx.ObjectID, ctx.SubobjectID, ctx.PositionName};
        ctx.PositionID = 1;
        ctx.ObjectID = 1;
        ctx.SubobjectID = 1;
        ctx.PositionName = QStringLiteral("Поз.1");
        ASSERT_TRUE(ctx.loadCycles());
        // From cycle 1 to cycle 3 marks 11, 12, 13 and 14 differ by 0, 0.01, 0.021 and 0.03.
        ctx.BaseCycleID = 1;
        ctx.CurrentCycleID = 3;
    }
    void TearDown() override
    {
        ProjectContext& ctx = projectContext();
        ctx.ObjectID = m_saved.objectId;
        ctx.SubobjectID = m_saved.subobjectId;
        ctx.PositionName = m_saved.positionName;
        // Reset by hand to fix the order: members are destroyed last declared first, so the
        // destructor alone would drop m_db before m_restore.
        m_restore.reset();
        m_db.reset();
    }

    // Usable from SetUp until TearDown resets m_db; outside that span the pointer is null.
    TestDatabase& db() { return *m_db; }

private:
    // The defaults are what TearDown writes to the context if SetUp ended before m_saved was
    // filled.
    struct Saved {
        int objectId = -1;
        int subobjectId = -1;
        QString positionName;
    };
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
    Saved m_saved;
};
