/*
 * Keeps the layer, linetype and colour of a drawing entity, with the layer and linetype held as
 * names. The id getters look the name up again in the symbol table of the entity's database, while
 * the setters find the record first and take the name from it. A setter stores its value once its
 * checks are passed, so an error status means the entity is unchanged. When asked, it then hands
 * applyToSubents a mask of what was set.
 */
#include "NcDbObject.h"
#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "ObjectRegistry.h"

namespace {

// The drawing an entity's names are checked against: its own, else the working one.
NcDbDatabase* namingDatabase(const NcDbEntity* entity)
{
    return entity->database() ? entity->database() : ncdbHostApplicationServices()->workingDatabase();
}

// The database serves only as a null check; the table is found in the registry by the id's handle
// and cast to the type asked for.
template <class Table>
Table* tableOf(NcDbDatabase* db, NcDbObjectId id)
{
    return db ? Table::cast(ncdbregistry::find(id.handle())) : nullptr;
}

} // namespace

NcDbObjectId NcDbEntity::layerId() const
{
    NcDbDatabase* db = namingDatabase(this);
    NcDbObjectId id;
    // Without a database or a table the id goes back as default constructed; the status of the
    // lookup is not passed on.
    if (auto* table = db ? tableOf<NcDbLayerTable>(db, db->layerTableId()) : nullptr)
        table->getAt(m_layer.c_str(), id);
    return id;
}

// The layer must already stand in the table, as none is created here. The checks run from the
// argument to the database to the name, so each failure has its own status.
Nc::ErrorStatus NcDbEntity::setLayer(const wchar_t* name, bool doSubents, bool allowHiddenLayer)
{
    if (!name || !*name)
        return Nc::eInvalidInput;
    NcDbDatabase* db = namingDatabase(this);
    if (!db)
        return Nc::eNoDatabase;
    auto* table = tableOf<NcDbLayerTable>(db, db->layerTableId());
    NcDbObjectId id;
    if (!table || table->getAt(name, id) != Nc::eOk)
        return Nc::eKeyNotFound;
    auto* layer = NcDbLayerTableRecord::cast(ncdbregistry::find(id.handle()));
    // A name whose id leads to no layer record passes this test, and the caller's own text is then
    // kept below.
    if (layer && layer->isHidden() && !allowHiddenLayer)
        return Nc::eInvalidInput;
    m_layer = layer ? layer->sharedName() : NcDbSharedName(name);
    if (doSubents)
        applyToSubents(kSubentLayer);
    return Nc::eOk;
}

// No database is needed here: the registry finds the record by its handle, and an erased one
// counts as not found.
Nc::ErrorStatus NcDbEntity::setLayer(NcDbObjectId id, bool doSubents, bool allowHiddenLayer)
{
    auto* layer = NcDbLayerTableRecord::cast(ncdbregistry::find(id.handle()));
    if (!layer || layer->isErased())
        return Nc::eKeyNotFound;
    if (layer->isHidden() && !allowHiddenLayer)
        return Nc::eInvalidInput;
    m_layer = layer->sharedName();   // the record's own text: no copy of it per entity
    if (doSubents)
        applyToSubents(kSubentLayer);
    return Nc::eOk;
}

int NcDbEntity::colorIndex() const { return color().colorIndex(); }

Nc::ErrorStatus NcDbEntity::setColorIndex(int color, bool doSubents)
{
    // Both ends are allowed: 0 and 256 pass, -1 and 257 are refused with the old colour kept.
    if (color < 0 || color > 256)
        return Nc::eInvalidColorIndex;
    m_color = NcCmColor::fromIndex(color).packed();
    m_entityColorSet = true;
    if (doSubents)
        applyToSubents(kSubentColor);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbEntity::setColor(const NcCmColor& color, bool doSubents)
{
    m_color = color.packed();
    m_entityColorSet = true;
    if (doSubents)
        applyToSubents(kSubentColor);
    return Nc::eOk;
}

NcDbObjectId NcDbEntity::linetypeId() const
{
    NcDbDatabase* db = namingDatabase(this);
    NcDbObjectId id;
    if (auto* table = db ? tableOf<NcDbLinetypeTable>(db, db->linetypeTableId()) : nullptr)
        table->getAt(linetype().c_str(), id);
    return id;
}

Nc::ErrorStatus NcDbEntity::setLinetype(const wchar_t* name, bool doSubents)
{
    if (!name || !*name)
        return Nc::eInvalidInput;
    NcDbDatabase* db = namingDatabase(this);
    if (!db)
        return Nc::eNoDatabase;
    auto* table = tableOf<NcDbLinetypeTable>(db, db->linetypeTableId());
    NcDbObjectId id;
    if (!table || table->getAt(name, id) != Nc::eOk)
        return Nc::eKeyNotFound;
    m_linetype = NcDbLinetypeTableRecord::cast(ncdbregistry::find(id.handle()))->getName();
    if (doSubents)
        applyToSubents(kSubentLinetype);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbEntity::setLinetype(NcDbObjectId id, bool doSubents)
{
    auto* record = NcDbLinetypeTableRecord::cast(ncdbregistry::find(id.handle()));
    if (!record || record->isErased())
        return Nc::eKeyNotFound;
    m_linetype = record->getName();
    if (doSubents)
        applyToSubents(kSubentLinetype);
    return Nc::eOk;
}

// A null database falls back to the one names are checked against; when there is none either, the
// layer is "0".
void NcDbEntity::setDatabaseDefaults(NcDbDatabase* db)
{
    if (!db)
        db = namingDatabase(this);
    m_layer = db ? db->clayerNameHeld() : NcDbSharedName(L"0");
    m_color = NcCmColor().packed();
    m_entityColorSet = true;
    // Made on the first call and copied from then on, so the text is not built again for each
    // entity.
    static const NcDbSharedName byLayer(L"ByLayer");
    m_linetype = byLayer;
}

// The names are copied as they stand, with no lookup in this entity's tables. Visibility is copied
// too, but has no part in the mask given to the subentities.
Nc::ErrorStatus NcDbEntity::setPropertiesFrom(const NcDbEntity* other, bool doSubents)
{
    if (!other)
        return Nc::eNullObjectPointer;
    m_layer = other->m_layer;
    m_linetype = other->m_linetype;
    m_color = other->m_color;
    m_entityColorSet = other->m_entityColorSet;
    m_entityVisible = other->m_entityVisible;
    if (doSubents)
        applyToSubents(kSubentLayer | kSubentColor | kSubentLinetype);
    return Nc::eOk;
}

// There is no geometry at this level, so the matrix is ignored and the status tells the caller so.
Nc::ErrorStatus NcDbEntity::transformBy(const NcGeMatrix3d&) { return Nc::eNotApplicable; }

Nc::ErrorStatus NcDbEntity::getGeomExtents(NcDbExtents&) const { return Nc::eNotApplicable; }
