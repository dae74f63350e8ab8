/*
 * Gives the context tests their common ground: connection parameters aimed at a test database, a
 * small project tree to hang rows on, and a guard that puts the module's one shared context back
 * after a test. The functions are inline because several test files include this header.
 */
#pragma once

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "support/TestDatabase.h"

// Points a context's connection parameters at a test database.
inline void pointAt(ProjectContext& ctx, const TestDatabase& db)
{
    // Callers still have to call connectDatabase() afterwards.
    db.pointAt(ctx);
}

// A project with one object, one subobject and two positions; returns the ids
// as "project|object|subobject|position1|position2".
inline QStringList buildProjectTree(TestDatabase& db)
{
    // Each insert returns the id that the next one refers to, so the order from project down to
    // position cannot change.
    const QString project = db.scalar("INSERT INTO projects (name, owner, location, code) "
                                      "VALUES ('Проект', 'Владелец', 'Место', 'П-1') RETURNING project_id");
    const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'Объект') "
                                                    "RETURNING object_id").arg(project));
    const QString subobject = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, "
                                                       "'Подобъект') RETURNING subobject_id").arg(object));
    const QString first = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, "
                                                   "'Позиция 1') RETURNING position_id").arg(subobject));
    // The name holds a slash and a colon, which a Windows file name cannot contain.
    const QString second = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, "
                                                    "'A/B:C') RETURNING position_id").arg(subobject));
    return {project, object, subobject, first, second};
}

// Gives back what a test changed of the module's one context. A connection
// the test opened or replaced is closed: the context is left without one
// rather than with a handle that may have been freed.
struct ModuleContextGuard
{
    // Has to stay the first member: members are initialised in order of declaration, and those
    // below read through it.
    ProjectContext& ctx = projectContext();
    int type = ctx.SQLType;
    QString host = ctx.SQLHost, port = ctx.SQLPort, database = ctx.SQLDatabase, user = ctx.SQLUser,
            pass = ctx.SQLPass, proj4 = ctx.Proj4, moduleDir = ctx.ModuleDir, projectFile = ctx.ProjectFilePath;
    // Kept only to be compared at the end; the guard does not own it.
    PGconn* connection = ctx.Connection;
    bool connected = ctx.Connected;
    int project = ctx.ProjectID, position = ctx.PositionID, base = ctx.BaseCycleID, current = ctx.CurrentCycleID;
    QString projectName = ctx.ProjectName;
    QMap<QString, QString> states = ctx.StateNotes;
    QMap<int, QStringList> cycles = ctx.Cycles;
    QVector<int> order = ctx.CycleOrder;
    sql::ConnectionSecurity security = sql::connectionSecurity();

    ~ModuleContextGuard()
    {
        // Also true when the test closed the connection and left null, which PQfinish accepts.
        if (ctx.Connection != connection) {
            PQfinish(ctx.Connection);
            ctx.Connection = nullptr;
            ctx.Connected = false;
        } else {
            ctx.Connected = connected;
        }
        ctx.SQLType = type;
        ctx.SQLHost = host;
        ctx.SQLPort = port;
        ctx.SQLDatabase = database;
        ctx.SQLUser = user;
        ctx.SQLPass = pass;
        // This setting lives in the sql layer, not in the context, so it is saved and restored
        // separately.
        sql::setConnectionSecurity(security);
        ctx.Proj4 = proj4;
        ctx.ModuleDir = moduleDir;
        ctx.ProjectFilePath = projectFile;
        ctx.ProjectID = project;
        ctx.ProjectName = projectName;
        ctx.PositionID = position;
        ctx.BaseCycleID = base;
        ctx.CurrentCycleID = current;
        ctx.StateNotes = states;
        ctx.Cycles = cycles;
        ctx.CycleOrder = order;
        // The scales are not saved but read again, last, with the context's connection already
        // settled above.
        ctx.loadLevelMaps();
    }
};
