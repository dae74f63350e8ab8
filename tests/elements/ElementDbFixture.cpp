/*
 * Lends the shared project context a test database for one test. SetUp saves the old settings
 * before it overwrites them, reconnects and builds the chain of rows down to two positions;
 * TearDown disconnects, puts the settings back and then lets the database go.
 */
#include "ElementDbFixture.h"

#include "core/ProjectContext.h"

void ElementDbFixture::SetUp()
{
    VELKA_REQUIRE_DB();
    m_db = std::make_unique<TestDatabase>();
    ProjectContext& ctx = projectContext();
    m_host = ctx.SQLHost;
    m_port = ctx.SQLPort;
    m_user = ctx.SQLUser;
    m_pass = ctx.SQLPass;
    m_database = ctx.SQLDatabase;
    m_savedPosition = ctx.PositionID;
    // Set before the first overwrite, so that a failed reconnect is still undone.
    m_changed = true;

    ctx.SQLHost = m_db->srv().host;
    ctx.SQLPort = m_db->srv().port;
    ctx.SQLUser = m_db->srv().user;
    ctx.SQLPass = m_db->srv().password;
    ctx.SQLDatabase = m_db->name();
    ASSERT_TRUE(ctx.reconnect());
    ctx.Connected = true;

    // Each row needs the id its parent's insertion returned, which fixes this order.
    const QString project = m_db->scalar("INSERT INTO projects (name) VALUES ('Проект') RETURNING project_id");
    const QString object = m_db->scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'Объект') RETURNING object_id").arg(project));
    const QString subobject = m_db->scalar(QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'Подобъект') RETURNING subobject_id").arg(object));
    m_position = m_db->scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'Позиция 1') RETURNING position_id").arg(subobject)).toInt();
    m_otherPosition = m_db->scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'Позиция 2') RETURNING position_id").arg(subobject)).toInt();
    ctx.PositionID = m_position;
}

void ElementDbFixture::TearDown()
{
    // TearDown also runs after a skipped SetUp, when nothing was saved that could be put back.
    if (!m_changed)
        return;
    ProjectContext& ctx = projectContext();
    ctx.SQLHost.clear();
    ctx.reconnect();  // closes the connection: there is no server to go to
    ctx.Connected = false;
    ctx.SQLHost = m_host;
    ctx.SQLPort = m_port;
    ctx.SQLUser = m_user;
    ctx.SQLPass = m_pass;
    ctx.SQLDatabase = m_database;
    ctx.PositionID = m_savedPosition;
    // Last, after the module's connection to it is closed.
    m_db.reset();
}
