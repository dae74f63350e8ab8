/*
 * Keeps one drawing in memory, reads and writes its file, clones blocks into another drawing and
 * opens objects through transactions. Objects enter through addObject, which gives each a handle,
 * an owner and a place in the registry, where ids are later resolved; clear() undoes this and
 * destroys them. Tables are such objects too, and layers, linetypes and spaces are found in them
 * by name. The save calls meet in saveTo, which refuses to replace a file that another program
 * holds or has changed. Transactions form a stack, and ending one closes what was opened through
 * it.
 */
#include "NcDbDatabase.h"
#include "DrawingFileLock.h"
#include "DxfReader.h"
#include "DxfWriter.h"
#include "FileDigest.h"
#include "NcDbBlockReference.h"
#include "NcDbDrawingForgetter.h"
#include "NcDbForeign.h"
#include "NcDbSummaryInfo.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "ObjectArena.h"
#include "ObjectRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <future>
#include <limits>

NcDbDatabase::NcDbDatabase(bool buildDefaultDrawing, bool)
    : m_number(ncdbregistry::numberDatabase(this)), m_summary(std::make_unique<NcDbDatabaseSummaryInfo>()),
      m_foreign(std::make_unique<NcDbForeignDrawingData>())
{
    m_summary->setDatabase(this);
    if (buildDefaultDrawing)
        buildDefaults();
    // Building the defaults goes through addObject, which calls noteEdit, so the flag is lowered
    // last and a new drawing starts out unmodified.
    m_modified = false;
}

NcDbDatabase::~NcDbDatabase()
{
    // Told first, while the objects of the drawing still exist.
    NcDbDrawingForgetter::drawingGoes(this);
    releaseFileInternal();
    clear();
    // The number is given up last, because the objects that clear() destroys were attached under
    // it.
    ncdbregistry::forgetDatabase(m_number);
}

void NcDbDatabase::clear()
{
    // Destroying the manager ends its transactions and closes the objects open in them, so it has
    // to go while those objects are alive.
    m_transactions.reset();
    // All handles leave the registry before the first object is destroyed, so that no handle leads
    // to an object already gone.
    for (NcDbObject* o : m_objects)
        ncdbregistry::remove(o->objectId().handle());
    for (NcDbObject* o : m_objects)
        NcDbObject::Internal::destroy(o);
    m_objects.clear();
    m_arena.reset();   // after every object in it is destroyed
    // The table ids stay null until new tables are added; until then openTable answers
    // eNullObjectId.
    m_blockTable = m_layerTable = m_linetypeTable = m_ucsTable = m_viewportTable = NcDbObjectId();
    m_clayer = L"0";
    m_tilemode = 1;
    m_cvport = 2;
    m_anonymousCounter = 0;
    m_ucsOrigin = NcGePoint3d::kOrigin;
    m_ucsX = NcGeVector3d::kXAxis;
    m_ucsY = NcGeVector3d::kYAxis;
    m_currentViewport = 0;
    *m_summary = NcDbDatabaseSummaryInfo();
    m_summary->setDatabase(this);
    *m_foreign = NcDbForeignDrawingData();
}

NcDbObjectId NcDbDatabase::addObject(NcDbObject* object, NcDbObjectId owner)
{
    // The registry finds an object by its handle alone, whichever drawing it is in, so the number
    // is drawn from there and not from a counter of this drawing.
    const std::int64_t handle = ncdbregistry::newHandle();
    NcDbObject::Internal::attach(object, m_number, handle, owner.handle());
    // From here on the database owns the object: clear() destroys whatever is in this list.
    m_objects.push_back(object);
    ncdbregistry::add(handle, object);
    noteEdit();
    return NcDbObjectId(handle);
}

void* NcDbDatabase::arenaRoomInternal(std::size_t size, std::size_t alignment)
{
    // Made on first use. The room is given back as a whole in clear(), so nothing placed in it may
    // be used after that.
    if (!m_arena)
        m_arena = std::make_unique<NcDbObjectArena>();
    return m_arena->allocate(size, alignment);
}

NcDbObjectId NcDbDatabase::objectIdOfFileHandle(std::int64_t handle) const
{
    // Searches for the handle noted from a file, which is kept apart from the registry handle in
    // the id. Zero matches nothing, erased objects are passed over, and each call walks the list
    // of objects.
    if (handle != 0)
        for (const NcDbObject* o : m_objects)
            if (NcDbObject::Internal::fileHandle(o) == handle && !o->isErased())
                return o->objectId();
    return NcDbObjectId();
}

// Tables have no owner, hence the null id.
NcDbObjectId NcDbDatabase::addTable(NcDbSymbolTable* table) { return addObject(table, NcDbObjectId()); }

void NcDbDatabase::createEmptyTables()
{
    m_blockTable = addTable(new NcDbBlockTable);
    m_layerTable = addTable(new NcDbLayerTable);
    m_linetypeTable = addTable(new NcDbLinetypeTable);
    m_ucsTable = addTable(new NcDbUCSTable);
    m_viewportTable = addTable(new NcDbViewportTable);
}

void NcDbDatabase::buildDefaults()
{
    createEmptyTables();

    // Adds a record without the usual opening: the table is marked as open for write just around
    // add, then table and record are both closed. The name goes on first, so that the record does
    // not enter the table without it.
    auto addRecord = [](NcDbObjectId tableId, NcDbSymbolTableRecord* record, const wchar_t* name) {
        auto* table = NcDbSymbolTable::cast(ncdbregistry::find(tableId.handle()));
        record->setName(name);
        NcDbObject::Internal::setWriteOpen(table, true);
        NcDbObjectId id;
        table->add(id, record);
        NcDbObject::Internal::resetOpens(table);
        NcDbObject::Internal::resetOpens(record);
        return id;
    };
    // Linetypes come before layers, because layer 0 looks up Continuous by name in this table.
    for (const wchar_t* name : {L"ByBlock", L"ByLayer", L"Continuous"}) {
        auto* lt = new NcDbLinetypeTableRecord;
        if (std::wstring(name) == L"Continuous")
            lt->setComments(L"Solid line");
        addRecord(m_linetypeTable, lt, name);
    }
    auto* zero = new NcDbLayerTableRecord;
    zero->setLinetypeObjectId(continuousLinetype());
    addRecord(m_layerTable, zero, L"0");
    addRecord(m_blockTable, new NcDbBlockTableRecord, NCDB_MODEL_SPACE);
    addRecord(m_blockTable, new NcDbBlockTableRecord, NCDB_PAPER_SPACE);
    addRecord(m_viewportTable, new NcDbViewportTableRecord, L"*Active");
    m_clayer = L"0";
}

template <class T>
Nc::ErrorStatus NcDbDatabase::openTable(T*& table, NcDbObjectId id, NcDb::OpenMode mode)
{
    // Cleared first, so the caller holds a null pointer if there is no table to open.
    table = nullptr;
    if (id.isNull())
        return Nc::eNullObjectId;
    return ncdbOpenNcDbObject(table, id, mode);
}

// The type of the pointer selects the table; getBlockTable and the similar calls below forward to
// these overloads.
Nc::ErrorStatus NcDbDatabase::getSymbolTable(NcDbBlockTable*& t, NcDb::OpenMode m) { return openTable(t, m_blockTable, m); }
Nc::ErrorStatus NcDbDatabase::getSymbolTable(NcDbLayerTable*& t, NcDb::OpenMode m) { return openTable(t, m_layerTable, m); }
Nc::ErrorStatus NcDbDatabase::getSymbolTable(NcDbLinetypeTable*& t, NcDb::OpenMode m) { return openTable(t, m_linetypeTable, m); }
Nc::ErrorStatus NcDbDatabase::getSymbolTable(NcDbUCSTable*& t, NcDb::OpenMode m) { return openTable(t, m_ucsTable, m); }
Nc::ErrorStatus NcDbDatabase::getSymbolTable(NcDbViewportTable*& t, NcDb::OpenMode m) { return openTable(t, m_viewportTable, m); }
Nc::ErrorStatus NcDbDatabase::getBlockTable(NcDbBlockTable*& t, NcDb::OpenMode m) { return getSymbolTable(t, m); }
Nc::ErrorStatus NcDbDatabase::getLayerTable(NcDbLayerTable*& t, NcDb::OpenMode m) { return getSymbolTable(t, m); }
Nc::ErrorStatus NcDbDatabase::getLinetypeTable(NcDbLinetypeTable*& t, NcDb::OpenMode m) { return getSymbolTable(t, m); }
Nc::ErrorStatus NcDbDatabase::getUCSTable(NcDbUCSTable*& t, NcDb::OpenMode m) { return getSymbolTable(t, m); }
Nc::ErrorStatus NcDbDatabase::getViewportTable(NcDbViewportTable*& t, NcDb::OpenMode m) { return getSymbolTable(t, m); }

namespace {

NcDbObjectId recordId(NcDbObjectId tableId, const wchar_t* name)
{
    auto* table = NcDbSymbolTable::cast(ncdbregistry::find(tableId.handle()));
    // Stays null when the table does not exist.
    NcDbObjectId id;
    if (table)
        table->getAt(name, id);
    return id;
}

} // namespace

NcDbObjectId NcDbDatabase::modelSpaceId() const { return recordId(m_blockTable, NCDB_MODEL_SPACE); }
NcDbObjectId NcDbDatabase::paperSpaceId() const { return recordId(m_blockTable, NCDB_PAPER_SPACE); }
// Tilemode 0 selects paper space; other values, such as the 1 set by clear(), select model space.
NcDbObjectId NcDbDatabase::currentSpaceId() const { return m_tilemode == 0 ? paperSpaceId() : modelSpaceId(); }
NcDbObjectId NcDbDatabase::layerZero() const { return recordId(m_layerTable, L"0"); }
NcDbObjectId NcDbDatabase::byLayerLinetype() const { return recordId(m_linetypeTable, L"ByLayer"); }
NcDbObjectId NcDbDatabase::byBlockLinetype() const { return recordId(m_linetypeTable, L"ByBlock"); }
NcDbObjectId NcDbDatabase::continuousLinetype() const { return recordId(m_linetypeTable, L"Continuous"); }
// The current layer is kept as a name and looked up on each call, so no id has to be kept in step
// with the table.
NcDbObjectId NcDbDatabase::clayer() const { return recordId(m_layerTable, m_clayer.c_str()); }

Nc::ErrorStatus NcDbDatabase::setClayer(NcDbObjectId layerId)
{
    auto* layer = NcDbLayerTableRecord::cast(ncdbregistry::find(layerId.handle()));
    // A layer of another drawing is refused, since only its name would be kept and then looked up
    // in this drawing's table.
    if (!layer || layer->isErased() || layer->database() != this)
        return Nc::eKeyNotFound;
    m_clayer = layer->getName();
    noteEdit();
    return Nc::eOk;
}

void NcDbDatabase::getUcs(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis) const
{
    origin = m_ucsOrigin;
    xAxis = m_ucsX;
    yAxis = m_ucsY;
}

void NcDbDatabase::setUcs(const NcGePoint3d& origin, const NcGeVector3d& xAxis, const NcGeVector3d& yAxis)
{
    m_ucsOrigin = origin;
    // Only the direction is kept: an x axis of (2,0,0) is stored as (1,0,0).
    m_ucsX = xAxis.normal();
    m_ucsY = yAxis.normal();
    noteEdit();
}

Nc::ErrorStatus NcDbDatabase::addNcDbObject(NcDbObjectId& id, NcDbObject* object)
{
    if (!object)
        return Nc::eNullObjectPointer;
    // An object may be listed in one drawing only, as each drawing destroys what it lists.
    if (object->database())
        return Nc::eAlreadyInDb;
    id = addObject(object, NcDbObjectId());
    // The object is left open for write, so the caller has to close it.
    NcDbObject::Internal::setWriteOpen(object, true);
    return Nc::eOk;
}

std::wstring NcDbDatabase::nextAnonymousBlockName()
{
    auto* table = NcDbBlockTable::cast(ncdbregistry::find(m_blockTable.handle()));
    std::wstring name;
    // A file may hold the highest number already: the count then starts again, past the names taken.
    do {
        // With the count at 4 and *U5 taken, the result is *U6. At the largest int the count goes
        // back to 1, because adding one would overflow.
        m_anonymousCounter = m_anonymousCounter == std::numeric_limits<int>::max() ? 1 : m_anonymousCounter + 1;
        name = L"*U" + std::to_wstring(m_anonymousCounter);
    } while (table && table->has(name.c_str()));
    return name;
}

NcDbDatabaseSummaryInfo& NcDbDatabase::summaryInfo() { return *m_summary; }

NcDbTransactionManager* NcDbDatabase::transactionManager()
{
    // Made on first use and dropped by clear(), so a pointer to it does not outlive the reading of
    // another file.
    if (!m_transactions)
        m_transactions = std::make_unique<NcDbTransactionManager>(this);
    return m_transactions.get();
}

// ---------------------------------------------------------------- files

namespace {

std::string fileDigest(QIODevice& file)
{
    FileDigest hash;
    // A failed read gives an empty string. saveTo compares it with a digest that is not empty, so
    // there the failure counts as a change.
    return hash.add(file) ? hash.hex() : std::string();
}

bool sameFile(const QString& a, const QString& b)
{
    // Compares absolute paths as text: a relative and a full name of one file match, a symbolic
    // link and its target do not.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

Nc::ErrorStatus NcDbDatabase::getFilename(const wchar_t*& fileName) const
{
    // Points into m_fileName, so the pointer is good only while that string is unchanged.
    fileName = m_fileName.c_str();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbDatabase::readDwgFile(const wchar_t* fileName, int, bool, const wchar_t*)
{
    m_lastError.clear();
    if (!fileName || !*fileName) {
        m_lastError = L"No file name";
        return Nc::eInvalidInput;
    }
    const QString path = QString::fromWCharArray(fileName);
    QFile file(path);
    if (!file.exists()) {
        m_lastError = (QStringLiteral("File not found: ") + path).toStdWString();
        return Nc::eFileNotFound;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_lastError = (QStringLiteral("Cannot open file: ") + path).toStdWString();
        return Nc::eFileAccessErr;
    }
    // The checks above come first, so that a missing file or one that cannot be opened leaves the
    // current drawing as it was. From here on its content is gone.
    clear();
    std::wstring error;
    FileDigest digest;
    if (!NcDbDxfReader::read(file, *this, error, &digest)) {
        // Drops the part that was read before the failure.
        clear();
        m_lastError = (path + QStringLiteral(": ")).toStdWString() + error;
        return Nc::eBadDwgFile;
    }
    m_fileName = fileName;
    // Kept so that saveTo can tell whether the file on disk is still the one that was read.
    m_fileDigest = digest.hex();
    m_modified = false;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbDatabase::saveAs(const wchar_t* fileName, const void*)
{
    return saveTo(fileName, nullptr);
}

Nc::ErrorStatus NcDbDatabase::saveAs(const wchar_t* fileName, QByteArray& written)
{
    written.clear();
    // Gathers the pieces offered during the save; a false answer or an empty piece ends the loop.
    const Nc::ErrorStatus status = saveTo(fileName, [&](std::int64_t size, const SavedPieces& pieces) {
        written.reserve(int(size));
        QByteArray piece;
        while (pieces(&piece) && !piece.isEmpty())
            written += piece;
    });
    // After a failed save the caller gets an empty buffer, not the pieces gathered so far.
    if (status != Nc::eOk)
        written.clear();
    return status;
}

Nc::ErrorStatus NcDbDatabase::saveAs(const wchar_t* fileName, const WhileSaving& whileWriting)
{
    return saveTo(fileName, whileWriting);
}

Nc::ErrorStatus NcDbDatabase::saveTo(const wchar_t* fileName, const WhileSaving& whileWriting)
{
    m_lastError.clear();
    if (!fileName || !*fileName)
        return Nc::eInvalidInput;
    const QString path = QString::fromWCharArray(fileName);
    // The read-only flag and the check for foreign changes concern only the drawing's own file;
    // saving under another name passes both.
    const bool ownFile = !m_fileName.empty() && sameFile(path, QString::fromStdWString(m_fileName));
    DrawingLockHolder holder;
    if (ownFile && m_readOnly) {
        m_lastError = (m_forcedReadOnly
                           ? QStringLiteral("Чертеж %1 открыт только для чтения и не сохранен. Сохраните чертеж под "
                                            "другим именем.")
                           : QStringLiteral("Чертеж %1 открыт только для чтения и не сохранен: его файл открыт для записи "
                                            "другой программой. Сохраните чертеж под другим именем."))
                          .arg(path)
                          .toStdWString();
        return Nc::eFileAccessErr;
    }
    if (DrawingFileLock::heldElsewhere(path, &holder)) {
        m_lastError = QStringLiteral("Чертеж не сохранен: файл %1 открыт для записи (%2). "
                                     "Сохраните чертеж под другим именем.")
                          .arg(path, holder.describe())
                          .toStdWString();
        return Nc::eFileAccessErr;
    }
    // Whether another program changed the file since the drawing was read from it or saved to it:
    // the file is read while the drawing is written, and the answer asked before it is replaced.
    std::future<bool> changedElsewhere;
    // The thread works on its own copies of path and digest and touches nothing in the database.
    // If saveTo returns early, the destructor of the future waits for the thread to finish.
    if (ownFile && !m_fileDigest.empty())
        changedElsewhere = std::async(std::launch::async, [path, kept = m_fileDigest] {
            QFile onDisk(path);
            // A file that cannot be opened, for example because it was removed, counts as
            // unchanged.
            return onDisk.open(QIODevice::ReadOnly) && fileDigest(onDisk) != kept;
        });
    bool changed = false;
    const auto mayReplace = [&] {
        // A future gives its result only once and is no longer valid afterwards. Keeping the
        // answer in changed lets mayReplace be asked again after the writer has asked it.
        if (changedElsewhere.valid())
            changed = changedElsewhere.get();
        return !changed;
    };
    const auto refuseChanged = [&] {
        m_lastError = QStringLiteral("Чертеж не сохранен: файл %1 изменен другой программой после того, как "
                                     "чертеж был открыт. Сохраните чертеж под другим именем.")
                          .arg(path)
                          .toStdWString();
        return Nc::eFileAccessErr;
    };
    // A new claim is needed only if claimFileInternal has switched claiming on and this path is
    // not the one already held.
    const bool claimNew = m_claimsFile && !(!m_claimedFile.empty() && sameFile(path, QString::fromStdWString(m_claimedFile)));
    if (claimNew && !DrawingFileLock::acquire(path, &holder)) {
        // If the file was also changed by another program, that is reported in preference to the
        // lock.
        if (!mayReplace())
            return refuseChanged();
        m_lastError = QStringLiteral("Чертеж не сохранен: файл %1 открыт для записи (%2). "
                                     "Сохраните чертеж под другим именем.")
                          .arg(path, holder.describe())
                          .toStdWString();
        return Nc::eFileAccessErr;
    }
    std::wstring error;
    FileDigest digest;
    if (!NcDbDxfWriter::writeFile(*this, path, error, &digest, mayReplace, whileWriting)) {
        // The new claim is given back, while an earlier one, still named in m_claimedFile, stays
        // in force.
        if (claimNew)
            DrawingFileLock::release(path);
        if (!mayReplace())   // said first, as when the file is read before the drawing is written
            return refuseChanged();
        m_lastError = error;
        return Nc::eFileWriteError;
    }
    // The old claim goes only after the new file is written. Going from A to B, B is claimed and
    // written, then A is released. The drawing now has a file of its own to write to, so the
    // read-only flags are lowered.
    if (claimNew) {
        if (!m_claimedFile.empty())
            DrawingFileLock::release(QString::fromStdWString(m_claimedFile));
        m_claimedFile = fileName;
        m_readOnly = m_forcedReadOnly = false;
    }
    // The digest of what was just written is the base for the next check, so the drawing's own
    // save is not taken for a foreign change.
    m_fileDigest = digest.hex();
    m_fileName = fileName;
    m_modified = false;
    return Nc::eOk;
}

bool NcDbDatabase::claimFileInternal(std::wstring& message)
{
    // Set before the early return, so that a drawing without a file name claims its file on the
    // first save.
    m_claimsFile = true;
    // Having nothing to claim counts as success: no file name, a claim already held, or read-only
    // mode forced.
    if (m_fileName.empty() || !m_claimedFile.empty() || m_forcedReadOnly)
        return true;
    const QString path = QString::fromStdWString(m_fileName);
    DrawingLockHolder holder;
    if (!DrawingFileLock::acquire(path, &holder)) {
        // saveTo now refuses the drawing's own file. m_claimsFile stays set, so saving under
        // another name claims that file and lifts the flag.
        m_readOnly = true;
        message = QStringLiteral("Чертеж %1 открыт только для чтения: его редактирует %2")
                      .arg(path, holder.describe())
                      .toStdWString();
        return false;
    }
    m_claimedFile = m_fileName;
    return true;
}

void NcDbDatabase::releaseFileInternal()
{
    if (!m_claimedFile.empty())
        DrawingFileLock::release(QString::fromStdWString(m_claimedFile));
    m_claimedFile.clear();
    // Later saves take no claim until claimFileInternal is called again.
    m_claimsFile = false;
}

Nc::ErrorStatus NcDbDatabase::save()
{
    if (m_fileName.empty())
        return Nc::eFileNotFound;
    // A copy, because saveTo assigns m_fileName from the pointer it is given, and that should not
    // point into the same string.
    const std::wstring name = m_fileName;
    return saveAs(name.c_str());
}

// ---------------------------------------------------------------- cloning

bool NcDbIdMapping::compute(NcDbObjectId from, NcDbObjectId& to) const
{
    // An id that is not in the map leaves to as it was, so the result must be tested first.
    auto it = m_map.find(from);
    if (it == m_map.end())
        return false;
    to = it->second;
    return true;
}

namespace {

// Copies one entity (and a block reference's attributes) into a block of another database.
void cloneEntityInto(const NcDbEntity* source, NcDbBlockTableRecord* target, NcDbIdMapping& idMap)
{
    auto* copy = static_cast<NcDbEntity*>(source->clone());
    auto* sourceRef = NcDbBlockReference::cast(source);
    // addObject stores the owner but does not touch the owner's list of entities, so the id is
    // entered there by hand.
    NcDbObjectId newId = target->database()->addObject(copy, target->objectId());
    target->mutableEntityIds().push_back(newId);
    idMap.assign(source->objectId(), newId);
    if (sourceRef) {
        auto* refCopy = NcDbBlockReference::cast(copy);
        // Attributes are objects with ids of their own, so each is cloned and mapped separately;
        // erased ones are left behind.
        for (const NcDbObjectId& attId : sourceRef->attributeIds()) {
            auto* att = NcDbAttribute::cast(ncdbregistry::find(attId.handle()));
            if (!att || att->isErased())
                continue;
            auto* attCopy = static_cast<NcDbAttribute*>(att->clone());
            NcDbObject::Internal::setWriteOpen(refCopy, true);
            NcDbObjectId attNew;
            refCopy->appendAttribute(attNew, attCopy);
            NcDbObject::Internal::resetOpens(attCopy);
            NcDbObject::Internal::resetOpens(refCopy);
            idMap.assign(attId, attNew);
        }
    }
}

} // namespace

Nc::ErrorStatus NcDbDatabase::wblockCloneObjects(const NcDbObjectIdArray& ids, NcDbObjectId owner, NcDbIdMapping& idMap,
                                                 NcDb::DuplicateRecordCloning drc)
{
    // owner is the block table of the receiving drawing, and ids are block records of this one.
    // Records come first, then their entities, then blocks they refer to, and last the references
    // and layers are put right.
    auto* destTable = NcDbBlockTable::cast(ncdbregistry::find(owner.handle()));
    if (!destTable || !destTable->database())
        return Nc::eInvalidInput;
    NcDbDatabase* dest = destTable->database();
    // First the records, so that references inside the cloned blocks can be pointed at the new ones.
    std::vector<std::pair<const NcDbBlockTableRecord*, NcDbBlockTableRecord*>> pairs;
    for (const NcDbObjectId& id : ids) {
        auto* source = NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle()));
        if (!source || source->database() != this)
            return Nc::eInvalidInput;
        if (source->isErased() || source->isLayout())
            continue;
        NcDbObjectId existingId;
        NcDbBlockTableRecord* target = nullptr;
        if (destTable->getAt(source->getName().c_str(), existingId) == Nc::eOk) {
            // Unless replacement is asked for, a name already present wins: the id is mapped to
            // the existing block, and as it does not enter pairs, no entities are copied into it.
            if (drc != NcDb::kDrcReplace) {
                idMap.assign(id, existingId);
                continue;
            }
            target = NcDbBlockTableRecord::cast(ncdbregistry::find(existingId.handle()));
            // The content is exchanged in place below, so a record that is open at the moment is
            // refused.
            if (NcDbObject::Internal::isOpen(target))
                return Nc::eWasOpenForWrite;
            // The replaced definition loses its entities; references to it now show the new contents.
            for (const NcDbObjectId& entityId : target->entityIds()) {
                // Marked as erased, not destroyed: the objects stay in the receiving database's
                // list until its clear().
                if (NcDbObject* e = ncdbregistry::find(entityId.handle()))
                    NcDbObject::Internal::setErased(e, true);
            }
            target->mutableEntityIds().clear();
            NcDbObject::Internal::setWriteOpen(target, true);
            target->setOrigin(source->origin());
            target->setComments(source->comments().c_str());
            NcDbObject::Internal::resetOpens(target);
            target->setDynamicProperties(source->dynamicProperties());
        } else {
            target = static_cast<NcDbBlockTableRecord*>(source->clone());
            NcDbObject::Internal::setWriteOpen(destTable, true);
            NcDbObjectId newId;
            const Nc::ErrorStatus es = destTable->add(newId, target);
            NcDbObject::Internal::resetOpens(destTable);
            if (es != Nc::eOk) {
                // The table did not take the record, so it still has to be freed here.
                delete target;
                return es;
            }
            NcDbObject::Internal::resetOpens(target);
        }
        idMap.assign(id, target->objectId());
        pairs.emplace_back(source, target);
    }
    for (auto& [source, target] : pairs) {
        for (const NcDbObjectId& entityId : source->entityIds()) {
            auto* entity = NcDbEntity::cast(ncdbregistry::find(entityId.handle()));
            if (entity && !entity->isErased())
                cloneEntityInto(entity, target, idMap);
        }
    }
    // Blocks that the cloned ones reference but that were not asked for (anonymous instances above all)
    // come along, so that no reference is left pointing into this drawing.
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // pairs grows inside this loop, which is why it runs by index. If A refers to B and B to
        // C, A brings in B, and when k reaches B it brings in C. The cloned references still name
        // the source blocks, as they are redirected only in the last pass.
        const std::vector<NcDbObjectId> entities = pairs[k].second->entityIds();
        for (const NcDbObjectId& entityId : entities) {
            auto* ref = NcDbBlockReference::cast(ncdbregistry::find(entityId.handle()));
            NcDbObjectId mapped;
            // Blocks that were asked for or brought in earlier are already mapped, so a block
            // referred to many times is copied once and blocks cannot pull each other in
            // endlessly.
            if (!ref || idMap.compute(ref->blockTableRecord(), mapped))
                continue;
            auto* nested = NcDbBlockTableRecord::cast(ncdbregistry::find(ref->blockTableRecord().handle()));
            if (!nested || nested->database() != this || nested->isErased() || nested->isLayout())
                continue;
            NcDbObjectId existingId;
            // A named block found in the destination is used as it stands, whatever drc says.
            // Anonymous names are not compared, since *U1 in two drawings can be two different
            // blocks.
            if (!nested->isAnonymous() && destTable->getAt(nested->getName().c_str(), existingId) == Nc::eOk) {
                idMap.assign(nested->objectId(), existingId);
                continue;
            }
            auto* copy = static_cast<NcDbBlockTableRecord*>(nested->clone());
            // The new name is set before add, so that it cannot clash with one in the destination
            // table.
            if (nested->isAnonymous())
                copy->setName(dest->nextAnonymousBlockName().c_str());
            NcDbObject::Internal::setWriteOpen(destTable, true);
            NcDbObjectId copyId;
            const Nc::ErrorStatus es = destTable->add(copyId, copy);
            NcDbObject::Internal::resetOpens(destTable);
            if (es != Nc::eOk) {
                delete copy;
                return es;
            }
            NcDbObject::Internal::resetOpens(copy);
            idMap.assign(nested->objectId(), copyId);
            // Queues the copy, so that its own references are followed and the last pass covers
            // it.
            pairs.emplace_back(nested, copy);
            for (const NcDbObjectId& id : nested->entityIds()) {
                auto* entity = NcDbEntity::cast(ncdbregistry::find(id.handle()));
                if (entity && !entity->isErased())
                    cloneEntityInto(entity, copy, idMap);
            }
        }
    }
    // Nested references and anonymous instances point at the clones; missing layers are created.
    for (auto& [source, target] : pairs) {
        NcDbObjectId mapped;
        if (idMap.compute(target->dynamicBlockDefinitionId(), mapped))
            target->setDynamicBlockDefinitionId(mapped);
        for (const NcDbObjectId& entityId : target->entityIds()) {
            auto* entity = NcDbEntity::cast(ncdbregistry::find(entityId.handle()));
            if (auto* ref = NcDbBlockReference::cast(entity)) {
                if (idMap.compute(ref->blockTableRecord(), mapped))
                    ref->setBlockTableRecord(mapped);
            }
            auto* layers = NcDbLayerTable::cast(ncdbregistry::find(dest->layerTableId().handle()));
            // Entities name their layer by text. Once a missing layer has been added, the next
            // entity on it finds it here, so it is created only once.
            if (entity && layers && !layers->has(entity->layer().c_str())) {
                auto* sourceLayers = NcDbLayerTable::cast(ncdbregistry::find(m_layerTable.handle()));
                NcDbObjectId sourceLayerId;
                NcDbLayerTableRecord* copy = nullptr;
                if (sourceLayers && sourceLayers->getAt(entity->layer().c_str(), sourceLayerId) == Nc::eOk)
                    copy = static_cast<NcDbLayerTableRecord*>(ncdbregistry::find(sourceLayerId.handle())->clone());
                else {
                    // The source has no such layer either, so a new record gets just the name.
                    copy = new NcDbLayerTableRecord;
                    copy->setName(entity->layer().c_str());
                }
                // A cloned layer would still carry a linetype id of the source drawing, so it is
                // given the destination's Continuous.
                copy->setLinetypeObjectId(dest->continuousLinetype());
                NcDbObject::Internal::setWriteOpen(layers, true);
                if (layers->add(copy) != Nc::eOk)
                    delete copy;
                else
                    NcDbObject::Internal::resetOpens(copy);
                NcDbObject::Internal::resetOpens(layers);
            }
        }
    }
    return Nc::eOk;
}

// ---------------------------------------------------------------- transactions

NcDbTransactionManager::~NcDbTransactionManager()
{
    // Ends the transactions still running, innermost first, so that the objects opened in them are
    // closed.
    while (!m_stack.empty())
        endTransaction();
}

NcDbTransaction* NcDbTransactionManager::startTransaction()
{
    // The manager owns the transaction; the returned pointer is dead once endTransaction has ended
    // it.
    m_stack.push_back(new NcDbTransaction);
    return m_stack.back();
}

Nc::ErrorStatus NcDbTransactionManager::endTransaction()
{
    if (m_stack.empty())
        return Nc::eNotApplicable;
    NcDbTransaction* t = m_stack.back();
    m_stack.pop_back();
    t->closeAll();
    delete t;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTransactionManager::abortTransaction() { return endTransaction(); }

Nc::ErrorStatus NcDbTransactionManager::getObject(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode,
                                                  bool openErased)
{
    // Outside a transaction nothing would close the object later, so none is opened and the caller
    // gets null.
    if (m_stack.empty()) {
        object = nullptr;
        return Nc::eNotApplicable;
    }
    if (id.database() != m_db) {
        object = nullptr;
        return Nc::eInvalidInput;
    }
    // The innermost transaction notes the object, so it is closed when that one ends, even if
    // outer ones go on.
    return m_stack.back()->getObject(object, id, mode, openErased);
}

Nc::ErrorStatus NcDbTransaction::getObject(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased)
{
    const Nc::ErrorStatus es = ncdbOpenObject(object, id, mode, openErased);
    // Only a successful open is noted. An object opened twice is listed twice, so each open gets
    // its own close.
    if (es == Nc::eOk)
        m_opened.push_back(object);
    return es;
}

void NcDbTransaction::closeAll()
{
    // Closes in the reverse order of opening, so that the latest open is undone first.
    for (auto it = m_opened.rbegin(); it != m_opened.rend(); ++it)
        (*it)->close();
    m_opened.clear();
}
