#pragma once

class ProjectContext;
class TestDatabase;

// Points the module's context at a test database, connects it and makes the
// project and the position current (no object, no subobject). False when the
// connection failed.
bool connectContext(ProjectContext& ctx, const TestDatabase& db, int projectId, int positionId);

// Closes the context's connection (the database is about to go) and forgets the
// current project, position, cycles and predictions.
void disconnectContext(ProjectContext& ctx);
