/*
 * Supplies the two sides that a synchronisation compares, database rows and drawing blocks, and
 * reads back what was marked on the error layer. addRow returns the element_id that the database
 * assigned, and a test hands it to placeBlock so that row and block refer to the same element.
 * placeBlock names no drawing and works on the current working one, while circles and errorLines
 * read the model space of the database passed to them.
 */
#pragma once

#include "ElementDbFixture.h"
#include "support/ElementDrawing.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/SyncErrorMarks.h"

#include <utility>
#include <vector>

// Element rows of the fixture's positions and element blocks of the working
// drawing, for the synchronisation tests.
class SyncFixture : public ElementDbFixture
{
protected:
    // A positionId of -1 stands for the fixture's own position. The properties row is written even
    // when props is left out, with an empty text.
    int addRow(const QString& table, const QString& type, const QString& name, double x, double y, double z,
               const QString& state = "exist", int positionId = -1, const QString& props = QString())
    {
        const int id = db().scalar(QStringLiteral("INSERT INTO %1 (type_id, element_name, state_id, position_id, x, y, z) "
                                                  "VALUES ('%2', '%3', '%4', %5, %6, %7, %8) RETURNING element_id")
                                       .arg(table, type, name, state)
                                       .arg(positionId == -1 ? position() : positionId)
                                       .arg(x)
                                       .arg(y)
                                       .arg(z))
                           .toInt();
        // The properties table is named after the element table: "dm_elements" gives
        // "dm_dynprops".
        const QString propsTable = QString(table).replace("_elements", "_dynprops");
        db().exec(QStringLiteral("INSERT INTO %1 (element_id, props) VALUES (%2, '%3')").arg(propsTable).arg(id).arg(props));
        return id;
    }

    static NcDbObjectId placeBlock(int kind, int id, const QString& name, double x, double y, double scale = 1,
                                   double rotation = 0)
    {
        return placeBlock(kind, QString::number(id), name, x, y, scale, rotation);
    }

    // Takes the id as text, so a test can also place a block whose element_id is not a number. The
    // returned id comes from a search by definition name and element_id after the insertion, not
    // from the insertion itself.
    static NcDbObjectId placeBlock(int kind, const QString& idText, const QString& name, double x, double y,
                                   double scale = 1, double rotation = 0)
    {
        ElementRecord r(kind);
        r.setAttribute("element_id", idText);
        r.setAttribute("name", name);
        r.x = x;
        r.y = y;
        r.scale = scale;
        r.blockRotation = rotation;
        EXPECT_TRUE(insertElementBlock(r));
        return findElementBlock(r.blockName, "element_id", idText);
    }

    // Centre and radius of the circles on the error layer, in model space order. Opening an entity
    // of another class as a circle leaves the pointer empty, which filters by type.
    static std::vector<std::pair<NcGePoint3d, double>> circles(NcDbDatabase* db)
    {
        std::vector<std::pair<NcGePoint3d, double>> found;
        NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
        for (const NcDbObjectId& id : space->entityIds()) {
            NcDbObjectPointer<NcDbCircle> circle(id, NcDb::kForRead);
            if (circle && circle->layer() == std::wstring(kErrorSyncLayer))
                found.emplace_back(circle->center(), circle->radius());
        }
        return found;
    }

    // The lines on the error layer, as "x1,y1,z1-x2,y2,z2" to 3 decimals.
    static QStringList errorLines(NcDbDatabase* db)
    {
        QStringList found;
        NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
        for (const NcDbObjectId& id : space->entityIds()) {
            NcDbObjectPointer<NcDbLine> line(id, NcDb::kForRead);
            if (!line || line->layer() != std::wstring(kErrorSyncLayer))
                continue;
            const auto p = [](const NcGePoint3d& q) {
                return QStringLiteral("%1,%2,%3").arg(q.x, 0, 'f', 3).arg(q.y, 0, 'f', 3).arg(q.z, 0, 'f', 3);
            };
            found << p(line->startPoint()) + "-" + p(line->endPoint());
        }
        return found;
    }
};
