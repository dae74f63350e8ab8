/*
 * Measures the box around a foreign entity from its raw records. foreignPolylineShape turns a
 * suitable POLYLINE record and the VERTEX records after it into a real NcDb2dPolyline, and
 * getGeomExtents tries that first. When that fails, the box is gathered step by step from curve
 * points, outline shapes, texts and the entities of a named block, all added to the same extents.
 */
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcDbForeignOutline.h"
#include "NcDbTexts.h"
#include "ForeignGroups.h"
#include "NcDbSymbolTable.h"
#include "ObjectRegistry.h"

#include <QByteArray>

using foreigngroups::number;

bool foreignPolylineShape(const NcDbForeignEntity& entity, NcDb2dPolyline& shape)
{
    const auto& records = entity.records();
    if (records.empty() || records.front().type != L"POLYLINE")
        return false;
    const NcDbForeignRecord& head = records.front();
    const long long flags = (long long)number(head, 70);
    // Bit 2 or 4 must be set and bits 8, 16 and 64 clear: flags 5 (4 + 1) pass and give a closed
    // shape, while 1 and 12 are refused.
    if ((flags & (2 | 4)) == 0 || (flags & (8 | 16 | 64)) != 0)
        return false;
    const NcGeVector3d normal(number(head, 210), number(head, 220), number(head, 230, 1));
    shape.setNormal(normal);
    const double elevation = number(head, 30);
    shape.setElevation(elevation);
    if (flags & 1)
        shape.makeClosed();
    const bool flat = normal.isEqualTo(NcGeVector3d::kZAxis);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const NcDbForeignRecord& vertex = records[i];
        if (vertex.type != L"VERTEX" || ((long long)number(vertex, 70) & 16))
            continue;
        // The head's elevation serves every vertex; a height in the vertex record is not read.
        const NcGePoint3d local(number(vertex, 10), number(vertex, 20), elevation);
        shape.appendVertex(flat ? local : NcGeMatrix3d::planeToWorld(normal) * local, number(vertex, 42));
    }
    // On false the shape may already carry a normal, an elevation and the closed flag, so callers
    // must not use it then.
    return shape.numVerts() > 0;
}

Nc::ErrorStatus NcDbForeignEntity::getGeomExtents(NcDbExtents& extents) const
{
    NcDb2dPolyline shape;
    if (foreignPolylineShape(*this, shape))
        return shape.getGeomExtents(extents);
    extents = NcDbExtents();
    for (const NcGePoint3d& p : foreignCurvePoints(*this))
        extents.addPoint(p);
    // Leaders, faces, meshes: their points; a ray or construction line: its point.
    const auto addShapes = [&](const NcDbForeignOutline& outline) {
        for (const auto* shapes : {&outline.lines, &outline.filled, &outline.masked})
            for (const auto& shape : *shapes)
                for (const NcGePoint3d& p : shape)
                    extents.addPoint(p);
    };
    const NcDbForeignOutline outline = foreignOutline(*this);
    addShapes(outline);
    for (const auto& line : outline.unbounded)
        extents.addPoint(line.at);
    // A multileader's text as the text would be.
    for (const auto& text : outline.texts) {
        NcDbMText m;
        m.setContents(text.contents);
        m.setLocation(text.at);
        m.setTextHeight(text.height);
        m.setWidth(text.width);
        m.setRotation(text.rotation);
        // An attachment outside 1 to 9 becomes 1 before the cast, so 0 or 12 never reaches the
        // enum.
        m.setAttachment(NcDbMText::AttachmentPoint(text.attachment >= 1 && text.attachment <= 9 ? text.attachment : 1));
        NcDbExtents textExtents;
        if (m.getGeomExtents(textExtents) == Nc::eOk && textExtents.isValid())
            extents.addExt(textExtents);
        else
            extents.addPoint(text.at);
    }
    // A dimension: what its block draws, placed in the world.
    const std::wstring block = foreignBlockName(*this);
    auto* blocks = database() && !block.empty() ? NcDbBlockTable::cast(ncdbregistry::find(database()->blockTableId().handle())) : nullptr;
    NcDbObjectId blockId;
    if (blocks && blocks->getAt(block.c_str(), blockId) == Nc::eOk)
        if (auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(blockId.handle())))
            for (const NcDbObjectId& id : btr->entityIds()) {
                auto* part = NcDbEntity::cast(ncdbregistry::find(id.handle()));
                NcDbExtents partExtents;
                // Foreign parts are skipped, so this method does not call itself directly on a
                // part; erased parts and those without valid extents add nothing here.
                if (part && !part->isErased() && !NcDbForeignEntity::cast(part) && part->getGeomExtents(partExtents) == Nc::eOk
                    && partExtents.isValid())
                    extents.addExt(partExtents);
                // An arrowhead inserted as an empty block, as the view draws it.
                if (auto* ref = NcDbBlockReference::cast(part); ref && !ref->isErased())
                    addShapes(ncdbArrowOfEmptyBlock(ref));
            }
    // With not one point gathered, the base class decides the result.
    return extents.isValid() ? Nc::eOk : NcDbEntity::getGeomExtents(extents);
}
