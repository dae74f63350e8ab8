#pragma once

// A drawing: the object table, symbol tables, header settings and summary information.
// Files are read and written as DXF text, whatever their names end with.

#include "NcDbObject.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class NcDbBlockTable;
class QByteArray;
class NcDbDictionary;
class NcDbLayerTable;
class NcDbLinetypeTable;
class NcDbUCSTable;
class NcDbViewportTable;
class NcDbSymbolTable;
class NcDbDatabaseSummaryInfo;
class NcDbObjectArena;
class NcDbTransactionManager;
struct NcDbForeignDrawingData;

// Old and new ids of a clone operation.
class NcDbIdMapping {
public:
    void assign(NcDbObjectId from, NcDbObjectId to) { m_map[from] = to; }
    bool compute(NcDbObjectId from, NcDbObjectId& to) const;
    int numPairs() const { return int(m_map.size()); }
    const std::map<NcDbObjectId, NcDbObjectId>& pairs() const { return m_map; }

private:
    std::map<NcDbObjectId, NcDbObjectId> m_map;
};

class NcDbDatabase {
public:
    // buildDefaultDrawing: model and paper space, layer "0", line types, "*ACTIVE" viewport.
    // Without it the database is empty until a file is read into it.
    explicit NcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~NcDbDatabase();
    NcDbDatabase(const NcDbDatabase&) = delete;
    NcDbDatabase& operator=(const NcDbDatabase&) = delete;

    // Reads a drawing into this database (its previous contents are dropped). A damaged file leaves an
    // empty drawing and eBadDwgFile, a missing one eFileNotFound; lastFileError() says what went wrong.
    Nc::ErrorStatus readDwgFile(const wchar_t* fileName, int shareMode = NcDb::kForReadAndReadShare,
                                bool allowCPConversion = false, const wchar_t* password = nullptr);
    // Writes the drawing atomically (temporary file renamed into place) and takes the new name.
    Nc::ErrorStatus saveAs(const wchar_t* fileName, const void* securityParams = nullptr);
    // As saveAs, giving the bytes written to the file, gathered from its pieces as the file is
    // written (see below): a caller that wants them all need not read the file back.
    Nc::ErrorStatus saveAs(const wchar_t* fileName, QByteArray& written);
    // The bytes a save wrote, handed on a piece at a time: each call gives the next piece, an empty
    // one once all were given; false when they could not be read (the save then fails).
    using SavedPieces = std::function<bool(QByteArray* piece)>;
    using WhileSaving = std::function<void(std::int64_t size, const SavedPieces& pieces)>;
    // As saveAs, calling `whileWriting` with the size of the drawing written and its pieces once it
    // is written and may replace the file, while another thread writes the file: a caller sends
    // the bytes on meanwhile, a piece at a time (the drawing is never held whole), and learns from
    // the status, once the call returns, whether the file took them. A save refused or failed
    // before then does not call it.
    Nc::ErrorStatus saveAs(const wchar_t* fileName, const WhileSaving& whileWriting);
    Nc::ErrorStatus save();
    Nc::ErrorStatus getFilename(const wchar_t*& fileName) const;
    std::wstring filename() const { return m_fileName; }
    std::wstring lastFileError() const { return m_lastError; }

    // Edits since the drawing was read or last saved (write opens, new objects, header settings;
    // not the summary information, which holds stamps written again on every open).
    bool isModified() const { return m_modified; }
    // Internal: notes an edit.
    void noteEdit()
    {
        m_modified = true;
        ++m_edits;
    }
    // How many edits were noted since the drawing was made (saving does not reset it): a command
    // that leaves it as it was did not change the drawing.
    std::uint64_t editCount() const { return m_edits; }
    // Opened while another program had its file open for writing, or opened read-only on purpose:
    // the drawing cannot be saved to that file, only under another name.
    bool isReadOnly() const { return m_readOnly; }
    // Internal (documents): opened read-only on purpose; the file is not marked as in use.
    void setReadOnlyInternal() { m_readOnly = m_forcedReadOnly = true; }
    // Internal (documents): marks the drawing's file as in use by this program while the document
    // is open, and the file it is saved to from then on. False with a message naming the holder
    // when another program has the file open for writing: the drawing is then read-only.
    bool claimFileInternal(std::wstring& message);
    // Internal (documents): the document is closed, the mark goes.
    void releaseFileInternal();

    Nc::ErrorStatus getSymbolTable(NcDbBlockTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getSymbolTable(NcDbLayerTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getSymbolTable(NcDbLinetypeTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getSymbolTable(NcDbUCSTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getSymbolTable(NcDbViewportTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getBlockTable(NcDbBlockTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getLayerTable(NcDbLayerTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getLinetypeTable(NcDbLinetypeTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getUCSTable(NcDbUCSTable*& table, NcDb::OpenMode mode = NcDb::kForRead);
    Nc::ErrorStatus getViewportTable(NcDbViewportTable*& table, NcDb::OpenMode mode = NcDb::kForRead);

    NcDbObjectId blockTableId() const { return m_blockTable; }
    NcDbObjectId layerTableId() const { return m_layerTable; }
    NcDbObjectId linetypeTableId() const { return m_linetypeTable; }
    NcDbObjectId UCSTableId() const { return m_ucsTable; }
    NcDbObjectId viewportTableId() const { return m_viewportTable; }
    NcDbObjectId modelSpaceId() const;
    NcDbObjectId paperSpaceId() const;
    NcDbObjectId currentSpaceId() const;   // model space when TILEMODE is 1, else paper space
    NcDbObjectId layerZero() const;
    NcDbObjectId byLayerLinetype() const;
    NcDbObjectId byBlockLinetype() const;
    NcDbObjectId continuousLinetype() const;

    // Header settings.
    NcDbObjectId clayer() const;
    Nc::ErrorStatus setClayer(NcDbObjectId layerId);
    std::wstring clayerName() const { return m_clayer; }
    // The same as new entities hold it (see NcDbEntity::setDatabaseDefaults): a drawing read gives
    // each of its million attributes the current layer before their own.
    const NcDbSharedName& clayerNameHeld() const { return m_clayer; }
    int tilemode() const { return m_tilemode; }
    void setTilemode(int mode) { m_tilemode = mode; noteEdit(); }
    int cvport() const { return m_cvport; }
    void setCvport(int viewport) { m_cvport = viewport; noteEdit(); }
    // The current user coordinate system.
    void getUcs(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis) const;
    void setUcs(const NcGePoint3d& origin, const NcGeVector3d& xAxis, const NcGeVector3d& yAxis);
    // The paper-space viewport the user works in (null when none).
    NcDbObjectId currentViewportId() const { return NcDbObjectId(m_currentViewport); }
    void setCurrentViewportId(NcDbObjectId id) { m_currentViewport = id.handle(); noteEdit(); }

    // The drawing's dictionary of groups, created when missing.
    Nc::ErrorStatus getGroupDictionary(NcDbDictionary*& dictionary, NcDb::OpenMode mode = NcDb::kForRead);
    NcDbObjectId groupDictionaryId() const;   // null while the drawing has none
    void setGroupDictionaryIdInternal(NcDbObjectId id) { m_groupDictionary = id.handle(); }

    // Adds an object that is owned by no symbol table or block (dictionaries and the like).
    Nc::ErrorStatus addNcDbObject(NcDbObjectId& id, NcDbObject* object);

    // Clones block table records of this database into the block table of another (owner),
    // with their entities; kDrcReplace replaces same-named records there, kDrcIgnore keeps them.
    Nc::ErrorStatus wblockCloneObjects(const NcDbObjectIdArray& ids, NcDbObjectId owner, NcDbIdMapping& idMap,
                                       NcDb::DuplicateRecordCloning drc);

    NcDbTransactionManager* transactionManager();

    // Summary information lives with the database (see NcDbSummaryInfo.h).
    NcDbDatabaseSummaryInfo& summaryInfo();

    // Internal: what the drawing keeps of its file for the records it does not interpret (NcDbForeign.h).
    NcDbForeignDrawingData& foreignData() { return *m_foreign; }
    const NcDbForeignDrawingData& foreignData() const { return *m_foreign; }

    // The object that has this handle in the drawing's file (as read, or given by a save), null
    // when none: the handle a user reads in the file names the object in later sessions too.
    NcDbObjectId objectIdOfFileHandle(std::int64_t handle) const;

    // Every object of the drawing in creation order, erased ones included.
    std::size_t objectCount() const { return m_objects.size(); }
    NcDbObject* objectAt(std::size_t index) const { return m_objects[index]; }

    // Internal: adds an object to the object table, owned by the owner given.
    NcDbObjectId addObject(NcDbObject* object, NcDbObjectId owner);
    // Internal: drops everything (before a file is read into the database).
    void clear();
    // Internal: room for as many more objects in the object table, taken at once rather than grown
    // by copying (a reader that knows how many the file holds).
    void reserveObjectsInternal(std::size_t more) { m_objects.reserve(m_objects.size() + more); }
    // Internal: room for an object a file reader makes for this drawing, given back at once with
    // the others when the drawing drops its objects (see ObjectArena.h); the object made in it is
    // marked so (NcDbObject::Internal::markInArena) before the drawing takes it.
    void* arenaRoomInternal(std::size_t size, std::size_t alignment);
    // Internal: the next anonymous block name ("*U1", "*U2", ...).
    std::wstring nextAnonymousBlockName();
    void setFilenameInternal(const std::wstring& name) { m_fileName = name; }
    // Internal: the five symbol tables, empty (the file reader fills them).
    void createEmptyTables();
    // Internal: anonymous names made later continue after this number.
    void noteAnonymousNumber(int n) { m_anonymousCounter = std::max(m_anonymousCounter, n); }

private:
    Nc::ErrorStatus saveTo(const wchar_t* fileName, const WhileSaving& whileWriting = nullptr);
    void buildDefaults();
    NcDbObjectId addTable(NcDbSymbolTable* table);
    template <class T>
    Nc::ErrorStatus openTable(T*& table, NcDbObjectId id, NcDb::OpenMode mode);

    std::uint16_t m_number = 0;   // what its objects hold for it (see ncdbregistry::numberDatabase)
    std::vector<NcDbObject*> m_objects;   // the drawing's own: destroyed by clear()
    std::unique_ptr<NcDbObjectArena> m_arena;   // null until a reader asks for room
    NcDbObjectId m_blockTable, m_layerTable, m_linetypeTable, m_ucsTable, m_viewportTable;
    std::wstring m_fileName, m_lastError;
    NcDbSharedName m_clayer = L"0";
    int m_tilemode = 1, m_cvport = 2, m_anonymousCounter = 0;
    NcGePoint3d m_ucsOrigin;
    NcGeVector3d m_ucsX = NcGeVector3d::kXAxis, m_ucsY = NcGeVector3d::kYAxis;
    std::int64_t m_currentViewport = 0;
    std::int64_t m_groupDictionary = 0;
    std::unique_ptr<NcDbDatabaseSummaryInfo> m_summary;
    std::unique_ptr<NcDbTransactionManager> m_transactions;
    std::unique_ptr<NcDbForeignDrawingData> m_foreign;
    bool m_modified = false;
    std::uint64_t m_edits = 0;
    // The file as read or last saved (a digest of its bytes), to see changes made by others.
    std::string m_fileDigest;
    bool m_claimsFile = false, m_readOnly = false, m_forcedReadOnly = false;
    std::wstring m_claimedFile;
};

// Transactions over one database: objects got through a transaction are closed when it ends.
class NcDbTransaction;
class NcDbTransactionManager {
public:
    explicit NcDbTransactionManager(NcDbDatabase* db) : m_db(db) {}
    ~NcDbTransactionManager();
    NcDbTransaction* startTransaction();
    Nc::ErrorStatus endTransaction();
    Nc::ErrorStatus abortTransaction();
    int numActiveTransactions() const { return int(m_stack.size()); }
    NcDbTransaction* topTransaction() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    Nc::ErrorStatus getObject(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased = false);

private:
    NcDbDatabase* m_db;
    std::vector<NcDbTransaction*> m_stack;
};

class NcDbTransaction {
public:
    Nc::ErrorStatus getObject(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased = false);
    int numOpenedObjects() const { return int(m_opened.size()); }

private:
    friend class NcDbTransactionManager;
    NcDbTransaction() = default;
    void closeAll();
    std::vector<NcDbObject*> m_opened;
};
