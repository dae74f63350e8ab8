#pragma once

// The reader of DXF text: its state and its steps, the definitions in one source per part of the
// file (DxfReader*.cpp).

#include "DxfPairStream.h"
#include "DxfCodePage.h"
#include "DxfFileKeys.h"
#include "DxfHatchPaths.h"
#include "DxfNumberStyle.h"
#include "DxfPointTexts.h"
#include "DxfGroupRoles.h"
#include "DxfHandlesRead.h"
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcDbGroup.h"
#include "NcDbHatch.h"
#include "NcDbSortentsTable.h"
#include "NcDbTable.h"
#include "NcDbSummaryInfo.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "ObjectRegistry.h"
#include "XDataPacked.h"

#include <QIODevice>
#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table) and may be inlined.
namespace [[gnu::visibility("hidden")]] dxfread {

constexpr double kDegToRad = M_PI / 180.0;

// One record: the type (the value of group 0) and its pairs up to the next group 0. Its texts point
// into the file's text and stay valid until the second readRecord after it.
struct Record {
    std::string_view type;
    int line = 0;
    std::vector<Pair> pairs;
    std::size_t xdataStart = 0;   // index of the first 1001 pair, pairs.size() when none
    // Bit c - 10 for each code c from 10 to 31 (a point's) given more than once before the extended data.
    std::uint32_t repeatedPointCodes = 0;
    // The layer (8) given more than once before the extended data.
    bool layerRepeated = false;
    // Its reals written in another form than the one kept for their value (see StyleCount::recordForms).
    std::vector<NcDbForeignDrawingData::RealForm> realForms;
    // Its integers all padded (1), all plain (-1), else 0; its own handle of lower-case letters (1),
    // of upper-case ones (-1), else 0 (see StyleCount).
    std::int8_t integers = 0, handleCase = 0;
    // Its group codes flush left (1), right-aligned (-1) by most of them, 0 for right-aligned in a
    // file that wrote none flush left so far; and those written otherwise than most of the record,
    // by their place (see NcDbForeignDrawingData::codeTexts).
    std::int8_t codes = 0;
    std::vector<NcDbForeignDrawingData::CodeText> codeTexts;

    // The first pair of a code before the extended data and before an embedded object (its "101"
    // and the object's own groups after it, a multi-line attribute's text, a text's columns),
    // found in constant time: an entity asks for some twenty codes.
    const Pair* find(int code) const
    {
        if (code < kLowestCode || code > kHighestCode)
            return nullptr;
        const std::size_t k = std::size_t(code - kLowestCode);
        return m_stamp[k] == m_generation ? &pairs[m_first[k]] : nullptr;
    }

    // The record's own handle (group 5), 0 for none: read once, however many steps ask for it.
    std::int64_t ownHandle() const
    {
        if (m_handleGeneration != m_generation) {
            const Pair* h = find(5);
            m_handle = h ? toHandle(*h) : 0;
            m_handleGeneration = m_generation;
        }
        return m_handle;
    }

    // Takes the pairs read since the type.
    void index()
    {
        ++m_generation;
        xdataStart = pairs.size();
        repeatedPointCodes = 0;
        layerRepeated = false;
        bool embedded = false;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const int code = pairs[i].code;
            if (code == 1001) {
                xdataStart = i;
                break;
            }
            if (embedded)
                continue;
            embedded = code == 101;
            const std::size_t k = std::size_t(code - kLowestCode);
            if (m_stamp[k] != m_generation) {
                m_stamp[k] = m_generation;
                m_first[k] = std::uint32_t(i);
            } else if (unsigned(code - 10) <= 21u) {
                repeatedPointCodes |= 1u << (code - 10);
            } else if (code == 8) {
                layerRepeated = true;
            }
        }
    }

    static constexpr int kLowestCode = -5, kHighestCode = 1071;   // as PairStream accepts them

private:
    std::uint32_t m_generation = 0;
    mutable std::uint32_t m_handleGeneration = 0;   // of m_handle (see ownHandle)
    mutable std::int64_t m_handle = 0;
    std::array<std::uint32_t, kHighestCode - kLowestCode + 1> m_stamp{}, m_first{};
};

struct XItem {
    int code = 0;
    std::wstring text;
    double values[3] = {0, 0, 0};
    long long integer = 0;
    std::string reals;   // see NcDbObject::XDataItem
    // The bytes the text was decoded from, in the code page of that generation (see
    // Reader::readXItem): an item read into the same slot as the same bytes keeps its text.
    std::string bytes;
    unsigned codePageGeneration = 0;
};

// Items of one record's extended data, held in a buffer of the reader's until its next record.
struct XItems {
    const XItem* first = nullptr;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    const XItem& operator[](std::size_t i) const { return first[i]; }
    const XItem* begin() const { return first; }
    const XItem* end() const { return first + count; }
};

class Reader {
public:
    Reader(const QByteArray& bytes, NcDbDatabase& db) : m_in(bytes), m_db(db) {}
    // With the code page of the whole file when a first reading found it (see CodePageOfWhole).
    Reader(QIODevice& device, NcDbDatabase& db, FileDigest* digest, QByteArray codePageOfWhole = {})
        : m_in(device, digest), m_db(db), m_codePageOfWhole(std::move(codePageOfWhole))
    {
    }
    ~Reader()
    {
        for (NcDbObject* o : m_loose)
            NcDbObject::Internal::destroy(o);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void run();

private:
    // ------------------------------------------------------------ objects not yet in the drawing

    // Objects made here belong to the reader until the drawing takes them, so that damage found
    // half-way through an entity loses nothing. They are made in the drawing's arena: a drawing
    // read holds its objects by the million.
    template <class T, class... Args>
    T* make(Args&&... args)
    {
        T* o = new (m_db.arenaRoomInternal(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        NcDbObject::Internal::markInArena(o);
        m_loose.push_back(o);
        return o;
    }
    // Most objects are taken right after they are made: looked for from the newest.
    void adopted(NcDbObject* o)
    {
        const auto it = std::find(m_loose.rbegin(), m_loose.rend(), o);
        if (it != m_loose.rend())
            m_loose.erase(std::next(it).base());
    }
    void discard(NcDbObject* o)
    {
        adopted(o);
        NcDbObject::Internal::destroy(o);
    }

    // ------------------------------------------------------------ text

    // Plain UTF-8 without escapes, as most values are: decoded here. False for anything else
    // (escapes, a byte-order mark, bytes that are no plain character), which Qt decodes; `out`
    // then holds no text of use.
    static bool plainUtf8(std::string_view bytes, std::wstring& out);

    std::wstring text(const Pair& p) const
    {
        std::wstring out;
        decode(p, out);
        return out;
    }

    void decode(const Pair& p, std::wstring& out) const;

    // The text of a code (or the fallback) in a buffer of the reader's, good until the next call:
    // for texts the object copies, so that the reading itself allocates nothing. The texts given
    // last for a code are given again without decoding their bytes anew: the attributes of a
    // drawing's references have the same tags and style, most texts a value or two.
    const wchar_t* scratch(const Record& r, int code, const wchar_t* fallback = L"")
    {
        const std::wstring* held = scratchText(r, code);
        return held ? held->c_str() : fallback;
    }
    // The same, whole (a value's nul characters included, where a C string would end); null where
    // the record lacks the code.
    const std::wstring* scratchText(const Record& r, int code);

    // ------------------------------------------------------------ records

    bool readRecord(Record& r);

    // The extended-data item starting at pair i (with the pairs of its other coordinates); false for
    // kinds not kept (binary chunks and the like). The item's text keeps its room from earlier use,
    // and is not decoded again where the slot held the same bytes: every block reference of a
    // drawing has much the same extended data, each item in the same place. The texts of its reals
    // are kept where `realsAsWritten` asks (see keepRealsAsWritten): our own items are read as
    // values.
    bool readXItem(const Record& r, std::size_t& i, XItem& item, bool realsAsWritten) const;
    // The texts of an item's reals (pairs first to last) kept where the host writes them otherwise.
    static void keepRealsAsWritten(const Record& r, std::size_t first, std::size_t last, XItem& item);

    // Splits extended data into ours (returned, good until the next call) and the rest (kept on the
    // object). Every block reference has some: its items are read into slots used again and again.
    XItems takeOwnXData(const Record& r, NcDbObject* object);

    double real(const Record& r, int code, double fallback = 0) const
    {
        const Pair* p = r.find(code);
        return p ? toReal(*p) : fallback;
    }
    long long integer(const Record& r, int code, long long fallback = 0) const
    {
        const Pair* p = r.find(code);
        return p ? toInt(*p) : fallback;
    }
    std::wstring str(const Record& r, int code, const std::wstring& fallback = {}) const
    {
        const Pair* p = r.find(code);
        return p ? text(*p) : fallback;
    }
    NcGePoint3d point(const Record& r, int code, const NcGePoint3d& fallback = NcGePoint3d::kOrigin) const
    {
        if (!r.find(code))
            return fallback;
        return {real(r, code), real(r, code + 10), real(r, code + 20)};
    }
    NcGeVector3d vector(const Record& r, int code, const NcGeVector3d& fallback) const
    {
        if (!r.find(code))
            return fallback;
        NcGeVector3d v(real(r, code), real(r, code + 10), real(r, code + 20));
        return v.isZeroLength() ? fallback : v;
    }

    // ------------------------------------------------------------ records kept as read

    // A handle no new object may take: new handles start above it.
    void noteHighest(std::int64_t handle) const { m_highestHandle = higherHandle(m_highestHandle, handle); }

    static bool isHandleCode(int code)
    {
        return code == 5 || code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399)
            || code == 480 || code == 481 || code == 1005;
    }
    static bool isTextCode(int code)
    {
        return (code >= 0 && code <= 9) || code == 100 || code == 102 || (code >= 300 && code <= 309)
            || (code >= 410 && code <= 419) || (code >= 430 && code <= 439) || (code >= 470 && code <= 479)
            || code == 999 || (code >= 1000 && code <= 1003);
    }

    // The record with its group codes and values; handle values are the file's until finish()
    // points them at the objects they name. A table record that is a dimension style has its handle
    // in group 105: its group 5 is, in R12 files, the name of its arrow block.
    NcDbForeignRecord foreignRecord(const Record& r, bool tableRecord = false) const;

    NcDbForeignPair keptPair(const Pair& p, bool handleCode = true) const
    {
        NcDbForeignPair fp;
        fp.code = short(p.code);
        const std::string_view h = trimmed(p.value);
        std::uint64_t handle = 0;
        if (handleCode && isHandleCode(p.code) && hexNumber(h, handle)) {
            checkHandleRoom(p, handle);
            fp.kind = NcDbForeignPair::Handle;
            fp.handle = std::int64_t(handle);
            fp.value = std::string(p.value);   // as written, for a handle that names nothing read
            if (p.code == 5 || p.code == 105)   // a record's own, which a new object must not take
                noteHighest(fp.handle);
        } else if (isTextCode(p.code) && !escapedLayer(p)) {
            fp.kind = NcDbForeignPair::Text;
            fp.text = text(p);
            if (escaped(p))   // its bytes too, written back while they are the text (see Writer::keptPair)
                fp.value = std::string(p.value);
        } else {
            fp.value = std::string(p.value);
        }
        return fp;
    }

    // A group packed as keptPair() makes it, without the pair; true when it is a handle.
    bool packPair(NcDbKeptPairs& out, const Pair& p) const
    {
        std::uint64_t handle = 0;
        if (isHandleCode(p.code) && hexNumber(trimmed(p.value), handle)) {
            checkHandleRoom(p, handle);
            if (p.code == 5 || p.code == 105)
                noteHighest(std::int64_t(handle));
            out.pushHandle(short(p.code), std::int64_t(handle), p.value);
            return true;
        }
        if (isTextCode(p.code) && !escapedLayer(p)) {
            decode(p, m_packedText);
            out.pushText(short(p.code), m_packedText);
        } else {
            out.pushValue(short(p.code), p.value);
        }
        return false;
    }

    // The "{...}" groups of a record the host interprets (an entity's extension dictionary and
    // reactors): they point at objects kept as read, and are written back with the record.
    void keepGroups(const Record& r, NcDbObjectId id)
    {
        if (r.find(102))   // most records have none
            keepPairs(id, groupsOf(r));
    }
    // The record's "{...}" groups (its reactors, its extension dictionary), each kept whole.
    std::vector<NcDbForeignPair> groupsOf(const Record& r) const;
    // Whether the record of the object (a block's, read before) named an extension dictionary.
    bool refersToExtensionDictionary(NcDbObjectId id) const
    {
        const auto& all = m_db.foreignData().recordPairs;
        const auto it = all.find(id.handle());
        return it != all.end() && std::any_of(it->second.begin(), it->second.end(), [](const NcDbForeignPair& p) {
                   return p.code == 102 && p.text == L"{ACAD_XDICTIONARY";
               });
    }
    // The groups of an interpreted record the host does not interpret, kept with its object in
    // order, each run after the marker of the subclass it stood under; the entity subclass's own
    // under "AcDbEntity" wherever they stood (an R12 file has no markers). The pairs from skipFrom
    // up to skipTo are the host's (a hatch's boundary paths), and from skipTo on `tail` says which
    // groups are the host's.
    void keepOthers(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles, std::size_t skipFrom = SIZE_MAX,
                    std::size_t skipTo = SIZE_MAX, const dxfgroups::Roles* tail = nullptr);

    // A point the writer writes from the object while it is the one read, else as the file wrote
    // it (see Writer::planePoint): a reference's insertion point (10), a text's position (10) and
    // alignment point (11, written only when the text is aligned otherwise than by default), a
    // circle's or an arc's centre (10). The object's point and the marker of the subclass it stands
    // under; false for any other object or code, and for an object of another plane than the
    // world's, whose point the writer turns.
    static bool planePointOf(const NcDbObject* o, int code, NcGePoint3d& point, std::string_view& marker);
    // The groups of the record's points (see planePointOf) read as the object's values, x, y and z
    // each once, under the subclass's marker or none: the writer gives them back from the object,
    // so they are left out of the kept groups (a drawing of a million marks has three such points
    // a mark). Those whose numbers are written as the host writes its own are noted in
    // m_pointsLeftOut; the others (a plan's "0.000") have their bit in `ownForm`, by their place
    // among the points left, and are kept as read unless keepPointsInOwnForm() takes them.
    std::size_t pointsAsTheHostWrites(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles,
                                      const Pair* (&left)[6], unsigned& ownForm);
    // The groups of an interpreted record the host does not interpret, but the first group of
    // each code of leftCodes (bit c - 10 for code c: a point left, see keepOthers), packed into
    // m_keptEntityPart and m_keptRest from the group `first` on, under `marker` (those before are
    // the host's); true when a handle is among them.
    bool packOthers(const Record& r, const dxfgroups::Roles& roles, std::size_t first, std::string_view marker,
                    std::size_t skipFrom, std::size_t skipTo, const dxfgroups::Roles* tail, std::uint32_t leftCodes);
    // Points of a record that keeps nothing else, in a form of their own: their texts are noted
    // (m_pointsInOwnForm) rather than kept, as the writer mostly gives them back alike from the
    // file's style and the texts of its reals, known at its end. False, noting nothing, where the
    // record's kept groups could not be made again so at the end.
    bool notePointsInOwnForm(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles,
                             const Pair* const* points, std::size_t count);
    // At the end: the points noted whose texts the writer would not give back are kept as
    // keepOthers() would have kept them.
    void keepPointsInOwnForm();
    // The file's style is known at its end: where it writes reals otherwise than the host, the
    // points left out are kept after all, in the texts they were read with.
    void keepPointsOfAnotherStyle();

    // A subclass marker's text, as QString::fromUtf8 decodes it: a record of each type has the
    // same few, decoded once.
    const std::wstring& markerText(std::string_view marker) { return knownMarker(marker).text; }
    // A subclass marker's text and its group packed alone: each record of a type keeps the same
    // run after it (an attribute's 280), packed once rather than a record at a time.
    struct KnownMarker {
        std::string bytes;
        std::wstring text;
        NcDbKeptPairs packed;
    };
    const KnownMarker& knownMarker(std::string_view marker)
    {
        for (const KnownMarker& known : m_markers)
            if (known.bytes == marker)
                return known;
        if (m_markers.size() == 16)
            m_markers.pop_back();
        KnownMarker known{std::string(marker), QString::fromUtf8(marker.data(), int(marker.size())).toStdWString(), {}};
        known.packed.pushText(100, known.text);
        m_markers.insert(m_markers.begin(), std::move(known));
        return m_markers.front();
    }

    void keepPairs(NcDbObjectId id, std::vector<NcDbForeignPair> pairs)
    {
        if (pairs.empty())
            return;
        m_db.foreignData().recordPairs[id.handle()] = std::move(pairs);
        m_pairsKept.push_back(id.handle());
    }

    // Record types that only make sense where the file's structure puts them: out of place, they
    // are passed over.
    static bool isStructural(std::string_view type)
    {
        static const char* const names[] = {"", "EOF", "SECTION", "ENDSEC", "TABLE", "ENDTAB", "BLOCK", "ENDBLK",
                                            "VERTEX", "SEQEND", "ATTRIB", "CLASS"};
        return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return type == n; });
    }

    // An entity the drawing does not interpret joins its block as read.
    void foreignEntity(Record& r, NcDbBlockTableRecord* owner)
    {
        auto* f = make<NcDbForeignEntity>(std::vector<NcDbForeignRecord>{foreignRecord(r)});
        append(r, f, owner, Appended::AsRead);
        m_foreign.push_back(f);
    }

    void classes();

    // ------------------------------------------------------------ tables

    void createTables()
    {
        m_db.createEmptyTables();
    }

    template <class T>
    T* table(NcDbObjectId id) const
    {
        return T::cast(ncdbregistry::find(id.handle()));
    }

    // Adds a record to a table; a duplicate name is damage.
    NcDbObjectId addRecord(NcDbObjectId tableId, NcDbSymbolTableRecord* record, const std::wstring& name, int line);

    // The object keeps the handle it has in the file, and others' references to that handle lead to it.
    void rememberHandle(const Record& r, NcDbObject* o)
    {
        noteHandle(r.ownHandle(), o);
        if (!r.realForms.empty() && o->objectId().handle() != 0)   // as few records have
            keepRealForms(r, o);
        const bool laterForm = m_version.empty() && r.find(100);
        if ((r.integers != 0 || r.handleCase != 0 || r.codes != 0 || laterForm) && o->objectId().handle() != 0)
            noteRecordStyle({o->objectId().handle(), 1, r.integers, r.handleCase,
                             std::uint8_t(laterForm ? NcDbForeignDrawingData::kLaterForm : 0), r.codes});
        if (!r.codeTexts.empty() && o->objectId().handle() != 0)
            keepCodeTexts(r, o->objectId().handle());
    }
    // The record's group codes as written (see Record::codes), for the record of the key given (a
    // block's start and end by dxfkeys' keys).
    void keepCodeTexts(const Record& r, std::int64_t key)
    {
        m_db.foreignData().codeTexts[key] = r.codeTexts;
    }
    void keepCodeStyle(const Record& r, std::int64_t key)
    {
        // Of few records (no entity's), noted right-aligned before a code flush left was seen too.
        noteRecordStyle({key, 1, 0, 0, 0, r.codes != 0 ? r.codes : std::int8_t(-1)});
        if (!r.codeTexts.empty())
            keepCodeTexts(r, key);
    }
    // The record's code lines written otherwise than right-aligned: its style of codes and those
    // of its groups written otherwise than most of it.
    void codeLinesOf(Record& r);
    // So for the groups of a header variable: its group 9 (of the line and code given) in the place
    // of a record's type.
    void codeLinesOf(int firstLine, int firstCode, const std::vector<Pair>& pairs, std::int8_t& codes,
                     std::vector<NcDbForeignDrawingData::CodeText>& texts);
    std::vector<PairStream::CodeLine> m_codeLines;
    // The first group code flush left is read: the objects made so far since the tables were
    // created (m_objectsBeforeRecords on) are those of records read right-aligned (see
    // keepRecordStyles).
    [[gnu::cold, gnu::noinline]] void noteFlushLeftSeen();
    bool m_flushLeftSeen = false;
    std::size_t m_objectsBeforeRecords = 0, m_objectsAligned = 0;
    // The records read of one form or the other (see Record::integers), until the file's style is
    // known: those written otherwise are then kept (see NcDbForeignDrawingData::recordStyles).
    // Records of later versions in a file without one are noted as such (`otherwise`). Held as
    // runs of objects of rising ids read in one form: nearly every record of a file is of its form,
    // and one entry for each would hold sixteen bytes an object until the end of the reading.
    struct RecordStyle {
        std::int64_t object;   // the run's first
        std::uint32_t count;
        std::int8_t integers, handleCase;
        std::uint8_t otherwise;
        std::int8_t codes;   // see Record::codes
    };
    std::vector<RecordStyle> m_recordStyles;
    void noteRecordStyle(const RecordStyle& style)
    {
        if (!m_recordStyles.empty()) {
            RecordStyle& last = m_recordStyles.back();
            if (style.object == last.object + std::int64_t(last.count) && last.count < std::uint32_t(-1)
                && style.integers == last.integers && style.handleCase == last.handleCase
                && style.otherwise == last.otherwise && style.codes == last.codes) {
                ++last.count;
                return;
            }
        }
        m_recordStyles.push_back(style);
    }
    void keepRecordStyles();
    // A block's start or end (`which`) read with subclass markers in a file without a version.
    void laterFormWithoutVersion(const Record& r, const NcDbObject* btr, NcDbForeignDrawingData::RecordStyle which)
    {
        if (m_version.empty() && r.find(100))
            noteRecordStyle({btr->objectId().handle(), 1, 0, 0, std::uint8_t(which), 0});
    }
    // The record's reals in forms of their own, written so while the object keeps their values.
    void keepRealForms(const Record& r, const NcDbObject* o);
    // The handle of a record the host writes anew, under its key (see recordHandles).
    void keepRecordHandle(const Record& r, std::string key);
    void noteHandle(std::int64_t handle, NcDbObject* o);

    void tables();

    // A table's head: its count as written and the groups after it (see tableHeads).
    NcDbForeignDrawingData::TableHead tableHead(const Record& r) const;

    void tableRecord(const Record& r);

    NcDbEvalVariant dynValue(const XItems& items, std::size_t& i, int line) const;

    const XItem& item(const XItems& items, std::size_t& i, int code, int line) const
    {
        if (i >= items.size() || items[i].code != code)
            fail(line, QStringLiteral("неверные данные динамического блока"));
        return items[i++];
    }

    void dynamicDefinition(const XItems& items, NcDbBlockTableRecord* btr, int line);

    // ------------------------------------------------------------ header

    void header();

    // The sections in their order, up to the end of the drawing.
    void sections();
    // Where the code page was told by the start of the file, the whole of it tells: another one
    // throws CodePageOfWhole.
    void checkGuess();

    // The code page of the texts: UTF-8 from DXF 2007 on; before, the one the header names, else
    // the likely one of the bytes of the whole file.
    void settleCodec(std::string_view codePage);

    // Names already decoded are decoded anew after a change of code page.
    void setCodec(QTextCodec* codec)
    {
        m_codec = codec;
        m_byteTable = dxfcodepage::ByteTable(codec);
        ++m_codePageGeneration;
        m_layerIds.clear();
        m_layersLast = {};
        m_lastInserted = nullptr;
        m_layerNamed = {};
    }

    // A section the host does not know (the bodies of 3D solids, "ACDSDATA"; a preview image): kept
    // as read, its handles those of the file as the objects keep theirs.
    void otherSection(std::string_view name);

    // ------------------------------------------------------------ blocks and entities

    NcDbBlockTableRecord* blockNamed(const std::wstring& name)
    {
        NcDbObjectId id;
        if (table<NcDbBlockTable>(m_db.blockTableId())->getAt(name.c_str(), id) != Nc::eOk)
            return nullptr;
        return NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle()));
    }

    void blocks();

    void entities();

    NcDbBlockTableRecord* ensureBlock(const wchar_t* name)
    {
        auto* btr = make<NcDbBlockTableRecord>();
        addRecord(m_db.blockTableId(), btr, name, 0);
        return btr;
    }

    // Reads one entity (and, for an insert, its attributes); leaves the next record in r.
    void entity(Record& r, NcDbBlockTableRecord* owner);

    // Whether a normal is the world's: the world's own to the bit, as nearly every record has,
    // told without the tolerance's sums.
    static bool worldNormal(const NcGeVector3d& n)
    {
        return (n.x == 0 && n.y == 0 && n.z == 1) || n.isEqualTo(NcGeVector3d::kZAxis);
    }
    static NcGePoint3d ocsToWorld(const NcGeVector3d& n, const NcGePoint3d& p)
    {
        return worldNormal(n) ? p : NcGeMatrix3d::planeToWorld(n) * p;
    }

    // Layer, colour, line type and visibility; then the entity joins its block. A foreign entity
    // (kept as read) keeps a layer named in another case with its record.
    void commonProperties(const Record& r, NcDbEntity* ent, bool foreign = false);
    // The rare turns of commonProperties(), apart so that it stays short: a layer name read the
    // first time (its layer made where the tables lack it, and noted in m_layerIds), a true colour,
    // a line type.
    [[gnu::noinline]] void noteLayerRead(const Pair* layerPair, std::string_view layerBytes, int line);
    [[gnu::noinline]] void trueColor(const Record& r, NcDbEntity* ent, const Pair& rgb);
    [[gnu::noinline]] void linetypeRead(NcDbEntity* ent, const Pair& name);

    // The palette index read with a true colour, which programs that read only the index draw, and
    // that colour: the writer gives the index back while the colour is the one read (and none
    // where the colour came without one).
    void keepColorIndex(const Record& r, const NcDbObject* o, const wchar_t* marker)
    {
        if (const Pair* index = r.find(62))
            keepAside(o, marker, {index, r.find(420)});
        else if (const Pair* rgb = r.find(420))
            keepAside(o, marker, {rgb});
    }

    // A text's value (a multi-line text's chunks and its last part) as written when it holds escapes
    // ("\U+041c"), which the writer would write otherwise: written back as read while the text is
    // the one read. The value is group 1, else the code given (an attribute definition's prompt).
    void keepTextAsWritten(const Record& r, const NcDbObject* o, const wchar_t* marker, bool multiLine = false,
                           int code = 1);

    // A name holding escapes ("\U+0421"), kept with its bytes as read: the writer writes it back so
    // while it is the name (its own escapes are of another case, which makes it another name for
    // readers that take the escapes as written). A name without escapes is kept as a text.
    void keepNameAsWritten(const NcDbObject* o, const wchar_t* marker, const Pair& name);
    // Whether groups kept as read follow the one at `at`: a hatch's seed count of none, which
    // the writer writes after them, is then kept in its place among them.
    static bool keptAfter(const Record& r, std::size_t at, const dxfgroups::Roles& roles);
    static bool escaped(const Pair& p) { return p.value.find("\\U+") != std::string_view::npos; }
    // A layer named with escapes, kept with its bytes as read (see keepNameAsWritten).
    static bool escapedLayer(const Pair& p) { return p.code == 8 && escaped(p); }

    // The groups an interpreted record was written without (see groupsLeftOut): the z of its
    // points, and those of the codes given. With the record's roles, told once for records of the
    // same form as the one of these roles before (see formOf).
    void keepLeftOut(const Record& r, const NcDbObject* o, std::initializer_list<int> codes = {},
                     const dxfgroups::Roles* roles = nullptr);
    // Into `left` (room for kMostLeftOut): see keepLeftOut.
    static constexpr std::size_t kMostLeftOut = 48;
    // Whether a text is aligned otherwise than at its insertion point (by its group 72, or the
    // vertical one given): only then may it be read without the alignment point it then needs.
    bool alignedAway(const Record& r, int vertical) const
    {
        const Pair* horizontal = r.find(72);
        const Pair* up = r.find(vertical);
        return (horizontal && toInt(*horizontal) != 0) || (up && toInt(*up) != 0);
    }
    static std::size_t groupsLeftOut(const Record& r, std::initializer_list<int> codes, short* left);

    // The order of a record's groups as read (see groupOrder): always, or only when it is not the
    // order the host writes an entity's groups in (see inHostOrder()).
    void keepGroupOrder(const Record& r, const NcDbObject* o, const dxfgroups::Roles* roles = nullptr, bool always = true);
    // Whether an entity's groups stand as the host writes them: its handle, "{...}" groups and owner,
    // then its entity subclass (space, layer, line type, colour, visibility, the subclass's other
    // groups), then each further subclass: the groups the writer writes in place in the format's
    // order, as most programs write them, then the other kept ones (by the roles given; without,
    // any order).
    static bool inHostOrder(const Record& r, const dxfgroups::Roles* roles);
    // The same, told once for records of the same groups in the same order as the one of their
    // roles before (a drawing's records of a type mostly have the same form).
    bool inHostOrderAsBefore(const Record& r, const dxfgroups::Roles* roles) { return formOf(r, roles).inHostOrder; }
    // What is told of the form of the last record of these roles, compared with the record once
    // however many steps ask (see FormTold).
    struct FormTold;
    FormTold& formOf(const Record& r, const dxfgroups::Roles* roles)
    {
        for (FormTold& told : m_formsTold)
            if (told.roles == roles)
                return told.record == &r && told.line == r.line ? told : compareForm(r, told);
        return tellForm(r, roles, nullptr);
    }
    // Compares the record with the form told last for its roles.
    FormTold& compareForm(const Record& r, FormTold& told);
    // A form told anew (`told` null: for the first record of these roles).
    [[gnu::noinline]] FormTold& tellForm(const Record& r, const dxfgroups::Roles* roles, FormTold* told);

    // A text's horizontal alignment "left" written out (72 0), as other programs write it for
    // attributes: written back while the text is left aligned.
    void keepLeftAlignment(const Record& r, const NcDbObject* o)
    {
        if (const Pair* horizontal = r.find(72); horizontal && toInt(*horizontal) == 0)
            keepAside(o, L"AcDbText", {horizontal});
    }

    // Groups of an interpreted record kept with its other groups (see keepOthers), under the marker.
    void keepAside(const NcDbObject* o, const wchar_t* marker, std::initializer_list<const Pair*> pairs);

    // A record read without an owner (330) where its version gives every record one, whatever its
    // kind: noted by its own handle (group ownCode) as the file gave it (see ownersLeftOut), as
    // records the host writes anew (a table, a block's start and end) are no objects and objects
    // may lose the handle they were read with.
    void keepOwnerLeftOut(const Record& r, int ownCode = 5);
    // A table record's owner as read, when that is not its table (some programs name another).
    void keepOwner(const Record& r, const NcDbObject* o);
    // The first owner (330) outside the "{...}" groups, null for none.
    static const Pair* ownerPair(const Record& r);
    // The space flag (67) of a block's start or end (BLOCK, ENDBLK: the marker) and its owner when
    // that is not the block's record (some programs name another), under the marker even when none.
    void keepBlockEnd(const Record& r, const NcDbBlockTableRecord* btr, const wchar_t* marker);
    // The owner of a record after an entity (an attribute, a vertex, their end) where that is not
    // the entity (a library names the entity's block): kept with `o` under the marker ("ATTRIB"
    // with the attribute, "VERTEX" and "SEQEND" with the entity). One read without an owner is
    // noted as any record is (see keepOwnerLeftOut). An R12 file's have none, and R12 writes none.
    void keepSequenceOwner(const NcDbObject* o, const wchar_t* marker, const Pair* owner, const NcDbEntity* ent);
    // The layer and colour of the end (SEQEND) of an entity's vertices or attributes, where they are
    // not the entity's.
    void keepSequenceEndLook(const Record& end, const NcDbEntity* ent);
    // The layer of an entity the host interprets given again after the one it is read on (some
    // writers repeat the group): those groups kept, with the first, to be written again in place
    // while the entity keeps that layer.
    void keepLayerGivenAgain(const Record& r, const NcDbEntity* ent);
    // Whether a layer named by a record is the entity's layer (by their texts): the ends of a
    // drawing's references' attributes mostly name their reference's, told once a run.
    bool namesLayerOf(const Pair& layer, const NcDbEntity* ent);
    // The space flag (67) of an entity of a block other than the spaces' (a further layout's), which
    // the host reads only in the ENTITIES section.
    void keepSpaceFlag(const Record& r, const NcDbEntity* ent, const NcDbBlockTableRecord* owner)
    {
        const Pair* space = r.find(67);
        if (space && owner->objectId() != m_db.modelSpaceId() && owner->objectId() != m_db.paperSpaceId())
            keepAside(ent, L"AcDbEntity", {space});
    }

    // What append() takes of an entity's record besides its common properties: all but what is
    // taken before (a multi-line text's own extended data, see mtextExtras), or nothing more (an
    // entity kept as read).
    enum class Appended { Interpreted, OwnXDataTaken, AsRead };
    // Names are checked against this drawing, so the entity joins it first.
    void append(const Record& r, NcDbEntity* ent, NcDbBlockTableRecord* owner, Appended how = Appended::Interpreted);

    void ensureLayer(const std::wstring& name, int line = 0);

    // A light polyline; which of its vertices were read with widths in m_vertexWidths (see
    // NcDbForeignDrawingData::vertexWidthsRead), empty where all or none were.
    NcDbPolyline* polyline(const Record& r);

    // A heavy polyline and its vertices up to SEQEND; 3D polylines and meshes are kept as read.
    void polyline2d(Record& r, NcDbBlockTableRecord* owner);

    // The line type and colour (6, 62) the vertices of a polyline were written with, when all were
    // written with the same or all without: kept with the polyline under "AcDbVertex", so that the
    // writer gives them back (an R12 "BYBLOCK" as written, no colour where none was).
    struct VertexCommon {
        std::optional<NcDbForeignPair> linetype, colour;
        std::string linetypeWritten, colourWritten;   // the first vertex's, to compare the others' with
        bool first = true, uniform = true;
        void take(const Record& r, const Reader& reader);
        void keep(const NcDbEntity* pl, Reader& reader) const;
    };

    // A record's own handle, 0 for none; no new object may take it.
    std::int64_t ownHandle(const Record& r)
    {
        const std::int64_t handle = r.ownHandle();
        noteHighest(handle);
        return handle;
    }
    // The handles of the records after an entity (its vertices), with that of their end (r).
    void keepSequenceHandles(const NcDbEntity* ent, const std::vector<std::int64_t>& vertices, const Record& end);

    void textBody(const Record& r, NcDbText* t);

    void mtextBody(const Record& r, NcDbMText* m);
    // The turn of a multi-line text in its plane: along its direction (11) where it has one,
    // else its angle (50, in degrees).
    double mtextRotation(const Record& r, const NcGeVector3d& normal);
    // Whether its direction gives its turn: one with some length in its plane (`direction`, there).
    bool mtextTurnedByDirection(const Record& r, const NcGeVector3d& normal, NcGeVector3d* direction = nullptr);

    void mtextExtras(const XItems& own, NcDbMText* m, NcDbAttribute* attribute, int line);

    NcDbViewport* viewport(const Record& r);

    void insert(Record& r, NcDbBlockTableRecord* owner);
    // The block an insert names, when it names another than the insert before (see m_lastInserted):
    // apart from insert(), as inserts come in runs of one block.
    [[gnu::noinline]] void noteInsertedBlock(const Record& r, const Pair* namePair);

    // The name of a reference's k-th dynamic property: references of one block name theirs alike,
    // and each is looked up among all names once a run.
    const NcDbSharedName& propertyName(std::size_t k, const std::wstring& text)
    {
        if (k >= m_propertyNames.size())
            m_propertyNames.resize(k + 1);
        NcDbSharedName& name = m_propertyNames[k];
        if (name.str() != text)
            name = NcDbSharedName(text);
        return name;
    }

    // ------------------------------------------------------------ hatches and tables

    // Boundary paths of polylines and of edges (see readHatchPaths()); loops the host cannot fill
    // leave the hatch out.
    NcDbHatch* hatch(const Record& r);
    // The boundary paths of the hatch read last, as read (see kHatchPathsMarker).
    void keepHatchPaths(const Record& r, const NcDbObject* h);

    NcDbTable* table(const Record& r);
    // Where the table's own groups start: its block reference subclass (else its table subclass).
    static std::size_t tableBodyStart(const Record& r);
    // The table's own groups, as read (see kTableBodyMarker), and what it was read as.
    void keepTableBody(const Record& r, NcDbTable* t);

    // ------------------------------------------------------------ groups and draw orders

    struct DictionaryRecord {
        std::int64_t handle = 0, owner = 0;
        std::vector<std::pair<std::wstring, std::int64_t>> entries;
        int line = 0;
        NcDbForeignRecord record;
    };

    NcDbObjectId keepObject(NcDbForeignRecord record, std::int64_t handle);
    struct GroupRecord {
        std::wstring description;
        bool selectable = true;
        bool anonymous = false;                    // 70 = 1: unnamed ("*A1")
        std::vector<NcDbForeignPair> groups;       // its reactors, as read
        std::vector<std::int64_t> members;
        int line = 0;
    };

    void objects();

    void sortentsTable(const Record& r);

    // ------------------------------------------------------------ after the last section

    // The object read with this handle (the last one, should the file repeat a handle; for a
    // pointer of a table record, a table record read with it, where there is one).
    NcDbObjectId mapped(std::int64_t handle, bool fromTableRecord = false)
    {
        m_handles.sort();
        const HandlesRead::Noted noted = m_handles.of(handle);
        if (noted.empty())
            return NcDbObjectId();
        if (fromTableRecord)
            for (std::size_t k = noted.size(); k-- > 0;)
                if (isTableRecord(ncdbregistry::find(noted[k].handle())))
                    return noted[k];
        return noted.last();
    }
    static bool isTableRecord(const NcDbObject* o)
    {
        if (NcDbSymbolTableRecord::cast(o))
            return true;
        const auto* f = NcDbForeignObject::cast(o);
        return f && (f->record().type == L"STYLE" || f->record().type == L"DIMSTYLE" || f->record().type == L"VIEW");
    }

    // Every record written has a handle of its own. A handle the file gives more than one record
    // stays with the one references to it lead to: the root dictionary, else the object read last
    // with it (see mapped()). The others get new ones on save: other objects, and the records that
    // are no objects but are written with the handle read (a table, a block's start or end, the
    // group or a draw order dictionary the writer makes anew, an application, a vertex or the like
    // kept with an entity). New handles start above every handle kept and the file's own seed.
    void settleHandles();

    // The text and dimension style "Standard" that every drawing has, when the file lacked them
    // (saved only once needed: see recordsNotDefined).
    void ensureStandardStyles();

    // The line types every drawing has, which entities name without the file's table defining them
    // (saved only once needed: see recordsNotDefined).
    void ensureStandardLinetypes()
    {
        auto* lts = table<NcDbLinetypeTable>(m_db.linetypeTableId());
        for (const wchar_t* name : {L"ByBlock", L"ByLayer", L"Continuous"})
            if (!lts->has(name))
                m_db.foreignData().recordsNotDefined.push_back(
                    addRecord(m_db.linetypeTableId(), make<NcDbLinetypeTableRecord>(), name, 0).handle());
    }

    // A block record read without a handle (R12 files of DXF libraries give none) takes the one its
    // layout names it by, so that a save in a later version keeps them linked.
    void blockRecordsByTheirLayouts();
    void finish();

    PairStream m_in;
    NcDbDatabase& m_db;
    QTextCodec* m_codec = nullptr;
    dxfcodepage::ByteTable m_byteTable{nullptr};   // the codec's characters, where it has a byte a character
    // The layer and the block of the entity read last, by the bytes of their names.
    struct LayerRead {
        NcDbObjectId id;
        bool asWritten = false;   // named in another case than its record, or with escapes
    };
    std::map<std::string, LayerRead, std::less<>> m_layerIds;   // by the name's bytes as written
    // The last layers of m_layerIds named, by the same bytes (a plan's marks take turns on three,
    // a drawing's references and their attributes on two), and which of them to give up next.
    struct LayerLast {
        std::string bytes;
        const LayerRead* read = nullptr;
    };
    struct LayersLast {
        LayerLast held[4];
        unsigned next = 0;
    };
    LayersLast m_layersLast;
    // What namesLayerOf() told last: of these bytes and the entity's layer, a name held once for
    // all its entities (see NcDbSharedName).
    struct LayerNamed {
        std::string bytes;
        const std::wstring* layer = nullptr;
        bool same = false;
    };
    LayerNamed m_layerNamed;
    NcDbBlockTableRecord* m_lastInserted = nullptr;
    std::string m_lastInsertedBytes;
    std::vector<NcDbCompactVariant> m_lastDynValues;   // the last reference's dynamic values, by place
    std::vector<NcDbBlockReference::DynValue> m_dynValues;   // the reference's being read (see insert())
    NcDbBlockReference::DynValues m_sharedDynValues;   // the last list references share
    std::size_t m_lastAttributeCount = 0;   // of the last reference read with attributes
    // See scratch(): two texts for each code of the same three lowest bits, and which was given last.
    struct ScratchText {
        int code = -1;
        unsigned codePageGeneration = 0;
        std::string bytes;
        std::wstring text;
    };
    struct ScratchTexts {
        ScratchText held[2];
        unsigned last = 0;
    };
    std::array<ScratchTexts, 8> m_scratchTexts;
    std::vector<KnownMarker> m_markers;   // see knownMarker(), the newest first
    std::vector<NcDbSharedName> m_propertyNames;   // see propertyName()
    std::string m_version;   // $ACADVER as read
    bool m_versionOfR12 = false;   // $ACADVER names R12 or an earlier version, whose records name no owner
    std::string m_versionName;   // AutoCAD 2's version as read, m_version then before R10's (see ofAutoCad2)
    // In a file without $ACADVER: whether every record read is one of R12's, with groups R12 has
    // (see finish()).
    bool m_onlyR12 = true;
    // The records read, and those of them with a subclass marker (see dxfkeys::markersLeftOut()).
    std::size_t m_recordsRead = 0, m_recordsMarked = 0;
    bool m_codecSettled = false;
    QByteArray m_codePageOfWhole;   // given, or told by the whole file once read (see checkGuess)
    QByteArray m_guessedFromStart;   // the code page the start of the file told, until the whole tells
    dxfnumbers::StyleCount m_numbers;   // the way the file writes its numbers
    std::vector<std::string> m_viewRatios;   // the VPORT records' groups 41, as written
    std::wstring m_clayer = L"0";
    NcGePoint3d m_ucsOrigin;
    NcGeVector3d m_ucsX = NcGeVector3d::kXAxis, m_ucsY = NcGeVector3d::kYAxis;
    std::int64_t m_currentViewport = 0;
    HandlesRead m_handles{ncdbregistry::nextHandle()};   // in reading order until mapped() sorts
    bool m_handleNotedAgain = false;   // an object noted under a second handle (a table repeated)
    mutable std::int64_t m_highestHandle = 0;   // of every record read (see higherHandle)
    std::int64_t m_handleSeed = 0;
    // The objects the file holds at most, as its handle seed tells (0 for none): a seed beyond
    // reason is not taken at its word.
    std::size_t objectsExpected() const
    {
        return std::size_t(std::clamp<std::int64_t>(m_handleSeed, 0, std::int64_t(1) << 22));
    }
    std::vector<std::pair<NcDbLayerTableRecord*, std::wstring>> m_layerLinetypes;
    std::vector<std::pair<NcDbBlockTableRecord*, std::wstring>> m_instances;
    std::vector<std::pair<NcDbViewport*, std::int64_t>> m_viewportClips;
    std::vector<std::pair<NcDbViewportTableRecord*, std::int64_t>> m_viewportUcs;
    std::unordered_map<const NcDbBlockTableRecord*, bool> m_blocksSeen;
    bool m_blocksRead = false;   // the file has a BLOCKS section
    const NcDbBlockTableRecord* m_spaceDefined = nullptr;   // the space whose block is being read
    std::vector<std::pair<NcDbBlockTableRecord*, int>> m_awaitedBlocks;   // inserted before their definition, at that line
    std::vector<NcDbObject*> m_loose;   // made, not yet taken by the drawing
    std::vector<NcDbObject*> m_foreign;   // kept as read, in reading order
    std::vector<NcDbForeignRecord> m_classes;
    std::int64_t m_rootHandle = 0;
    // Slots of takeOwnXData: for our items, for the names of applications, for the others' items.
    std::vector<XItem> m_ownXItems, m_applicationXItems, m_otherXItemSlots;
    unsigned m_codePageGeneration = 1;   // of the texts decoded (see setCodec)
    xdatapacked::Packer m_otherXData;   // the others' items of the record read last, packed
    std::vector<std::int64_t> m_pairsKept;   // handles of records with keepPairs()
    // The ids of the objects whose kept groups may hold handles, which finish() points at the
    // objects they name: those of keepAside() and those keepOthers() kept a handle of.
    std::vector<std::int64_t> m_othersKept;
    // The points left out of the kept groups (see pointsAsTheHostWrites): two bits an object id
    // from m_pointsFrom on, for its point 10 and its point 11.
    std::vector<bool> m_pointsLeftOut;
    std::int64_t m_pointsFrom = -1;
    // Points noted by notePointsInOwnForm(), a run each in m_pointTexts in the order noted: the
    // object's id (as its step from the one noted before), its subclass marker as read (its place
    // in m_pointMarkers, m_pointMarker the one noted last), the count of its groups, then each
    // group in the order read: its code less 10, with the highest bit set where its text is the
    // host's own of its value (not kept: the object holds the value), else followed by the text's
    // length and bytes. The store grows by blocks as the points come, never copied, and holds
    // what the file gave in fewer bytes than the file (a plan notes three points a mark).
    PointTexts m_pointTexts;
    std::int64_t m_lastPointsId = 0;
    std::vector<std::string> m_pointMarkers;
    std::size_t m_pointMarker = 0;
    // Room of keepOthers() used again record after record: the entity subclass's groups, the others.
    NcDbKeptPairs m_keptEntityPart, m_keptRest;
    mutable std::wstring m_packedText;   // see packPair()
    std::map<std::vector<short>, std::uint32_t> m_groupOrders;   // the orders read, to share (see groupOrder)
    // The form of the last record read of each roles: its groups up to an embedded object (their
    // codes, a marker of the entity subclass as -100), and what was told of it: whether they stand
    // in the host's order, and the groups left out (see keepLeftOut) for the codes asked.
    struct FormTold {
        const dxfgroups::Roles* roles = nullptr;
        std::vector<int> codes;
        const Record* record = nullptr;   // the record last compared, at its line
        int line = -1;
        bool inHostOrder = false;
        bool leftOutTold = false;
        std::vector<int> leftOutAsked;
        std::size_t leftOutCount = 0;
        short leftOut[kMostLeftOut] = {};
    };
    std::vector<FormTold> m_formsTold;
    std::int64_t m_tableHandle = 0;   // of the table being read
    std::vector<std::uint8_t> m_vertexWidths;   // see polyline()
    std::pair<std::size_t, std::size_t> m_hatchPaths;   // the boundary paths' pairs of the hatch read last
};

} // namespace dxfread
