/*
 * Fills a test database with a small tree of rows whose fixed ids tests can name outright.
 */
#include "support/TwoPositionProject.h"

#include "support/TestDatabase.h"

void insertTwoPositionProject(TestDatabase& db)
{
    // Parents go in before children, since each child row names its parent's id. Ids given this
    // way do not advance the identity sequences.
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (10, 1, 'О', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (100, 10, 'П', 1);"
        "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value values"
        " (1000, 100, 'П-1', 0, 1), (1001, 100, 'П-2', 0, 2);"));
}
