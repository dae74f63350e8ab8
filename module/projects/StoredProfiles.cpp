/*
 * Loads a deformation or a temperature profile by its profile_id: first the single header row,
 * then the points in order of param. Both load() methods hand their own SQL to the two shared
 * helpers, which run it on the project's connection and report failure as false. The caller has to
 * set profile_id first; with -1 no statement is sent.
 */
#include "projects/StoredProfiles.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

namespace {

bool readProfileRow(const QString& statement, int& positionId, QString& name)
{
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    // Anything but exactly one row counts as failure, and then position_id and name keep their
    // values.
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    positionId = r.toInt(0, 0);
    name = r.text(0, 1);
    return true;
}

bool readProfilePoints(const QString& statement, QVector<StoredProfilePoint>& points)
{
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (!r.tuplesOk())
        return false;
    // Cleared only once the statement has succeeded, so a refused read keeps the points held
    // before.
    points.clear();
    for (int i = 0; i < r.rows(); ++i)
        points.append({r.toInt(i, 0, -1), r.toDouble(i, 1), r.toDouble(i, 2)});
    return true;
}

} // namespace

void DeformationProfileClass::loadProjectCycles()
{
    cycles = projectContext().cycles();
}

bool DeformationProfileClass::load()
{
    if (profile_id == -1)
        return false;
    if (!readProfileRow(QStringLiteral("select position_id, profile_name from deformation_profiles where profile_id=%1")
                            .arg(profile_id),
                        position_id, name))
        return false;
    // The order by gives the points their sequence; nothing here sorts them afterwards.
    if (!readProfilePoints(QStringLiteral("select element_id, param, dist from deformation_profiles_points "
                                          "where profile_id=%1 order by param")
                               .arg(profile_id),
                           points))
        return false;
    loaded = !points.isEmpty();
    return loaded;
}

bool TermalProfileClass::load()
{
    if (profile_id == -1)
        return false;
    if (!readProfileRow(QStringLiteral("select position_id, profile_name from termal_profiles where profile_id=%1")
                            .arg(profile_id),
                        position_id, name))
        return false;
    loaded = readProfilePoints(QStringLiteral("select element_id, param, dist from termal_profiles_points "
                                              "where profile_id=%1 order by param")
                                   .arg(profile_id),
                               points);
    return loaded;
}
