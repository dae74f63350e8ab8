#include "DxfWriter.h"
#include "DxfWriting.h"
#include "FileReleasedLater.h"
#include "FileDigest.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace dxfwrite {

void Emitter::giveCodeTexts()
{
    const bool otherwise = std::exchange(m_codesOtherwise, false);
    const std::vector<NcDbForeignDrawingData::CodeText>* texts = std::exchange(m_recordCodes, nullptr);
    if (m_recordFrom >= out.size())
        return;
    // The record's groups in turn, as written (rearranged into the order read where they were):
    // the code of each group at a place noted is written as read while it is the code noted; the
    // type's, written before the record's style was known, in that style.
    QByteArray given;
    std::size_t k = 0;
    std::uint32_t place = 0;
    int at = m_recordFrom;
    bool changed = false;
    while (at < out.size()) {
        const int codeEnd = out.indexOf('\n', at);
        const int valueEnd = codeEnd < 0 ? -1 : out.indexOf('\n', codeEnd + 1);
        if (valueEnd < 0)
            break;
        const QByteArray written = out.mid(at, codeEnd - at);
        const int code = written.trimmed().toInt();
        QByteArray text = written;
        if (place == 0 && otherwise)
            text = QByteArray::number(code).rightJustified(numbers.codesFlushLeft != otherwise ? 0 : 3, ' ');
        while (texts && k < texts->size() && (*texts)[k].place < place)
            ++k;
        if (texts && k < texts->size() && (*texts)[k].place == place && (*texts)[k].code == code)
            text = QByteArray::fromStdString((*texts)[k].text);
        changed = changed || text != written;
        given.append(text).append(out.constData() + codeEnd, valueEnd + 1 - codeEnd);
        at = valueEnd + 1;
        ++place;
    }
    if (changed)
        out.replace(m_recordFrom, at - m_recordFrom, given);
}

Writer::Writer(const NcDbDatabase& db, QIODevice* sink)
    : m_db(db), m_sink(sink), m_files(db)
{
    e.out.reserve(sink ? Emitter::kChunk + 65536 : int(std::min<std::size_t>(db.objectCount() * 300 + 65536, 1u << 30)));
    e.files = &m_files;
    m_r12 = staysR12();
    e.r12 = m_r12;
    m_versionless = m_r12 && db.foreignData().versionless;
    m_laterForm = m_versionless && db.foreignData().version.empty();
    e.numbers = db.foreignData().numbers;
    if (!db.foreignData().realTexts.empty())
        e.realTexts = &db.foreignData().realTexts;
    m_newDrawing = db.foreignData().headerVariables.empty() && db.foreignData().version.empty() && !m_versionless;
    if (version() < "AC1021")
        for (const auto& [key, handle] : db.foreignData().recordHandles)
            if (key.compare(0, dxfkeys::textCodecPrefix().size(), dxfkeys::textCodecPrefix()) == 0)
                e.codec = QTextCodec::codecForName(QByteArray::fromStdString(key.substr(dxfkeys::textCodecPrefix().size())));
    // Applications named in the extended data of records kept as read.
    auto appsOf = [this](const NcDbForeignRecord& record) {
        for (const NcDbForeignPair& p : record.pairs)
            if (p.code == 1001)
                m_apps.insert(p.text);
    };
    // One pass over the objects (a large drawing's are spread over memory): the applications their
    // extended data names, whether any is kept as read, the tables and draw orders to declare.
    bool foreign = false, pointedAt = false;
    for (std::size_t i = 0; i < db.objectCount(); ++i) {
        const NcDbObject* o = db.objectAt(i);
        for (const auto& item : o->xDataItems())
            if (item.code == 1001)
                m_apps.insert(item.text);
        if (!o->isErased()) {
            m_tableCount += NcDbTable::cast(o) ? 1 : 0;
            m_orderCount += NcDbSortentsTable::cast(o) ? 1 : 0;
            const bool made = o->objectId().handle() > db.foreignData().lastObjectRead;
            m_newTableCount += made && NcDbTable::cast(o) ? 1 : 0;
            m_newOrderCount += made && NcDbSortentsTable::cast(o) ? 1 : 0;
            // Groups and draw orders name their entities by handle.
            pointedAt = pointedAt || NcDbGroup::cast(o) || NcDbSortentsTable::cast(o) || NcDbTable::cast(o);
        }
        if (auto* f = NcDbForeignEntity::cast(o); f && !f->isErased()) {
            for (const NcDbForeignRecord& record : f->records())
                appsOf(record);
            foreign = true;
        } else if (auto* f = NcDbForeignObject::cast(o); f && !f->isErased()) {
            appsOf(f->record());
            foreign = true;
        }
    }
    // A drawing read without handles is written without them while nothing needs to point at a
    // record of its tables, blocks and entities, and in the version read: one of R12 saved in a
    // later version (which its objects read may point into) is given them.
    const std::string& read = db.foreignData().version;
    const bool laterRead = read.size() == 6 && read.compare(0, 2, "AC") == 0 && read >= "AC1012";
    m_handlesLeftOut = db.foreignData().recordHandles.count(dxfkeys::handlesLeftOut()) && !m_newDrawing && !pointedAt
                    && (m_r12 || laterRead);
    e.handlesLeftOut = m_handlesLeftOut;
    // So too one read without subclass markers, in the version read.
    e.markersLeftOut = markersLeftOut() && laterRead && !m_r12;
    // Records kept as read may name the root dictionary before it is written: it keeps the
    // handle it was read with.
    if (db.foreignData().rootHandle)
        m_root = m_files.literal(db.foreignData().rootHandle);
    else if (foreign && !m_r12)
        m_root = madeAsRead("ROOT");
}

QByteArray Writer::run()
{
    if (m_db.foreignData().byteOrderMark)
        e.out.append("\xEF\xBB\xBF");
    const int headerFrom = e.out.size();
    header();
    m_head = QByteArray(e.out.constData(), e.out.size());
    const int headerSize = m_head.size();
    e.out.resize(0);
    e.sink = m_sink;
    // What went to the sink is looked at only where the code page may have to be named.
    e.spilled = e.codec && !codePageNamed() ? &m_spilled : nullptr;
    if (!m_r12) {
        const int sectionFrom = e.out.size();
        sectionStart("CLASSES");
        const int declarationsFrom = e.out.size();
        classes();
        const bool declared = e.out.size() > declarationsFrom;
        sectionEnd("CLASSES");
        if (!declared && !m_newDrawing && !m_db.foreignData().classesSection)
            e.out.resize(sectionFrom);
    }
    tables();
    blocks();
    entities();
    // The objects read keep their handles; a drawing without handles has no objects of its own.
    e.handlesLeftOut = false;
    e.markersLeftOut = false;
    if (!m_r12 && (!m_handlesLeftOut || objectsOfR12() || m_db.foreignData().rootHandle)) {
        objects();
    } else if (m_r12 && objectsOfR12()) {
        e.r12 = false;
        objects();
        e.r12 = true;
    }
    if (!m_handlesLeftOut || headerRead(L"$HANDSEED"))
        handSeed();
    otherSections();
    comments("EOF");
    e.str(0, "EOF");
    if (e.sink)
        e.spill();
    codePageWhereGuessedOtherwise();
    // A file read without a header is saved without one while nothing went into it.
    if (m_headerHeldNothing && m_head.size() == headerSize && sectionLeftOut("HEADER"))
        m_head.resize(headerFrom);
    return e.sink ? QByteArray() : m_head + e.out;
}

std::int64_t Writer::madeAsRead(const std::string& key)
{
    // One the file lacked is given once, and kept for later saves.
    return keptOrGiven(const_cast<NcDbDatabase&>(m_db).foreignData().recordHandles[key]);
}

void Writer::keptPairs(const std::vector<NcDbForeignPair>& pairs)
{
    for (const NcDbForeignPair& p : pairs)
        keptPair(p);
}

bool Writer::escapedAsRead(const NcDbForeignPair& p)
{
    if (p.value.empty() || nameRead(NcDbForeignPair{p.code, NcDbForeignPair::Value, p.value, {}}) != p.text)
        return false;
    e.raw(p.code, p.value);
    return true;
}

bool Writer::noOwnerAsRead(const NcDbForeignPair& p)
{
    const std::size_t digit = p.value.find_first_not_of(' ');
    if (p.kind != NcDbForeignPair::Handle || p.handle != 0 || p.root || digit == std::string::npos
        || p.value.find_first_not_of('0', digit) != std::string::npos)
        return false;
    e.raw(330, p.value);
    return true;
}

bool Writer::pointerAsWritten(const NcDbForeignPair& p)
{
    if (!(e.r12 && e.laterRecord() && Emitter::pointer(p.code) && !p.value.empty() && !e.handleLeftOut(p.code)))
        return false;
    e.rawLine(p.code, p.value);
    return true;
}

void Writer::keptPair(const NcDbForeignPair& p)
{
    const LaterForm asRead(e, m_laterForm);
    switch (p.kind) {
    case NcDbForeignPair::Text:
        if (!escapedAsRead(p))
            e.str(p.code, p.text);
        break;
    case NcDbForeignPair::Value: e.raw(p.code, p.value); break;
    case NcDbForeignPair::Handle: {
        if (pointerAsWritten(p))
            break;
        const std::int64_t to = p.root ? m_root : kept(p.handle) ? p.handle : 0;
        // Where handles are left out, a pointer read as none, or at an object kept as read (the
        // OBJECTS section keeps their handles), stays as read: a block record's at its layout.
        const bool stays = e.handlesLeftOut && Emitter::pointer(p.code) && !p.root
                        && (p.handle == 0 || (to > 0 && NcDbForeignObject::cast(ncdbregistry::find(to))));
        const bool leftOut = std::exchange(e.handlesLeftOut, e.handlesLeftOut && !stays);
        e.handle(p.code, to);
        e.handlesLeftOut = leftOut;
        break;
    }
    }
}

void Writer::keptGroups(NcDbObjectId id)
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
                    keptPair(pairs[k]);
        i = end + 1;
    }
}

void Writer::startOthers(NcDbObjectId id)
{
    const auto& all = m_db.foreignData().otherPairs;
    const auto it = all.empty() ? all.end() : all.find(id.handle());
    m_othersOf = id;
    if (it == all.end()) {
        m_others = nullptr;
        m_othersLeft = 0;
        return;
    }
    // Mostly the groups of a record written lately (a drawing of marks keeps the same few at each
    // reference and at each of its attributes): those unpacked and looked through then, found by
    // their bytes, are taken again. Else the least lately taken are given up for them.
    const std::string_view bytes = it->second.bytes();
    if (bytes != m_othersNow.bytes) {
        const auto found = std::find_if(m_othersRecent.begin(), m_othersRecent.end(),
                                        [&](const OthersUnpacked& recent) { return recent.bytes == bytes; });
        const auto taken = found != m_othersRecent.end() ? found : m_othersRecent.end() - 1;
        std::swap(m_othersNow, *taken);
        std::rotate(m_othersRecent.begin(), taken, taken + 1);   // those given up now the latest
        if (found == m_othersRecent.end()) {
            it->second.unpack(m_othersNow.pairs);
            m_othersNow.bytes.assign(bytes);
            lookThroughOthers();
        }
    }
    m_others = m_othersNow.pairs.data();
    for (KeptOther& kept : m_othersNow.kept)
        kept.written = false;
    m_othersLeft = m_othersNow.groups;
}

void Writer::lookThroughOthers()
{
    // The codes of the record's own groups, each with the subclass marker it is under, found once:
    // they are asked for a dozen times. The groups of an embedded object (a text's columns) are its
    // own, not the record's.
    OthersUnpacked& now = m_othersNow;
    now.kept.resize(now.pairs.size());
    now.markers.clear();
    now.first.fill(-1);
    now.groups = 0;
    std::array<int, kBuckets> last;
    int marker = -1;
    bool own = true;
    for (std::size_t i = 0; i < now.pairs.size(); ++i) {
        const NcDbForeignPair& p = now.pairs[i];
        KeptOther& kept = now.kept[i];
        kept.code = p.code;
        kept.written = false;
        kept.next = -1;
        const bool isMarker = p.code == 100 && p.kind == NcDbForeignPair::Text;
        // An embedded object runs to the next marker: a group kept aside under a subclass after
        // it (an attribute's tag as written) is the record's own again.
        own = p.code != 101 && (own || isMarker);
        if (isMarker) {
            // Mostly the marker the groups looked through before had at this place.
            const int before = kept.marker;
            marker = before >= 0 && kept.isMarker && m_markerTexts[std::size_t(before)] == p.text ? before : markerId(p.text);
            if (std::find(now.markers.begin(), now.markers.end(), marker) == now.markers.end())
                now.markers.push_back(marker);
            kept.isMarker = true;
            kept.marker = marker;
            continue;
        }
        kept.isMarker = false;
        kept.marker = marker;
        ++now.groups;
        if (!own)
            continue;
        const unsigned bucket = unsigned(p.code) % kBuckets;
        if (now.first[bucket] < 0)
            now.first[bucket] = int(i);
        else
            now.kept[std::size_t(last[bucket])].next = int(i);
        last[bucket] = int(i);
    }
}

int Writer::markerId(std::wstring_view text) const
{
    // Found again by its length and two of its characters, else among all.
    const std::size_t n = text.size();
    int& slot = m_markerSlots[(n * 31 + (n ? std::size_t(text[n - 1]) * 7 + std::size_t(text[n / 2]) : 0)) % m_markerSlots.size()];
    if (slot > 0 && m_markerTexts[std::size_t(slot - 1)] == text)
        return slot - 1;
    int id = -1;
    for (std::size_t i = 0; i < m_markerTexts.size() && id < 0; ++i)
        if (m_markerTexts[i] == text)
            id = int(i);
    if (id < 0) {
        m_markerTexts.emplace_back(text);
        id = int(m_markerTexts.size()) - 1;
    }
    slot = id + 1;
    return id;
}

int Writer::markerId(const wchar_t* name) const
{
    auto& known = m_markerNames[(reinterpret_cast<std::uintptr_t>(name) >> 2) % m_markerNames.size()];
    if (known.first != name)
        known = {name, markerId(std::wstring_view(name))};
    return known.second;
}

bool Writer::underOneOf(int marker, std::initializer_list<const wchar_t*> markers) const
{
    return marker >= 0 && std::any_of(markers.begin(), markers.end(), [&](const wchar_t* name) { return markerId(name) == marker; });
}

// Gives `found` the index of each kept group of a code under one of the markers (any, for none), in
// order, until it returns false.
template <class Found>
void Writer::forKeptOthers(int code, std::initializer_list<const wchar_t*> markers, Found found) const
{
    if (!m_others)
        return;
    for (int i = m_othersNow.first[unsigned(code) % kBuckets]; i >= 0; i = m_othersNow.kept[std::size_t(i)].next) {
        const KeptOther& kept = m_othersNow.kept[std::size_t(i)];
        if (kept.code != code)
            continue;
        const bool under = markers.size() == 0 || underOneOf(kept.marker, markers);
        if (under && !found(std::size_t(i)))
            return;
    }
}

const NcDbForeignPair* Writer::keptOtherOfBucket(int code, std::initializer_list<const wchar_t*> markers, bool unwrittenOnly) const
{
    const NcDbForeignPair* kept = nullptr;
    forKeptOthers(code, markers, [&](std::size_t i) {
        if (unwrittenOnly && m_othersNow.kept[i].written)
            return true;
        kept = &m_others[i];
        return false;
    });
    return kept;
}

std::vector<const NcDbForeignPair*> Writer::takeOthers(int code, std::initializer_list<const wchar_t*> markers)
{
    std::vector<const NcDbForeignPair*> taken;
    forKeptOthers(code, markers, [&](std::size_t i) {
        if (!m_othersNow.kept[i].written) {
            othersWritten(i);
            taken.push_back(&m_others[i]);
        }
        return true;
    });
    return taken;
}

bool Writer::keepsMarker(const wchar_t* marker) const
{
    return m_others && std::find(m_othersNow.markers.begin(), m_othersNow.markers.end(), markerId(marker)) != m_othersNow.markers.end();
}

void Writer::others(std::initializer_list<const wchar_t*> markers, std::initializer_list<int> except)
{
    if (!m_others || m_othersLeft == 0)
        return;
    // The markers asked for by their numbers, found once.
    m_othersAsked.clear();
    for (const wchar_t* name : markers)
        m_othersAsked.push_back(markerId(name));
    const auto under = [&](int marker) { return marker >= 0 && std::find(m_othersAsked.begin(), m_othersAsked.end(), marker) != m_othersAsked.end(); };
    if (std::none_of(m_othersNow.markers.begin(), m_othersNow.markers.end(), under))
        return;
    for (std::size_t i = 0; i < m_othersNow.pairs.size() && m_othersLeft > 0; ++i) {
        const KeptOther& kept = m_othersNow.kept[i];
        if (kept.isMarker || kept.written || !under(kept.marker)
            || std::find(except.begin(), except.end(), m_others[i].code) != except.end())
            continue;
        othersWritten(i);
        keptPair(m_others[i]);
    }
}

void Writer::restOfOthers()
{
    if (!m_others)
        return;
    for (std::size_t i = 0; i < m_othersNow.pairs.size() && m_othersLeft > 0; ++i) {
        const NcDbForeignPair& p = m_others[i];
        if (!m_othersNow.kept[i].isMarker && !m_othersNow.kept[i].written) {
            othersWritten(i);
            keptPair(p);
        }
    }
    m_others = nullptr;
}

} // namespace dxfwrite

QByteArray NcDbDxfWriter::write(const NcDbDatabase& db)
{
    return dxfwrite::withLineEnds(dxfwrite::Writer(db, nullptr).run(), db.foreignData().numbers.linesEndInCrLf);
}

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

// Passes the writer's text on with its lines ended as the file read ended them (CR LF), so that
// what waits for the header is the file's own bytes.
class LineEndsDevice : public QIODevice
{
public:
    explicit LineEndsDevice(QIODevice& to) : m_to(to) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        return dxfwrite::writeAll(m_to, dxfwrite::withLineEnds(QByteArray::fromRawData(data, int(size)), true)) ? size : -1;
    }

private:
    QIODevice& m_to;
};

} // namespace

bool NcDbDxfWriter::writeFile(const NcDbDatabase& db, const QString& path, std::wstring& error,
                              FileDigest* digest, const std::function<bool()>& mayReplace,
                              const NcDbDatabase::WhileSaving& whileWriting)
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
    const bool crLf = db.foreignData().numbers.linesEndInCrLf;
    // The file replaced and the scratch file below are freed after the save returns.
    const FileReleasedLater replaced(path);
    // Unbuffered, so that a write's failure is the system's own and not a later flush's.
    QSaveFile file(path);
    // Space the file system only promised (delayed allocation, network file systems) is claimed
    // before the file takes the target's name: a drawing that cannot be stored fails then.
    int syncError = 0;
    const auto synced = [&] {
#ifdef Q_OS_UNIX
        if (::fsync(file.handle()) != 0)
            syncError = errno;
#endif
        return syncError == 0;
    };
    // The header can only be written last (it holds the handle seed), so the rest waits in a
    // scratch file beside the target until the header is known, its lines already ended as the
    // file's are: the drawing's size is then known, and it goes on from there a piece at a time.
    std::optional<FileReleasedLater> scratch;
    QTemporaryFile body(path + QStringLiteral(".body.XXXXXX"));
    if (!body.open())
        return fail(body);
    scratch.emplace(body.fileName());
    LineEndsDevice ended(body);
    dxfwrite::Writer writer(db, crLf ? static_cast<QIODevice*>(&ended) : &body);
    writer.run();
    if (writer.sinkFailed() || !body.flush() || !body.seek(0))
        return fail(body);
    if (mayReplace && !mayReplace()) {
        error.clear();
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file);
    const QByteArray head = dxfwrite::withLineEnds(writer.head(), crLf);
    // Each piece as it goes to the file, the digest taking it too.
    const auto put = [&](const QByteArray& bytes) {
        if (digest)
            digest->add(bytes);
        return dxfwrite::writeAll(file, bytes);
    };
    QByteArray chunk;
    const auto putAll = [&] {
        bool done = put(head);
        while (done && !body.atEnd()) {
            chunk = body.read(dxfwrite::Emitter::kChunk);
            done = !chunk.isEmpty() && put(chunk);
        }
        return done && synced();
    };
    bool done = false;
    // The pieces handed on are read from the scratch file apart from those the file takes.
    QFile again(body.fileName());
    bool handedOn = true;
    if (whileWriting) {
        // Measured before the scratch file is read on another thread.
        const std::int64_t size = std::int64_t(head.size()) + body.size();
        std::future<bool> putting = std::async(std::launch::async, putAll);
        handedOn = again.open(QIODevice::ReadOnly);
        bool headGiven = false;
        const NcDbDatabase::SavedPieces pieces = [&](QByteArray* piece) {
            if (!headGiven) {
                headGiven = true;
                *piece = head;
                return true;
            }
            // Into the block the piece had, which the caller gives back each time.
            piece->resize(dxfwrite::Emitter::kChunk);
            const qint64 got = handedOn ? again.read(piece->data(), piece->size()) : -1;
            handedOn = got >= 0;
            piece->resize(int(std::max<qint64>(got, 0)));
            return handedOn;
        };
        if (handedOn)
            whileWriting(size, pieces);
        done = putting.get();
    } else {
        done = putAll();
    }
    if (!done || !handedOn) {
        if (syncError)
            failWith(qt_error_string(syncError));
        else
            fail(!handedOn ? static_cast<const QFileDevice&>(again)
                 : chunk.isEmpty() && body.error() != QFileDevice::NoError ? static_cast<const QFileDevice&>(body)
                                                                           : file);
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return fail(file);
    return true;
}
