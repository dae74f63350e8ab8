/*
 * Points a ProjectContext at a test database and selects a project and position, or resets both.
 */
#include "support/ContextConnection.h"

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

bool connectContext(ProjectContext& ctx, const TestDatabase& db, int projectId, int positionId)
{
    db.pointAt(ctx);
    const bool connected = ctx.reconnect();
    // Set even when reconnect() fails, so callers must check the returned value.
    ctx.Connected = true;
    ctx.ProjectID = projectId;
    ctx.ObjectID = ctx.SubobjectID = -1;
    ctx.PositionID = positionId;
    return connected;
}

void disconnectContext(ProjectContext& ctx)
{
    // Cleared before reconnect(), which would otherwise still see the test database's settings.
    ctx.SQLHost.clear();
    ctx.SQLDatabase.clear();
    ctx.reconnect();
    ctx.Connected = false;
    ctx.ObjectID = ctx.SubobjectID = ctx.PositionID = -1;
    ctx.ProjectID = -1;
    ctx.BaseCycleID = ctx.CurrentCycleID = -1;
    ctx.PositionName.clear();
    ctx.Cycles.clear();
    ctx.CycleOrder.clear();
    ctx.Predictions.clear();
    ctx.PredictionOrder.clear();
}
