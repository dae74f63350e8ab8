/*
 * Serves the editor calls on the working drawing: coordinate systems, a few system variables,
 * selection sets, picking by point, the pickfirst selection and sending commands. Selection sets
 * are lists of ids in one static map, and an ads_name carries either a set's number or an entity's
 * handle in its first slot. The pickfirst selection is kept apart, one for each drawing;
 * ncedSSSetFirst copies a set into it and ncedSSGet copies it back out as a new set. Picking walks
 * model space in draw order and measures down through nested blocks.
 */
#include "ncedDrawing.h"
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbDrawingForgetter.h"
#include "NcDbHatch.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSortentsTable.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "ObjectRegistry.h"
#include "NcApDocManager.h"
#include "editorreactor.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <vector>

namespace {

NcDbDatabase* working() { return ncdbHostApplicationServices()->workingDatabase(); }

NcGeMatrix3d ucsMatrix(NcDbDatabase* db)
{
    NcGePoint3d o;
    NcGeVector3d x, y;
    db->getUcs(o, x, y);
    // The database gives an origin and two axes, so the third is derived: x (1,0,0) and y (0,1,0)
    // give z (0,0,1).
    const NcGeVector3d z = x.crossProduct(y).normal();
    return NcGeMatrix3d().setCoordSystem(o, x, y, z);
}

bool equalsIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    // Equal lengths are settled first, so the loop can index both strings by the same i. A null b
    // matches nothing.
    if (!b || a.size() != std::wcslen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}

// Selection sets by number; the number is the set's name.
std::map<std::int64_t, std::vector<NcDbObjectId>>& selectionSets()
{
    static std::map<std::int64_t, std::vector<NcDbObjectId>> sets;
    return sets;
}
// Starts at 1 and only counts up, so 0 never names a set and the number of a freed set is not
// handed out again.
std::int64_t g_nextSet = 1;

const wchar_t* dxfName(const NcDbEntity* e)
{
    // The class name must match exactly, so a derived class is not taken for its base. A class not
    // listed gets an empty name, which a filter asking for some type rejects.
    const std::wstring n = e->isA()->name();
    if (n == L"NcDbBlockReference") return L"INSERT";
    if (n == L"NcDbLine") return L"LINE";
    if (n == L"NcDbCircle") return L"CIRCLE";
    if (n == L"NcDbArc") return L"ARC";
    if (n == L"NcDbPoint") return L"POINT";
    if (n == L"NcDbPolyline") return L"LWPOLYLINE";
    if (n == L"NcDb2dPolyline") return L"POLYLINE";
    if (n == L"NcDbText") return L"TEXT";
    if (n == L"NcDbMText") return L"MTEXT";
    if (n == L"NcDbAttributeDefinition") return L"ATTDEF";
    if (n == L"NcDbViewport") return L"VIEWPORT";
    return L"";
}

bool matches(const NcDbEntity* e, const resbuf* filter)
{
    // All conditions must hold: 0 "LINE" with 8 "Walls" keeps the lines on that layer. Group codes
    // other than 0 and 8 are passed over, names are compared whole without wildcards, and a null
    // filter accepts everything.
    for (const resbuf* rb = filter; rb; rb = rb->rbnext) {
        if (rb->restype == 8 && !equalsIgnoringCase(e->layer(), rb->resval.rstring))
            return false;
        if (rb->restype == 0 && !equalsIgnoringCase(dxfName(e), rb->resval.rstring))
            return false;
    }
    return true;
}

} // namespace

Nc::ErrorStatus ncdbGetObjectId(NcDbObjectId& id, const ads_name name)
{
    id = NcDbObjectId(name[0]);
    return id.isNull() ? Nc::eNullObjectId : Nc::eOk;
}

Nc::ErrorStatus ncdbGetAdsName(ads_name name, NcDbObjectId id)
{
    // The name is filled in even for a null id, so the caller gets a zero name together with the
    // error.
    name[0] = id.handle();
    name[1] = 0;
    return id.isNull() ? Nc::eNullObjectId : Nc::eOk;
}

Nc::ErrorStatus ncedGetCurrentUCS(NcGeMatrix3d& matrix)
{
    NcDbDatabase* db = working();
    if (!db)
        return Nc::eNoDatabase;
    matrix = ucsMatrix(db);
    return Nc::eOk;
}

Nc::ErrorStatus ncedSetCurrentUCS(const NcGeMatrix3d& matrix)
{
    NcDbDatabase* db = working();
    if (!db)
        return Nc::eNoDatabase;
    NcGePoint3d o;
    NcGeVector3d x, y, z;
    matrix.getCoordSystem(o, x, y, z);
    // A zero axis would leave a matrix without an inverse, which ncdbWcs2Ucs needs. The z axis is
    // not stored; ucsMatrix works it out again from x and y.
    if (x.isZeroLength() || y.isZeroLength())
        return Nc::eInvalidInput;
    db->setUcs(o, x, y);
    return Nc::eOk;
}

int ncdbUcs2Wcs(const ads_point from, ads_point to, int disp)
{
    NcDbDatabase* db = working();
    if (!db)
        return RTERROR;
    const NcGeMatrix3d m = ucsMatrix(db);
    // A displacement is turned by the axes but not moved by the origin. With the origin at
    // (10,0,0) and world axes, the point (1,2,0) becomes (11,2,0), while the displacement (1,2,0)
    // stays as it is. The result is complete before `to` is written, so both arguments may be the
    // same array.
    if (disp) {
        const NcGeVector3d v = m * NcGeVector3d(from[0], from[1], from[2]);
        to[0] = v.x, to[1] = v.y, to[2] = v.z;
    } else {
        const NcGePoint3d p = m * NcGePoint3d(from[0], from[1], from[2]);
        to[0] = p.x, to[1] = p.y, to[2] = p.z;
    }
    return RTNORM;
}

int ncdbWcs2Ucs(const ads_point from, ads_point to, int disp)
{
    NcDbDatabase* db = working();
    if (!db)
        return RTERROR;
    // The inverse undoes ncdbUcs2Wcs: with the origin at (10,0,0) and world axes, the point
    // (11,2,0) comes back as (1,2,0).
    const NcGeMatrix3d m = ucsMatrix(db).inverse();
    if (disp) {
        const NcGeVector3d v = m * NcGeVector3d(from[0], from[1], from[2]);
        to[0] = v.x, to[1] = v.y, to[2] = v.z;
    } else {
        const NcGePoint3d p = m * NcGePoint3d(from[0], from[1], from[2]);
        to[0] = p.x, to[1] = p.y, to[2] = p.z;
    }
    return RTNORM;
}

int ncedGetVar(const wchar_t* name, resbuf* result)
{
    NcDbDatabase* db = working();
    if (!name || !result || !db)
        return RTERROR;
    if (equalsIgnoringCase(L"TILEMODE", name)) {
        result->restype = RTSHORT;
        result->resval.rint = short(db->tilemode());
        return RTNORM;
    }
    if (equalsIgnoringCase(L"CVPORT", name)) {
        result->restype = RTSHORT;
        result->resval.rint = short(db->cvport());
        return RTNORM;
    }
    if (equalsIgnoringCase(L"CLAYER", name)) {
        const std::wstring layer = db->clayerName();
        result->restype = RTSTR;
        // The string is a fresh malloc block with room for the terminator. It passes to the
        // caller, who must release it with free and not with delete.
        result->resval.rstring = static_cast<wchar_t*>(std::malloc((layer.size() + 1) * sizeof(wchar_t)));
        std::wmemcpy(result->resval.rstring, layer.c_str(), layer.size() + 1);
        return RTNORM;
    }
    return RTERROR;
}

int ncedSetVar(const wchar_t* name, const resbuf* value)
{
    NcDbDatabase* db = working();
    if (!name || !value || !db)
        return RTERROR;
    const bool number = value->restype == RTSHORT || value->restype == RTLONG;
    // n has a meaning only when `number` is true, which is why the tests below ask for `number`
    // first.
    const int n = value->restype == RTSHORT ? value->resval.rint : value->resval.rlong;
    if (equalsIgnoringCase(L"TILEMODE", name) && number && (n == 0 || n == 1)) {
        db->setTilemode(n);
        return RTNORM;
    }
    if (equalsIgnoringCase(L"CVPORT", name) && number && n >= 1) {
        db->setCvport(n);
        return RTNORM;
    }
    if (equalsIgnoringCase(L"CLAYER", name) && value->restype == RTSTR && value->resval.rstring) {
        NcDbObjectId id;
        auto* layers = NcDbLayerTable::cast(ncdbregistry::find(db->layerTableId().handle()));
        // The layer must already exist: an unknown name is not created but falls through to
        // RTERROR, as does a layer the database refuses.
        if (layers && layers->getAt(value->resval.rstring, id) == Nc::eOk && db->setClayer(id) == Nc::eOk)
            return RTNORM;
    }
    return RTERROR;
}

NcDbObjectId ncedGetCurViewportObjectId()
{
    NcDbDatabase* db = working();
    // With TILEMODE at 1 there is no current viewport object to give, so the id is null.
    if (!db || db->tilemode() == 1)
        return NcDbObjectId();
    const NcDbObjectId id = db->currentViewportId();
    return id.isValid() && !id.isErased() ? id : NcDbObjectId();
}

Nc::ErrorStatus ncedVports2VportTableRecords()
{
    // The window keeps no views of its own: the table already holds them.
    return working() ? Nc::eOk : Nc::eNoDatabase;
}

Nc::ErrorStatus ncedVportTableRecords2Vports()
{
    NcDbDatabase* db = working();
    if (!db)
        return Nc::eNoDatabase;
    // The "*ACTIVE" record's coordinate system becomes the current one.
    auto* table = NcDbViewportTable::cast(ncdbregistry::find(db->viewportTableId().handle()));
    NcDbObjectId id;
    // When the table or the record is not there, the current coordinate system stays and the call
    // still succeeds.
    if (table && table->getAt(L"*ACTIVE", id) == Nc::eOk) {
        auto* vp = NcDbViewportTableRecord::cast(ncdbregistry::find(id.handle()));
        NcGePoint3d o;
        NcGeVector3d x, y;
        vp->getUcs(o, x, y);
        db->setUcs(o, x, y);
    }
    return Nc::eOk;
}

int ncedSSGet(const wchar_t* mode, const void*, const void*, const resbuf* filter, ads_name ss)
{
    NcDbDatabase* db = working();
    if (!db || !mode || !ss)
        return RTERROR;
    if (std::wcscmp(mode, L"_I") == 0 || std::wcscmp(mode, L"I") == 0) {
        // This is a copy without erased entities, so later changes to the pickfirst selection do
        // not reach the new set.
        std::vector<NcDbObjectId> picked = pickfirstIds();
        if (picked.empty())
            return RTERROR;
        const std::int64_t n = g_nextSet++;
        selectionSets()[n] = std::move(picked);
        ss[0] = n;
        ss[1] = 0;
        return RTNORM;
    }
    if (std::wcscmp(mode, L"X") != 0 && std::wcscmp(mode, L"_X") != 0)
        return RTERROR;
    std::vector<NcDbObjectId> ids;
    for (NcDbObjectId spaceId : {db->modelSpaceId(), db->paperSpaceId()}) {
        auto* space = NcDbBlockTableRecord::cast(ncdbregistry::find(spaceId.handle()));
        if (!space)
            continue;
        for (const NcDbObjectId& id : space->entityIds()) {
            auto* e = NcDbEntity::cast(ncdbregistry::find(id.handle()));
            if (e && !e->isErased() && matches(e, filter))
                ids.push_back(id);
        }
    }
    // An empty result is an error and not an empty set. The number is taken after this test, so a
    // failed search uses none up and leaves ss untouched.
    if (ids.empty())
        return RTERROR;
    const std::int64_t n = g_nextSet++;
    selectionSets()[n] = std::move(ids);
    ss[0] = n;
    ss[1] = 0;
    return RTNORM;
}

int ncedSSLength(const ads_name ss, std::int32_t* length)
{
    auto it = selectionSets().find(ss[0]);
    if (it == selectionSets().end() || !length)
        return RTERROR;
    *length = std::int32_t(it->second.size());
    return RTNORM;
}

int ncedSSName(const ads_name ss, std::int32_t index, ads_name entity)
{
    auto it = selectionSets().find(ss[0]);
    // The index counts from 0: a set of three accepts 0 to 2.
    if (it == selectionSets().end() || index < 0 || index >= std::int32_t(it->second.size()))
        return RTERROR;
    entity[0] = it->second[index].handle();
    entity[1] = 0;
    return RTNORM;
}

int ncedSSFree(const ads_name ss) { return selectionSets().erase(ss[0]) ? RTNORM : RTERROR; }

int ncedSSAdd(const ads_name entity, const ads_name ss, ads_name result)
{
    const bool adding = entity && entity[0] != 0;
    // Tested before a set is looked up or made, so a bad entity does not leave a new empty set
    // behind.
    if (adding && !NcDbObjectId(entity[0]).isValid())
        return RTERROR;
    std::vector<NcDbObjectId>* ids = nullptr;
    if (ss) {
        auto it = selectionSets().find(ss[0]);
        if (it == selectionSets().end())
            return RTERROR;
        ids = &it->second;
        result[0] = ss[0];
    } else {
        const std::int64_t n = g_nextSet++;
        // Indexing the map creates the empty set. With no entity given it stays empty, which is
        // how a caller starts a set to fill later.
        ids = &selectionSets()[n];
        result[0] = n;
    }
    // The set grows where it is: an entity added costs the same to a set of any size.
    if (adding)
        ids->push_back(NcDbObjectId(entity[0]));
    result[1] = 0;
    return RTNORM;
}

namespace {

// How far a point lies from a box in the plan: 0 inside.
double planDistanceToBox(const NcDbExtents& box, const NcGePoint3d& point)
{
    // At most one of the two differences is positive, and between the sides the 0 wins. For a box
    // from (0,0) to (10,10) and the point (13,14) this gives dx 3, dy 4 and a distance of 5.
    const double dx = std::max({box.minPoint().x - point.x, 0.0, point.x - box.maxPoint().x});
    const double dy = std::max({box.minPoint().y - point.y, 0.0, point.y - box.maxPoint().y});
    return std::hypot(dx, dy);
}

double planDistance(const NcGePoint3d& a, const NcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Stands for "nothing to measure": any real distance beats it in std::min, and it fails a finite
// tolerance.
constexpr double kFar = std::numeric_limits<double>::infinity();

// One pick's walk through the drawing: the point, the aperture, and how many block parts it may
// still look at. Nested inserts multiply (ten levels of ten inserts are 10^10 parts): a block
// whose box lies beyond the aperture is measured by its box, and past the budget every block is.
struct PickWalk {
    NcGePoint3d point;
    double tolerance = 0;
    // Goes down by one for each block reference reached, not for lines or texts, and is shared by
    // all entities of one ncedFindEntityAt call.
    long long budget = 200000;
};

double boxDistance(const NcDbEntity* e, const NcGeMatrix3d& xform, const NcGePoint3d& point)
{
    NcDbExtents box;
    if (e->getGeomExtents(box) != Nc::eOk || !box.isValid())
        return kFar;
    box.transformBy(xform);
    return planDistanceToBox(box, point);
}

// How far the point lies from what the entity draws, in the plan; infinite when it draws nothing
// there is to measure. A curve is measured to the curve itself, a block reference to each of the
// entities it draws and to its attributes (not to the box around them all: the box of a mark's
// texts covers its neighbours), anything else to its box. `xform` places a block's own entities.
double pickDistance(const NcDbEntity* e, const NcGeMatrix3d& xform, int depth, PickWalk& walk)
{
    const NcGePoint3d& point = walk.point;
    if (auto* curve = NcDbCurve::cast(e)) {
        NcGePoint3d closest;
        // The point goes into the curve's own space and the closest point comes back out, so the
        // distance is in drawing units even inside a scaled block. At scale 2, with a line on the
        // x axis, the point (4,2) becomes (2,1), the closest point (2,0) returns as (4,0), and the
        // distance is 2.
        if (curve->getClosestPointTo(xform.inverse() * point, closest) != Nc::eOk)
            return kFar;
        return planDistance(xform * closest, point);
    }
    // References at depths 0 to 7 are opened; one at depth 8 falls through to its box at the end.
    // This also stops a block that contains itself.
    if (auto* ref = NcDbBlockReference::cast(e); ref && depth < 8) {
        if (--walk.budget < 0)
            return boxDistance(ref, xform, point);
        const double outside = boxDistance(ref, xform, point);
        // With an aperture of 2, a box 5 away cannot hold a hit, so its distance is returned
        // without opening the block. An infinite result means there was no usable box, and then
        // the parts must be looked at after all.
        if (outside > walk.tolerance && outside < kFar)
            return outside;
        // The block's own transform applies first and the outer one after it, so a part goes from
        // its block through each enclosing insert to the drawing.
        const NcGeMatrix3d inner = xform * ref->blockTransform();
        double best = kFar;
        if (auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(ref->blockTableRecord().handle())))
            for (const NcDbObjectId& id : btr->entityIds()) {
                auto* part = NcDbEntity::cast(ncdbregistry::find(id.handle()));
                // Attribute definitions are only patterns inside the block; what the insert shows
                // for them are its own attributes, measured below.
                if (part && !part->isErased() && part->visibility() && !NcDbAttributeDefinition::cast(part))
                    best = std::min(best, pickDistance(part, inner, depth + 1, walk));
            }
        for (const NcDbObjectId& id : ref->attributeIds()) {
            auto* att = NcDbAttribute::cast(ncdbregistry::find(id.handle()));
            NcDbExtents box;
            if (att && !att->isErased() && !att->isInvisible() && att->getGeomExtents(box) == Nc::eOk && box.isValid()) {
                // Attributes already lie in the space that holds the reference, so they take xform
                // and not inner; inner would apply the insert's transform twice.
                box.transformBy(xform);
                best = std::min(best, planDistanceToBox(box, point));
            }
        }
        // A block with nothing to measure can still be picked at its insertion point.
        return best < kFar ? best : planDistance(xform * ref->position(), point);
    }
    return boxDistance(e, xform, point);
}

} // namespace

NcDbObjectId ncedFindEntityAt(const NcGePoint3d& point, double tolerance)
{
    NcDbDatabase* db = working();
    if (!db || !NcDbBlockTableRecord::cast(ncdbregistry::find(db->modelSpaceId().handle())))
        return NcDbObjectId();
    // The nearest within the tolerance; of equally near ones the one drawn last (on top).
    NcDbObjectId nearest;
    double best = kFar;
    PickWalk walk;
    walk.point = point;
    walk.tolerance = tolerance;
    // One PickWalk serves the whole loop, so its budget limits the entire pick and not each
    // entity.
    for (const NcDbObjectId& id : ncdbDrawOrder(db->modelSpaceId())) {
        auto* e = NcDbEntity::cast(ncdbregistry::find(id.handle()));
        if (!e || e->isErased() || !e->visibility())
            continue;
        double d = pickDistance(e, NcGeMatrix3d(), 0, walk);
        // A fill is picked inside its whole area: there it yields to anything drawn near the point.
        if (d == 0 && NcDbHatch::cast(e))
            d = tolerance;
        if (d <= tolerance && d <= best) {
            best = d;
            nearest = id;
        }
    }
    return nearest;
}

namespace {

NcDbPerDrawing<std::vector<NcDbObjectId>>& pickfirstSets()
{
    // Keyed by database, so changing the working drawing leaves the selection of the others in
    // place.
    static NcDbPerDrawing<std::vector<NcDbObjectId>> sets;
    return sets;
}

} // namespace

std::vector<NcDbObjectId> pickfirstIds()
{
    std::vector<NcDbObjectId> ids;
    NcDbDatabase* db = working();
    if (!db)
        return ids;
    const std::vector<NcDbObjectId>* set = pickfirstSets().find(db);
    if (!set)
        return ids;
    // Erased entities are left out of the answer but not removed from the stored set, so one that
    // is unerased later appears again.
    for (const NcDbObjectId& id : *set) {
        auto* e = NcDbEntity::cast(ncdbregistry::find(id.handle()));
        if (e && !e->isErased())
            ids.push_back(id);
    }
    return ids;
}

void setPickfirstIds(const std::vector<NcDbObjectId>& ids)
{
    if (NcDbDatabase* db = working()) {
        if (ids.empty())
            pickfirstSets().erase(db);
        else
            pickfirstSets()[db] = ids;
    }
    // Fired after the new selection is stored, so a reactor that calls pickfirstIds sees the new
    // state. It also fires when the selection was cleared or there is no working drawing.
    NcEditor::instance()->firePickfirstModified();
}

int ncedSSSetFirst(const ads_name pset, const ads_name)
{
    std::vector<NcDbObjectId> ids;
    // A null set clears the selection, while an unknown set number is an error and changes
    // nothing. The ids are copied, so freeing the set later does not affect what is selected.
    if (pset) {
        auto it = selectionSets().find(pset[0]);
        if (it == selectionSets().end())
            return RTERROR;
        ids = it->second;
    }
    setPickfirstIds(ids);
    return RTNORM;
}

std::vector<std::wstring>& ncedCommandLog()
{
    static std::vector<std::wstring> log;
    return log;
}

int ncedCommand(int rtype, ...)
{
    std::vector<std::wstring> items;
    va_list args;
    va_start(args, rtype);
    bool known = true;
    // The arguments are pairs of type and value, closed by RTNONE or 0; without that end mark the
    // loop would read past the last argument.
    for (int type = rtype; type != RTNONE && type != 0; type = va_arg(args, int)) {
        if (type == RTSTR) {
            const wchar_t* text = va_arg(args, const wchar_t*);
            items.push_back(text ? text : L"");
        } else if (type == RTREAL) {
            items.push_back(std::to_wstring(va_arg(args, double)));
        } else if (type == RTSHORT) {
            // A short passed through the ellipsis arrives as an int and must be read as one.
            items.push_back(std::to_wstring(va_arg(args, int)));
        } else if (type == RTPOINT || type == RT3DPOINT) {
            const double* p = va_arg(args, const double*);
            items.push_back(std::to_wstring(p[0]) + L"," + std::to_wstring(p[1]));
        } else {
            known = false;
            // The size of an unknown value cannot be told, so nothing after it can be read and the
            // whole command is refused. Leaving by break still reaches va_end.
            break;
        }
    }
    va_end(args);
    if (!known || items.empty())
        return RTERROR;
    std::wstring line;
    for (const std::wstring& item : items)
        line += (line.empty() ? L"" : L" ") + item;
    // Logged before the document is looked up, so a command that could not be sent is in the log
    // as well.
    ncedCommandLog().push_back(line);
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    if (!doc)
        return RTERROR;
    return ncDocManagerPtr()->sendStringToExecute(doc, line.c_str(), false) == Nc::eOk ? RTNORM : RTERROR;
}
