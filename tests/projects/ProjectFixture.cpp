/*
 * Fills a fresh test database with one small project and connects the shared project context to
 * it, then empties the context again on destruction.
 */
#include "ProjectFixture.h"

void pointContextAt(ProjectContext& ctx, const TestDatabase& db)
{
    ctx.SQLType = 0;
    ctx.SQLHost = db.srv().host;
    ctx.SQLPort = db.srv().port;
    ctx.SQLUser = db.srv().user;
    ctx.SQLPass = db.srv().password;
    ctx.SQLDatabase = db.name();
}

ProjectFixture::ProjectFixture()
    : ctx(projectContext())
{
    // The ids are fixed so that tests can refer to them; identity columns accept them only with
    // "overriding system value".
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values "
        " (10, 1, 'Объект А', 1), (11, 1, 'Объект Б', 2);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values "
        " (100, 10, 'Подобъект 1', 1), (110, 11, 'Подобъект 2', 1);"
        "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value values "
        " (1000, 100, 'П-1', 0, 1), (1001, 100, 'П-2', 1, 2), (1002, 100, 'П-3', 0, 3), (1100, 110, 'П-4', 0, 1);"));
    pointContextAt(ctx, db);
    // Uses the settings written just above, so it has to follow them.
    ctx.reconnect();
    ctx.Connected = true;
    ctx.ObjectID = ctx.SubobjectID = ctx.PositionID = -1;
}

ProjectFixture::~ProjectFixture()
{
    // Emptied first so that reconnect has no database to return to. The db member is destroyed
    // after this body.
    ctx.SQLHost.clear();
    ctx.SQLDatabase.clear();
    ctx.reconnect();  // closes the connection: the database is about to go
    ctx.Connected = false;
    ctx.ObjectID = ctx.SubobjectID = ctx.PositionID = -1;
    ctx.PositionName.clear();
}
