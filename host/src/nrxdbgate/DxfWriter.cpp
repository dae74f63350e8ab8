#include "DxfWriter.h"
#include "DxfFileKeys.h"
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

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr double kRadToDeg = 180.0 / M_PI;

// Writes all of the bytes, going on after a write the system took only in part (a disk filling
// up): such a write sets no error, the next one fails with the system's reason.
bool writeAll(QIODevice& out, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 size = bytes.size();
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The handles a drawing has in its file: an object keeps the one it was read with, and one that has
// none (made since, or read without one) gets a new one above every handle the file held, which it
// then keeps for later saves. The writer names objects by their ids; the records it makes up itself
// (tables, block ends, the root dictionary) take handles of the file, given as negative numbers
// (see literal()).
class FileHandles {
public:
    explicit FileHandles(const NcDbDatabase& db)
        : m_data(const_cast<NcDbDatabase&>(db).foreignData()), m_next(std::max<std::int64_t>(m_data.handleSeed, 1))
    {
    }
    ~FileHandles() { m_data.handleSeed = m_next; }
    FileHandles(const FileHandles&) = delete;
    FileHandles& operator=(const FileHandles&) = delete;

    std::int64_t fresh() { return m_next++; }
    std::int64_t made() { return literal(fresh()); }
    std::int64_t seed() const { return m_next; }
    // A handle of the file as the writer passes it on: its negative, or, for a handle of the highest
    // bits (other programs give them, and their negatives are no negative numbers), a token past
    // every such negative.
    std::int64_t literal(std::int64_t handle)
    {
        if (handle >= 0 && handle < kTokens)
            return -handle;
        m_literals.push_back(handle);
        return -(kTokens + std::int64_t(m_literals.size()) - 1);
    }

    std::int64_t of(std::int64_t id)
    {
        if (id <= 0)
            return -id >= kTokens ? m_literals[std::size_t(-id - kTokens)] : -id;
        const NcDbObject* o = ncdbregistry::find(id);
        if (!o)
            return 0;
        std::int64_t h = NcDbObject::Internal::fileHandle(o);
        if (h == 0) {
            h = m_next++;
            NcDbObject::Internal::setFileHandle(o, h);
        }
        return h;
    }

private:
    static constexpr std::int64_t kTokens = std::int64_t(1) << 62;
    NcDbForeignDrawingData& m_data;
    std::int64_t m_next;
    std::vector<std::int64_t> m_literals;
};

class Emitter {
public:
    FileHandles* files = nullptr;   // when set, handle() writes the file's handle of an id
    // The code page of the texts before DXF 2007; null for UTF-8.
    QTextCodec* codec = nullptr;
    QByteArray out;
    // When set, the text goes on to this device whenever a chunk has gathered, so that a large
    // drawing never holds its whole text in memory.
    QIODevice* sink = nullptr;
    bool sinkFailed = false;

    static constexpr int kChunk = 1 << 20;

    void spillIfFull()
    {
        if (sink && out.size() >= kChunk)
            spill();
    }
    void spill()
    {
        if (!sinkFailed && !out.isEmpty() && !writeAll(*sink, out))
            sinkFailed = true;
        out.resize(0);
    }

    void code(int c)
    {
        spillIfFull();
        // Group codes as the format writes them: right-aligned in three places.
        static const std::vector<QByteArray> texts = [] {
            std::vector<QByteArray> t;
            for (int i = 0; i <= 1071; ++i)
                t.push_back(QByteArray::number(i).rightJustified(3, ' ') + '\n');
            return t;
        }();
        if (c >= 0 && c <= 1071)
            out.append(texts[std::size_t(c)]);
        else
            out.append(QByteArray::number(c).rightJustified(3, ' ') + '\n');
    }
    void str(int c, const std::wstring& s)
    {
        code(c);
        // Line breaks cannot live inside a value: they are written as the escape "\U+000A", which the
        // reader turns back into a line break ("\P" means one only in multi-line texts); a lone
        // carriage return is dropped. A "\U+" that is part of the text has its backslash escaped,
        // so that it is not read as an escape ("\U+0000" excepted, which the reader keeps as written).
        std::string& t = m_scratch;
        t.clear();
        const std::size_t n = s.size();
        for (std::size_t i = 0; i < n; ++i) {
            const wchar_t ch = s[i];
            if (ch >= 0x20 && ch < 0x80 && ch != L'\\') {
                t += char(ch);
            } else if (ch == L'\\') {
                if (i + 2 < n && s[i + 1] == L'U' && s[i + 2] == L'+' && s.compare(i + 3, 4, L"0000") != 0) {
                    t += "\\U+005CU+";
                    i += 2;
                } else {
                    t += '\\';
                }
            } else if (ch == L'\r') {
                if (i + 1 < n && s[i + 1] == L'\n') {
                    t += "\\U+000A";
                    ++i;
                }
            } else if (ch == L'\n') {
                t += "\\U+000A";
            } else if (codec ? !appendEncoded(t, ch) : !appendUtf8(t, ch)) {
                strThroughQString(s);
                return;
            }
        }
        t += '\n';
        out.append(t.data(), int(t.size()));
    }
    // A name the reader takes as its bytes, not as a text (a record's type, a section's), as read: a
    // lone carriage return in it, which str() drops, could make it a name of the file's structure.
    void name(int c, const std::wstring& s)
    {
        code(c);
        out.append(QString::fromStdWString(s).toUtf8());
        out.append('\n');
    }
    // A value kept as read.
    void raw(int c, const std::string& value)
    {
        code(c);
        out.append(value.data(), int(value.size()));
        out.append('\n');
    }
    void str(int c, const char* s)
    {
        code(c);
        out.append(s);
        out.append('\n');
    }
    void real(int c, double v)
    {
        code(c);
        if (!std::isfinite(v))
            v = 0;
        char buf[64];
        char* end = std::to_chars(buf, buf + sizeof buf - 3, v).ptr;
        if (std::find_if(buf, end, [](char ch) { return ch == '.' || ch == 'e' || ch == 'E'; }) == end) {
            *end++ = '.';
            *end++ = '0';
        }
        *end++ = '\n';
        out.append(buf, int(end - buf));
    }
    void integer(int c, long long v)
    {
        code(c);
        char buf[32];
        char* end = std::to_chars(buf, buf + sizeof buf - 1, v).ptr;
        *end++ = '\n';
        out.append(buf, int(end - buf));
    }
    void handle(int c, std::int64_t h)
    {
        if (files)
            h = files->of(h);
        code(c);
        // In upper-case hexadecimal, all 64 bits.
        char buf[32];
        char* end = std::to_chars(buf, buf + sizeof buf - 1, std::uint64_t(h), 16).ptr;
        for (char* p = buf; p != end; ++p)
            if (*p >= 'a' && *p <= 'f')
                *p = char(*p - 'a' + 'A');
        *end++ = '\n';
        out.append(buf, int(end - buf));
    }
    void point(int c, const NcGePoint3d& p)
    {
        real(c, p.x);
        real(c + 10, p.y);
        real(c + 20, p.z);
    }
    void vector(int c, const NcGeVector3d& v)
    {
        real(c, v.x);
        real(c + 10, v.y);
        real(c + 20, v.z);
    }

private:
    // False for what is no character (a surrogate half, a value beyond Unicode).
    static bool appendUtf8(std::string& t, wchar_t wide)
    {
        const auto ch = std::uint32_t(wide);
        if (ch < 0x80) {
            t += char(ch);
        } else if (ch < 0x800) {
            t += char(0xC0 | (ch >> 6));
            t += char(0x80 | (ch & 0x3F));
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            return false;
        } else if (ch < 0x10000) {
            t += char(0xE0 | (ch >> 12));
            t += char(0x80 | ((ch >> 6) & 0x3F));
            t += char(0x80 | (ch & 0x3F));
        } else if (ch <= 0x10FFFF) {
            t += char(0xF0 | (ch >> 18));
            t += char(0x80 | ((ch >> 12) & 0x3F));
            t += char(0x80 | ((ch >> 6) & 0x3F));
            t += char(0x80 | (ch & 0x3F));
        } else {
            return false;
        }
        return true;
    }

    // A character in the code page, as "\U+XXXX" where the page lacks it; false for what is no
    // character of the page's reach.
    bool appendEncoded(std::string& t, wchar_t wide)
    {
        const auto ch = std::uint32_t(wide);
        if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            return false;
        const QChar c{ushort(ch)};
        if (codec->canEncode(c)) {
            const QByteArray bytes = codec->fromUnicode(&c, 1);
            t.append(bytes.constData(), std::size_t(bytes.size()));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04X", unsigned(ch));
            t += "\\U+";
            t += buf;
        }
        return true;
    }

    // What is no character is left to Qt's conversion (its replacement characters).
    void strThroughQString(const std::wstring& s)
    {
        QString q = QString::fromStdWString(s);
        q.replace(QRegularExpression(QStringLiteral("\\\\U\\+(?!0000)")), QStringLiteral("\\U+005CU+"));
        q.replace(QLatin1String("\r\n"), QLatin1String("\\U+000A")).replace(QLatin1Char('\n'), QLatin1String("\\U+000A"));
        q.remove(QLatin1Char('\r'));
        out.append(q.toUtf8());
        out.append('\n');
    }

    std::string m_scratch;
};

// Handles in the order of their 64 bits, as the format orders them.
bool unsignedLess(std::int64_t a, std::int64_t b) { return std::uint64_t(a) < std::uint64_t(b); }

NcGePoint3d toOcs(const NcGeVector3d& normal, const NcGePoint3d& p)
{
    if (normal.isEqualTo(NcGeVector3d::kZAxis))
        return p;
    return NcGeMatrix3d::worldToPlane(normal) * p;
}

class Writer {
public:
    // With a sink, everything after the header goes there as it is written; the header stays in
    // memory until the handle seed is known (see head()).
    Writer(const NcDbDatabase& db, QIODevice* sink) : m_db(db), m_sink(sink), m_files(db)
    {
        e.out.reserve(sink ? Emitter::kChunk + 65536 : int(std::min<std::size_t>(db.objectCount() * 300 + 65536, 1u << 30)));
        e.files = &m_files;
        m_newDrawing = db.foreignData().headerVariables.empty();
        if (version() < "AC1021")
            for (const auto& [key, handle] : db.foreignData().recordHandles)
                if (key.compare(0, dxfkeys::textCodecPrefix().size(), dxfkeys::textCodecPrefix()) == 0)
                    e.codec = QTextCodec::codecForName(QByteArray::fromStdString(key.substr(dxfkeys::textCodecPrefix().size())));
        for (std::size_t i = 0; i < db.objectCount(); ++i)
            for (const auto& item : db.objectAt(i)->xDataItems())
                if (item.code == 1001)
                    m_apps.insert(item.text);
        // Applications named in the extended data of records kept as read.
        auto appsOf = [this](const NcDbForeignRecord& record) {
            for (const NcDbForeignPair& p : record.pairs)
                if (p.code == 1001)
                    m_apps.insert(p.text);
        };
        bool foreign = false;
        for (std::size_t i = 0; i < db.objectCount(); ++i) {
            const NcDbObject* o = db.objectAt(i);
            if (auto* f = NcDbForeignEntity::cast(o); f && !f->isErased()) {
                for (const NcDbForeignRecord& record : f->records())
                    appsOf(record);
                foreign = true;
            } else if (auto* f = NcDbForeignObject::cast(o); f && !f->isErased()) {
                appsOf(f->record());
                foreign = true;
            }
        }
        // Records kept as read may name the root dictionary before it is written: it keeps the
        // handle it was read with.
        if (db.foreignData().rootHandle)
            m_root = m_files.literal(db.foreignData().rootHandle);
        else if (foreign)
            m_root = madeAsRead("ROOT");
    }

    // The whole text without a sink; the rest after the header with one.
    QByteArray run()
    {
        header();
        m_head = QByteArray(e.out.constData(), e.out.size());
        e.out.resize(0);
        e.sink = m_sink;
        e.str(0, "SECTION");
        e.str(2, "CLASSES");
        classes();
        e.str(0, "ENDSEC");
        tables();
        blocks();
        entities();
        objects();
        otherSections();
        e.str(0, "EOF");
        if (e.sink) {
            e.spill();
            return QByteArray();
        }
        return m_head + e.out;
    }

    // The header section, with the handle seed: complete once run() has ended.
    const QByteArray& head() const { return m_head; }
    bool sinkFailed() const { return e.sinkFailed; }

private:
    std::int64_t synthetic() { return m_files.made(); }
    // The handle a record the host writes anew was read with (see recordHandles), else a new one.
    std::int64_t madeAsRead(const std::string& key)
    {
        // One the file lacked is given once, and kept for later saves.
        std::int64_t& handle = const_cast<NcDbDatabase&>(m_db).foreignData().recordHandles[key];
        if (handle == 0)
            handle = m_files.fresh();
        return m_files.literal(handle);
    }
    std::int64_t madeAsRead(const char* what, NcDbObjectId id) { return madeAsRead(what + (' ' + std::to_string(id.handle()))); }
    // The handle a record kept as read had in the file (its first group 5: a later one points
    // elsewhere), else a new one.
    std::int64_t ownAsRead(const NcDbForeignRecord& record)
    {
        const auto own = std::find_if(record.pairs.begin(), record.pairs.end(), [](const NcDbForeignPair& p) {
            return p.code == 5 && p.kind == NcDbForeignPair::Handle;
        });
        return own != record.pairs.end() && own->handle != 0 ? m_files.literal(own->handle) : synthetic();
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

    void header()
    {
        e.str(0, "SECTION");
        e.str(2, "HEADER");
        // The variables in the file's order, the host's own where they stood; a new drawing's, and
        // those the file lacked where the drawing now needs them, after $ACADVER.
        const auto& variables = m_db.foreignData().headerVariables;
        const bool asRead = !variables.empty();
        std::set<std::wstring> written;
        if (std::none_of(variables.begin(), variables.end(), [](const NcDbForeignRecord& v) { return v.type == L"$ACADVER"; }))
            own(L"$ACADVER", written);
        for (const NcDbForeignRecord& v : variables) {
            if (v.pairs.empty()) {
                own(v.type, written);
            } else {
                e.str(9, v.type);
                keptPairs(v.pairs);
            }
        }
        NcGePoint3d o;
        NcGeVector3d x, y;
        m_db.getUcs(o, x, y);
        const bool needed[] = {
            !asRead, !asRead, true, true, !asRead || m_db.clayerName() != L"0", !asRead || m_db.tilemode() != 1,
            !asRead || m_db.cvport() != 2,
            !asRead || !o.isEqualTo(NcGePoint3d::kOrigin) || !x.isEqualTo(NcGeVector3d::kXAxis) || !y.isEqualTo(NcGeVector3d::kYAxis),
            true, true};
        const wchar_t* const names[] = {L"$DWGCODEPAGE", L"$INSBASE", L"$EXTMIN", L"$EXTMAX", L"$CLAYER", L"$TILEMODE",
                                        L"$CVPORT", L"$UCSORG", L"$CADHOST_CURRENTVIEWPORT", L"$CUSTOMPROPERTYTAG"};
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (needed[i])
                own(names[i], written);
        for (const wchar_t* name : {L"$CADHOST_TITLE", L"$CADHOST_SUBJECT", L"$CADHOST_AUTHOR", L"$CADHOST_KEYWORDS", L"$CADHOST_COMMENTS"})
            own(name, written);
        if (!written.count(L"$HANDSEED"))
            m_handseedPos = e.out.size();
        e.str(0, "ENDSEC");
    }

    // One of the header variables the host writes from the drawing, once.
    void own(const std::wstring& name, std::set<std::wstring>& written)
    {
        if (!written.insert(name).second)
            return;
        auto& info = const_cast<NcDbDatabase&>(m_db).summaryInfo();
        NcGePoint3d o;
        NcGeVector3d x, y;
        m_db.getUcs(o, x, y);
        if (name == L"$ACADVER") {
            e.str(9, "$ACADVER");
            e.str(1, version().c_str());
        } else if (name == L"$DWGCODEPAGE") {
            e.str(9, "$DWGCODEPAGE");
            e.str(3, "ANSI_1252");
        } else if (name == L"$INSBASE") {
            e.str(9, "$INSBASE");
            e.point(10, NcGePoint3d::kOrigin);
        } else if (name == L"$EXTMIN" || name == L"$EXTMAX") {
            if (!m_extents)
                m_extents = extents();
            const NcDbExtents& ext = *m_extents;
            e.str(9, name == L"$EXTMIN" ? "$EXTMIN" : "$EXTMAX");
            e.point(10, name == L"$EXTMIN" ? ext.minPoint() : ext.maxPoint());
        } else if (name == L"$CLAYER") {
            e.str(9, "$CLAYER");
            e.str(8, m_db.clayerName());
        } else if (name == L"$TILEMODE") {
            e.str(9, "$TILEMODE");
            e.integer(70, m_db.tilemode());
        } else if (name == L"$CVPORT") {
            e.str(9, "$CVPORT");
            e.integer(70, m_db.cvport());
        } else if (name == L"$UCSORG" || name == L"$UCSXDIR" || name == L"$UCSYDIR") {
            // The three go together.
            for (const wchar_t* part : {L"$UCSORG", L"$UCSXDIR", L"$UCSYDIR"})
                written.insert(part);
            e.str(9, "$UCSORG");
            e.point(10, o);
            e.str(9, "$UCSXDIR");
            e.vector(10, x);
            e.str(9, "$UCSYDIR");
            e.vector(10, y);
        } else if (name == L"$CADHOST_CURRENTVIEWPORT") {
            if (!m_db.currentViewportId().isNull() && m_db.currentViewportId().isValid()) {
                e.str(9, "$CADHOST_CURRENTVIEWPORT");
                e.handle(5, m_db.currentViewportId().handle());
            }
        } else if (name == L"$CUSTOMPROPERTYTAG" || name == L"$CUSTOMPROPERTY") {
            written.insert(L"$CUSTOMPROPERTYTAG");
            written.insert(L"$CUSTOMPROPERTY");
            for (const auto& [key, value] : info.customInfo()) {
                e.str(9, "$CUSTOMPROPERTYTAG");
                e.str(1, key);
                e.str(9, "$CUSTOMPROPERTY");
                e.str(1, value);
            }
        } else if (name == L"$HANDSEED") {
            m_handseedPos = e.out.size();   // known only at the end (see objects())
        } else {
            const std::pair<const wchar_t*, std::wstring> fields[] = {{L"$CADHOST_TITLE", info.title()},
                                                                      {L"$CADHOST_SUBJECT", info.subject()},
                                                                      {L"$CADHOST_AUTHOR", info.author()},
                                                                      {L"$CADHOST_KEYWORDS", info.keywords()},
                                                                      {L"$CADHOST_COMMENTS", info.comments()}};
            for (const auto& [field, value] : fields)
                if (name == field && !value.empty()) {
                    e.str(9, field);
                    e.str(1, value);
                }
        }
    }

    // The model space's extents, 100 by 100 at the origin for an empty one.
    NcDbExtents extents() const
    {
        NcDbExtents ext;
        if (auto* ms = object<NcDbBlockTableRecord>(m_db.modelSpaceId()))
            for (const NcDbObjectId& id : ms->entityIds()) {
                NcDbExtents part;
                auto* ent = object<NcDbEntity>(id);
                if (ent && !ent->isErased() && ent->getGeomExtents(part) == Nc::eOk)
                    ext.addExt(part);
            }
        if (!ext.isValid())
            ext = NcDbExtents(NcGePoint3d::kOrigin, NcGePoint3d(100, 100, 0));
        return ext;
    }

    // The version read when the writer's dialect holds all of it (these versions differ from the
    // dialect written only in what is kept as read and in the code page of their texts), else the
    // dialect's own.
    std::string version() const
    {
        const std::string& read = m_db.foreignData().version;
        for (const char* v : {"AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
            if (read == v)
                return read;
        return "AC1021";
    }

    // Pairs kept as read, their handles pointing where they pointed (0 for what is gone).
    void keptPairs(const std::vector<NcDbForeignPair>& pairs)
    {
        for (const NcDbForeignPair& p : pairs)
            switch (p.kind) {
            case NcDbForeignPair::Text: e.str(p.code, p.text); break;
            case NcDbForeignPair::Value: e.raw(p.code, p.value); break;
            case NcDbForeignPair::Handle: e.handle(p.code, p.root ? m_root : kept(p.handle) ? p.handle : 0); break;
            }
    }

    // The "{...}" groups kept with an interpreted record; a group none of whose objects is still
    // in the drawing is left out.
    void keptGroups(NcDbObjectId id)
    {
        const auto& all = m_db.foreignData().recordPairs;
        const auto it = all.find(id.handle());
        if (it == all.end())
            return;
        const std::vector<NcDbForeignPair>& pairs = it->second;
        for (std::size_t i = 0; i < pairs.size();) {
            std::size_t end = i + 1;
            while (end < pairs.size() && pairs[end].code != 102)
                ++end;
            if (end == pairs.size())
                break;   // never kept unclosed
            const bool any = std::any_of(pairs.begin() + std::ptrdiff_t(i) + 1, pairs.begin() + std::ptrdiff_t(end),
                                         [&](const NcDbForeignPair& p) { return p.kind == NcDbForeignPair::Handle && (p.root || kept(p.handle)); });
            if (any)
                for (std::size_t k = i; k <= end; ++k)
                    if (pairs[k].kind != NcDbForeignPair::Handle || pairs[k].root || kept(pairs[k].handle))
                        keptPairs({pairs[k]});
            i = end + 1;
        }
    }

    // ---------------------------------------------------------------- groups kept with a record

    // The record being written: its groups the host does not interpret (see otherPairs), none
    // written yet.
    void startOthers(NcDbObjectId id)
    {
        const auto& all = m_db.foreignData().otherPairs;
        const auto it = all.empty() ? all.end() : all.find(id.handle());
        m_others = it == all.end() ? nullptr : &it->second;
        m_othersOf = id;
        m_othersWritten.assign(m_others ? m_others->size() : 0, false);
    }
    void endOthers() { m_others = nullptr; }

    // The kept group of a code (under one of these subclasses, when given), null when none: the
    // host then writes its own value.
    // With unwrittenOnly, the first of them not written yet.
    const NcDbForeignPair* keptOther(int code, std::initializer_list<const wchar_t*> markers = {}, bool unwrittenOnly = false) const
    {
        if (!m_others)
            return nullptr;
        bool under = markers.size() == 0;
        for (std::size_t i = 0; i < m_others->size(); ++i) {
            const NcDbForeignPair& p = (*m_others)[i];
            // The groups of an embedded object (a text's columns) are its own, not the record's.
            if (p.code == 101)
                break;
            if (p.code == 100 && p.kind == NcDbForeignPair::Text) {
                under = markers.size() == 0
                     || std::any_of(markers.begin(), markers.end(), [&](const wchar_t* m) { return p.text == m; });
                continue;
            }
            if (under && p.code == code && !(unwrittenOnly && m_othersWritten[i]))
                return &p;
        }
        return nullptr;
    }
    bool keeps(int code) const { return keptOther(code) != nullptr; }
    // A group the host writes with a value of its own unless the record was read with it: then as
    // read, in its place.
    void realUnlessKept(int code, double value)
    {
        if (const NcDbForeignPair* read = takeOther(code))
            keptPairs({*read});
        else
            e.real(code, value);
    }
    void integerUnlessKept(int code, long long value)
    {
        if (const NcDbForeignPair* read = takeOther(code))
            keptPairs({*read});
        else
            e.integer(code, value);
    }
    // The kept group of a code, which the caller writes (merged with the host's own value).
    const NcDbForeignPair* takeOther(int code, std::initializer_list<const wchar_t*> markers = {})
    {
        const NcDbForeignPair* p = keptOther(code, markers, true);
        if (p)
            m_othersWritten[std::size_t(p - m_others->data())] = true;
        return p;
    }
    // Flags of a group the host gives the bits of hostBits of, the record as read the others.
    int keptFlags(int code, int flags, int hostBits)
    {
        if (const NcDbForeignPair* read = takeOther(code))
            flags = (flags & hostBits) | (int(QByteArray::fromStdString(read->value).trimmed().toLongLong()) & ~hostBits);
        return flags;
    }
    // An attribute's version (of DXF 2010 on): as read, none when read without one, 0 for a new
    // drawing's. Its second 280, the lock of its position, stays for after its modes.
    void attributeVersion(const wchar_t* marker)
    {
        if (const NcDbForeignPair* read = takeOther(280, {marker}))
            keptPairs({*read});
        else if (m_newDrawing)
            e.integer(280, 0);
    }

    bool keepsMarker(const wchar_t* marker) const
    {
        if (m_others)
            for (const NcDbForeignPair& p : *m_others)
                if (p.code == 100 && p.kind == NcDbForeignPair::Text && p.text == marker)
                    return true;
        return false;
    }

    // The kept groups that stood under one of these subclasses ("" for none), not yet written.
    void others(std::initializer_list<const wchar_t*> markers, std::initializer_list<int> except = {})
    {
        if (!m_others)
            return;
        bool under = false;
        for (std::size_t i = 0; i < m_others->size(); ++i) {
            const NcDbForeignPair& p = (*m_others)[i];
            if (p.code == 100 && p.kind == NcDbForeignPair::Text) {
                under = std::any_of(markers.begin(), markers.end(), [&](const wchar_t* m) { return p.text == m; });
                continue;
            }
            if (!under || m_othersWritten[i] || std::find(except.begin(), except.end(), p.code) != except.end())
                continue;
            m_othersWritten[i] = true;
            keptPairs({p});
        }
    }
    // Every kept group not yet written: the record's end, before its extended data.
    void restOfOthers()
    {
        if (!m_others)
            return;
        for (std::size_t i = 0; i < m_others->size(); ++i) {
            const NcDbForeignPair& p = (*m_others)[i];
            if (!(p.code == 100 && p.kind == NcDbForeignPair::Text) && !m_othersWritten[i]) {
                m_othersWritten[i] = true;
                keptPairs({p});
            }
        }
        m_others = nullptr;
    }

    // The table records kept as read of one type.
    std::vector<const NcDbForeignObject*> keptRecords(const wchar_t* type) const
    {
        std::vector<const NcDbForeignObject*> found;
        for (const NcDbObjectId& id : m_db.foreignData().tableRecords)
            if (auto* f = object<NcDbForeignObject>(id); f && !f->isErased() && f->record().type == type)
                found.push_back(f);
        return found;
    }
    static bool sameName(const std::wstring& a, const std::wstring& b)
    {
        return QString::fromStdWString(a).compare(QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
    }
    static bool named(const NcDbForeignRecord& record, const std::wstring& name)
    {
        for (const NcDbForeignPair& p : record.pairs)
            if (p.code == 2 && p.kind == NcDbForeignPair::Text)
                return QString::fromStdWString(p.text).compare(QString::fromStdWString(name), Qt::CaseInsensitive) == 0;
        return false;
    }

    void tableStart(const char* name, std::int64_t handle, int count)
    {
        e.str(0, "TABLE");
        e.str(2, name);
        e.handle(5, handle);
        if (handle > 0)
            keptGroups(NcDbObjectId(handle));
        e.handle(330, 0);
        e.str(100, "AcDbSymbolTable");
        e.integer(70, count);
    }

    // The start of a table record the host interprets: its kept "{...}" groups after its handle, and
    // its other kept groups ready for recordEnd().
    // Of its flags, the host gives the bits of hostBits, the file the others.
    void recordStart(const char* type, std::int64_t handle, std::int64_t owner, const char* subclass, const std::wstring& name,
                     int flags = 0, int hostBits = 0, std::int64_t extensionDictionary = 0)
    {
        e.str(0, type);
        e.handle(5, handle);
        if (extensionDictionary) {
            e.str(102, "{ACAD_XDICTIONARY");
            e.handle(360, extensionDictionary);
            e.str(102, "}");
        }
        if (handle > 0) {
            keptGroups(NcDbObjectId(handle));
            startOthers(NcDbObjectId(handle));
        } else {
            endOthers();
        }
        // The owner as read while it is in the drawing (some programs name another than the table).
        const NcDbForeignPair* readOwner = handle > 0 ? takeOther(330, {L"AcDbSymbolTableRecord"}) : nullptr;
        e.handle(330, readOwner && readOwner->kind == NcDbForeignPair::Handle && kept(readOwner->handle) ? readOwner->handle : owner);
        e.str(100, "AcDbSymbolTableRecord");
        e.str(100, subclass);
        e.str(2, name);
        // A block's record and its start keep their groups with one object: a block record's are
        // those of its subclasses.
        const std::wstring own = QString::fromLatin1(subclass).toStdWString();
        const bool block = std::strcmp(type, "BLOCK_RECORD") == 0;
        const NcDbForeignPair* read = block ? takeOther(70, {L"AcDbSymbolTableRecord", own.c_str()})
                                            : takeOther(70, {L"AcDbSymbolTableRecord", own.c_str(), L""});
        if (read)
            flags = (flags & hostBits) | (int(QByteArray::fromStdString(read->value).trimmed().toLongLong()) & ~hostBits);
        e.integer(70, flags);
        others({L"AcDbSymbolTableRecord"});
    }

    // The end of a table record the host interprets: its other kept groups and its extended data.
    void recordEnd(const NcDbObject* record)
    {
        restOfOthers();
        xdata(record);
    }

    void tables()
    {
        e.str(0, "SECTION");
        e.str(2, "TABLES");

        // Viewports.
        const auto vports = records<NcDbViewportTableRecord>(m_db.viewportTableId());
        tableStart("VPORT", m_db.viewportTableId().handle(), int(vports.size()));
        for (auto* vp : vports) {
            recordStart("VPORT", vp->objectId().handle(), m_db.viewportTableId().handle(), "AcDbViewportTableRecord",
                        vp->getName());
            // The groups the host does not interpret: as read, else the host's values.
            realUnlessKept(10, 0);
            realUnlessKept(20, 0);
            realUnlessKept(11, 1);
            realUnlessKept(21, 1);
            e.real(12, vp->centerPoint().x);
            e.real(22, vp->centerPoint().y);
            snapAndGrid();
            e.vector(16, vp->viewDirection());
            e.point(17, vp->target());
            e.real(40, vp->height());
            e.real(41, vp->height() > 0 ? vp->width() / vp->height() : 1.0);
            realUnlessKept(42, 50);
            realUnlessKept(43, 0);
            realUnlessKept(44, 0);
            realUnlessKept(50, 0);
            realUnlessKept(51, 0);
            for (const auto& [code, value] : {std::pair{71, 0}, {72, 100}, {73, 1}, {74, 3}, {75, 0}, {76, 0}, {77, 0}, {78, 0}})
                integerUnlessKept(code, value);
            NcGePoint3d o;
            NcGeVector3d x, y;
            vp->getUcs(o, x, y);
            e.point(110, o);
            e.vector(111, x);
            e.vector(112, y);
            integerUnlessKept(79, 0);
            realUnlessKept(146, 0);
            if (!vp->ucsName().isNull() && vp->ucsName().isValid() && !vp->ucsName().isErased())
                e.handle(345, vp->ucsName().handle());
            recordEnd(vp);
        }
        e.str(0, "ENDTAB");

        // Line types.
        const auto ltypes = records<NcDbLinetypeTableRecord>(m_db.linetypeTableId());
        tableStart("LTYPE", m_db.linetypeTableId().handle(), int(ltypes.size()));
        for (auto* lt : ltypes) {
            recordStart("LTYPE", lt->objectId().handle(), m_db.linetypeTableId().handle(), "AcDbLinetypeTableRecord",
                        lt->getName());
            e.str(3, lt->comments());
            // The pattern as read; a plain line for one the host made.
            integerUnlessKept(72, 65);
            integerUnlessKept(73, 0);
            realUnlessKept(40, 0);
            recordEnd(lt);
        }
        e.str(0, "ENDTAB");

        // Layers.
        const auto layers = records<NcDbLayerTableRecord>(m_db.layerTableId());
        tableStart("LAYER", m_db.layerTableId().handle(), int(layers.size()));
        for (auto* layer : layers) {
            int flags = 0;
            if (layer->isFrozen())
                flags |= 1;
            if (layer->isLocked())
                flags |= 4;
            recordStart("LAYER", layer->objectId().handle(), m_db.layerTableId().handle(), "AcDbLayerTableRecord",
                        layer->getName(), flags, 1 | 4);
            const NcCmColor c = layer->color();
            const int trueIndex = trueColorIndex(c, L"AcDbLayerTableRecord");
            const int index = c.isByACI() ? c.colorIndex() : c.isByColor() ? trueIndex : 7;
            const NcDbForeignPair* noEntry = takeOther(62, {L"AcDbLayerTableRecord"});
            if (noEntry && index == 7)   // a colour of no palette entry, as read
                keptPairs({*noEntry});
            else
                e.integer(62, layer->isOff() ? -index : index);
            if (c.isByColor())
                e.integer(420, c.rgb());
            auto* lt = object<NcDbLinetypeTableRecord>(layer->linetypeObjectId());
            const std::wstring linetype = lt ? lt->getName() : std::wstring(L"Continuous");
            const NcDbForeignPair* read = takeOther(6, {L"AcDbLayerTableRecord"});
            e.str(6, read && sameName(read->text, linetype) ? read->text : linetype);
            // Its printing, line weight, plot style, material and the rest as read; the default line
            // weight for a layer of a new drawing.
            if (m_newDrawing)
                integerUnlessKept(370, -3);
            recordEnd(layer);
            if (layer->isHidden()) {
                e.str(1001, "CADHOST_DYN");
                e.str(1000, "HIDDEN");
            }
        }
        e.str(0, "ENDTAB");

        // Text styles: those read, or the standard one.
        const auto styles = keptRecords(L"STYLE");
        const bool standardStyle = std::any_of(styles.begin(), styles.end(),
                                               [](const NcDbForeignObject* f) { return named(f->record(), L"Standard"); });
        const std::int64_t styleTable = madeAsRead("TABLE STYLE");
        tableStart("STYLE", styleTable, int(styles.size()) + (standardStyle ? 0 : 1));
        for (const NcDbForeignObject* f : styles)
            foreignRecord(f->record(), f->objectId().handle(), styleTable, nullptr);
        if (!standardStyle) {
            recordStart("STYLE", madeAsRead("STYLE Standard"), styleTable, "AcDbTextStyleTableRecord", L"Standard");
            e.real(40, 0);
            e.real(41, 1);
            e.real(50, 0);
            e.integer(71, 0);
            e.real(42, 2.5);
            e.str(3, "txt");
            e.str(4, "");
        }
        e.str(0, "ENDTAB");

        const auto views = keptRecords(L"VIEW");
        const std::int64_t viewTable = madeAsRead("TABLE VIEW");
        tableStart("VIEW", viewTable, int(views.size()));
        for (const NcDbForeignObject* f : views)
            foreignRecord(f->record(), f->objectId().handle(), viewTable, nullptr);
        e.str(0, "ENDTAB");

        // Named coordinate systems.
        const auto ucss = records<NcDbUCSTableRecord>(m_db.UCSTableId());
        tableStart("UCS", m_db.UCSTableId().handle(), int(ucss.size()));
        for (auto* ucs : ucss) {
            recordStart("UCS", ucs->objectId().handle(), m_db.UCSTableId().handle(), "AcDbUCSTableRecord", ucs->getName());
            e.point(10, ucs->origin());
            e.vector(11, ucs->xAxis());
            e.vector(12, ucs->yAxis());
            integerUnlessKept(79, 0);
            realUnlessKept(146, 0);
            recordEnd(ucs);
        }
        e.str(0, "ENDTAB");

        // Applications: those read, and those the extended data names besides.
        const auto& readApps = m_db.foreignData().applications;
        std::set<std::wstring> apps = m_apps;
        if (m_newDrawing)
            apps.insert(L"ACAD");
        if (writesOwnData())
            apps.insert(NcDbDxfWriter::appName());
        for (auto it = apps.begin(); it != apps.end();)
            it = std::any_of(readApps.begin(), readApps.end(), [&](const NcDbForeignRecord& r) { return named(r, *it); })
                     ? apps.erase(it)
                     : std::next(it);
        const std::int64_t appTable = madeAsRead("TABLE APPID");
        tableStart("APPID", appTable, int(readApps.size() + apps.size()));
        for (const NcDbForeignRecord& app : readApps)
            foreignRecord(app, ownAsRead(app), appTable, nullptr);
        for (const std::wstring& app : apps)
            recordStart("APPID", madeAsRead("APPID " + QString::fromStdWString(app).toStdString()), appTable, "AcDbRegAppTableRecord", app);
        e.str(0, "ENDTAB");

        // Dimension styles: those read, or the standard one.
        const auto dimStyles = keptRecords(L"DIMSTYLE");
        const bool standardDimStyle = std::any_of(dimStyles.begin(), dimStyles.end(),
                                                  [](const NcDbForeignObject* f) { return named(f->record(), L"Standard"); });
        const std::int64_t dimTable = madeAsRead("TABLE DIMSTYLE");
        e.str(0, "TABLE");
        e.str(2, "DIMSTYLE");
        e.handle(5, dimTable);
        e.handle(330, 0);
        e.str(100, "AcDbSymbolTable");
        e.integer(70, int(dimStyles.size()) + (standardDimStyle ? 0 : 1));
        e.str(100, "AcDbDimStyleTable");
        e.integer(71, 0);
        for (const NcDbForeignObject* f : dimStyles)
            foreignRecord(f->record(), f->objectId().handle(), dimTable, nullptr, -1, 105);
        if (!standardDimStyle) {
            e.str(0, "DIMSTYLE");
            e.handle(105, madeAsRead("DIMSTYLE Standard"));
            e.handle(330, dimTable);
            e.str(100, "AcDbSymbolTableRecord");
            e.str(100, "AcDbDimStyleTableRecord");
            e.str(2, "Standard");
            e.integer(70, 0);
        }
        e.str(0, "ENDTAB");

        // Block records, with the dynamic-block declarations.
        const auto blocks = records<NcDbBlockTableRecord>(m_db.blockTableId());
        tableStart("BLOCK_RECORD", m_db.blockTableId().handle(), int(blocks.size()));
        for (auto* btr : blocks) {
            // The draw order lives in the block's extension dictionary, written with the objects.
            // (a dictionary kept as read, with more in it, is the block's already: see its kept groups).
            std::int64_t dictionary = 0;
            if (auto* table = object<NcDbSortentsTable>(btr->sortentsTableId()); table && !table->isErased()) {
                dictionary = m_sortentsDictionaries[btr->objectId()] = madeAsRead("SORTENTS", btr->objectId());
                if (m_db.foreignData().recordHandles.count("SORTENTS KEPT " + std::to_string(btr->objectId().handle()))) {
                    m_keptSortentsDictionaries.insert(btr->objectId());
                    dictionary = 0;
                }
            }
            recordStart("BLOCK_RECORD", btr->objectId().handle(), m_db.blockTableId().handle(), "AcDbBlockTableRecord",
                        btr->getName(), 0, 0, dictionary);
            // Its layout, units, preview and the rest as read; a block of none (one the host made)
            // is explodable and scaled alike, as the format's defaults say.
            others({L"AcDbBlockTableRecord"});
            endOthers();   // the rest are its start's (see blocks())
            xdata(btr);
            dynamicDefinitionXData(btr);
        }
        e.str(0, "ENDTAB");
        e.str(0, "ENDSEC");
    }

    void dynValue(const NcDbEvalVariant& v)
    {
        if (v.isText())
            e.str(1000, v.text());
        else if (v.isReal())
            e.real(1040, v.realValue());
        else if (v.isInt16())
            e.integer(1070, v.intValue());
        else if (v.isInt32())
            e.integer(1071, v.intValue());
        else
            e.str(1000, "");
    }

    void dynamicDefinitionXData(const NcDbBlockTableRecord* btr)
    {
        const bool dynamic = btr->isDynamicBlock();
        auto* def = object<NcDbBlockTableRecord>(btr->dynamicBlockDefinitionId());
        if (!dynamic && !def)
            return;
        e.str(1001, "CADHOST_DYN");
        if (def) {
            e.str(1000, "INSTANCE");
            e.str(1000, def->getName());
        }
        if (dynamic) {
            e.str(1000, "DEFINITION");
            for (const auto& p : btr->dynamicProperties()) {
                e.str(1002, "{");
                e.str(1000, p.name);
                e.integer(1070, p.type);
                e.integer(1070, p.readOnly ? 1 : 0);
                e.str(1000, p.description);
                dynValue(p.defaultValue);
                e.integer(1071, long(p.allowedValues.size()));
                for (const auto& v : p.allowedValues)
                    dynValue(v);
                e.str(1002, "}");
            }
        }
    }

    void blocks()
    {
        e.str(0, "SECTION");
        e.str(2, "BLOCKS");
        for (auto* btr : records<NcDbBlockTableRecord>(m_db.blockTableId())) {
            const bool paper = btr->objectId() == m_db.paperSpaceId();
            e.str(0, "BLOCK");
            e.handle(5, madeAsRead("BLOCK", btr->objectId()));
            e.handle(330, btr->objectId().handle());
            e.str(100, "AcDbEntity");
            if (paper)
                e.integer(67, 1);
            e.str(8, "0");
            e.str(100, "AcDbBlockBegin");
            e.str(2, btr->getName());
            // An external reference's flags and path as read.
            startOthers(btr->objectId());
            int flags = 0;
            if (const NcDbForeignPair* read = takeOther(70, {L"AcDbBlockBegin", L""}))
                flags = int(QByteArray::fromStdString(read->value).trimmed().toLongLong()) & ~3;
            if (btr->isAnonymous())
                flags |= 1;
            if (btr->hasAttributeDefinitions())
                flags |= 2;
            e.integer(70, flags);
            e.point(10, btr->origin());
            e.str(3, btr->getName());
            if (const NcDbForeignPair* path = takeOther(1, {L"AcDbBlockBegin", L""}))
                keptPairs({*path});
            else
                e.str(1, "");
            if (!btr->comments().empty())
                e.str(4, btr->comments());
            others({L"AcDbBlockBegin", L""});
            endOthers();
            // Model space and the active paper space keep their entities in the ENTITIES
            // section; every other block, further layouts included, keeps them here.
            if (btr->objectId() != m_db.modelSpaceId() && !paper)
                for (const NcDbObjectId& id : btr->entityIds())
                    entity(object<NcDbEntity>(id), btr->objectId(), false);
            e.str(0, "ENDBLK");
            e.handle(5, madeAsRead("ENDBLK", btr->objectId()));
            e.handle(330, btr->objectId().handle());
            e.str(100, "AcDbEntity");
            if (paper)
                e.integer(67, 1);
            e.str(8, "0");
            e.str(100, "AcDbBlockEnd");
        }
        e.str(0, "ENDSEC");
    }

    void entities()
    {
        e.str(0, "SECTION");
        e.str(2, "ENTITIES");
        for (NcDbObjectId spaceId : {m_db.modelSpaceId(), m_db.paperSpaceId()})
            if (auto* space = object<NcDbBlockTableRecord>(spaceId))
                for (const NcDbObjectId& id : space->entityIds())
                    entity(object<NcDbEntity>(id), spaceId, spaceId == m_db.paperSpaceId());
        e.str(0, "ENDSEC");
    }

    void objects()
    {
        e.str(0, "SECTION");
        e.str(2, "OBJECTS");
        auto* groups = object<NcDbDictionary>(const_cast<NcDbDatabase&>(m_db).groupDictionaryId());
        if (!m_root)
            m_root = madeAsRead("ROOT");
        const std::int64_t root = m_root, groupsHandle = groups ? groups->objectId().handle() : madeAsRead("GROUPS");
        const NcDbForeignDrawingData& data = m_db.foreignData();
        static const std::vector<NcDbForeignPair> none;
        const auto rootRead = data.recordPairs.find(dxfkeys::kRootDictionary);
        const auto groupsRead = data.recordPairs.find(dxfkeys::kGroupDictionary);
        const auto& rootPairs = rootRead != data.recordPairs.end() ? rootRead->second : none;
        dictionary(rootPairs, root, 0, [&] {
            // The entries as read, the group dictionary's as the drawing has it; those of objects
            // gone left out, those that named nothing in the file as they were.
            bool groupEntry = false;
            const auto& pairs = rootPairs;
            for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
                if (!isEntry(pairs, i) || pairs[i].code != 3)
                    continue;
                const NcDbForeignPair& target = pairs[i + 1];
                if (pairs[i].text == L"ACAD_GROUP") {
                    e.str(3, "ACAD_GROUP");
                    e.handle(target.code, groupsHandle);
                    groupEntry = true;
                } else if (target.kind != NcDbForeignPair::Handle || target.root || kept(target.handle)) {
                    keptPairs({pairs[i], target});
                }
            }
            if (!groupEntry) {
                e.str(3, "ACAD_GROUP");
                e.handle(350, groupsHandle);
            }
            if (pairs.empty())   // a drawing of no root read
                for (const auto& [name, id] : data.namedObjects)
                    if (kept(id.handle())) {
                        e.str(3, name);
                        e.handle(350, id.handle());
                    }
        });
        std::vector<const NcDbGroup*> written;
        dictionary(groupsRead != data.recordPairs.end() ? groupsRead->second : none, groupsHandle, root, [&] {
            if (groups)
                for (const auto& [name, id] : groups->entries())
                    if (auto* g = object<NcDbGroup>(id)) {
                        e.str(3, name);
                        e.handle(350, id.handle());
                        written.push_back(g);
                    }
        });
        for (const NcDbGroup* g : written)
            group(g, groupsHandle);
        for (auto* btr : records<NcDbBlockTableRecord>(m_db.blockTableId()))
            if (auto* table = object<NcDbSortentsTable>(btr->sortentsTableId()); table && m_sortentsDictionaries.count(btr->objectId()))
                sortents(btr, table);
        const auto& tableRecords = m_db.foreignData().tableRecords;
        const std::set<NcDbObjectId> inTables(tableRecords.begin(), tableRecords.end());
        for (std::size_t i = 0; i < m_db.objectCount(); ++i)
            if (auto* f = NcDbForeignObject::cast(m_db.objectAt(i)); f && !f->isErased() && !inTables.count(f->objectId()))
                foreignRecord(f->record(), f->objectId().handle(), 0, nullptr);
        e.str(0, "ENDSEC");
        // The handle seed is known only now.
        Emitter seed;
        seed.str(9, "$HANDSEED");
        seed.handle(5, m_files.seed());
        m_head.insert(m_handseedPos, seed.out);
    }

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
                    keptPairs({p});
            } else if (p.code == 330 && !inGroup && !ownerWritten) {
                e.handle(330, owner);
                ownerWritten = true;
            } else {
                keptPairs({p});
            }
        }
        if (!entriesWritten)
            entries();
    }

    // The sections read that the host does not know, as read.
    void otherSections()
    {
        for (const NcDbForeignRecord& section : m_db.foreignData().sections) {
            e.str(0, "SECTION");
            e.name(2, section.type);
            for (const NcDbForeignPair& p : section.pairs)
                e.raw(p.code, p.value);
            e.str(0, "ENDSEC");
        }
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
    void foreignRecord(const NcDbForeignRecord& record, std::int64_t own, std::int64_t owner, const std::wstring* layer,
                       int space = -1, short ownCode = 5)
    {
        e.name(0, record.type);
        // A record read without a handle gets its own, so that others may point at it, and the owner
        // given.
        const bool hasHandle = std::any_of(record.pairs.begin(), record.pairs.end(), [&](const NcDbForeignPair& p) {
            return p.kind == NcDbForeignPair::Handle && p.code == ownCode;
        });
        const bool hasOwner = std::any_of(record.pairs.begin(), record.pairs.end(), [](const NcDbForeignPair& p) {
            return p.kind == NcDbForeignPair::Handle && p.code == 330;
        });
        if (own && !hasHandle)
            e.handle(ownCode, own);
        if (owner && !hasOwner)
            e.handle(330, owner);
        // The flag is read before the extended data only; it goes after the entity subclass marker,
        // or where the extended data starts when there is none.
        const auto xdataStart = std::find_if(record.pairs.begin(), record.pairs.end(),
                                             [](const NcDbForeignPair& p) { return p.code == 1001; });
        const bool marker = std::any_of(record.pairs.begin(), xdataStart, [](const NcDbForeignPair& p) {
            return p.code == 100 && p.kind == NcDbForeignPair::Text && p.text == L"AcDbEntity";
        });
        bool spaceWritten = space != 1;
        auto writeSpace = [&] {
            if (!spaceWritten)
                e.integer(67, 1);
            spaceWritten = true;
        };
        bool inGroup = false, ownerWritten = false, ownWritten = false;
        for (auto it = record.pairs.begin(); it != record.pairs.end(); ++it) {
            const NcDbForeignPair& p = *it;
            if (space >= 0 && it == xdataStart)
                writeSpace();
            if (space >= 0 && p.code == 67 && it < xdataStart)
                continue;
            switch (p.kind) {
            case NcDbForeignPair::Text:
                if (p.code == 102)
                    inGroup = !p.text.empty() && p.text.front() == L'{';
                if (p.code == 8 && layer)
                    e.str(8, *layer);
                else
                    e.str(p.code, p.text);
                if (space >= 0 && marker && p.code == 100 && p.text == L"AcDbEntity")
                    writeSpace();
                break;
            case NcDbForeignPair::Value:
                e.raw(p.code, p.value);
                break;
            case NcDbForeignPair::Handle:
                if (p.code == ownCode && !ownWritten) {
                    e.handle(ownCode, own);
                    ownWritten = true;
                } else if (p.code == 330 && !inGroup && !ownerWritten) {
                    // An object whose owner is gone is the root dictionary's; a table record keeps
                    // the owner it was read with while that is in the drawing.
                    const bool asRead = space < 0 && !p.root && kept(p.handle);
                    e.handle(330, asRead ? p.handle : owner ? owner : p.root || !kept(p.handle) ? m_root : p.handle);
                    ownerWritten = true;
                } else {
                    e.handle(p.code, p.root ? m_root : kept(p.handle) ? p.handle : 0);
                }
                break;
            }
        }
        if (space >= 0)
            writeSpace();
    }

    // An entity kept as read, with the records that belong to it (vertices, their end).
    void foreignEntity(const NcDbForeignEntity* f, NcDbObjectId owner, bool paper)
    {
        const std::wstring layer = f->layer().empty() ? std::wstring(L"0") : f->layer();
        const auto& records = f->records();
        for (std::size_t i = 0; i < records.size(); ++i)
            foreignRecord(records[i], i == 0 ? f->objectId().handle() : ownAsRead(records[i]),
                          i == 0 ? owner.handle() : f->objectId().handle(), &layer, i == 0 ? int(paper) : -1);
    }

    bool written(NcDbObjectId id) const
    {
        auto* ent = object<NcDbEntity>(id);
        return ent && !ent->isErased() && (NcDbHatch::cast(ent) || NcDbForeignEntity::cast(ent) || NcDbTable::cast(ent) || NcDbLine::cast(ent) || NcDbCircle::cast(ent)
                                           || NcDbArc::cast(ent) || NcDbPoint::cast(ent) || NcDbPolyline::cast(ent)
                                           || NcDb2dPolyline::cast(ent) || NcDbText::cast(ent) || NcDbMText::cast(ent)
                                           || NcDbBlockReference::cast(ent) || NcDbViewport::cast(ent));
    }

    void group(const NcDbGroup* g, std::int64_t owner)
    {
        e.str(0, "GROUP");
        e.handle(5, g->objectId().handle());
        e.handle(330, owner);
        e.str(100, "AcDbGroup");
        e.str(300, g->description());
        e.integer(70, 0);
        e.integer(71, g->isSelectable() ? 1 : 0);
        for (const NcDbObjectId& id : g->ids())
            if (written(id))
                e.handle(340, id.handle());
    }

    // The draw order lives in the block's extension dictionary under "ACAD_SORTENTS". Each entity is
    // listed with its sort handle: the handles of the block's entities, in their order, given to the
    // entities in the order they are drawn.
    void sortents(const NcDbBlockTableRecord* btr, const NcDbSortentsTable* table)
    {
        std::vector<NcDbObjectId> appended;
        for (const NcDbObjectId& id : btr->entityIds())
            if (written(id))
                appended.push_back(id);
        std::vector<NcDbObjectId> order;
        for (const NcDbObjectId& id : ncdbDrawOrder(btr->objectId()))
            if (written(id))
                order.push_back(id);
        const std::int64_t dict = m_sortentsDictionaries.at(btr->objectId());
        if (!m_keptSortentsDictionaries.count(btr->objectId())) {
            static const std::vector<NcDbForeignPair> none;
            const auto& all = m_db.foreignData().recordPairs;
            const auto read = all.find(dxfkeys::sortentsDictionary(btr->objectId().handle()));
            dictionary(read != all.end() ? read->second : none, dict, btr->objectId().handle(), [&] {
                e.str(3, "ACAD_SORTENTS");
                e.handle(360, table->objectId().handle());
            });
        }
        e.str(0, "SORTENTSTABLE");
        e.handle(5, table->objectId().handle());
        e.handle(330, dict);
        e.str(100, "AcDbSortentsTable");
        e.handle(330, btr->objectId().handle());
        if (const auto* read = entriesAsRead(table, order)) {
            keptPairs(*read);
            return;
        }
        std::vector<std::int64_t> sortHandles;
        for (const NcDbObjectId& id : appended)
            sortHandles.push_back(m_files.of(id.handle()));
        std::sort(sortHandles.begin(), sortHandles.end(), unsignedLess);
        for (std::size_t i = 0; i < order.size() && i < sortHandles.size(); ++i) {
            e.handle(331, order[i].handle());
            e.handle(5, m_files.literal(sortHandles[i]));
        }
    }

    // The entries of a draw order read with entries of no entity ("331 0", which other programs
    // write), when the entities are still drawn in the order read: written back as read.
    const std::vector<NcDbForeignPair>* entriesAsRead(const NcDbSortentsTable* table, const std::vector<NcDbObjectId>& order)
    {
        const auto& all = m_db.foreignData().otherPairs;
        const auto it = all.find(table->objectId().handle());
        if (it == all.end())
            return nullptr;
        const auto number = [](const NcDbForeignPair& p) {
            std::uint64_t n = 0;
            const std::string v = QByteArray::fromStdString(p.value).trimmed().toStdString();
            const auto parsed = std::from_chars(v.data(), v.data() + v.size(), n, 16);
            return parsed.ec == std::errc() && parsed.ptr == v.data() + v.size() && !v.empty() ? std::optional<std::uint64_t>(n)
                                                                                                : std::nullopt;
        };
        std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted;   // (sort handle, entity)
        const std::vector<NcDbForeignPair>& pairs = it->second;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].code != 331)
                continue;
            const auto entity = number(pairs[i]);
            if (!entity)
                return nullptr;
            if (*entity == 0)
                continue;
            const auto sort = i + 1 < pairs.size() && pairs[i + 1].code == 5 ? number(pairs[i + 1]) : entity;
            if (!sort)
                return nullptr;
            sorted.emplace_back(*sort, *entity);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (sorted.size() != order.size())
            return nullptr;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (sorted[i].second != std::uint64_t(m_files.of(order[i].handle())))
                return nullptr;
        return &pairs;
    }

    void common(const NcDbEntity* ent, const char* type, NcDbObjectId owner, bool paper, std::int64_t handle = 0)
    {
        e.str(0, type);
        e.handle(5, handle ? handle : ent->objectId().handle());
        if (!handle)
            keptGroups(ent->objectId());
        e.handle(330, owner.handle());
        if (!handle)
            startOthers(ent->objectId());
        else
            endOthers();
        e.str(100, "AcDbEntity");
        if (paper)
            e.integer(67, 1);
        e.str(8, ent->layer().empty() ? std::wstring(L"0") : ent->layer());
        // The line type as written while it names the one the entity has (or one the tables lack).
        const NcDbForeignPair* linetype = handle ? nullptr : takeOther(6, {L"AcDbEntity"});
        if (linetype && (sameName(linetype->text, ent->linetype()) || ent->linetype() == L"ByLayer"))
            keptPairs({*linetype});
        else if (ent->linetype() != L"ByLayer")
            e.str(6, ent->linetype());
        const NcCmColor c = ent->color();
        const int trueIndex = trueColorIndex(c, L"AcDbEntity");
        const NcDbForeignPair* byLayer = handle ? nullptr : takeOther(62, {L"AcDbEntity"});
        if (c.isByColor()) {
            e.integer(62, trueIndex);
            e.integer(420, c.rgb());
        } else if (c.colorIndex() != 256) {
            e.integer(62, c.colorIndex());
        } else if (byLayer) {   // written out as read
            keptPairs({*byLayer});
        }
        if (!ent->visibility())
            e.integer(60, 1);
        if (!handle)
            others({L"AcDbEntity"});
    }

    // The palette index of a true colour: the one read with it (kept aside with the colour read)
    // while it is the colour read, else the nearest. What was kept aside is taken whatever the
    // colour now.
    int trueColorIndex(const NcCmColor& c, const wchar_t* marker)
    {
        const NcDbForeignPair* read = takeOther(420, {marker});
        const NcDbForeignPair* index = read ? takeOther(62, {marker}) : nullptr;
        if (!c.isByColor())
            return 0;
        if (index && read && QByteArray::fromStdString(read->value).trimmed().toLongLong() == c.rgb()) {
            const long long i = std::llabs(QByteArray::fromStdString(index->value).trimmed().toLongLong());
            if (i >= 1 && i <= 255)
                return int(i);
        }
        return NcCmColor::nearestIndex(c.rgb());
    }

    // The object's extended data, after its kept groups not yet written.
    void xdata(const NcDbObject* o)
    {
        if (m_others && m_othersOf == o->objectId())
            restOfOthers();
        for (const auto& item : o->xDataItems()) {
            if (item.code == 1001 || item.code == 1000 || item.code == 1002 || item.code == 1003 || item.code == 1005)
                e.str(item.code, item.text);
            else if (item.code >= 1010 && item.code <= 1013) {
                e.real(item.code, item.values[0]);
                e.real(item.code + 10, item.values[1]);
                e.real(item.code + 20, item.values[2]);
            } else if (item.code >= 1040 && item.code <= 1042)
                e.real(item.code, item.values[0]);
            else if (item.code == 1070 || item.code == 1071)
                e.integer(item.code, item.integer);
        }
    }

    void textBody(const NcDbText* t)
    {
        e.str(100, "AcDbText");
        e.point(10, toOcs(t->normal(), t->position()));
        e.real(40, t->height());
        e.str(1, t->NcDbText::textString());
        if (t->rotation() != 0)
            e.real(50, t->rotation() * kRadToDeg);
        if (t->widthFactor() != 1)
            e.real(41, t->widthFactor());
        if (t->oblique() != 0)
            e.real(51, t->oblique() * kRadToDeg);
        e.str(7, t->textStyleName());
        if (t->horizontalMode() != NcDb::kTextLeft)
            e.integer(72, t->horizontalMode());
        if (!t->isDefaultAlignment())
            e.point(11, toOcs(t->normal(), t->alignmentPoint()));
        if (!t->normal().isEqualTo(NcGeVector3d::kZAxis))
            e.vector(210, t->normal());
        others({L"AcDbText", L""});
    }

    void mtextBody(const NcDbMText* m)
    {
        e.str(100, "AcDbMText");
        e.point(10, m->location());
        e.real(40, m->textHeight());
        e.real(41, m->width());
        e.integer(71, m->attachment() >= 1 && m->attachment() <= 9 ? m->attachment() : 1);
        integerUnlessKept(72, 1);
        QString contents = QString::fromStdWString(m->contents());
        contents.replace(QLatin1String("\r\n"), QLatin1String("\\P")).replace(QLatin1Char('\n'), QLatin1String("\\P"));
        std::wstring text = contents.toStdWString();
        while (text.size() > 250) {
            e.str(3, text.substr(0, 250));
            text.erase(0, 250);
        }
        e.str(1, text);
        e.str(7, m->textStyleName());
        if (!m->normal().isEqualTo(NcGeVector3d::kZAxis))
            e.vector(210, m->normal());
        if (!keeps(11))   // a direction read gives the rotation
            e.real(50, m->rotation());
        // The fill's flags; the others (a text frame) as read.
        const bool framed = keeps(90);
        const int fill = keptFlags(90, m->backgroundFillOn() ? (m->useBackgroundColorOn() ? 3 : 1) : 0, 3);
        if (fill || framed) {
            e.integer(90, fill);
            e.real(45, m->backgroundScaleFactor());
        }
        if (m->backgroundFillOn()) {
            integerUnlessKept(63, 256);
            integerUnlessKept(441, 0);
        }
    }

    // An attachment the format's group 71 holds (others, beyond 9, travel in the host's own data).
    static bool standardAttachment(const NcDbMText* m) { return m->attachment() >= 1 && m->attachment() <= 9; }

    // Whether the drawing holds what the host writes as its own extended data (see mtextExtras(),
    // dynamicDefinitionXData(), insert(), the hidden layers).
    bool writesOwnData() const
    {
        for (std::size_t i = 0; i < m_db.objectCount(); ++i) {
            const NcDbObject* o = m_db.objectAt(i);
            if (o->isErased())
                continue;
            if (auto* layer = NcDbLayerTableRecord::cast(o); layer && layer->isHidden())
                return true;
            if (auto* btr = NcDbBlockTableRecord::cast(o); btr && (btr->isDynamicBlock() || !btr->dynamicBlockDefinitionId().isNull()))
                return true;
            if (auto* ref = NcDbBlockReference::cast(o); ref && !ref->dynamicValues().empty())
                return true;
            if (auto* m = NcDbMText::cast(o); m && !standardAttachment(m))
                return true;
            if (auto* att = NcDbAttribute::cast(o); att && att->isMTextAttribute())
                return true;
        }
        return false;
    }

    // Attachment values beyond 9 and the background settings of multi-line attributes, kept for ourselves.
    void mtextExtras(const NcDbMText* m, bool asAttribute)
    {
        e.str(1001, "CADHOST_DYN");
        e.str(1000, asAttribute ? "MTEXTATTRIBUTE" : "MTEXT");
        e.integer(1070, m->attachment());
        if (asAttribute) {
            e.real(1040, m->width());
            e.real(1041, m->textHeight());
            e.real(1042, m->rotation());
            e.real(1010, m->location().x);
            e.real(1020, m->location().y);
            e.real(1030, m->location().z);
        }
        e.integer(1070, m->backgroundFillOn() ? 1 : 0);
        e.real(1040, m->backgroundScaleFactor());
        e.integer(1070, m->useBackgroundColorOn() ? 1 : 0);
    }

    void entity(const NcDbEntity* ent, NcDbObjectId owner, bool paper)
    {
        if (!ent || ent->isErased())
            return;
        if (auto* foreign = NcDbForeignEntity::cast(ent)) {
            foreignEntity(foreign, owner, paper);
        } else if (auto* line = NcDbLine::cast(ent)) {
            common(ent, "LINE", owner, paper);
            e.str(100, "AcDbLine");
            if (line->thickness() != 0)
                e.real(39, line->thickness());
            e.point(10, line->startPoint());
            e.point(11, line->endPoint());
            if (!line->normal().isEqualTo(NcGeVector3d::kZAxis))
                e.vector(210, line->normal());
        } else if (auto* circle = NcDbCircle::cast(ent)) {
            common(ent, "CIRCLE", owner, paper);
            e.str(100, "AcDbCircle");
            e.point(10, toOcs(circle->normal(), circle->center()));
            e.real(40, circle->radius());
            if (!circle->normal().isEqualTo(NcGeVector3d::kZAxis))
                e.vector(210, circle->normal());
        } else if (auto* arc = NcDbArc::cast(ent)) {
            common(ent, "ARC", owner, paper);
            e.str(100, "AcDbCircle");
            e.point(10, toOcs(arc->normal(), arc->center()));
            e.real(40, arc->radius());
            if (!arc->normal().isEqualTo(NcGeVector3d::kZAxis))
                e.vector(210, arc->normal());
            e.str(100, "AcDbArc");
            e.real(50, arc->startAngle() * kRadToDeg);
            e.real(51, arc->endAngle() * kRadToDeg);
        } else if (auto* point = NcDbPoint::cast(ent)) {
            common(ent, "POINT", owner, paper);
            e.str(100, "AcDbPoint");
            e.point(10, point->position());
        } else if (auto* pline = NcDbPolyline::cast(ent)) {
            common(ent, "LWPOLYLINE", owner, paper);
            e.str(100, "AcDbPolyline");
            e.integer(90, pline->numVerts());
            e.integer(70, keptFlags(70, pline->isClosed() ? 1 : 0, 1));
            double cw = 0;
            const bool constant = pline->getConstantWidth(cw) == Nc::eOk;
            e.real(43, constant ? cw : 0.0);
            if (pline->elevation() != 0)
                e.real(38, pline->elevation());
            if (pline->thickness() != 0)
                e.real(39, pline->thickness());
            for (const auto& v : pline->vertices()) {
                e.real(10, v.point.x);
                e.real(20, v.point.y);
                if (!constant || v.startWidth != 0 || v.endWidth != 0) {
                    e.real(40, v.startWidth);
                    e.real(41, v.endWidth);
                }
                if (v.bulge != 0)
                    e.real(42, v.bulge);
            }
            if (!pline->normal().isEqualTo(NcGeVector3d::kZAxis))
                e.vector(210, pline->normal());
        } else if (auto* heavy = NcDb2dPolyline::cast(ent)) {
            polyline2d(heavy, owner, paper);
            return;
        } else if (auto* attdef = NcDbAttributeDefinition::cast(ent)) {
            common(ent, "ATTDEF", owner, paper);
            textBody(attdef);
            e.str(100, "AcDbAttributeDefinition");
            attributeVersion(L"AcDbAttributeDefinition");
            e.str(3, attdef->prompt());
            e.str(2, attdef->tag());
            int flags = 0;
            if (attdef->isInvisible()) flags |= 1;
            if (attdef->isConstant()) flags |= 2;
            if (attdef->isVerifiable()) flags |= 4;
            if (attdef->isPreset()) flags |= 8;
            e.integer(70, flags);
            e.integer(73, attdef->fieldLength());
            if (attdef->verticalMode() != NcDb::kTextBase)
                e.integer(74, attdef->verticalMode());
            if (const NcDbForeignPair* lock = takeOther(280, {L"AcDbAttributeDefinition"}))   // the lock of its position
                keptPairs({*lock});
        } else if (auto* text = NcDbText::cast(ent); text && !NcDbAttribute::cast(ent)) {
            common(ent, "TEXT", owner, paper);
            textBody(text);
            e.str(100, "AcDbText");
            if (text->verticalMode() != NcDb::kTextBase)
                e.integer(73, text->verticalMode());
        } else if (auto* mtext = NcDbMText::cast(ent)) {
            common(ent, "MTEXT", owner, paper);
            mtextBody(mtext);
            xdata(ent);
            if (!standardAttachment(mtext))
                mtextExtras(mtext, false);
            return;
        } else if (auto* ref = NcDbBlockReference::cast(ent)) {
            insert(ref, owner, paper);
            return;
        } else if (auto* vp = NcDbViewport::cast(ent)) {
            viewport(vp, owner, paper);
        } else if (auto* h = NcDbHatch::cast(ent)) {
            hatch(h, owner, paper);
        } else if (auto* t = NcDbTable::cast(ent)) {
            table(t, owner, paper);
        } else {
            return;
        }
        xdata(ent);
    }

    void insert(const NcDbBlockReference* ref, NcDbObjectId owner, bool paper)
    {
        auto* btr = object<NcDbBlockTableRecord>(ref->blockTableRecord());
        if (!btr || btr->isErased())
            return;
        std::vector<const NcDbAttribute*> atts;
        for (const NcDbObjectId& id : ref->attributeIds())
            if (auto* att = object<NcDbAttribute>(id); att && !att->isErased())
                atts.push_back(att);
        common(ref, "INSERT", owner, paper);
        // An array of inserts keeps its rows and columns (kept groups) and its subclass.
        e.str(100, keepsMarker(L"AcDbMInsertBlock") ? "AcDbMInsertBlock" : "AcDbBlockReference");
        if (!atts.empty())
            e.integer(66, 1);
        e.str(2, btr->getName());
        e.point(10, toOcs(ref->normal(), ref->position()));
        const NcGeScale3d s = ref->scaleFactors();
        for (const auto& [code, value] : {std::pair{41, s.sx}, {42, s.sy}, {43, s.sz}}) {
            // As read while the drawing's value is the one read; a scale of 0, which the drawing
            // takes as 1, stays 0.
            const NcDbForeignPair* read = takeOther(code);
            const double was = read ? QByteArray::fromStdString(read->value).trimmed().toDouble() : 1;
            if (read && (was == value || (was == 0 && value == 1)))
                keptPairs({*read});
            else if (value != 1 || read)
                e.real(code, value);
        }
        if (ref->rotation() != 0)
            e.real(50, ref->rotation() * kRadToDeg);
        if (!ref->normal().isEqualTo(NcGeVector3d::kZAxis))
            e.vector(210, ref->normal());
        xdata(ref);
        if (!ref->dynamicValues().empty()) {
            e.str(1001, "CADHOST_DYN");
            e.str(1000, "VALUES");
            for (const auto& v : ref->dynamicValues()) {
                e.str(1000, v.name);
                dynValue(v.value);
            }
        }
        for (const NcDbAttribute* att : atts) {
            common(att, "ATTRIB", ref->objectId(), paper);
            textBody(att);
            e.str(100, "AcDbAttribute");
            attributeVersion(L"AcDbAttribute");
            e.str(2, att->tag());
            int flags = 0;
            if (att->isInvisible()) flags |= 1;
            if (att->isConstant()) flags |= 2;
            e.integer(70, flags);
            e.integer(73, att->fieldLength());
            if (att->verticalMode() != NcDb::kTextBase)
                e.integer(74, att->verticalMode());
            if (const NcDbForeignPair* lock = takeOther(280, {L"AcDbAttribute"}))   // the lock of its position
                keptPairs({*lock});
            xdata(att);
            if (att->isMTextAttribute()) {
                std::unique_ptr<NcDbMText> m(att->getMTextAttribute());
                mtextExtras(m.get(), true);
            }
        }
        if (!atts.empty())
            seqend(ref, paper);
    }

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
        std::int64_t& handle = const_cast<NcDbDatabase&>(m_db).foreignData().recordHandles[key];
        if (handle == 0)
            handle = m_files.fresh();
        return m_files.literal(handle);
    }

    // Ends the attributes of an insert or the vertices of a polyline.
    void seqend(const NcDbEntity* owner, bool paper)
    {
        e.str(0, "SEQEND");
        e.handle(5, sequenceHandle(dxfkeys::sequenceEnd(owner->objectId().handle())));
        e.handle(330, owner->objectId().handle());
        e.str(100, "AcDbEntity");
        if (paper)
            e.integer(67, 1);
        e.str(8, owner->layer());
    }

    void polyline2d(const NcDb2dPolyline* pl, NcDbObjectId owner, bool paper)
    {
        common(pl, "POLYLINE", owner, paper);
        e.str(100, "AcDb2dPolyline");
        e.integer(66, 1);
        e.point(10, NcGePoint3d(0, 0, pl->elevation()));
        e.integer(70, pl->isClosed() ? 1 : 0);
        if (!pl->normal().isEqualTo(NcGeVector3d::kZAxis))
            e.vector(210, pl->normal());
        xdata(pl);
        const auto& vertices = pl->shape().vertices();
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            const auto& v = vertices[k];
            common(pl, "VERTEX", pl->objectId(), paper, sequenceHandle(dxfkeys::vertex(pl->objectId().handle(), k)));
            e.str(100, "AcDbVertex");
            e.str(100, "AcDb2dVertex");
            e.point(10, NcGePoint3d(v.point.x, v.point.y, pl->elevation()));
            if (v.bulge != 0)
                e.real(42, v.bulge);
            e.integer(70, 0);
        }
        seqend(pl, paper);
    }

    void viewport(const NcDbViewport* vp, NcDbObjectId owner, bool paper)
    {
        common(vp, "VIEWPORT", owner, paper);
        e.str(100, "AcDbViewport");
        // The groups the host does not interpret: as read (zoom lock, frozen layers, grid and snap...),
        // else the host's values.
        e.point(10, vp->centerPoint());
        e.real(40, vp->width());
        e.real(41, vp->height());
        integerUnlessKept(68, 1);
        integerUnlessKept(69, 2);
        e.real(12, vp->viewCenter().x);
        e.real(22, vp->viewCenter().y);
        snapAndGrid();
        e.vector(16, vp->viewDirection());
        e.point(17, vp->viewTarget());
        realUnlessKept(42, 50);
        realUnlessKept(43, 0);
        realUnlessKept(44, 0);
        e.real(45, vp->viewHeight());
        realUnlessKept(50, 0);
        e.real(51, vp->twistAngle() * kRadToDeg);
        integerUnlessKept(72, 1000);
        long long status = 0;
        if (const NcDbForeignPair* read = takeOther(90))
            status = QByteArray::fromStdString(read->value).trimmed().toLongLong() & ~0x10000LL;
        e.integer(90, status | (vp->isNonRectClipOn() ? 0x10000 : 0));
        if (!vp->nonRectClipEntityId().isNull())
            e.handle(340, vp->nonRectClipEntityId().handle());
        integerUnlessKept(281, 0);
        integerUnlessKept(71, 1);
        integerUnlessKept(74, 0);
        NcGePoint3d o;
        NcGeVector3d x, y;
        vp->getUcs(o, x, y);
        e.point(110, o);
        e.vector(111, x);
        e.vector(112, y);
        integerUnlessKept(79, 0);
        realUnlessKept(146, 0);
    }

    // The classes of the tables and draw orders the drawing holds, as other programs expect them.
    void classes()
    {
        int tables = 0, orders = 0;
        for (std::size_t i = 0; i < m_db.objectCount(); ++i) {
            const NcDbObject* o = m_db.objectAt(i);
            if (o->isErased())
                continue;
            tables += NcDbTable::cast(o) ? 1 : 0;
            orders += NcDbSortentsTable::cast(o) ? 1 : 0;
        }
        auto declare = [this](const char* dxfName, const char* cppName, int flags, int count, bool entity) {
            e.str(0, "CLASS");
            e.str(1, dxfName);
            e.str(2, cppName);
            e.str(3, "ObjectDBX Classes");
            e.integer(90, flags);
            e.integer(91, count);
            e.integer(280, 0);
            e.integer(281, entity ? 1 : 0);
        };
        if (tables)
            declare("ACAD_TABLE", "AcDbTable", 1025, tables, true);
        if (orders)
            declare("SORTENTSTABLE", "AcDbSortentsTable", 0, orders, false);
        // The declarations read with the records kept as read.
        for (const NcDbForeignRecord& c : m_db.foreignData().classes) {
            const bool declared = std::any_of(c.pairs.begin(), c.pairs.end(), [&](const NcDbForeignPair& p) {
                return p.code == 1 && ((tables && p.text == L"ACAD_TABLE") || (orders && p.text == L"SORTENTSTABLE"));
            });
            if (!declared)
                foreignRecord(c, 0, 0, nullptr);
        }
    }

    // Polyline boundary paths; the fill as a solid with the true colour of the entity (group 420).
    void hatch(const NcDbHatch* h, NcDbObjectId owner, bool paper)
    {
        common(h, "HATCH", owner, paper);
        e.str(100, "AcDbHatch");
        e.point(10, NcGePoint3d(0, 0, h->elevation()));
        e.vector(210, h->normal());
        e.str(2, h->patternName());
        e.integer(70, h->isSolidFill() ? 1 : 0);
        e.integer(71, h->associative() ? 1 : 0);
        e.integer(91, h->numLoops());
        for (const auto& loop : h->loops()) {
            const bool bulged = std::any_of(loop.bulges.begin(), loop.bulges.end(), [](double b) { return b != 0; });
            e.integer(92, (loop.type | NcDbHatch::kPolyline) & 0xFF);
            e.integer(72, bulged ? 1 : 0);
            e.integer(73, 1);
            e.integer(93, int(loop.vertices.size()));
            for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
                e.real(10, loop.vertices[i].x);
                e.real(20, loop.vertices[i].y);
                if (bulged)
                    e.real(42, loop.bulges[i]);
            }
            e.integer(97, 0);
        }
        e.integer(75, h->hatchStyle());
        e.integer(76, h->patternType());
        // The pattern's angle, scale and lines, the seed points and the rest as read, else the
        // host's values.
        if (!h->isSolidFill()) {
            realUnlessKept(52, 0);
            realUnlessKept(41, 1);
            integerUnlessKept(77, 0);
            integerUnlessKept(78, 0);
        }
        const bool seeds = keeps(98);
        others({L"AcDbHatch", L""});
        if (!seeds)
            e.integer(98, 0);
    }

    // Rows, columns, sizes and cells in the groups of the table entity; other programs may leave it out.
    void table(const NcDbTable* t, NcDbObjectId owner, bool paper)
    {
        common(t, "ACAD_TABLE", owner, paper);
        e.str(100, "AcDbBlockReference");
        e.point(10, t->position());
        e.str(100, "AcDbTable");
        e.integer(280, 0);
        e.vector(11, t->direction());
        if (!t->normal().isEqualTo(NcGeVector3d::kZAxis))
            e.vector(210, t->normal());
        e.integer(90, 22);
        e.integer(91, t->numRows());
        e.integer(92, t->numColumns());
        for (int r = 0; r < t->numRows(); ++r)
            e.real(141, t->rowHeight(r));
        for (int c = 0; c < t->numColumns(); ++c)
            e.real(142, t->columnWidth(c));
        for (int r = 0; r < t->numRows(); ++r)
            for (int c = 0; c < t->numColumns(); ++c) {
                int r0 = r, r1 = r, c0 = c, c1 = c;
                const bool merged = t->isMergedCell(r, c, &r0, &r1, &c0, &c1);
                const bool topLeft = r0 == r && c0 == c;
                e.integer(171, 1);
                e.integer(172, 0);
                e.integer(173, merged ? 1 : 0);
                e.integer(174, 0);
                e.integer(175, merged && topLeft ? c1 - c0 + 1 : merged ? 0 : 1);
                e.integer(176, merged && topLeft ? r1 - r0 + 1 : merged ? 0 : 1);
                e.integer(170, t->alignment(r, c));
                e.real(140, t->textHeight(r, c));
                const bool fill = !t->isBackgroundColorNone(r, c);
                e.integer(283, fill ? 1 : 0);
                if (fill) {
                    const NcCmColor bg = t->backgroundColor(r, c);
                    e.integer(63, bg.isByColor() ? NcCmColor::nearestIndex(bg.rgb()) : bg.colorIndex());
                    if (bg.isByColor())
                        e.integer(421, bg.rgb());
                }
                e.str(7, "Standard");
                e.str(1, t->textString(r, c));
            }
    }

    const NcDbDatabase& m_db;
    Emitter e;
    int m_handseedPos = 0;
    QIODevice* m_sink = nullptr;
    FileHandles m_files;
    const std::vector<NcDbForeignPair>* m_others = nullptr;   // see startOthers()
    NcDbObjectId m_othersOf;
    std::vector<bool> m_othersWritten;
    std::map<NcDbObjectId, std::int64_t> m_sortentsDictionaries;   // by block
    std::set<NcDbObjectId> m_keptSortentsDictionaries;   // blocks whose one is kept as read
    QByteArray m_head;
    std::set<std::wstring> m_apps;
    std::int64_t m_root = 0;   // the root dictionary's handle
    std::optional<NcDbExtents> m_extents;
    bool m_newDrawing = true;   // made by the host, not read from a file
};

} // namespace

QByteArray NcDbDxfWriter::write(const NcDbDatabase& db) { return Writer(db, nullptr).run(); }

namespace {

// The system's reason for a failed write in the host's words, for the reasons a user meets; any
// other as the system gives it.
QString reasonInHostsWords(const QString& reason)
{
    const std::pair<int, const char*> known[] = {
        {ENOSPC, "Недостаточно места на диске"},
        {EDQUOT, "Превышена дисковая квота"},
        {EACCES, "Нет прав на запись"},
        {EPERM, "Нет прав на запись"},
        {EROFS, "Диск доступен только для чтения"},
        {EIO, "Ошибка ввода-вывода"},
        {ENOENT, "Папка не существует"},
        {EFBIG, "Файл слишком велик для этого диска"},
    };
    for (const auto& [code, words] : known)
        if (reason == qt_error_string(code))
            return QString::fromUtf8(words);
    return reason;
}

} // namespace

bool NcDbDxfWriter::writeFile(const NcDbDatabase& db, const QString& path, std::wstring& error)
{
    // In the words the host's other messages use, with the system's reason on a line of its own.
    auto failWith = [&](const QString& reason) {
        QString text = QStringLiteral("Чертеж не сохранен: не удалось записать файл %1").arg(path);
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reasonInHostsWords(reason);
        error = text.toStdWString();
        return false;
    };
    auto fail = [&](const QFileDevice& device) { return failWith(device.errorString()); };
    // The header can only be written last (it holds the handle seed), so the rest waits in a
    // scratch file beside the target until the header is known.
    QTemporaryFile body(path + QStringLiteral(".body.XXXXXX"));
    if (!body.open())
        return fail(body);
    Writer writer(db, &body);
    writer.run();
    if (writer.sinkFailed() || !body.flush() || !body.seek(0))
        return fail(body);
    // Unbuffered, so that a write's failure is the system's own and not a later flush's.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file);
    bool written = writeAll(file, writer.head());
    QByteArray chunk;
    while (written && !body.atEnd()) {
        chunk = body.read(Emitter::kChunk);
        written = !chunk.isEmpty() && writeAll(file, chunk);
    }
    if (!written) {
        fail(chunk.isEmpty() && body.error() != QFileDevice::NoError ? static_cast<const QFileDevice&>(body) : file);
        file.cancelWriting();
        return false;
    }
#ifdef Q_OS_UNIX
    // Space the file system only promised (delayed allocation, network file systems) is claimed
    // here: a drawing that cannot be stored fails now, before it takes the target's name.
    if (::fsync(file.handle()) != 0) {
        failWith(qt_error_string(errno));
        file.cancelWriting();
        return false;
    }
#endif
    if (!file.commit())
        return fail(file);
    return true;
}
