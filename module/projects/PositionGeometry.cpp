/*
 * Draws a position's stored lines into the active drawing and gathers the position ids under a
 * project-tree item. Drawing reads the whole position first and starts only when that read was not
 * refused, then reports on the host's command line how many lines it drew. The id lookup turns the
 * item's level into a query that joins upward from positions, and appendPositionIds runs it and
 * fills the caller's list.
 */
#include "projects/PositionGeometry.h"

#include "nrxdbgate/NcApDocManager.h"
#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ContourClass.h"
#include "projects/ContourDrawing.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "projects/TermalProfile.h"

void drawPositionGeometry(int positionId, bool deformationProfiles, bool thermalProfiles, bool contours)
{
    if (!ncDocManagerPtr()->curDocument()) {
        hostPrint(QStringLiteral("Нет активного документа"));
        return;
    }
    // Taken once, so the lines of one call share a layer and the closing message names that same
    // layer.
    const QString layer = currentLayerName();
    // All children are read, whichever of the three flags are set; the flags only choose what is
    // drawn.
    const RowsRead<std::unique_ptr<Position>> read = Position::readWhole(positionId);
    // Refused, nothing is drawn: a drawing short of the held lines would pass for the position's.
    if (!read) {
        hostPrint(QStringLiteral("\nЛинии позиции не нарисованы: %1\n")
                      .arg(formReadRefusedText(QStringLiteral("Данные позиции"), read.why())));
        return;
    }
    // The reference points into the record owned by `read`, which must stay alive until drawing
    // ends.
    const Position& position = **read;
    int drawn = 0;
    // An id without a row is not a refusal: it arrives here with loaded false and no children, and
    // the final message then reports 0 lines.
    if (contours && position.loaded)
        for (const ContourClass* contour : position.contours) {
            appendContourToModelSpace(*contour, layer);
            ++drawn;
        }
    if (deformationProfiles)
        for (DeformationProfileClass* profile : position.deformationProfiles) {
            profile->drawPolyline(layer);
            ++drawn;
        }
    if (thermalProfiles)
        for (const TermalProfileClass* profile : position.termalProfiles) {
            profile->drawPolyline(layer);
            ++drawn;
        }
    hostPrint(QStringLiteral("\nНа слой %1 нарисовано линий позиции: %2.\n").arg(layer).arg(drawn));
}

// The left joins keep positions whose parents are missing, but the where clause drops them again,
// because a NULL id equals nothing. Each level up adds one more join: an object with id 12 is
// reached through subobjects, a project through subobjects and objects.
void positionsOfScope(const ItemData& item, QList<int>& positionIds)
{
    const QString id = QString::number(item.id);
    switch (item.level) {
    case 3:
        positionIds.append(item.id);
        break;
    case 2:
        appendPositionIds(QStringLiteral("select position_id, subobject_id from positions left join subobjects using "
                                         "(subobject_id) where subobject_id = %1")
                              .arg(id),
                          positionIds);
        break;
    case 1:
        appendPositionIds(QStringLiteral("select position_id, subobject_id from positions left join subobjects using "
                                         "(subobject_id) left join objects using (object_id) where object_id = %1")
                              .arg(id),
                          positionIds);
        break;
    case 0:
        appendPositionIds(QStringLiteral("select position_id, subobject_id from positions left join subobjects using "
                                         "(subobject_id) left join objects using (object_id) left join projects using "
                                         "(project_id) where project_id = %1")
                              .arg(id),
                          positionIds);
        break;
    default:
        break;
    }
}

void appendPositionIds(const QString& query, QList<int>& positionIds)
{
    const sql::Result r = sql::exec(projectContext().connection(), query);
    // Leaving before the clear is what preserves the list. A caller that must tell "nothing found"
    // from an earlier content should pass an empty list.
    if (!r.tuplesOk() || r.rows() == 0)
        return;
    positionIds.clear();
    // Only column 0 is used; the subobject_id selected beside it is not read.
    for (int i = 0; i < r.rows(); ++i)
        positionIds.append(r.toInt(i, 0));
}
