/*
 * Copies a 2D polyline's shape into a polyline that carries start and end widths. The widths come
 * from the groups kept for each vertex, over the polyline's own defaults, and the result tells
 * whether any of them is above zero.
 */
#include "PolylineWidths.h"

#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcDbForeignOutline.h"

#include <cstdlib>

namespace {

double widthOf(const NcDbForeignPair& p)
{
    const double width = std::strtod(p.value.c_str(), nullptr);
    return width > 0 ? width : 0;
}

} // namespace

bool widenedShape(const NcDb2dPolyline* polyline, NcDbPolyline& widened)
{
    const NcDbDatabase* db = polyline->database();
    if (!db)
        return false;
    double defaults[2] = {0, 0};
    // The code less 40 is the index: 40 fills the first width, 41 the second.
    for (const NcDbForeignPair& p : ncdbKeptGroups(polyline))
        if ((p.code == 40 || p.code == 41) && p.kind == NcDbForeignPair::Value)
            defaults[p.code - 40] = widthOf(p);
    const auto& kept = db->foreignData().keptVertices;
    const auto found = kept.find(polyline->objectId().handle());
    const bool own = found != kept.end() && !found->second.vertices.empty();
    if (!own && defaults[0] == 0 && defaults[1] == 0)
        return false;
    const NcDbPolyline& shape = polyline->shape();
    widened.setNormal(shape.normal());
    widened.setElevation(shape.elevation());
    widened.setClosed(shape.isClosed());
    bool any = false;
    for (unsigned i = 0; i < shape.numVerts(); ++i) {
        const NcDbPolyline::Vertex& v = shape.vertices()[i];
        // Each vertex starts from the defaults and replaces only what it was read with: defaults
        // of 0.5 and 0.5 with a lone 41 of 0 give 0.5 to 0.
        double widths[2] = {defaults[0], defaults[1]};
        if (own && i < found->second.vertices.size())
            for (const NcDbForeignPair& p : found->second.vertices[i].widths)
                if (p.code == 40 || p.code == 41)
                    widths[p.code - 40] = widthOf(p);
        any = any || widths[0] > 0 || widths[1] > 0;
        widened.addVertexAt(i, v.point, v.bulge, widths[0], widths[1]);
    }
    return any;
}
