/*
 * Samples the entities of model space into flat point lists and formats a list as a PostGIS
 * insert. The collector filters by layer and gives each entity an empty list; the sampler picks a
 * method by entity type. Heights are dropped on the way, as only x and y are stored. Block
 * references are not a sampled kind, so geometry inside blocks is not collected. The drawing is
 * only read.
 */
#include "exchange/DrawingGeometry.h"

#include "exchange/BlockTableRecords.h"
#include "nrxdbgate/NrxDbGate.h"

#include <cmath>

namespace {

void add(PointList& points, const NcGePoint3d& p)
{
    points.append(QPointF(p.x, p.y));
}

// Each segment adds its start but not its end, which is the start of the next one. With 4 vertices
// the last segment of an open polyline is number 2, that is n - 2, and it adds its end as well.
void sampleLightPolyline(const NcDbPolyline* polyline, PointList& points)
{
    const int n = int(polyline->numVerts());
    for (int j = 0; j < n; ++j) {
        const NcDb::SegType type = polyline->segType(unsigned(j));
        if (type == NcDb::kLine) {
            NcGeLineSeg3d segment;
            if (polyline->getLineSegAt(unsigned(j), segment) != Nc::eOk)
                continue;
            add(points, segment.startPoint());
            if (j == n - 2)
                add(points, segment.endPoint());
        } else if (type == NcDb::kArc) {
            NcGeCircArc3d arc;
            if (polyline->getArcSegAt(unsigned(j), arc) != Nc::eOk)
                continue;
            const NcGePoint3d start = arc.startPoint();
            const NcGePoint3d end = arc.endPoint();
            const double u = arc.paramOf(start);
            const double w = arc.paramOf(end);
            const double delta = (w - u) / 10;
            int steps = 0;
            // Steps of a tenth of the parameter span: from 0 to 5 the points lie at 0, 0.5 and so
            // on up to 4.5, the end being left to the next segment. The step limit ends the loop
            // even if delta is too small to move t.
            for (double t = u; t < w && steps < kMaxStepsPerCurve; t += delta, ++steps)
                add(points, arc.evalPoint(t));
            if (j == n - 2)
                add(points, end);
        }
    }
    // Repeats the first point to close the ring. This relies on the list being empty on entry,
    // otherwise first() would belong to another entity.
    if (polyline->isClosed() && !points.isEmpty())
        points.append(points.first());
}

// Start point, the points 0.1 of a parameter apart while below the end, end point.
void sampleCurve(const NcDbCurve* curve, PointList& points)
{
    NcGePoint3d start, end, p;
    double s = 0, e = 0;
    curve->getStartPoint(start);
    curve->getEndPoint(end);
    curve->getStartParam(s);
    curve->getEndParam(e);
    add(points, start);
    int steps = 0;
    // An arc's parameter is its angle in radians, so a quarter circle from 0 to about 1.57 gets 15
    // inner points, 17 with both ends. A parameter that yields no point is skipped and the walk
    // goes on.
    for (double t = s + 0.1; t < e && steps < kMaxStepsPerCurve; t += 0.1, ++steps) {
        if (curve->getPointAtParam(t, p) == Nc::eOk)
            add(points, p);
    }
    add(points, end);
}

void sampleCircle(const NcDbCircle* circle, PointList& points)
{
    const NcGePoint3d c = circle->center();
    const double r = circle->radius();
    // The point count grows with the area: radius 20 gives 31.4 and so 31 steps, radius 5 gives
    // 1.96 and is raised to 10.
    const double area = r * r * M_PI / 40;
    // A huge or damaged radius (a drawing in millimetres, NaN) must neither overflow the
    // count nor exhaust memory.
    const int n = !(area >= 10) ? 10 : area > kMaxStepsPerCurve ? kMaxStepsPerCurve : int(area);
    // Runs up to and including n, so n + 1 points are added and the last falls on the first,
    // closing the ring.
    for (int i = 0; i <= n; ++i)
        points.append(QPointF(c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)));
}

} // namespace

QString allLayersText()
{
    return QStringLiteral("Все слои");
}

bool sampleEntity(const NcDbEntity* entity, PointList& points)
{
    if (const NcDbLine* line = NcDbLine::cast(entity)) {
        add(points, line->startPoint());
        add(points, line->endPoint());
    } else if (const NcDbPolyline* polyline = NcDbPolyline::cast(entity)) {
        sampleLightPolyline(polyline, points);
    } else if (const NcDb2dPolyline* polyline2d = NcDb2dPolyline::cast(entity)) {
        sampleCurve(polyline2d, points);
    } else if (const NcDbArc* arc = NcDbArc::cast(entity)) {
        sampleCurve(arc, points);
    } else if (const NcDbCircle* circle = NcDbCircle::cast(entity)) {
        sampleCircle(circle, points);
    } else {
        return false;
    }
    return true;
}

QVector<PointList> collectDrawingGeometry(NcDbDatabase* db, const QString& layer)
{
    QVector<PointList> lists;
    NcDbBlockTableRecord* modelSpace = openBlockTableRecord(db, L"*Model_Space", NcDb::kForRead);
    if (!modelSpace)
        return lists;
    // The dialog caption itself is the sign for no filter, so the dialog and this test must both
    // take it from allLayersText(). Other names are compared exactly, letter case included.
    const bool everyLayer = layer == allLayersText();
    NcDbBlockTableRecordIterator* it = nullptr;
    if (modelSpace->newIterator(it) == Nc::eOk) {
        for (it->start(); !it->done(); it->step()) {
            NcDbEntity* entity = nullptr;
            if (it->getEntity(entity, NcDb::kForRead) != Nc::eOk)
                continue;
            if (everyLayer || QString::fromStdWString(entity->layer()) == layer) {
                PointList points;
                if (sampleEntity(entity, points))
                    lists.append(points);
            }
            entity->close();
        }
        delete it;
    }
    modelSpace->close();
    return lists;
}

QString geometryInsertStatement(const PointList& points)
{
    QStringList texts;
    texts.reserve(points.size());
    // QString::number() writes a decimal point in every locale; a decimal comma would be read as
    // the separator between points. The point (1.5, 2) becomes "1.500 2.000".
    for (const QPointF& p : points)
        texts << QString::number(p.x(), 'f', 3) + QLatin1Char(' ') + QString::number(p.y(), 'f', 3);
    return QStringLiteral("INSERT INTO geometries (geom) VALUES (ST_GeomFromText('LINESTRING(%1)', 9999));")
        .arg(texts.join(QLatin1String(", ")));
}
