#pragma once

// The large project of the benchmarks of the project's tree: objects x 10 subobjects x 10 positions,
// each position with five marks and one benchmark, so that the counts are not all zero. Position
// (o * 100 + s) * 100 + p is "Поз.o.s.p".

#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QString>

#include <algorithm>
#include <cstdio>

inline bool fillManyPositions(TestDatabase& db, int objects)
{
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into dm_types (type_id, name) values ('dm', 'ДМ') on conflict do nothing;"
        "insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
        "insert into objects (object_id, project_id, object, appearence) overriding system value "
        " select o, 1, 'Объект ' || o, o from generate_series(1, %1) o;"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
        " select o * 100 + s, o, 'Подобъект ' || o || '.' || s, s from generate_series(1, %1) o, generate_series(1, 10) s;"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
        " select (o * 100 + s) * 100 + p, o * 100 + s, 'Поз.' || o || '.' || s || '.' || p, p "
        " from generate_series(1, %1) o, generate_series(1, 10) s, generate_series(1, 10) p;"
        "insert into dm_elements (type_id, element_name, state_id, position_id, x, y) "
        " select 'dm', 'ДМ' || m, 'exist', position_id, m, m from positions, generate_series(1, 5) m;"
        "insert into rp_elements (type_id, element_name, state_id, position_id, x, y) "
        " select 'rpgr', 'Р1', 'exist', position_id, 0, 0 from positions;"
        "analyze;")
                .arg(objects));
    return db.scalar("select count(*) from positions").toInt() == objects * 100;
}

// The project's tree as psql reads it, each position with its marks and benchmarks counted: the rows
// a tree of the project cannot do without.
inline QString manyPositionsTree()
{
    return QStringLiteral(
        "SELECT o.object_id, o.object, s.subobject_id, s.subobject, p.position_id, p.position, d.n, r.n "
        "FROM objects o JOIN subobjects s USING (object_id) JOIN positions p USING (subobject_id) "
        "LEFT JOIN (SELECT position_id, count(*) n FROM dm_elements GROUP BY position_id) d USING (position_id) "
        "LEFT JOIN (SELECT position_id, count(*) n FROM rp_elements GROUP BY position_id) r USING (position_id) "
        "WHERE o.project_id = 1 ORDER BY o.appearence, s.appearence, p.appearence");
}

// Such a project of `positions` positions (a hundred at least) and its file in `folder`, position
// "Поз.1.1.1" (10101) current; empty, said on standard output, when either could not be made.
inline QString writeManyPositionsProject(TestDatabase& db, const QString& folder, int positions)
{
    std::fprintf(stderr, "%d positions: the project...\n", positions);
    const QString project = fillManyPositions(db, std::max(1, positions / 100)) ? writeHostProject(db, folder, 10101) : QString();
    if (project.isEmpty())
        std::printf("%d positions: cannot prepare the database or write the project\n", positions);
    return project;
}
