#pragma once

// The writer of DXF text: its state and its steps, the definitions in one source per part of the
// file (DxfWriter*.cpp).

#include "DxfCodePage.h"
#include "DxfEmitter.h"
#include "DxfWriter.h"
#include "DxfFileKeys.h"
#include "DxfHatchPaths.h"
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

#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>

namespace dxfwrite {

// What the objects made after the reading name (see Writer::leftOutRecord()).
struct NamedSinceReading {
    std::set<std::int64_t> layers;
    std::set<QString> linetypes;   // in lower case
    bool standardStyle = false;
};

class Writer {
public:
    // With a sink, everything after the header goes there as it is written; the header stays in
    // memory until the handle seed is known (see head()).
    Writer(const NcDbDatabase& db, QIODevice* sink);

    // The whole text without a sink; the rest after the header with a sink.
    QByteArray run();

    // The header section, with the handle seed: complete once run() has ended.
    const QByteArray& head() const { return m_head; }
    bool sinkFailed() const { return e.sinkFailed; }

private:
    std::int64_t synthetic() { return m_files.made(); }
    // The handle a record the host writes anew was read with (see recordHandles), else a new one.
    std::int64_t madeAsRead(const std::string& key);
    // The handle of a table the host writes anew: none in R12, whose tables have none.
    std::int64_t tableHandle(const char* key) { return m_r12 ? 0 : madeAsRead(key); }
    std::int64_t madeAsRead(const char* what, NcDbObjectId id) { return madeAsRead(what + (' ' + std::to_string(id.handle()))); }
    // The handle a record kept as read had in the file (its first group 5: a later one points
    // elsewhere), else the one the first save gave it under the key (see madeAsRead), kept for
    // later saves.
    std::int64_t ownAsRead(const NcDbForeignRecord& record, const std::string& key)
    {
        const auto own = std::find_if(record.pairs.begin(), record.pairs.end(), [](const NcDbForeignPair& p) {
            return p.code == 5 && p.kind == NcDbForeignPair::Handle;
        });
        return own != record.pairs.end() && own->handle != 0 ? m_files.literal(own->handle) : madeAsRead(key);
    }

    template <class T>
    T* object(NcDbObjectId id) const
    {
        return T::cast(ncdbregistry::find(id.handle()));
    }

    template <class Record>
    std::vector<Record*> records(NcDbObjectId tableId) const
    {
        std::vector<Record*> r;
        if (auto* table = object<NcDbSymbolTable>(tableId))
            for (const NcDbObjectId& id : table->recordIds())
                if (auto* rec = object<Record>(id); rec && !rec->isErased())
                    r.push_back(rec);
        return r;
    }

    void header();

    // Whether the drawing's current layer is the one its file gave ($CLAYER, kept as read).
    bool currentLayerAsRead() const;
    // Whether nothing of the drawing was added, erased or changed since it was read (the extents
    // the file gave hold still).
    bool unchangedSinceReading() const { return m_db.editCount() == m_db.foreignData().editsWhenRead; }

    // One of the header variables the host writes from the drawing, once.
    void own(const std::wstring& name, std::set<std::wstring>& written);

    // The model space's extents, 100 by 100 at the origin for an empty one.
    NcDbExtents extents() const;

    // The version read when the writer's dialect holds all of it (these versions differ from the
    // dialect written only in what is kept as read and in the code page of their texts), else the
    // dialect's own.
    std::string version() const;

    // Pairs kept as read, their handles pointing where they pointed (0 for what is gone).
    void keptPairs(const std::vector<NcDbForeignPair>& pairs);
    void keptPair(const NcDbForeignPair& pair);
    // A pointer of a record of a later version's form kept in a file saved as R12, which has none
    // (see Emitter::laterRecord()): written as read, whatever it names; true when so written.
    bool pointerAsWritten(const NcDbForeignPair& p);
    // A table record's owner read as none ("330 0", as some programs write it) where it is the
    // owner `p` kept: written so; true when so written.
    bool noOwnerAsRead(const NcDbForeignPair& p);
    // A text kept with the bytes it was read in, written with escapes (see Reader::keptPair), as
    // read while they are the text: true when so written.
    bool escapedAsRead(const NcDbForeignPair& p);

    // The "{...}" groups kept with an interpreted record; a group none of whose objects is still
    // in the drawing is left out.
    void keptGroups(NcDbObjectId id);

    // ---------------------------------------------------------------- groups kept with a record

    // The record being written: its groups the host does not interpret (see otherPairs), none
    // written yet.
    void startOthers(NcDbObjectId id);
    void endOthers() { m_others = nullptr; }
    // Finds the marker and the bucket of each of m_othersNow's groups.
    void lookThroughOthers();
    // The group at i written (taken by the caller or written as kept).
    void othersWritten(std::size_t i)
    {
        if (!m_othersNow.kept[i].written) {
            m_othersNow.kept[i].written = true;
            --m_othersLeft;
        }
    }
    // A subclass marker's number among those met in this save (see m_markerTexts), asked of a
    // text or of a name the writer gives, which is found by its address after the first time.
    int markerId(std::wstring_view text) const;
    int markerId(const wchar_t* name) const;
    // Whether a kept group's marker (its number, -1 for none) is one of these.
    bool underOneOf(int marker, std::initializer_list<const wchar_t*> markers) const;
    template <class Found>
    void forKeptOthers(int code, std::initializer_list<const wchar_t*> markers, Found found) const;

    // The kept group of a code (under one of these subclasses, when given), null when none: the
    // host then writes its own value.
    // With unwrittenOnly, the first of them not written yet.
    // Most codes asked are none of the record's: told here, without a call.
    const NcDbForeignPair* keptOther(int code, std::initializer_list<const wchar_t*> markers = {}, bool unwrittenOnly = false) const
    {
        if (!m_others || m_othersNow.first[unsigned(code) % kBuckets] < 0)
            return nullptr;
        return keptOtherOfBucket(code, markers, unwrittenOnly);
    }
    const NcDbForeignPair* keptOtherOfBucket(int code, std::initializer_list<const wchar_t*> markers, bool unwrittenOnly) const;
    bool keeps(int code) const { return keptOther(code) != nullptr; }
    // A group the host writes with a value of its own unless the record was read with it: then as
    // read, in its place.
    void realUnlessKept(int code, double value)
    {
        if (const NcDbForeignPair* read = takeOther(code))
            keptPair(*read);
        else if (!leftOut(code))   // a group the host does not interpret, left out as read
            e.real(code, value);
    }
    // A value written as read while the drawing has the one read (programs write defaults out),
    // otherwise the drawing's, unless it is the default.
    void realAsRead(int code, double value, double byDefault)
    {
        const NcDbForeignPair* read = takeOther(code);
        if (read && keptNumber(read->value) == value)
            keptPair(*read);
        else if (value != byDefault)
            e.real(code, value);
    }
    void integerUnlessKept(int code, long long value)
    {
        if (const NcDbForeignPair* read = takeOther(code))
            keptPair(*read);
        else if (!leftOut(code))   // as realUnlessKept()
            e.integer(code, value);
    }
    // The kept group of a code, which the caller writes (merged with the host's own value).
    const NcDbForeignPair* takeOther(int code, std::initializer_list<const wchar_t*> markers = {})
    {
        const NcDbForeignPair* p = keptOther(code, markers, true);
        if (p)
            othersWritten(std::size_t(p - m_others));
        return p;
    }
    // Every kept group of a code not yet written, in order (a multi-line text's chunks), in one pass.
    std::vector<const NcDbForeignPair*> takeOthers(int code, std::initializer_list<const wchar_t*> markers);
    // Flags of a group the host gives the bits of hostBits of, the record as read the others.
    int keptFlags(int code, int flags, int hostBits)
    {
        if (const NcDbForeignPair* read = takeOther(code))
            flags = (flags & hostBits) | (int(QByteArray::fromStdString(read->value).trimmed().toLongLong()) & ~hostBits);
        return flags;
    }
    // An attribute's version (of DXF 2010 on): as read, none when read without one, 0 for a new
    // drawing's (a file without a header reads as one: its attributes read without it stay so).
    // Its second 280, the lock of its position, stays for after its modes.
    void attributeVersion(const wchar_t* marker)
    {
        if (const NcDbForeignPair* read = takeOther(280, {marker}))
            keptPair(*read);
        else if (m_newDrawing && !leftOut(280))
            e.integer(280, 0);
    }

    // A point in an entity's own plane (code, code + 10, code + 20) as the file wrote it while the
    // drawing's point is the one read: the way into the world and back would change its last digits
    // at every save.
    void planePoint(int code, const NcGeVector3d& normal, const NcGePoint3d& world);

    bool keepsMarker(const wchar_t* marker) const;
    // The kept groups that stood under one of these subclasses ("" for none), not yet written.
    void others(std::initializer_list<const wchar_t*> markers, std::initializer_list<int> except = {});
    // Every kept group not yet written: the record's end, before its extended data.
    void restOfOthers();

    // A record the file lacked and the reading made (see recordsNotDefined), left out of its table
    // while it is as the reader made it and no object made since names it.
    bool leftOutRecord(const NcDbObject* record);
    // A table's records but those left out.
    template <class Record>
    std::vector<Record*> withoutLeftOut(std::vector<Record*> records)
    {
        records.erase(std::remove_if(records.begin(), records.end(), [this](const NcDbObject* r) { return leftOutRecord(r); }),
                      records.end());
        return records;
    }
    // What the objects made after the reading name.
    const NamedSinceReading& namedSinceReading();
    bool layerAsMade(const NcDbLayerTableRecord* layer) const;

    // The table records kept as read of one type.
    std::vector<const NcDbForeignObject*> keptRecords(const wchar_t* type) const;
    static bool sameName(const std::wstring& a, const std::wstring& b)
    {
        // Names of ASCII alone, most of them, compared here: no other character folds to one of them.
        bool ascii = true;
        for (const std::wstring* name : {&a, &b})
            for (const wchar_t c : *name)
                ascii = ascii && c < 0x80;
        if (ascii) {
            const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
        }
        return QString::fromStdWString(a).compare(QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
    }
    // A name as the file wrote it with escapes (see keepNameAsWritten) while it is the name held,
    // else the name.
    void nameAsRead(int code, const std::wstring& name, const wchar_t* marker)
    {
        const NcDbForeignPair* read = takeOther(code, {marker});
        if (read && read->kind == NcDbForeignPair::Value && nameRead(*read) == name)
            keptPair(*read);
        else
            e.str(code, name);
    }
    // A name kept as read: a text, or the bytes of one written with escapes (see keepNameAsWritten).
    std::wstring nameRead(const NcDbForeignPair& p) const
    {
        if (p.kind != NcDbForeignPair::Value)
            return p.text;
        std::wstring name;
        if (!e.decodedAlike(p.value, name))
            name = dxfcodepage::decoded(e.codec, p.value).toStdWString();
        return name;
    }
    // A record's name (its group 2) as read, empty for none.
    static std::wstring nameOf(const NcDbForeignRecord& record)
    {
        for (const NcDbForeignPair& p : record.pairs)
            if (p.code == 2 && p.kind == NcDbForeignPair::Text)
                return p.text;
        return {};
    }
    static bool named(const NcDbForeignRecord& record, const std::wstring& name)
    {
        for (const NcDbForeignPair& p : record.pairs)
            if (p.code == 2 && p.kind == NcDbForeignPair::Text)
                return sameName(p.text, name);
        return false;
    }

    // A table's head: its count and the groups after it as read while the table holds as many
    // records as read (a count other programs wrote, even a wrong one, is theirs), else the host's.
    // A table the file lacked is left out while it holds no records: nothing of it written.
    void tableStart(const char* name, std::int64_t handle, int count);
    void tableEnd();
    bool leavesOutTable(const char* name, int count) const;
    // The handle of a table the host writes anew (see tableHandle()), none for one left out.
    std::int64_t tableHandleUnlessLeftOut(const char* name, int count)
    {
        return leavesOutTable(name, count) ? 0 : tableHandle(("TABLE " + std::string(name)).c_str());
    }
    const NcDbForeignDrawingData::TableHead* headAsRead(const char* name, int count) const;

    // The start of a table record the host interprets: its kept "{...}" groups after its handle, and
    // its other kept groups ready for recordEnd().
    // Of its flags, the host gives the bits of hostBits, the file the others.
    void recordStart(const char* type, std::int64_t handle, std::int64_t owner, const char* subclass, const std::wstring& name,
                     int flags = 0, int hostBits = 0, std::int64_t extensionDictionary = 0);

    // The end of a table record the host interprets: its other kept groups and its extended data.
    void recordEnd(const NcDbObject* record) { xdata(record); }
    // From here on, the groups of the record written with this handle stay in memory, to be put
    // into the order it was read in (see groupOrder) by inOrderRead().
    void holdInOrderRead(std::int64_t handle)
    {
        const auto& orders = m_db.foreignData().groupOrder;
        const auto order = handle > 0 && !orders.empty() ? orders.find(handle) : orders.end();
        m_orderRead = order != orders.end() ? &m_db.foreignData().groupOrders[order->second] : nullptr;
        m_recordFrom = e.out.size();
        e.hold = m_orderRead != nullptr;
    }
    // The groups written since holdInOrderRead() rearranged into the order the record was read in;
    // a group it was read without stays after the one written before it.
    void inOrderRead();
    // The code of a point's x, which its y and z follow (code + 10, code + 20).
    static bool isPointX(int code) { return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210; }

    void tables();

    // A dynamic property's value (a block reference's read in place), a text through `last` when
    // given (see Emitter::RepeatedText).
    void dynValue(const NcDbEvalVariant& v);
    void dynValue(const NcDbCompactVariant& v, Emitter::RepeatedText* last);

    void dynamicDefinitionXData(const NcDbBlockTableRecord* btr);

    void blocks();
    // A record kept as read in a space's block, by its key among recordHandles.
    void spaceBlockRecord(const NcDbForeignRecord& record, const std::string& key);
    // The owner, subclass, space flag and layer of a block's start or end (BLOCK, ENDBLK: the
    // marker they were kept under; handle: the record's own): as read for a block read, else the host's.
    void blockEnd(const NcDbBlockTableRecord* btr, const wchar_t* marker, bool paper, std::int64_t handle);

    void entities();

    void objects();
    void handSeed();
    // Whether the file's header had the variable.
    bool headerRead(const wchar_t* name) const;
    void codePageWhereGuessedOtherwise();
    bool codePageNamed() const;

    // Whether the pair at i is of an entry of a dictionary: its name (3) or the object after it.
    static bool isEntry(const std::vector<NcDbForeignPair>& pairs, std::size_t i)
    {
        return pairs[i].code == 3 || ((pairs[i].code == 350 || pairs[i].code == 360) && i > 0 && pairs[i - 1].code == 3);
    }

    // A dictionary the host writes anew: as read (its flags, reactors and extended data in their
    // order), the entries where the first one stood, written by `entries`; the host's own form for
    // one not read.
    template <class Entries>
    void dictionary(const std::vector<NcDbForeignPair>& read, std::int64_t handle, std::int64_t owner, Entries entries)
    {
        e.str(0, "DICTIONARY");
        e.handle(5, handle);
        if (read.empty()) {
            e.handle(330, owner);
            e.str(100, "AcDbDictionary");
            e.integer(281, 1);
            entries();
            return;
        }
        bool own = false, ownerWritten = false, entriesWritten = false, inGroup = false;
        for (std::size_t i = 0; i < read.size(); ++i) {
            const NcDbForeignPair& p = read[i];
            if (p.code == 102)
                inGroup = p.kind == NcDbForeignPair::Text && !p.text.empty() && p.text.front() == L'{';
            if (p.code == 5 && !own) {
                own = true;
            } else if (isEntry(read, i) || (p.code == 1001 && !entriesWritten)) {
                if (!entriesWritten)
                    entries();
                entriesWritten = true;
                if (p.code == 1001)
                    keptPair(p);
            } else if (p.code == 330 && !inGroup && !ownerWritten) {
                e.handle(330, owner);
                ownerWritten = true;
            } else {
                keptPair(p);
            }
        }
        if (!entriesWritten)
            entries();
    }

    // The sections read that the host does not know, as read.
    void otherSections();

    // A section's start and end, with the comments the file had before it, after its name and in
    // it (see comments in the drawing's kept data), as written.
    void sectionStart(const std::string& name)
    {
        comments("SECTION " + name);
        e.str(0, "SECTION");
        e.raw(2, name);
        comments(name);
    }
    void sectionEnd(const std::string& name)
    {
        comments("ENDSEC " + name);
        e.str(0, "ENDSEC");
    }
    void comments(const std::string& where)
    {
        const auto& all = m_db.foreignData().comments;
        if (const auto it = all.empty() ? all.end() : all.find(where); it != all.end())
            for (const std::string& text : it->second)
                e.raw(999, text);
    }

    // An object of this drawing that is written.
    bool kept(std::int64_t handle) const
    {
        const NcDbObject* o = ncdbregistry::find(handle);
        return o && !o->isErased() && o->database() == &m_db;
    }

    // A record kept as read: its own handle (5, first when it had none) as given, the owner (the first 330 outside the
    // "{...}" groups) as given when not 0 (else as read), the layer (8) as given when not null, and
    // every other handle pointing where it pointed, or 0 when that object is no longer in the drawing.
    // With a space (0 model or a block, 1 paper), the record is an entity's own and its space flag (67)
    // says the space it is written in, whatever the record held: in the BLOCKS section nothing reads
    // the flag, so an entity of the model space block may carry "67 1", or no number at all, and the
    // ENTITIES section would then put it into paper space or refuse it. The own handle is in group
    // ownCode: a dimension style of the table has it in group 105 (its group 5, in R12, names a block).
    // A record of no object (own 0, or a handle of the file as FileHandles::literal gives it) may
    // have its style kept by another key (styleKey, see dxfkeys::classDeclaration).
    void foreignRecord(const NcDbForeignRecord& record, std::int64_t own, std::int64_t owner, const std::wstring* layer,
                       int space = -1, short ownCode = 5, std::int64_t styleKey = 0);

    // An entity kept as read, with the records that belong to it (vertices, their end).
    void foreignEntity(const NcDbForeignEntity* f, NcDbObjectId owner, bool paper);

    bool written(NcDbObjectId id) const;

    void group(const NcDbGroup* g, std::int64_t owner);

    // The draw order lives in the block's extension dictionary under "ACAD_SORTENTS" (written here
    // unless it holds more and is kept as read). Each entity is listed with its sort handle: the
    // handles of the block's entities, in their order, given to the entities in the order they are
    // drawn.
    void sortentsDictionary(const NcDbBlockTableRecord* btr, const NcDbSortentsTable* table);
    void sortents(const NcDbBlockTableRecord* btr, const NcDbSortentsTable* table);
    // The handle an object has in the file, 0 for one that has none yet (no new one given).
    std::int64_t fileHandleOf(std::int64_t id) const;

    // The entries of a draw order as read, while they give the entities written (the block's, in
    // its order) the order they are drawn in and name no entity left out: written back as read.
    const std::vector<NcDbForeignPair>* entriesAsRead(const NcDbSortentsTable* table,
                                                      const std::vector<NcDbObjectId>& written,
                                                      const std::vector<NcDbObjectId>& order);

    void common(const NcDbEntity* ent, const char* type, NcDbObjectId owner, bool paper, std::int64_t handle = 0);

    // The record of the object being written (by its id's handle): its integers and its own handle
    // in the form it was read in where that is not the file's style (see recordStyles). Set after
    // its group 0.
    void styleOfRecord(std::int64_t object)
    {
        e.recordStyle = recordStyleOf(object);
        codesOfRecord(object);
    }
    // The record being written, by its key (see NcDbForeignDrawingData::codeTexts): its group codes
    // in the form read where that is not the file's style. Set after its group 0.
    void codesOfRecord(std::int64_t key) { codesOfRecord(key, e); }
    void codesOfRecord(std::int64_t key, Emitter& to) const
    {
        const auto& data = m_db.foreignData();
        const auto style = data.recordStyles.empty() ? data.recordStyles.end() : data.recordStyles.find(key);
        const auto texts = data.codeTexts.empty() ? data.codeTexts.end() : data.codeTexts.find(key);
        to.codesOfRecord(style != data.recordStyles.end() && (style->second & NcDbForeignDrawingData::kCodesOtherwise),
                         texts != data.codeTexts.end() ? &texts->second : nullptr);
    }
    std::uint8_t recordStyleOf(std::int64_t object) const
    {
        const auto& all = m_db.foreignData().recordStyles;
        const auto it = all.empty() || object <= 0 ? all.end() : all.find(object);
        return it == all.end() ? 0 : it->second;
    }
    // The record being written: the groups it was read without (see groupsLeftOut).
    void leftOutOf(NcDbObjectId id)
    {
        m_leftOut = m_db.foreignData().groupsLeftOut.find(id.handle());
        e.recordForms = recordFormsOf(id);
    }
    // The reals the record was read with in forms of its own, null for none.
    const std::vector<NcDbForeignDrawingData::RealForm>* recordFormsOf(NcDbObjectId id) const
    {
        const auto& forms = m_db.foreignData().realFormsByRecord;
        if (forms.empty())
            return nullptr;
        const auto it = forms.find(id.handle());
        return it == forms.end() ? nullptr : &it->second;
    }
    bool leftOut(int code) const
    {
        return m_leftOut && std::find(m_leftOut->begin(), m_leftOut->end(), short(code)) != m_leftOut->end();
    }
    // A point of the record: without its z while the record was read so and z is 0.
    void pointAsRead(int c, const NcGePoint3d& p)
    {
        if (p.z == 0 && leftOut(c + 20)) {
            e.real(c, p.x);
            e.real(c + 10, p.y);
        } else {
            e.point(c, p);
        }
    }
    // A text's style, an attribute's field length: left out while the record was read without
    // it and the value is the default.
    void styleAsRead(const std::wstring& style)
    {
        if (!(leftOut(7) && sameName(style, names().standard)))
            e.str(7, style, m_repeated.style);
    }
    void integerAsRead(int code, long long value, long long byDefault)
    {
        if (!(leftOut(code) && value == byDefault))
            e.integer(code, value);
    }

    // The palette index of a true colour: the one read with it (kept aside with the colour read)
    // while it is the colour read, else the nearest. What was kept aside is taken whatever the
    // colour now. `noIndexRead` (when given) tells whether the colour read came without an index
    // and is the colour now: the index is then left out as it was.
    int trueColorIndex(const NcCmColor& c, const wchar_t* marker, bool* noIndexRead = nullptr);

    // The object's extended data, after its kept groups not yet written, its groups in the order
    // read (see inOrderRead()).
    void xdata(const NcDbObject* o);
    // An item's reals in the texts read (see NcDbObject::XDataItem::reals) while they are its values;
    // false, nothing written, else.
    bool realsAsRead(const NcDbObject::XDataItem& item);

    void textBody(const NcDbText* t);

    // A text's value (a multi-line text's in chunks): as read while the text is the one read, its
    // escapes as the file wrote them ("\U+041c"), else the host's. The value is group 1 of the
    // text's subclass, else the code of the subclass given (an attribute definition's prompt).
    void textAsWritten(const std::wstring& text, bool multiLine, int code = 1, const wchar_t* marker = nullptr);

    // A value the host writes when it is not the default: as read while the object has the value
    // the reader made of it (`same`), programs write the defaults out.
    template <class Same>
    void realAsRead(int code, double value, double byDefault, Same same, double written)
    {
        const NcDbForeignPair* read = takeOther(code);
        if (read && same(keptNumber(read->value)))
            keptPair(*read);
        else if (value != byDefault)
            e.real(code, written);
    }

    // An extrusion: as read while the object has the one read (programs write the default out),
    // else the host's when not the default (or always, for records that always have one).
    void extrusion(const NcGeVector3d& normal, bool always = false);

    void mtextBody(const NcDbMText* m);
    // The direction a multi-line text was read with (11): none (or none in its plane), one that
    // gives its rotation now as the reader turns it into one, or one the text was turned from since.
    enum class MTextDirection { None, GivesRotation, Turned };
    MTextDirection mtextDirection(const NcDbMText* m) const;

    // An attachment the format's group 71 holds (others, beyond 9, travel in the host's own data).
    static bool standardAttachment(const NcDbMText* m) { return m->attachment() >= 1 && m->attachment() <= 9; }

    // Whether the drawing holds what the host writes as its own extended data (see mtextExtras(),
    // dynamicDefinitionXData(), insert(), the hidden layers).
    bool writesOwnData() const;

    // Attachment values beyond 9 and the background settings of multi-line attributes, kept for ourselves.
    void mtextExtras(const NcDbMText* m, bool asAttribute);

    void entity(const NcDbEntity* ent, NcDbObjectId owner, bool paper);
    // The entity as a T: told by its class where it is `known` to be of that class alone.
    template <class T>
    static const T* as(const NcDbEntity* ent, const NcRxClass* known)
    {
        return known ? (known == T::desc() ? static_cast<const T*>(ent) : nullptr) : T::cast(ent);
    }

    void insert(const NcDbBlockReference* ref, NcDbObjectId owner, bool paper);

    // Snap base, snap spacing and grid spacing: the same defaults for table
    // viewports and paper-space viewports.
    void snapAndGrid()
    {
        for (const auto& [code, value] : {std::pair{13, 0.0}, {23, 0.0}, {14, 10.0}, {24, 10.0}, {15, 10.0}, {25, 10.0}})
            realUnlessKept(code, value);
    }

    // The handle of a record after an entity (a vertex by its place, its end): as read or given by
    // an earlier save, else a new one, kept for later saves.
    std::int64_t sequenceHandle(const std::string& key)
    {
        return keptOrGiven(const_cast<NcDbDatabase&>(m_db).foreignData().recordHandles[key]);
    }
    std::int64_t sequenceEndHandle(std::int64_t entity)
    {
        return keptOrGiven(const_cast<NcDbDatabase&>(m_db).foreignData().sequenceEnds[entity]);
    }
    std::int64_t keptOrGiven(std::int64_t& handle)
    {
        if (handle == 0)
            handle = m_files.fresh();
        return m_files.literal(handle);
    }

    // A record's owner (330), both as the emitter takes them: left out while the record, by the
    // handle it is written with, was read without one (see keepOwnerLeftOut) and, an entity, is in
    // the block it was read in. A record made since, or one that lost its handle, gets its owner.
    void ownerUnlessLeftOut(std::int64_t record, std::int64_t owner)
    {
        // An entity's owner read in a file without a version, written as read while the file stays R12.
        if (const NcDbForeignPair* read = takeOther(330, {dxfkeys::kOwnerWithoutVersion}); read && m_r12)
            keptPair(*read);
        if (m_r12)   // no owners, and records such as tables have no handle to look at
            return;
        const auto& all = m_db.foreignData().ownersLeftOut;
        const std::int64_t handle = all.empty() ? 0 : m_files.of(record);
        if (handle <= 0 || !all.count(handle)) {
            e.handle(330, owner);
            return;
        }
        const auto* ent = record > 0 ? object<NcDbEntity>(NcDbObjectId(record)) : nullptr;
        if (ent && ent->ownerId().handle() != owner)
            e.handle(330, owner);
    }

    // The owner a record after the entity being written was read with (see keepSequenceOwner): the
    // object named while it is in the drawing, else the entity. One read without an owner is
    // written without (see ownerUnlessLeftOut()).
    std::int64_t sequenceOwner(const wchar_t* marker, std::int64_t entity)
    {
        if (const NcDbForeignPair* read = takeOther(330, {marker}))
            return read->kind == NcDbForeignPair::Handle && kept(read->handle) ? read->handle : entity;
        return entity;
    }

    // The layer and colour the end of an entity's attributes or vertices was read with where they
    // were not the entity's (see keepSequenceEndLook), taken before the entity's extended data.
    std::vector<NcDbForeignPair> sequenceEndLook()
    {
        std::vector<NcDbForeignPair> look;
        for (int code : {8, 62})
            if (const NcDbForeignPair* read = takeOther(code, {dxfkeys::kSequenceEndLook}))
                look.push_back(*read);
        return look;
    }

    // Ends the attributes of an insert or the vertices of a polyline; its owner as sequenceOwner()
    // gave it, its layer and colour as sequenceEndLook() did (else the entity's layer).
    void seqend(const NcDbEntity* entity, bool paper, std::int64_t owner, const std::vector<NcDbForeignPair>& look = {});

    void polyline2d(const NcDb2dPolyline* pl, NcDbObjectId owner, bool paper);

    // ------------------------------------------------------------ DXF R12 (DxfWriterR12.cpp)
    // Whether a drawing read from an R12 file (or from one without a version) is written as R12
    // again: when everything it holds has an R12 form, or, read without a version, is kept in the
    // later form it was read in; else it is written as the later versions are.
    bool staysR12() const;
    // An R12 file read with an OBJECTS section (DXF libraries write one): written back with it,
    // its records as read.
    bool objectsOfR12() const;
    // An R12 file without a version holding records of later versions: they keep their form (see
    // Emitter::laterForm) while written as read, a light polyline too.
    // Whether the file's tables, blocks and entities were read without subclass markers.
    bool markersLeftOut() const
    {
        return !m_newDrawing && m_db.foreignData().recordHandles.count(dxfkeys::markersLeftOut());
    }
    // The file had no such section (see dxfkeys::sectionLeftOut).
    bool sectionLeftOut(const char* name) const
    {
        return !m_newDrawing && m_db.foreignData().recordHandles.count(dxfkeys::sectionLeftOut(name));
    }
    class LaterForm {
    public:
        LaterForm(Emitter& e, bool on) : m_e(e), m_was(e.laterForm) { e.laterForm = m_was || on; }
        ~LaterForm() { m_e.laterForm = m_was; }
        LaterForm(const LaterForm&) = delete;
        LaterForm& operator=(const LaterForm&) = delete;

    private:
        Emitter& m_e;
        bool m_was;
    };
    // A block's name as the version names it (R12's "$MODEL_SPACE" for the model space).
    std::wstring blockName(const NcDbBlockTableRecord* btr) const;
    // A light polyline as R12 has it: a polyline with its vertices.
    void polylineOfR12(const NcDbPolyline* pl, NcDbObjectId owner, bool paper);

    void viewport(const NcDbViewport* vp, NcDbObjectId owner, bool paper);
    // A viewport as R12 has it (R13 and R14 too, which add the subclass marker): its frame, status
    // and number; its view in the extended data of the application "ACAD" ("MVIEW") it was read
    // with, as read.
    void viewportOfR12(const NcDbViewport* vp, NcDbObjectId owner, bool paper);
    // Whether the viewport holds that view: one read from R12.
    static bool hasR12View(const NcDbViewport* vp);

    // The classes read, in their order and as read, then those of the tables and draw orders the
    // drawing holds that the file did not declare, as other programs expect them.
    void classes();

    // Boundary paths as read while the hatch has the loops read, else polyline paths; the fill as
    // a solid with the true colour of the entity (group 420).
    void hatch(const NcDbHatch* h, NcDbObjectId owner, bool paper);
    // The groups of the record being written kept as read under a marker (a hatch's boundary paths,
    // a table's own groups); none for a record the host made.
    std::vector<NcDbForeignPair> takeKeptUnder(const wchar_t* marker);
    // The loops the reader made of them; none when they are no paths the reader reads.
    static dxfread::HatchPaths readPaths(const std::vector<NcDbForeignPair>& read);

    // A table as read while it is so (its block, style and cell values with it), else its rows,
    // columns, sizes and cells in the groups of the table entity; other programs may leave it out.
    void table(const NcDbTable* t, NcDbObjectId owner, bool paper);

    const NcDbDatabase& m_db;
    Emitter e;
    int m_handseedPos = 0;
    bool m_headerHeldNothing = false;   // the header section was written without a variable
    QIODevice* m_sink = nullptr;
    FileHandles m_files;
    const NcDbForeignPair* m_others = nullptr;   // the record's kept groups (see startOthers()), null for none
    // The texts written at the places of a block reference that repeat from one to the next (see
    // Emitter::RepeatedText): its block's name, its dynamic properties' names and text values by
    // their place, its attributes' tags by theirs; the layers of references, of attributes and of
    // sequence ends; the text style of texts.
    struct RepeatedTexts {
        Emitter::RepeatedText block, referenceLayer, attributeLayer, sequenceEndLayer, style;
        std::vector<Emitter::RepeatedText> names, values, tags;
        static Emitter::RepeatedText& at(std::vector<Emitter::RepeatedText>& place, std::size_t k)
        {
            if (k >= place.size())
                place.resize(k + 1);
            return place[k];
        }
    };
    RepeatedTexts m_repeated;
    std::vector<const NcDbAttribute*> m_attributes;   // of the reference being written, room kept
    std::pair<const NcDbBlockTableRecord*, std::wstring> m_lastBlock;   // the block of the last reference, its name
    // The names the host gives for none (held as empty), as texts, made once.
    struct DefaultNames {
        const std::wstring layerZero = L"0", byLayer = L"ByLayer", standard = L"Standard";
    };
    static const DefaultNames& names()
    {
        static const DefaultNames made;
        return made;
    }
    std::wstring m_textRead;   // a text's value as read (see textAsWritten)
    std::wstring m_textOwn;    // a text's value as held, its room used again text after text
    std::vector<NcDbForeignPair> m_entriesRead;   // a draw order's entries unpacked (see entriesAsRead)
    NcDbObjectId m_othersOf;
    // What lookThroughOthers() found of each kept group: its code, the marker it stands under (a marker:
    // itself; its number, see markerId(), -1 for none), the next group of the record's own (those
    // before an embedded object's) in its bucket of codes (code % kBuckets, -1 for none), and
    // whether it was written. Most codes asked are not there, and a record is asked for a dozen.
    // Held from one record to the next (a marker at the same place is mostly the same).
    static constexpr int kBuckets = 64;
    struct KeptOther {
        int code = 0;
        int marker = -1;
        int next = -1;
        bool isMarker = false;
        bool written = false;
    };
    // A record's kept groups unpacked (see NcDbKeptPairs) and looked through (see
    // lookThroughOthers()), with the bytes they were packed in.
    struct OthersUnpacked {
        std::string bytes;
        std::vector<NcDbForeignPair> pairs;
        std::vector<KeptOther> kept;
        std::vector<int> markers;   // the markers among the kept groups, each once
        std::array<int, kBuckets> first{};   // the first group of each bucket, -1 for none
        std::size_t groups = 0;   // markers aside
    };
    OthersUnpacked m_othersNow;   // of the record being written, while m_others is set
    std::array<OthersUnpacked, 4> m_othersRecent;   // those of the records before, the latest first
    std::vector<int> m_othersAsked;   // the markers others() is asked for, by number, room kept
    // The subclass markers met in this save, numbered by their place, and the names the writer asks
    // for them by, with their numbers: a record's groups are asked for by marker dozens of times.
    mutable std::vector<std::wstring> m_markerTexts;
    mutable std::array<int, 64> m_markerSlots{};   // one more than a number, by the text's length and characters
    mutable std::array<std::pair<const wchar_t*, int>, 64> m_markerNames{};   // by their address
    std::size_t m_othersLeft = 0;   // kept groups not written yet, markers aside
    std::map<NcDbObjectId, std::int64_t> m_sortentsDictionaries;   // by block
    std::set<NcDbObjectId> m_keptSortentsDictionaries;   // blocks whose one is kept as read
    QByteArray m_head;
    dxfcodepage::LikelyCodec m_spilled;   // the code page the text gone to the sink suggests
    std::set<std::wstring> m_apps;
    int m_tableCount = 0, m_orderCount = 0;   // the drawing's tables and draw orders, for their declarations
    int m_newTableCount = 0, m_newOrderCount = 0;   // those of them made since the file was read
    std::int64_t m_root = 0;   // the root dictionary's handle
    std::optional<NcDbExtents> m_extents;
    const std::vector<short>* m_leftOut = nullptr;   // see leftOutOf()
    const std::vector<short>* m_orderRead = nullptr;   // of the record being written, see holdInOrderRead()
    int m_recordFrom = 0;   // where its groups start in the text
    // The line type and colour the vertices of the polyline being written were read with (the
    // polyline's groups under "AcDbVertex"); not asRead for a polyline the host made.
    struct VertexCommon {
        bool asRead = false;
        const NcDbForeignPair* linetype = nullptr;
        const NcDbForeignPair* colour = nullptr;
    };
    VertexCommon m_vertexCommon;
    std::optional<NamedSinceReading> m_namedSinceReading;   // see leftOutRecord()
    bool m_tableLeftOut = false;   // the table being written is left out (see tableStart())
    int m_tablesWritten = 0;
    bool m_newDrawing = true;   // made by the host, or read from a file of a later version without its header
    bool m_r12 = false;   // written as DXF R12 (see staysR12())
    bool m_versionless = false;   // written without a version, as read (R12 then)
    bool m_laterForm = false;   // ... with records of later versions in their form (see LaterForm)
    bool m_handlesLeftOut = false;   // written without handles, as read (see the constructor)
};

} // namespace dxfwrite
