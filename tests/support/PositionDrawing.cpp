/*
 * Builds small drawings for tests and reads saved ones back, either through the host's database
 * classes or as plain DXF text. A caller's function fills a fresh drawing, which is saved to disk,
 * and the bytes of that file then go into the database as hex. The handle lookups walk the file's
 * lines themselves and open no drawing.
 */
#include "support/PositionDrawing.h"

#include "support/TestDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

void addLayer(NcDbDatabase* db, const QString& name)
{
    const std::wstring wide = name.toStdWString();
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, NcDb::kForWrite);
    if (!layers->has(wide.c_str())) {
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(wide.c_str());
        layers->add(layer);
        // The table owns the record once it is added, so the record is closed here and not
        // deleted.
        layer->close();
    }
    layers->close();
}

NcDbObjectId addPolyline(NcDbDatabase* db, const QVector<NcGePoint2d>& points, const QString& layer, bool closed)
{
    // The layer has to exist before setLayer can find it by name below.
    if (!layer.isEmpty())
        addLayer(db, layer);
    NcDbBlockTableRecord* space = nullptr;
    ncdbOpenNcDbObject(space, db->modelSpaceId(), NcDb::kForWrite);
    auto* line = new NcDbPolyline;
    for (int i = 0; i < points.size(); ++i)
        line->addVertexAt(unsigned(i), points[i]);
    line->setClosed(closed);
    if (!layer.isEmpty())
        line->setLayer(layer.toStdWString().c_str());
    NcDbObjectId id;
    space->appendNcDbEntity(id, line);
    line->close();
    space->close();
    return id;
}

bool storePositionDrawing(TestDatabase& db, int positionId, const QString& dxfPath,
                          const std::function<void(NcDbDatabase*)>& draw)
{
    NcDbDatabase drawing(true, true);
    NcDbDatabase* previous = ncdbHostApplicationServices()->workingDatabase();
    ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
    draw(&drawing);
    const bool saved = drawing.saveAs(dxfPath.toStdWString().c_str()) == Nc::eOk;
    // Put back before the early return, so that a failed save does not leave the host pointing at
    // a local drawing that is about to be destroyed.
    ncdbHostApplicationServices()->setWorkingDatabase(previous);
    if (!saved)
        return false;
    db.exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, decode('%2', 'hex'))")
                .arg(positionId)
                .arg(QString::fromLatin1(readFileBytes(dxfPath).toHex())));
    return true;
}

QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool dumpSavedDrawing(const QString& path, QString* entities)
{
    NcDbDatabase db(false, true);
    if (db.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return false;
    *entities = QString::fromStdWString(ncdbDumpEntities(&db));
    return true;
}

QString dxfPolylineHandle(const QString& path, const QString& layer)
{
    return dxfEntityHandle(path, QStringLiteral("LWPOLYLINE"), layer);
}

QString dxfEntityHandle(const QString& path, const QString& type, const QString& layer, int nth)
{
    const QStringList lines = QString::fromUtf8(readFileBytes(path)).split(QRegularExpression("\r?\n"));
    QString entity, handle;
    // DXF text is pairs of lines, a group code and then its value; a last line without a partner
    // is ignored.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const QString code = lines[i].trimmed(), value = lines[i + 1].trimmed();
        if (code == "0") {
            entity = value;
            handle.clear();
        }
        if (code == "5" && entity == type)
            handle = value;
        // The handle (code 5) is expected before the layer (code 8) within an entity.
        if (code == "8" && entity == type && (layer.isEmpty() || value == layer) && !handle.isEmpty()) {
            // With nth = 1 the first match only lowers it to 0, and the second match returns.
            if (nth-- == 0)
                return handle;
            // An entity counts once, even if another code 8 follows in it.
            handle.clear();
        }
    }
    return QString();
}
