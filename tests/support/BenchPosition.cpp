/*
 * Seeds the fixed parent rows that benchmark data hangs on.
 */
#include "support/BenchPosition.h"

#include "support/TestDatabase.h"

void insertBenchPosition(TestDatabase& db)
{
    // Parents precede the rows that refer to them; "overriding system value" forces known ids into
    // identity columns, without advancing their sequences.
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'bench');"
        "insert into objects (object_id, project_id) overriding system value values (1, 1);"
        "insert into subobjects (subobject_id, object_id) overriding system value values (1, 1);"
        "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'П1');"
        "insert into cycles (cycle_id, number, date_start) overriding system value values"
        "  (1, 1, '2024-01-01'), (2, 2, '2024-02-01');"));
}
