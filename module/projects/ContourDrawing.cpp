/*
 * Turns a contour's points into a closed polyline, either handed to the caller or appended to
 * model space on a named layer. Both ways share polylineThrough. Each table and record opened from
 * the drawing is closed again before the function ends.
 */
#include "projects/ContourDrawing.h"

#include "NrxDbGate.h"
#include "projects/ContourClass.h"

namespace {

NcDbPolyline* polylineThrough(const QVector<ContourPoint>& points)
{
    auto* polyline = new NcDbPolyline(unsigned(points.size()));
    for (int i = 0; i < points.size(); ++i)
        polyline->addVertexAt(unsigned(i), NcGePoint2d(points[i].x, points[i].y), 0.0);
    // The closed flag draws the edge back to the first vertex, so that vertex is not repeated as
    // geometryText does.
    polyline->setClosed(true);
    return polyline;
}

// The name of the working drawing's current layer, "0" when it cannot be read.
QString currentLayerOrZero()
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return QStringLiteral("0");
    // Layer "0" exists in every drawing, which makes it a usable fallback.
    NcDbLayerTableRecord* layer = nullptr;
    if (ncdbOpenNcDbObject(layer, db->clayer(), NcDb::kForRead) != Nc::eOk)
        return QStringLiteral("0");
    const QString name = QString::fromStdWString(layer->getName());
    layer->close();
    return name;
}

} // namespace

NcDbPolyline* ContourClass::createPolyline() const
{
    if (!loaded || !hasGeometry || points.isEmpty())
        return nullptr;
    const std::wstring layer = currentLayerOrZero().toStdWString();
    NcDbPolyline* polyline = polylineThrough(points);
    polyline->setLayer(layer.c_str());
    return polyline;
}

void appendContourToModelSpace(const ContourClass& contour, const QString& layerName)
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    const std::wstring layer = layerName.toStdWString();
    NcDbLayerTable* layers = nullptr;
    if (db->getLayerTable(layers, NcDb::kForRead) != Nc::eOk)
        return;
    NcDbLayerTableRecord* record = nullptr;
    // The layer must already exist; otherwise nothing is drawn. It is opened for writing because
    // it gets unlocked, and it stays unlocked afterwards.
    if (layers->getAt(layer.c_str(), record, NcDb::kForWrite) != Nc::eOk) {
        layers->close();
        return;
    }
    record->setIsLocked(false);
    record->close();
    layers->close();

    NcDbBlockTable* blocks = nullptr;
    if (db->getBlockTable(blocks, NcDb::kForRead) != Nc::eOk)
        return;
    NcDbBlockTableRecord* modelSpace = nullptr;
    const Nc::ErrorStatus opened = blocks->getAt(NCDB_MODEL_SPACE, modelSpace, NcDb::kForWrite);
    blocks->close();
    if (opened != Nc::eOk)
        return;

    NcDbPolyline* polyline = polylineThrough(contour.points);
    polyline->setLayer(layer.c_str());
    polyline->setColorIndex(3);
    // Once appended, the polyline belongs to the drawing and is only closed; if refused, it is
    // still ours to delete.
    if (modelSpace->appendNcDbEntity(polyline) == Nc::eOk)
        polyline->close();
    else
        delete polyline;
    modelSpace->close();
}
