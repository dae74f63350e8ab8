/*
 * Draws the circles and crosses that flag findings on a dedicated layer of the working drawing,
 * and erases them again. A single mark makes sure the layer exists, unlocks it, appends its
 * entities to model space and locks it. While an ErrorCircleRun lives, the first circle leaves the
 * layer unlocked and caches the ids that later circles reuse, and the end of the outermost run
 * locks it. The file-level counter, flag and ids carry that state, and locking through
 * setErrorLayerLocked resets the flag and ids.
 */
#include "elements/SyncErrorMarks.h"

#include "core/HostOutput.h"
#include "elements/ElementBlocks.h"
#include "nrxdbgate/NrxDbGate.h"

#include <cmath>

const wchar_t* const kErrorSyncLayer = L"VELKA_ERROR_SYNC";

namespace {

NcDbDatabase* workingDb() { return ncdbHostApplicationServices()->workingDatabase(); }

int g_circleRuns = 0;            // ErrorCircleRun objects alive
bool g_unlockedForRun = false;   // unlocked by a circle of the current run, and not locked since
// While unlocked for a run: the model space and the error layer, looked up once for its circles.
NcDbObjectId g_runSpace, g_runLayer;

// Locks or unlocks the error layer; false when its record cannot be opened.
bool setErrorLayerLocked(bool locked)
{
    // Locking ends the cached state even in the middle of a run: a cross drawn there locks the
    // layer, so the next circle finds the flag cleared and unlocks again.
    if (locked) {
        g_unlockedForRun = false;
        g_runSpace = g_runLayer = NcDbObjectId();
    }
    NcDbDatabase* db = workingDb();
    NcDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, NcDb::kForRead) != Nc::eOk)
        return false;
    NcDbLayerTableRecord* layer = nullptr;
    const bool opened = table->getAt(kErrorSyncLayer, layer, NcDb::kForWrite) == Nc::eOk;
    if (opened) {
        layer->setIsLocked(locked);
        // The ids are kept only while a run is alive; a lone mark goes by name and leaves them
        // null.
        if (!locked && g_circleRuns > 0) {
            g_runLayer = layer->objectId();
            g_runSpace = db->modelSpaceId();
        }
        layer->close();
    }
    table->close();
    return opened;
}

void putOnErrorLayer(NcDbEntity* entity)
{
    // A refusal is only printed: the entity keeps the layer it had and is still appended by the
    // caller.
    if (entity->setLayer(kErrorSyncLayer, true, false) != Nc::eOk)
        hostPrint(QStringLiteral("Error set layer \n"));
}

// Appends a mark; a refused one is deleted and the mark is then missing.
void appendMark(NcDbEntity* entity)
{
    NcDbObjectId id;
    if (appendToModelSpace(entity, id) != Nc::eOk)
        delete entity;
}

// appendMark with the ids of the run: a run draws a circle for each of thousands of elements.
void appendRunMark(NcDbEntity* entity)
{
    if (entity->setLayer(g_runLayer, true, false) != Nc::eOk)
        hostPrint(QStringLiteral("Error set layer \n"));
    // Opened by id, which spares the block table lookup of appendToModelSpace; the smart pointer
    // closes the record when it goes out of scope.
    NcDbObjectPointer<NcDbBlockTableRecord> space(g_runSpace, NcDb::kForWrite);
    NcDbObjectId id;
    if (!space || space->appendNcDbEntity(id, entity) != Nc::eOk) {
        delete entity;
        return;
    }
    entity->close();
}

} // namespace

void ensureErrorSyncLayer()
{
    ensureLayer(QString::fromWCharArray(kErrorSyncLayer), 1);
}

ErrorCircleRun::ErrorCircleRun() { ++g_circleRuns; }

ErrorCircleRun::~ErrorCircleRun()
{
    // Nested runs only lower the counter. A run in which no circle unlocked the layer has nothing
    // to lock.
    if (--g_circleRuns == 0 && g_unlockedForRun)
        setErrorLayerLocked(true);
}

void markErrorCircle(const NcGePoint3d& point, double radius)
{
    if (!g_unlockedForRun) {
        ensureErrorSyncLayer();
        // The unlock comes before the circle is allocated, so this early return leaves nothing to
        // delete.
        if (!setErrorLayerLocked(false))
            return;
        // Set only inside a run; outside one the flag stays false and the layer is locked again at
        // the end of this call.
        g_unlockedForRun = g_circleRuns > 0;
    }
    auto* circle = new NcDbCircle(point, NcGeVector3d(0, 0, 1), radius);
    // With either id missing, the circle takes the slower path by layer name, and the layer still
    // stays unlocked for the run.
    if (g_unlockedForRun && !g_runSpace.isNull() && !g_runLayer.isNull()) {
        appendRunMark(circle);
        return;
    }
    putOnErrorLayer(circle);
    appendMark(circle);
    if (!g_unlockedForRun)
        setErrorLayerLocked(true);
}

void markErrorCross(const NcGePoint3d& point, double size)
{
    ensureErrorSyncLayer();
    // A size of 5 gives d of about 2.24, so each arm reaches about 3.16 from the point and stays
    // inside the circle of radius 5 drawn with it.
    const double d = std::sqrt(size);
    auto* rising = new NcDbLine(NcGePoint3d(point.x - d, point.y - d, 0), NcGePoint3d(point.x + d, point.y + d, 0));
    auto* falling = new NcDbLine(NcGePoint3d(point.x - d, point.y + d, 0), NcGePoint3d(point.x + d, point.y - d, 0));
    putOnErrorLayer(rising);
    putOnErrorLayer(falling);
    setErrorLayerLocked(false);
    appendMark(rising);
    appendMark(falling);
    setErrorLayerLocked(true);
}

void markNotInDatabase(const NcGePoint3d& point) { markErrorCross(point, 5); }

void markNotInPosition(const NcGePoint3d& point)
{
    // The cross leaves the layer locked, so the circle after it unlocks the layer for itself,
    // within a run too.
    markErrorCross(point, 5);
    markErrorCircle(point, 5);
}

void markDuplicateName(const NcGePoint3d& point)
{
    markErrorCircle(point, 5);
    markErrorCircle(point, 5.5);
}

void markDuplicateId(const NcGePoint3d& point)
{
    markErrorCircle(point, 5);
    markErrorCircle(point, 5.5);
    markErrorCircle(point, 6);
}

void clearErrorSyncLayer()
{
    ensureErrorSyncLayer();
    // Entities of a locked layer do not open for writing.
    const bool unlocked = setErrorLayerLocked(false);
    // Group code 8 filters by layer name, and the "X" mode below searches the whole drawing rather
    // than what is on screen.
    resbuf* filter = ncutNewRb(8);
    // A heap copy, because ncutRelRb frees the string together with the buffer.
    filter->resval.rstring = wcsdup(kErrorSyncLayer);
    ads_name ss = {0, 0};
    if (ncedSSGet(L"X", nullptr, nullptr, filter, ss) == RTNORM) {
        std::int32_t length = 0;
        if (ncedSSLength(ss, &length) == RTNORM) {
            for (std::int32_t i = 0; i < length; ++i) {
                ads_name name = {0, 0};
                NcDbObjectId id;
                if (ncedSSName(ss, i, name) != RTNORM || ncdbGetObjectId(id, name) != Nc::eOk)
                    break;
                NcDbEntity* entity = nullptr;
                if (ncdbOpenNcDbEntity(entity, id, NcDb::kForWrite) != Nc::eOk)
                    break;
                entity->erase();
                entity->close();
            }
        }
        ncedSSFree(ss);
    }
    ncutRelRb(filter);
    if (unlocked)
        setErrorLayerLocked(true);
}

Nc::ErrorStatus appendToModelSpace(NcDbEntity* entity, NcDbObjectId& id)
{
    NcDbDatabase* db = workingDb();
    if (!db)
        return Nc::eNoDatabase;
    NcDbBlockTable* table = nullptr;
    Nc::ErrorStatus es = db->getBlockTable(table, NcDb::kForRead);
    if (es != Nc::eOk)
        return es;
    NcDbBlockTableRecord* space = nullptr;
    es = table->getAt(NCDB_MODEL_SPACE, space, NcDb::kForWrite);
    // Closed before the result of getAt is looked at, so the table does not stay open on either
    // path.
    const Nc::ErrorStatus closed = table->close();
    if (es != Nc::eOk)
        return es;
    if (closed != Nc::eOk) {
        space->close();
        return closed;
    }
    es = space->appendNcDbEntity(id, entity);
    // Closed before es is checked for the same reason: a refused append must not leave model space
    // open for writing.
    const Nc::ErrorStatus spaceClosed = space->close();
    if (es != Nc::eOk)
        return es;
    if (spaceClosed != Nc::eOk)
        return spaceClosed;
    return entity->close();
}
