#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

// Points a context's connection parameters at a test database.
inline void pointAt(ProjectContext& ctx, const TestDatabase& db)
{
    ctx.SQLType = 0;
    ctx.SQLHost = db.srv().host;
    ctx.SQLPort = db.srv().port;
    ctx.SQLUser = db.srv().user;
    ctx.SQLPass = db.srv().password;
    ctx.SQLDatabase = db.name();
}

// A project with one object, one subobject and two positions; returns the ids
// as "project|object|subobject|position1|position2".
inline QStringList buildProjectTree(TestDatabase& db)
{
    const QString project = db.scalar("INSERT INTO projects (name, owner, location, code) "
                                      "VALUES ('Проект', 'Владелец', 'Место', 'П-1') RETURNING project_id");
    const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'Объект') "
                                                    "RETURNING object_id").arg(project));
    const QString subobject = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, "
                                                       "'Подобъект') RETURNING subobject_id").arg(object));
    const QString first = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, "
                                                   "'Позиция 1') RETURNING position_id").arg(subobject));
    const QString second = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, "
                                                    "'A/B:C') RETURNING position_id").arg(subobject));
    return {project, object, subobject, first, second};
}
