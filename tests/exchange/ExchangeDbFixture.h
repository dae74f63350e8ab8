/*
 * Prepares a seeded database and a global project context pointed at it for tests of the exchange
 * code, and puts the context back afterwards. SetUp saves the context fields and then overwrites
 * them; TearDown writes the saved values back before it releases the restorer and the database.
 * Tests query the tables through db() and use the context's own connection through conn(). Files
 * they need go into a temporary folder that also serves as the context's WorkDir.
 */
#pragma once

#include "../measures/MeasuresFixture.h"
#include "support/HostTranscript.h"

#include <QFile>
#include <QTemporaryDir>

// A fresh database with the module's context connected, project 1 current:
//   "Проект" / "Объект" / "Подобъект" with positions 1 «P1» (analytic) and 2 «P2»;
//   DM 11 «ДМ.1», 12 «ДМ.2» in P1 and 13 «ДМ.3» in P2; TS 21 «ТС.1» in P1 (h 1, depth 10, depth_proj 12);
//   cycles 1 «C1» and 2 «C2» (current); spatial reference 9999 (UTM zone 37N).
class ExchangeDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        m_restore = std::make_unique<ContextRestorer>();
        m_db = std::make_unique<TestDatabase>();
        // The rows carry explicit ids, which do not advance the id sequences. The closing select
        // therefore sets four of them to 100, so the next generated id is 101 and cannot collide
        // with seeded ones such as 11 or 21.
        m_db->exec(
            "insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values"
            " (9999, 'VELKA', 9999, '+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs')"
            " on conflict (srid) do nothing;"
            "insert into projects (project_id, name, location) overriding system value values (1, 'Проект', 'Место');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence, position_type) overriding system value values"
            " (1, 1, 'P1', 1, 1), (2, 1, 'P2', 2, 0);"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
            " (11, 'dm', 'ДМ.1', 'exist', 1, 500000, 6000000, 100, 0), (12, 'dm', 'ДМ.2', 'exist', 1, 500010, 6000010, 100, 0),"
            " (13, 'dm', 'ДМ.3', 'exist', 2, 500020, 6000020, 100, 0);"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h, depth, depth_proj)"
            " overriding system value values (21, 'ts', 'ТС.1', 'exist', 1, 500030, 6000030, 100, 1, 10, 12);"
            "insert into cycles (cycle_id, number, date_start, date_end, description, cycle_status) overriding system value values"
            " (1, 1, '2024-05-01', '2024-05-31', 'C1', 0), (2, 2, '2024-06-01', '2024-06-30', 'C2', 1);"
            "select setval(pg_get_serial_sequence(t, c), 100) from (values ('dm_elements', 'element_id'),"
            " ('ts_elements', 'element_id'), ('cycles', 'cycle_id'), ('positions', 'position_id')) s(t, c);");
        // The context has to be pointed at the test database before reconnect(), which opens the
        // connection used by the loads below and by conn().
        m_db->pointAt(projectContext());
        ASSERT_TRUE(projectContext().reconnect());
        ProjectContext& ctx = projectContext();
        ctx.Connected = true;
        m_projectId = ctx.ProjectID;
        m_workDir = ctx.WorkDir;
        m_cycle = ctx.CurrentCycleID;
        m_columns = ctx.ImportColumns;
        m_subobject = ctx.SubobjectID;
        m_catalog = ctx.CurrentTsgCatalogID;
        ctx.ImportColumns = {{0, 2, 1, -1, -1, -1, -1, -1, -1}};
        ctx.SubobjectID = 1;
        ctx.ProjectID = 1;
        ctx.PositionID = 1;
        ctx.WorkDir = m_dir.path();
        ctx.CurrentCycleID = 2;
        EXPECT_TRUE(ctx.loadCycles());
        EXPECT_TRUE(ctx.loadStates());
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended early. If m_restore was never set, nothing was
        // saved, and writing the members back would put defaults such as -1 into the context.
        if (m_restore) {
            projectContext().ProjectID = m_projectId;
            projectContext().WorkDir = m_workDir;
            projectContext().CurrentCycleID = m_cycle;
            projectContext().ImportColumns = m_columns;
            projectContext().SubobjectID = m_subobject;
            projectContext().CurrentTsgCatalogID = m_catalog;
        }
        // The restorer is released while the test database still exists. The folder behind m_dir
        // goes later still, with the fixture object, when WorkDir no longer names it.
        m_restore.reset();
        m_db.reset();
    }

    TestDatabase& db() { return *m_db; }
    PGconn* conn() { return projectContext().connection(); }
    QString dir() const { return m_dir.path(); }

    // The file is closed when f goes out of scope, so a caller can open the returned path at once.
    // Writing the same name again replaces the earlier content.
    QString writeBytes(const QByteArray& bytes, const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private:
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    int m_projectId = -1;
    int m_cycle = -1;
    int m_subobject = -1;
    int m_catalog = 1;
    std::array<int, 9> m_columns{};
    QString m_workDir;
};
