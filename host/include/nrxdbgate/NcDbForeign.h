#pragma once

// What a drawing file holds and the host does not interpret (splines, ellipses, dimensions,
// images, their definitions, layouts and the like): kept as read, the record type and its group
// codes with their values, and written back unchanged. A handle value names the object it named
// in the file, so that the handles written stay unique and still point where they pointed. The
// drawing view draws of these entities curve- and spline-fit 2D polylines (see
// foreignPolylineShape()), splines and ellipses (foreignCurvePoints()) and the blocks of dimensions
// (foreignBlockName()).

#include "NcDbObject.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct NcDbForeignPair {
    enum Kind { Value, Text, Handle };
    short code = 0;
    Kind kind = Value;
    std::string value;        // Value: as read (numbers, binary chunks)
    std::wstring text;        // Text
    std::int64_t handle = 0;  // Handle: the object named in this drawing (0: none, or one not kept)
    bool root = false;        // Handle: the drawing's root dictionary
};

// The groups an interpreted record keeps beside what the host makes of it (see
// NcDbForeignDrawingData::otherPairs), packed into one run of bytes: a drawing of a million marks
// keeps a few for each of its millions of references and attributes (the numbers of a point as
// the file wrote them). What is packed is given back exactly. A copy shares the run until either
// is changed, so that the many records that keep the same groups hold one run between them (see
// NcDbKeptPairsByObject).
class NcDbKeptPairs {
public:
    NcDbKeptPairs() = default;
    NcDbKeptPairs(const std::vector<NcDbForeignPair>& pairs);   // NOLINT: packed as they are
    NcDbKeptPairs(const NcDbKeptPairs& other);
    NcDbKeptPairs(NcDbKeptPairs&& other) noexcept : m_run(other.m_run) { other.m_run = nullptr; }
    NcDbKeptPairs& operator=(const NcDbKeptPairs& other);
    NcDbKeptPairs& operator=(NcDbKeptPairs&& other) noexcept;
    ~NcDbKeptPairs() { release(); }

    std::vector<NcDbForeignPair> pairs() const;
    // Into `pairs` (replacing what it held), whose room is used again.
    void unpack(std::vector<NcDbForeignPair>& pairs) const;
    void push_back(const NcDbForeignPair& p);
    // A pair of each kind packed from its parts, as push_back packs it: a reader keeps groups
    // without making a pair first. A handle keeps its value as written.
    void pushValue(short code, std::string_view value);
    void pushText(short code, std::wstring_view text);
    void pushHandle(short code, std::int64_t handle, std::string_view written);
    // The pairs of `more` after these; `more` packed alone where these are none, in no more room
    // than its bytes take.
    void append(const NcDbKeptPairs& more);
    // The pairs of `more` after these, in the room these hold where it is enough: a reader packs
    // the same few pairs (a subclass marker) into the run it packs each record's groups into.
    void extend(const NcDbKeptPairs& more);
    // Keeps the room of a run held alone: a reader packs each record's groups into the same one.
    void clear();
    // Whether a pair of kind Handle is among them, told without unpacking.
    bool anyHandle() const;
    bool empty() const { return bytes().empty(); }
    // The packed bytes: equal runs hold equal pairs.
    std::string_view bytes() const;

private:
    struct Run;
    void pack(short code, NcDbForeignPair::Kind kind, bool root, std::string_view value, std::wstring_view text,
              std::int64_t handle);
    // Room for `extra` more bytes in a run held alone, where they are then written: the run is
    // copied first while it is shared.
    char* grow(std::size_t extra);
    void release();

    friend class NcDbKeptPairsByObject;
    Run* m_run = nullptr;
};

// Values by object id. Ids are handed out in sequence and a drawing's objects are read one after
// another, so the values sit in pages indexed by id, a slot per object, where a map would hold a
// node of its own for each: a drawing of a million marks has millions of references and
// attributes. An id no page may hold (negative, or far from the others: another database's, made
// much later) is kept apart.
template <class T>
class NcDbPagesById {
public:
    // The id's slot, made with the default value when missing.
    T& operator[](std::int64_t id);
    // The id's slot, null when none was made.
    const T* find(std::int64_t id) const;
    T* find(std::int64_t id) { return const_cast<T*>(static_cast<const NcDbPagesById*>(this)->find(id)); }
    // Every slot made, f(id, value): those of the pages in rising ids (a slot never asked for
    // holding the default value), then those kept apart in no order.
    template <class F>
    void forEach(F f) const
    {
        for (std::size_t at = 0; at < m_pages.size(); ++at)
            if (m_pages[at])
                for (std::size_t k = 0; k < (std::size_t(1) << kPageBits); ++k)
                    f(((m_firstPage + std::int64_t(at)) << kPageBits) + std::int64_t(k), m_pages[at]->values[k]);
        for (const auto& [id, value] : m_elsewhere)
            f(id, value);
    }

private:
    static constexpr int kPageBits = 8;
    struct Page {
        T values[std::size_t(1) << kPageBits];
    };
    static std::size_t place(std::int64_t id) { return std::size_t(id & ((std::int64_t(1) << kPageBits) - 1)); }

    std::vector<std::unique_ptr<Page>> m_pages;   // from the page of m_firstPage on
    std::int64_t m_firstPage = 0;
    std::unordered_map<std::int64_t, T> m_elsewhere;
};

template <class T>
T& NcDbPagesById<T>::operator[](std::int64_t id)
{
    if (!m_elsewhere.empty()) {
        const auto it = m_elsewhere.find(id);
        if (it != m_elsewhere.end())
            return it->second;
    }
    const std::int64_t page = id >> kPageBits;
    // The pages span the ids asked for so far: an id that would stretch them by more than they
    // hold is kept apart.
    const std::int64_t held = std::int64_t(m_pages.size());
    const std::int64_t most = std::max<std::int64_t>(64, held);
    if (id < 0 || (held > 0 && (page < m_firstPage - most || page >= m_firstPage + held + most)))
        return m_elsewhere[id];
    if (held == 0)
        m_firstPage = page;
    if (page < m_firstPage) {
        std::vector<std::unique_ptr<Page>> pages(std::size_t(m_firstPage - page));
        std::move(m_pages.begin(), m_pages.end(), std::back_inserter(pages));
        m_pages = std::move(pages);
        m_firstPage = page;
    }
    const std::size_t at = std::size_t(page - m_firstPage);
    if (at >= m_pages.size())
        m_pages.resize(at + 1);
    if (!m_pages[at])
        m_pages[at] = std::make_unique<Page>();
    return m_pages[at]->values[place(id)];
}

template <class T>
const T* NcDbPagesById<T>::find(std::int64_t id) const
{
    if (!m_elsewhere.empty()) {
        const auto it = m_elsewhere.find(id);
        if (it != m_elsewhere.end())
            return &it->second;
    }
    const std::int64_t at = (id >> kPageBits) - m_firstPage;
    if (id < 0 || at < 0 || at >= std::int64_t(m_pages.size()) || !m_pages[std::size_t(at)])
        return nullptr;
    return &m_pages[std::size_t(at)]->values[place(id)];
}

// The kept groups of the drawing's objects (see NcDbForeignDrawingData::otherPairs), by the
// object's id, in pages (see NcDbPagesById): a drawing of a million marks keeps a run for each of its
// millions of references and attributes. Records one after another mostly keep the same groups where they keep any (a line's
// thickness and extrusion written out): once another object's slot is asked for, the run of the one
// asked for before is exchanged for the run of the one before it when they hold the same bytes, so
// that they share one. An object with no groups kept is not found.
class NcDbKeptPairsByObject {
public:
    class iterator {
    public:
        struct Entry {
            std::int64_t first;
            NcDbKeptPairs& second;
        };
        iterator(std::int64_t id, NcDbKeptPairs* slot) : m_entry{id, slot ? *slot : none()}, m_slot(slot) {}
        const Entry* operator->() const { return &m_entry; }
        const Entry& operator*() const { return m_entry; }
        bool operator==(const iterator& other) const { return m_slot == other.m_slot; }
        bool operator!=(const iterator& other) const { return m_slot != other.m_slot; }

    private:
        static NcDbKeptPairs& none();
        Entry m_entry;
        NcDbKeptPairs* m_slot;
    };
    using const_iterator = iterator;

    NcDbKeptPairs& operator[](std::int64_t id);
    // The groups given packed after the object's own, as operator[] and NcDbKeptPairs::append()
    // would put them: given to an object that keeps none yet, the same bytes as the run shared
    // last take that run without a copy first (a reader keeps the same few groups record after
    // record).
    void append(std::int64_t id, const NcDbKeptPairs& more);
    iterator find(std::int64_t id) const;
    iterator end() const { return {0, nullptr}; }
    bool empty() const { return m_count == 0; }

private:
    // The run exchanged for the last one shared where it holds the same bytes, else shared next.
    void share(NcDbKeptPairs& run);

    NcDbPagesById<NcDbKeptPairs> m_runs;
    std::size_t m_count = 0;   // slots ever asked for
    NcDbKeptPairs* m_lastAsked = nullptr;
    NcDbKeptPairs m_lastShared;
};

// The codes of the groups records were read without (see NcDbForeignDrawingData::groupsLeftOut), by
// the record's handle, in pages (see NcDbPagesById). Records mostly leave out the same few (every
// attribute of a drawing written without its 280): each list of codes is held once, a record's
// slot naming it.
class NcDbCodesByRecord {
public:
    void add(std::int64_t handle, const short* codes, std::size_t count);
    void add(std::int64_t handle, short code) { add(handle, &code, 1); }
    // The codes in the order added, null when none.
    const std::vector<short>* find(std::int64_t handle) const;
    bool empty() const { return m_lists.empty(); }

private:
    NcDbPagesById<std::uint32_t> m_slots;   // 0 for none, else one more than the list's place
    std::vector<std::vector<short>> m_lists;
    std::map<std::vector<short>, std::uint32_t> m_placeOf;
    std::uint32_t m_lastSlot = 0;   // the slot given last: records one after another leave out the same
};

struct NcDbForeignRecord {
    std::wstring type;        // the value of group 0: "SPLINE", "VERTEX", "IMAGEDEF"...
    std::vector<NcDbForeignPair> pairs;
};

// An entity kept as read: its own record, then the records that belong to it (the vertices of a
// 3D polyline up to its SEQEND).
class NcDbForeignEntity : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbForeignEntity)
    NCDB_DECLARE_CLONE(NcDbForeignEntity)
    NcDbForeignEntity() = default;
    explicit NcDbForeignEntity(std::vector<NcDbForeignRecord> records) : m_records(std::move(records)) {}
    const std::vector<NcDbForeignRecord>& records() const { return m_records; }
    std::vector<NcDbForeignRecord>& mutableRecords() { return m_records; }
    // The extents of what the view draws of it: a fit polyline's (see foreignPolylineShape()), a
    // spline's or an ellipse's (foreignCurvePoints()).
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    NcDbForeignEntity(const NcDbForeignEntity&) = default;
    std::vector<NcDbForeignRecord> m_records;
};

class NcDb2dPolyline;

// What the view draws of a kept curve- or spline-fit 2D polyline: the polyline through its vertices
// but the frame's control points, as it drew such a polyline read as one of its own. False for any
// other kept entity.
bool foreignPolylineShape(const NcDbForeignEntity& entity, NcDb2dPolyline& shape);

// What the view draws of a kept spline (the curve of its control points, knots and weights, else
// the line through its fit points) or ellipse (an elliptic arc from its start to its end
// parameter): points along it in the world. None for any other kept entity.
std::vector<NcGePoint3d> foreignCurvePoints(const NcDbForeignEntity& entity);

// The entity types of a DXF file the reader makes entities of its own of ("LINE", "MTEXT"...);
// it keeps the others as read (NcDbForeignEntity).
std::vector<std::string> ncdbDxfEntityTypesRead();

// The block a kept dimension is drawn by (its lines, arrows and text), empty for any other entity.
std::wstring foreignBlockName(const NcDbForeignEntity& entity);

// A non-graphical object kept as read (of the OBJECTS section).
class NcDbForeignObject : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbForeignObject)
    NCDB_DECLARE_CLONE(NcDbForeignObject)
    NcDbForeignObject() = default;
    explicit NcDbForeignObject(NcDbForeignRecord record) : m_record(std::move(record)) {}
    const NcDbForeignRecord& record() const { return m_record; }
    NcDbForeignRecord& mutableRecord() { return m_record; }

private:
    NcDbForeignObject(const NcDbForeignObject&) = default;
    NcDbForeignRecord m_record;
};

// What else the drawing keeps for them: the entries of the file's root dictionary that name kept
// objects, and the file's class declarations of the kept records' types. Besides, what the file
// held that the host reads and does not interpret, so that a save writes it back: the version, the
// header variables, the records of the tables the host does not use (text and dimension styles,
// views as kept objects, others point at them by handle; applications as records), and the groups
// of interpreted records that point elsewhere (an entity's extension dictionary and reactors, a
// block's layout).
struct NcDbForeignDrawingData {
    std::vector<std::pair<std::wstring, NcDbObjectId>> namedObjects;
    std::vector<NcDbForeignRecord> classes;
    // The handles of the OBJECTS section's records in the order read: a save writes them so.
    std::vector<std::int64_t> objectsOrder;
    // The file had a CLASSES section (a drawing read without one is saved without one while it
    // declares nothing).
    bool classesSection = false;
    // $ACADVER as read ("AC1009" for a file without one that holds only R12's records), empty for a
    // new drawing.
    std::string version;
    std::vector<NcDbForeignRecord> headerVariables;       // type: the name ("$INSUNITS")
    std::vector<NcDbObjectId> tableRecords;               // NcDbForeignObject, in reading order
    std::vector<NcDbForeignRecord> applications;          // APPID records
    std::unordered_map<std::int64_t, std::vector<NcDbForeignPair>> recordPairs;   // by the record's handle
    // The groups of interpreted records the host does not interpret (an entity's line weight, a
    // hatch's pattern, a viewport's frozen layers...), by the record's handle: each run of them
    // after the subclass marker (100) it stood under, an empty marker for those of no subclass.
    NcDbKeptPairsByObject otherPairs;
    std::vector<NcDbForeignRecord> sections;   // unknown sections ("ACDSDATA"), type: the name
    std::int64_t rootHandle = 0;   // the root dictionary's in the file
    // Handles of the file's records the host writes anew (a table, a block's start and end, a
    // draw order's dictionary, the group dictionary), so that a save gives them back, by a key
    // naming the record: "TABLE STYLE", "BLOCK 1F", "ENDBLK 1F", "SORTENTS 1F" (with the block's
    // id), "GROUPS"; "SORTENTS KEPT 1F" when that dictionary holds more and is kept as read.
    std::unordered_map<std::string, std::int64_t> recordHandles;
    // The handle of the end of an entity's vertices or attributes (SEQEND) as read or given by a
    // save, by the entity's id, 0 for none: one for each block reference with attributes, in pages
    // (a drawing of a million marks has a million, where a map held some 40 bytes for each).
    NcDbPagesById<std::int64_t> sequenceEnds;
    std::int64_t handleSeed = 1;   // the least handle a save may give a new object
    // Each table's head as read, by the table's name ("LAYER"): its count (group 70) as written,
    // the groups after it (a dimension style table's), and the number of records the table held.
    // Written back so while the table holds as many records: the count is the file's, right or not.
    // Every table the file had is here (its count empty where it gave none); one it lacked is saved
    // only while it holds records.
    struct TableHead {
        std::string count;
        std::vector<NcDbForeignPair> rest;
        int records = 0;
    };
    std::unordered_map<std::string, TableHead> tableHeads;
    // The groups an interpreted record was read without that the host writes with a value of its
    // own (a point's z, a text's style "Standard", a block record's flags), by the record's handle
    // (a block's start and record by the block's): left out again while the value is the default.
    NcDbCodesByRecord groupsLeftOut;
    // The handles, as the file gave them, of the records read without an owner (330) where their
    // version gives every record one: tables, their records, a block's start and end, entities.
    // Such a record is written without one while it keeps that handle and its owner.
    std::unordered_set<std::int64_t> ownersLeftOut;
    // The codes of a record's groups in the order read, up to its extended data or an embedded
    // object (a "{...}" group as one 102), by its handle: of a table record, a multi-line text (programs
    // order the fill and the defined height each their own way) and an entity read in another order
    // than the host writes (LibreCAD writes the subclass marker before the layer). A save writes the
    // record's groups in this order, the new values in their places, a group the record was read
    // without after the one the host writes before it. Records read in the same order share one
    // sequence (groupOrders, by the index here): a drawing's lines are written alike.
    std::unordered_map<std::int64_t, std::uint32_t> groupOrder;
    std::vector<std::vector<short>> groupOrders;
    // What the vertices of a 2D polyline were read with that the host's polyline does not hold, by
    // the polyline's id and then by vertex. The host's 2D polyline neither drops nor inserts
    // vertices (it appends them, and moves them all together), so the vertex at a place read is the
    // one read there, moved or not; one appended has none of this.
    struct KeptVertex {
        NcDbForeignPair z;                      // as read, code 0 when read without one
        std::vector<NcDbForeignPair> widths;    // the start and end widths (40, 41), as read
    };
    struct KeptVertices {
        // The z groups are kept where the file wrote other than the polyline's elevation (the
        // vertices lie at that elevation), and written back while the polyline has that elevation.
        bool heights = false;
        double elevation = 0;
        std::vector<KeptVertex> vertices;   // empty where none had a height or a width of its own
        // The groups each vertex was read without (kWithoutZ, kWithoutFlags), by place; empty where
        // all had both. Held here, not by the vertex's handle: a file without handles gives none.
        static constexpr std::uint8_t kWithoutZ = 1, kWithoutFlags = 2;
        std::vector<std::uint8_t> without;
    };
    std::unordered_map<std::int64_t, KeptVertices> keptVertices;
    // The file's comments (group 999), as written, by where they stood: "SECTION ENTITIES" before
    // a section, "ENTITIES" after its name, "ENDSEC ENTITIES" in it up to its end (one amid its
    // records stands there), "EOF" before the end of the file.
    std::unordered_map<std::string, std::vector<std::string>> comments;
    // The records the file lacked and the reading made (by id): the layers its entities named, the
    // records every drawing has (layer "0", the line types "ByBlock", "ByLayer" and "Continuous",
    // the text and dimension style "Standard", the view "*Active"); and the id of the last object
    // read. Such a record is saved only once it is changed or an object made after the reading
    // names it.
    std::vector<std::int64_t> recordsNotDefined;
    std::int64_t lastObjectRead = 0;
    // The drawing's count of edits when the reading ended (NcDbDatabase::editCount()): while it
    // stays so, nothing was added, erased or changed, and the extents the file gave still hold.
    std::uint64_t editsWhenRead = 0;
    // The way the file writes its numbers, which a save follows: whether a whole real has a
    // decimal point ("20.0", or "20" as LibreCAD writes it), whether an integer is right-aligned
    // in the places of its size ("     0", as AutoCAD writes it), whether the group codes are
    // flush left ("0", not "  0", LibreCAD), whether its lines end in CR LF (as written on
    // Windows), whether an exponent takes three places ("1e-007", as
    // some older programs write it), and the decimals of reals written in fixed notation with
    // their trailing zeros left out ("286.3055555555554861", LibreCAD's sixteen), 0 for the
    // fewest digits that read back as the value.
    struct NumberStyle {
        bool realsWithoutPoint = false;
        bool integersPadded = false;
        bool codesFlushLeft = false;
        bool linesEndInCrLf = false;
        bool exponentsOfThreeDigits = false;
        int realDecimals = 0;
        // The file's handles are written in lower-case hexadecimal ("10a", as some libraries write
        // them), not in upper case.
        bool handlesInLowerCase = false;
    };
    NumberStyle numbers;
    // The texts of the reals read in another form than the file's style gives their value ("0.50",
    // ".5"), by the bits of the value: a value written is written so. Only those, so few; the form
    // a value was read in first.
    std::unordered_map<std::uint64_t, std::string> realTexts;
    // The reals of a record written in another form than the one realTexts gives their value ("10.0"
    // in one record, "1.0E+01" in another), by the handle of the record's object: written so while
    // the record's group of that code has the value read.
    struct RealForm {
        short code = 0;
        std::uint64_t bits = 0;
        std::string text;
    };
    std::unordered_map<std::int64_t, std::vector<RealForm>> realFormsByRecord;
    // The records written otherwise than the file's style gives (see numbers), by the handle of the
    // record's object: all their integers padded in a file of plain ones or the other way round,
    // their own handle (group 5) in the other case. Other writers mix them; each such record is
    // written in its own form. In a file without a version saved as R12 again, a record read with
    // subclass markers (a block's start, kLaterForm, and its end, kBlockEndLaterForm, by its
    // record's) keeps them, and its owners and pointers as written.
    // A record that wrote most of its group codes otherwise than the file (flush left in a file of
    // right-aligned ones, or the other way round) has kCodesOtherwise, by its key as in codeTexts.
    enum RecordStyle : std::uint8_t {
        kIntegersOtherwise = 1, kOwnHandleOtherwise = 2, kLaterForm = 4, kBlockEndLaterForm = 8, kCodesOtherwise = 16
    };
    std::unordered_map<std::int64_t, std::uint8_t> recordStyles;
    // The group codes of a record written otherwise than most of its others (" 0" or "0" among
    // "  0", as files other writers added to have them), by the handle of the record's object (a
    // block's start and end by the keys of dxfkeys::blockStart and blockEnd): each by its place in
    // the record (its group 0 the first) and its code, with its text as read. Written so while the
    // group at that place has that code.
    struct CodeText {
        std::uint32_t place = 0;
        short code = 0;
        std::string text;
    };
    std::unordered_map<std::int64_t, std::vector<CodeText>> codeTexts;
    // The records the drawing does not interpret read between a space's block start and its end
    // (where the space's entities are not: theirs are in the ENTITIES section), by the space's
    // block record: written there again as read.
    std::unordered_map<std::int64_t, std::vector<NcDbForeignRecord>> spaceBlockRecords;
    // Light polylines read with widths (40, 41) at some vertices only, by handle: for each vertex,
    // bit 0 when it was read with its start width, bit 1 with its end width. A zero width the
    // vertex was read without is written without.
    std::unordered_map<std::int64_t, std::vector<std::uint8_t>> vertexWidthsRead;
    // The file gave no version. One of R12's records only, or of later ones too but of nothing
    // that only a later version's file can hold, is saved as R12 without a version again, its
    // records of later versions in their own form (see the R12 writer).
    bool versionless = false;
    // The file started with a UTF-8 byte-order mark, which a save writes again.
    bool byteOrderMark = false;
};
