#include "NcDbCurves.h"
#include "NcDbForeign.h"

#include <QByteArray>

namespace {

double number(const NcDbForeignRecord& record, int code, double otherwise = 0)
{
    for (const NcDbForeignPair& p : record.pairs)
        if (p.code == code && p.kind == NcDbForeignPair::Value) {
            bool ok = false;
            const double v = QByteArray::fromStdString(p.value).trimmed().toDouble(&ok);
            return ok ? v : otherwise;
        }
    return otherwise;
}

} // namespace

bool foreignPolylineShape(const NcDbForeignEntity& entity, NcDb2dPolyline& shape)
{
    const auto& records = entity.records();
    if (records.empty() || records.front().type != L"POLYLINE")
        return false;
    const NcDbForeignRecord& head = records.front();
    const long long flags = (long long)number(head, 70);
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
        const NcGePoint3d local(number(vertex, 10), number(vertex, 20), elevation);
        shape.appendVertex(flat ? local : NcGeMatrix3d::planeToWorld(normal) * local, number(vertex, 42));
    }
    return shape.numVerts() > 0;
}

Nc::ErrorStatus NcDbForeignEntity::getGeomExtents(NcDbExtents& extents) const
{
    NcDb2dPolyline shape;
    if (!foreignPolylineShape(*this, shape))
        return NcDbEntity::getGeomExtents(extents);
    return shape.getGeomExtents(extents);
}
