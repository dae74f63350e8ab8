// Records kept as read, their groups and their handles.

#include "DxfReading.h"
#include "PackedBytes.h"

#include <cstring>
#include <cwchar>

namespace dxfread {

NcDbForeignRecord Reader::foreignRecord(const Record& r, bool tableRecord) const
{
    NcDbForeignRecord f;
    f.type = recordName(r.type);
    f.pairs.reserve(r.pairs.size());
    const bool dimensionStyle = tableRecord && r.type == "DIMSTYLE";
    for (const Pair& p : r.pairs)
        f.pairs.push_back(keptPair(p, !(dimensionStyle && p.code == 5)));
    return f;
}

std::vector<NcDbForeignPair> Reader::groupsOf(const Record& r) const
{
    if (!r.find(102))   // no group opens
        return {};
    std::vector<NcDbForeignPair> kept, group;
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        const std::string_view v = trimmed(p.value);
        if (p.code == 102 && !v.empty() && v.front() == '{') {
            group.assign(1, keptPair(p));
        } else if (!group.empty()) {
            group.push_back(keptPair(p));
            if (p.code == 102) {   // "}": a group is kept whole or not at all
                kept.insert(kept.end(), group.begin(), group.end());
                group.clear();
            }
        }
    }
    return kept;
}

void Reader::keepOthers(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles, std::size_t skipFrom,
                std::size_t skipTo, const dxfgroups::Roles* tail)
{
    // Most records hold only groups the host interprets: those are looked through first, and the
    // packing starts where they end, under the marker they end under.
    auto interpreted = [&](const Pair& p, dxfgroups::Role role) {
        return role == dxfgroups::Interpreted || (role == dxfgroups::Fixed && roles.isHostValue(p.code, p.value));
    };
    const std::size_t end = std::min(r.xdataStart, skipFrom);
    std::string_view marker;
    std::size_t first = 0;
    for (; first < end; ++first) {
        const Pair& p = r.pairs[first];
        const dxfgroups::Role role = roles.of(p.code);
        if (role == dxfgroups::Marker)
            marker = p.value;
        else if (!interpreted(p, role))
            break;
    }
    if (first == r.xdataStart)
        return;
    const Pair* left[6];
    unsigned ownForm = 0;
    const std::size_t leftCount = skipFrom == SIZE_MAX ? pointsAsTheHostWrites(r, o, roles, left, ownForm) : 0;
    // The points left are the first groups of their codes.
    auto codesOf = [&](unsigned points) {
        std::uint32_t codes = 0;
        for (std::size_t k = 0; k < leftCount; ++k)
            if (points >> (k / 3) & 1u)
                codes |= 1u << (left[k]->code - 10);
        return codes;
    };
    bool anyHandle = packOthers(r, roles, first, marker, skipFrom, skipTo, tail, codesOf(~0u));
    if (ownForm != 0) {
        // The points in a form of their own: noted where nothing else is kept, else kept as read
        // among the others.
        const Pair* own[6];
        std::size_t owned = 0;
        for (std::size_t k = 0; k < leftCount; ++k)
            if (ownForm >> (k / 3) & 1u)
                own[owned++] = left[k];
        if (m_keptEntityPart.empty() && m_keptRest.empty() && notePointsInOwnForm(r, o, roles, own, owned))
            return;
        anyHandle = packOthers(r, roles, first, marker, skipFrom, skipTo, tail, codesOf(~ownForm));
    }
    NcDbKeptPairs& entityPart = m_keptEntityPart;
    NcDbKeptPairs& rest = m_keptRest;
    if (entityPart.empty() && rest.empty())
        return;
    // Copied once into the drawing: the entity subclass's groups are seldom any.
    if (!entityPart.empty())
        entityPart.append(rest);
    m_db.foreignData().otherPairs.append(o->objectId().handle(), entityPart.empty() ? rest : entityPart);
    if (anyHandle)
        m_othersKept.push_back(o->objectId().handle());
}

bool Reader::packOthers(const Record& r, const dxfgroups::Roles& roles, std::size_t first, std::string_view marker,
                        std::size_t skipFrom, std::size_t skipTo, const dxfgroups::Roles* tail, std::uint32_t leftCodes)
{
    // Packed as they come: the entity subclass's groups go first, under its marker.
    NcDbKeptPairs& entityPart = m_keptEntityPart;
    NcDbKeptPairs& rest = m_keptRest;
    entityPart.clear();
    rest.clear();
    std::string_view restMarker;
    bool inGroup = false, embedded = false, anyRest = false, anyHandle = false;
    const dxfgroups::Roles* now = &roles;
    for (std::size_t i = first; i < r.xdataStart; ++i) {
        if (i == skipFrom) {
            i = skipTo - 1;
            now = tail ? tail : &roles;
            continue;
        }
        const Pair& p = r.pairs[i];
        if (unsigned(p.code - 10) <= 21u && (leftCodes >> (p.code - 10) & 1u) && r.find(p.code) == &p)
            continue;
        dxfgroups::Role role = now->of(p.code);
        if (role == dxfgroups::Interpreted && !embedded)
            continue;
        if (role == dxfgroups::Marker) {
            marker = p.value;
            continue;
        }
        if (role == dxfgroups::Group || inGroup) {
            if (p.code == 102)
                inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
            continue;
        }
        if (role == dxfgroups::Embedded)
            embedded = true;
        if (embedded)
            role = dxfgroups::Kept;
        if (role == dxfgroups::Fixed && now->isHostValue(p.code, p.value) && !(p.code == 98 && keptAfter(r, i, *now)))
            continue;
        if (role == dxfgroups::EntityKept) {
            if (entityPart.empty())
                entityPart.pushText(100, L"AcDbEntity");
            anyHandle |= packPair(entityPart, p);
            continue;
        }
        if (!anyRest || marker != restMarker) {
            rest.extend(knownMarker(marker).packed);
            restMarker = marker;
            anyRest = true;
        }
        anyHandle |= packPair(rest, p);
    }
    return anyHandle;
}

bool Reader::keptAfter(const Record& r, std::size_t at, const dxfgroups::Roles& roles)
{
    for (std::size_t i = at + 1; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        const dxfgroups::Role role = roles.of(p.code);
        if (role == dxfgroups::Kept || role == dxfgroups::EntityKept || role == dxfgroups::Embedded
            || (role == dxfgroups::Fixed && !roles.isHostValue(p.code, p.value)))
            return true;
    }
    return false;
}

bool Reader::notePointsInOwnForm(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles,
                                 const Pair* const* points, std::size_t count)
{
    const std::int64_t id = o->objectId().handle();
    // Kept groups of the object so far would come before the points: none, as mostly.
    const NcDbKeptPairsByObject& kept = m_db.foreignData().otherPairs;
    if (!kept.empty() && kept.find(id) != kept.end())
        return false;
    // The points' groups in the order read, all under one marker (as keepOthers() would pack them
    // after it).
    const Pair* groups[6];
    std::copy(points, points + count, groups);
    // Six at most, mostly in order already: sorted in place by insertion (std::sort's
    // path for long ranges would be compiled in for this array too).
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = i; j > 0 && groups[j] < groups[j - 1]; --j)
            std::swap(groups[j], groups[j - 1]);
    std::string_view marker;
    if (r.find(100)) {
        for (const Pair* p = groups[0]; p != r.pairs.data();)
            if (roles.of((--p)->code) == dxfgroups::Marker) {
                marker = p->value;
                break;
            }
        for (const Pair* p = groups[0] + 1; p < groups[count - 1]; ++p)
            if (roles.of(p->code) == dxfgroups::Marker)
                return false;
    }
    std::size_t markerPlace = m_pointMarker;
    if (markerPlace >= m_pointMarkers.size() || !dxfnumbers::sameBytes(m_pointMarkers[markerPlace], marker)) {
        markerPlace = std::size_t(std::find(m_pointMarkers.begin(), m_pointMarkers.end(), marker) - m_pointMarkers.begin());
        if (markerPlace == m_pointMarkers.size())
            m_pointMarkers.emplace_back(marker);
        m_pointMarker = markerPlace;
    }
    // The run (see m_pointTexts) put together on the stack, appended at once.
    char packed[2 * 10 + 1 + 6 * (2 + 255)];
    const std::uint64_t step = std::uint64_t(id) - std::uint64_t(m_lastPointsId);
    char* w = packedbytes::putCount(packed, step << 1 ^ std::uint64_t(std::int64_t(step) >> 63));
    w = packedbytes::putCount(w, markerPlace);
    *w++ = char(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Pair& p = *groups[k];
        if (p.value.size() > 255)
            return false;
        *w++ = char((p.code - 10) | (p.hostDecimal ? 0x80 : 0));
        if (p.hostDecimal)
            continue;
        *w++ = char(static_cast<unsigned char>(p.value.size()));
        w = packedbytes::putBytes(w, p.value.data(), p.value.size());
    }
    if (!m_pointTexts.append(packed, std::size_t(w - packed)))
        return false;
    m_lastPointsId = id;
    return true;
}

namespace {

// A group of a point noted in its own form (see Reader::m_pointTexts), as taken back.
struct NotedGroup {
    int code = 0;
    bool host = false;          // the text is the host's own of the value: not kept
    std::string_view text;      // else the text as read
};

} // namespace

void Reader::keepPointsInOwnForm()
{
    NcDbForeignDrawingData& data = m_db.foreignData();
    const NcDbForeignDrawingData::NumberStyle& style = data.numbers;
    // The host's own plain decimals are the writer's texts in such a style, and no value read
    // so has a text of its own (see realTexts).
    const bool hostStyle = !(style.realsWithoutPoint || style.exponentsOfThreeDigits || style.realDecimals != 0);
    const dxfnumbers::RealTexts* texts = data.realTexts.empty() ? nullptr : &data.realTexts;
    // Whether the writer gives a text back, told once for the texts met last: a plan writes the
    // same z and the same few numbers over and over.
    std::string_view lastText;
    bool lastAlike = false;
    auto writtenAlike = [&](std::string_view text, double v) {
        if (!dxfnumbers::sameBytes(text, lastText)) {
            const std::string* read = dxfnumbers::textRead(texts, v);
            char buf[dxfnumbers::kRealChars];
            lastAlike = dxfnumbers::sameBytes(read ? std::string_view(*read) : std::string_view(buf, std::size_t(dxfnumbers::text(buf, v, style) - buf)), text);
            lastText = text;
        }
        return lastAlike;
    };
    // A note taken apart (see notePointsInOwnForm): the handle of its object, counted on from the
    // one before, the place of its marker and its groups; their count.
    const auto takeNote = [](const char*& at, std::int64_t& id, std::size_t& marker, NotedGroup* groups) {
        const std::uint64_t step = packedbytes::takeCount(at);
        id = std::int64_t(std::uint64_t(id) + ((step >> 1) ^ (0 - (step & 1))));
        marker = std::size_t(packedbytes::takeCount(at));
        const std::size_t count = static_cast<unsigned char>(*at++);
        for (std::size_t k = 0; k < count; ++k) {
            const auto head = static_cast<unsigned char>(*at++);
            groups[k].code = 10 + (head & 0x7F);
            groups[k].host = head & 0x80;
            groups[k].text = {};
            if (!groups[k].host) {
                const std::size_t size = static_cast<unsigned char>(*at++);
                groups[k].text = std::string_view(at, size);
                at += size;
            }
        }
        return count;
    };
    // The objects are looked at once each, long after they were made: the object of a note some
    // notes ahead is asked for from memory meanwhile.
    constexpr int kAhead = 8;
    const auto askAhead = [](std::int64_t id) {
        if (const NcDbObject* o = ncdbregistry::find(id)) {
            __builtin_prefetch(o);
            __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
        }
    };
    std::int64_t id = 0;
    NotedGroup groups[6];
    for (std::size_t b = 0; b < m_pointTexts.blockCount(); ++b) {
        const std::string_view block = m_pointTexts.block(b);
        const char* const blockEnd = block.data() + block.size();
        const char* ahead = block.data();
        std::int64_t aheadId = id;
        std::size_t aheadMarker = 0;
        NotedGroup aheadGroups[6];
        for (int k = 0; k < kAhead && ahead != blockEnd; ++k) {
            takeNote(ahead, aheadId, aheadMarker, aheadGroups);
            askAhead(aheadId);
        }
        for (const char* at = block.data(); at != blockEnd;) {
            if (ahead != blockEnd) {
                takeNote(ahead, aheadId, aheadMarker, aheadGroups);
                askAhead(aheadId);
            }
            std::size_t marker = 0;
            const std::size_t count = takeNote(at, id, marker, groups);
            // The values are the object's (see pointsAsTheHostWrites), taken only where a text not
            // met last is to be told (a plan writes the same z at every mark): an object gone keeps
            // nothing.
            NcGePoint3d points[2];
            bool pointsTaken = false, gone = false;
            auto valueOf = [&](int code) {
                if (!pointsTaken) {
                    pointsTaken = true;
                    unsigned asked = 0;   // bit 0 for point 10, bit 1 for point 11
                    for (std::size_t k = 0; k < count; ++k)
                        asked |= 1u << (groups[k].code % 10);
                    const NcDbObject* o = ncdbregistry::find(id);
                    std::string_view unused;
                    gone = !o || ((asked & 1u) && !planePointOf(o, 10, points[0], unused))
                        || ((asked & 2u) && !planePointOf(o, 11, points[1], unused));
                }
                const NcGePoint3d& point = points[code % 10];
                const int axis = (code - 10) / 10;
                return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
            };
            bool alike = hostStyle;
            for (std::size_t k = 0; k < count && alike && !gone; ++k) {
                const NotedGroup& g = groups[k];
                if (g.host)
                    continue;
                if (dxfnumbers::sameBytes(g.text, lastText)) {
                    alike = lastAlike;
                    continue;
                }
                const double v = valueOf(g.code);
                if (!gone)
                    alike = writtenAlike(g.text, v);
            }
            if (alike && !gone)
                continue;
            valueOf(10);
            if (gone)
                continue;
            NcDbKeptPairs run;
            run.pushText(100, markerText(m_pointMarkers[marker]));
            char buf[dxfnumbers::kRealChars];
            for (std::size_t k = 0; k < count; ++k) {
                const NotedGroup& g = groups[k];
                run.pushValue(short(g.code), g.host ? std::string_view(buf, std::size_t(dxfnumbers::text(buf, valueOf(g.code), {}) - buf))
                                                    : g.text);
            }
            // Before what was kept with the object after its own groups (the end of its attributes).
            const auto after = data.otherPairs.find(id);
            if (after == data.otherPairs.end()) {
                data.otherPairs.append(id, run);
            } else {
                run.append(after->second);
                data.otherPairs[id] = run;
            }
        }
    }
    m_pointTexts.clear();
    m_lastPointsId = 0;
    m_pointMarkers = {};
}

namespace {

// The classes planePointOf() tells apart, asked for once rather than at each record.
struct PlanePointClasses {
    const NcRxClass* reference = NcDbBlockReference::desc();
    const NcRxClass* text = NcDbText::desc();
    const NcRxClass* attribute = NcDbAttribute::desc();
    const NcRxClass* attributeDefinition = NcDbAttributeDefinition::desc();
    const NcRxClass* circle = NcDbCircle::desc();
    const NcRxClass* arc = NcDbArc::desc();
};

} // namespace

bool Reader::planePointOf(const NcDbObject* o, int code, NcGePoint3d& point, std::string_view& marker)
{
    static const PlanePointClasses classes;
    // Told by the class itself, not by what it derives from: most records are asked.
    const NcRxClass* type = o->isA();
    NcGeVector3d normal;
    if (type == classes.reference && code == 10) {
        const auto* ref = static_cast<const NcDbBlockReference*>(o);
        point = ref->position();
        normal = ref->normal();
        marker = "AcDbBlockReference";
    } else if (type == classes.text || type == classes.attribute || type == classes.attributeDefinition) {
        const auto* text = static_cast<const NcDbText*>(o);
        if (code == 11 && text->isDefaultAlignment())
            return false;
        point = code == 10 ? text->position() : text->alignmentPoint();
        normal = text->normal();
        marker = "AcDbText";
    } else if (type == classes.circle && code == 10) {
        const auto* circle = static_cast<const NcDbCircle*>(o);
        point = circle->center();
        normal = circle->normal();
        marker = "AcDbCircle";
    } else if (type == classes.arc && code == 10) {
        const auto* arc = static_cast<const NcDbArc*>(o);
        point = arc->center();
        normal = arc->normal();
        marker = "AcDbCircle";
    } else {
        return false;
    }
    return worldNormal(normal);
}

std::size_t Reader::pointsAsTheHostWrites(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles,
                                          const Pair* (&left)[6], unsigned& ownForm)
{
    const std::int64_t id = o->objectId().handle();
    if (m_pointsFrom < 0)
        m_pointsFrom = id;
    if (id < m_pointsFrom)
        return 0;
    // Each point's groups, the first of each code: the point of the object, written as plain
    // decimals (a text of another form, told only by writing its value, stays as read); the
    // point's bit in `own` where any is not the host's own text of its value.
    std::size_t count = 0;
    unsigned own = 0;
    std::string_view marker;
    for (int code : {10, 11}) {
        if (!roles.isInPlace(code))
            continue;
        bool plain = true, host = true;
        for (int k = 2; k >= 0 && plain; --k) {   // the z first: of a few places, told soonest
            const Pair* p = r.find(code + 10 * k);
            plain = p && p->plainReal && roles.isInPlace(code + 10 * k);
            host = plain && host && p->hostDecimal;
            left[count + std::size_t(k)] = p;
        }
        NcGePoint3d at;
        if (!plain || !planePointOf(o, code, at, marker))
            continue;
        const double coordinates[3] = {at.x, at.y, at.z};
        for (std::size_t k = 0; k < 3; ++k)
            plain = plain && dxfnumbers::bitsOf(left[count + k]->real) == dxfnumbers::bitsOf(coordinates[k]);
        if (!plain)
            continue;
        if (!host)
            own |= 1u << (count / 3);
        count += 3;
    }
    if (count == 0)
        return 0;
    // Each the only group of its code, neither in a "{...}" group nor in an embedded object, under
    // the subclass's marker (or none, as in R12).
    bool placed[6] = {}, wrong[6] = {};
    std::uint32_t codes = 0;
    for (std::size_t k = 0; k < count; ++k)
        codes |= 1u << (left[k]->code - 10);
    if (!(r.repeatedPointCodes & codes) && !r.find(102)) {
        // As most records are: each group told where it stands, by the marker before it.
        const Pair* embedded = r.find(101);
        const bool anyMarker = r.find(100) != nullptr;
        bool underMarker = true;   // of the group before, told again for its neighbour after it
        for (std::size_t k = 0; k < count; ++k) {
            placed[k] = !embedded || left[k] < embedded;
            if (k == 0 || left[k] != left[k - 1] + 1) {
                std::string_view under;
                for (const Pair* p = left[k]; anyMarker && p != r.pairs.data();)
                    if (roles.of((--p)->code) == dxfgroups::Marker) {
                        under = p->value;
                        break;
                    }
                underMarker = under.empty() || under == marker;
            }
            wrong[k] = !placed[k] || !underMarker;
        }
    } else {
        std::string_view under;
        bool inGroup = false;
        for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
            const Pair& p = r.pairs[i];
            if (unsigned(p.code - 10) > 21u && p.code != 100 && p.code != 102)
                continue;
            if (p.code == 102) {
                inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
                continue;
            }
            if (roles.of(p.code) == dxfgroups::Marker) {
                under = p.value;
                continue;
            }
            for (std::size_t k = 0; k < count; ++k)
                if (p.code == left[k]->code) {
                    placed[k] = &p == left[k];
                    wrong[k] = !placed[k] || inGroup || !(under.empty() || under == marker);
                }
        }
    }
    std::size_t kept = 0;
    ownForm = 0;
    for (std::size_t point = 0; point < count; point += 3) {
        bool leave = true;
        for (std::size_t k = point; k < point + 3; ++k)
            leave = leave && placed[k] && !wrong[k];
        if (!leave)
            continue;
        if (own >> (point / 3) & 1u) {
            ownForm |= 1u << (kept / 3);
        } else {
            const std::size_t bit = std::size_t(id - m_pointsFrom) * 2 + (left[point]->code == 11 ? 1 : 0);
            if (bit >= m_pointsLeftOut.size())
                m_pointsLeftOut.resize(std::max(bit + 1, 2 * m_pointsLeftOut.size()));
            m_pointsLeftOut[bit] = true;
        }
        std::copy(left + point, left + point + 3, left + kept);
        kept += 3;
    }
    return kept;
}

void Reader::keepPointsOfAnotherStyle()
{
    const NcDbForeignDrawingData::NumberStyle& style = m_db.foreignData().numbers;
    if (style.realsWithoutPoint || style.exponentsOfThreeDigits || style.realDecimals != 0) {
        auto& kept = m_db.foreignData().otherPairs;
        for (std::size_t bit = 0; bit < m_pointsLeftOut.size(); ++bit) {
            if (!m_pointsLeftOut[bit])
                continue;
            const std::int64_t id = m_pointsFrom + std::int64_t(bit / 2);
            const int code = bit % 2 ? 11 : 10;
            NcGePoint3d at;
            std::string_view marker;
            const NcDbObject* o = ncdbregistry::find(id);
            if (!o || !planePointOf(o, code, at, marker))
                continue;
            NcDbKeptPairs& pairs = kept[id];
            pairs.pushText(100, markerText(marker));
            for (const auto& [k, v] : {std::pair{0, at.x}, {1, at.y}, {2, at.z}}) {
                char buf[dxfnumbers::kRealChars];
                pairs.pushValue(short(code + 10 * k), std::string_view(buf, std::size_t(dxfnumbers::text(buf, v, {}) - buf)));
            }
        }
    }
    m_pointsLeftOut = {};
}

void Reader::keepRecordHandle(const Record& r, std::string key)
{
    if (r.find(5)) {
        const std::int64_t handle = r.ownHandle();
        noteHighest(handle);
        m_db.foreignData().recordHandles[std::move(key)] = handle;
    }
}

void Reader::noteHandle(std::int64_t handle, NcDbObject* o)
{
    if (handle == 0)
        return;
    if (!m_handles.note(handle, o->objectId()))
        fail(0, QStringLiteral("в чертеже слишком много объектов"));
    m_handleNotedAgain = m_handleNotedAgain || NcDbObject::Internal::fileHandle(o) != 0;
    NcDbObject::Internal::setFileHandle(o, handle);
    noteHighest(handle);
}

void Reader::keepRealForms(const Record& r, const NcDbObject* o)
{
    auto& kept = m_db.foreignData().realFormsByRecord[o->objectId().handle()];
    kept.insert(kept.end(), r.realForms.begin(), r.realForms.end());
}

void Reader::keepAside(const NcDbObject* o, const wchar_t* marker, std::initializer_list<const Pair*> pairs)
{
    auto& kept = m_db.foreignData().otherPairs[o->objectId().handle()];
    kept.pushText(100, marker);
    for (const Pair* p : pairs)
        packPair(kept, *p);
    m_othersKept.push_back(o->objectId().handle());
}

void Reader::keepTextAsWritten(const Record& r, const NcDbObject* o, const wchar_t* marker, bool multiLine, int code)
{
    const Pair* last = r.find(code);
    if (!last)
        return;
    // A multi-line text's chunks before its last part, joined: an escape may go on from one chunk
    // to the next. A text of one value is looked through where it stands.
    std::vector<const Pair*> chunks;
    std::string joined;
    for (std::size_t i = 0; multiLine && i < r.xdataStart; ++i)
        if (r.pairs[i].code == 3) {
            chunks.push_back(&r.pairs[i]);
            joined.append(r.pairs[i].value);
        }
    if (multiLine)
        joined.append(last->value);
    const std::string_view bytes = multiLine ? std::string_view(joined) : last->value;
    if (bytes.find("\\U+") == std::string_view::npos)
        return;
    keepAside(o, marker, {});
    auto& kept = m_db.foreignData().otherPairs[o->objectId().handle()];
    for (const Pair* p : chunks)
        kept.pushValue(short(p->code), p->value);
    kept.pushValue(short(last->code), last->value);
}

void Reader::keepNameAsWritten(const NcDbObject* o, const wchar_t* marker, const Pair& name)
{
    if (!escaped(name)) {
        keepAside(o, marker, {&name});
        return;
    }
    keepAside(o, marker, {});
    m_db.foreignData().otherPairs[o->objectId().handle()].pushValue(short(name.code), name.value);
}

void Reader::keepLeftOut(const Record& r, const NcDbObject* o, std::initializer_list<int> codes,
                         const dxfgroups::Roles* roles)
{
    // Most records leave nothing out, the others a group or two.
    std::size_t count = 0;
    short left[kMostLeftOut];
    const short* leftOut = left;
    if (roles) {
        FormTold& form = formOf(r, roles);
        if (!form.leftOutTold || !std::equal(codes.begin(), codes.end(), form.leftOutAsked.begin(), form.leftOutAsked.end())) {
            form.leftOutCount = groupsLeftOut(r, codes, form.leftOut);
            form.leftOutAsked.assign(codes.begin(), codes.end());
            form.leftOutTold = true;
        }
        count = form.leftOutCount;
        leftOut = form.leftOut;
    } else {
        count = groupsLeftOut(r, codes, left);
    }
    if (count > 0)
        m_db.foreignData().groupsLeftOut.add(o->objectId().handle(), leftOut, count);
}

std::size_t Reader::groupsLeftOut(const Record& r, std::initializer_list<int> codes, short* left)
{
    // The groups of an embedded object (a multi-line text's columns) are its own, not the record's.
    const Pair* embedded = r.find(101);
    auto has = [&](int code) {
        const Pair* p = r.find(code);
        return p && (!embedded || p < embedded);
    };
    std::size_t count = 0;
    for (int k = 0; k < 10; ++k)
        if (has(10 + k) && !has(30 + k))
            left[count++] = short(30 + k);
    for (int code : codes)
        if (!has(code) && count < kMostLeftOut)
            left[count++] = short(code);
    return count;
}

void Reader::keepGroupOrder(const Record& r, const NcDbObject* o, const dxfgroups::Roles* roles, bool always)
{
    if (!always && inHostOrderAsBefore(r, roles))
        return;
    std::vector<short> codes;
    bool inGroup = false;
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 102) {
            const bool opens = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
            if (opens)
                codes.push_back(102);
            inGroup = opens;
        } else if (!inGroup) {
            codes.push_back(short(p.code));
        }
    }
    NcDbForeignDrawingData& data = m_db.foreignData();
    const auto shared = m_groupOrders.emplace(std::move(codes), std::uint32_t(data.groupOrders.size()));
    if (shared.second)
        data.groupOrders.push_back(shared.first->first);
    data.groupOrder[o->objectId().handle()] = shared.first->second;
}

namespace {

// Whether a marker is the entity subclass's: told by the value as written first, as mostly (a
// value of another length is trimmed only where it starts or ends with a blank).
bool entityMarker(const Pair& p)
{
    const std::string_view v = p.value;
    if (v.size() == 10)
        return std::memcmp(v.data(), "AcDbEntity", 10) == 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    return v.size() > 10 && (blank(v.front()) || blank(v.back())) && trimmed(v) == "AcDbEntity";
}

} // namespace

Reader::FormTold& Reader::compareForm(const Record& r, FormTold& told)
{
    // What inHostOrder() looks at: the codes up to an embedded object, and which markers are the
    // entity subclass's. Compared where they stand with those told last: mostly the same.
    const std::size_t n = told.codes.size();
    bool same = n > 0 && n <= r.xdataStart && (n == r.xdataStart || r.pairs[n].code == 101);
    const Pair* const pairs = r.pairs.data();
    const int* const before = told.codes.data();
    for (std::size_t i = 0; same && i < n; ++i) {
        const int code = pairs[i].code;   // never 101 where it is the code told
        if (code != before[i])
            same = code == 100 && before[i] == -100 && entityMarker(pairs[i]);
        else if (code == 100)
            same = !entityMarker(pairs[i]);
    }
    if (!same)
        return tellForm(r, told.roles, &told);
    told.record = &r;
    told.line = r.line;
    return told;
}

Reader::FormTold& Reader::tellForm(const Record& r, const dxfgroups::Roles* roles, FormTold* told)
{
    if (!told) {
        m_formsTold.emplace_back();
        told = &m_formsTold.back();
        told->roles = roles;
    }
    told->record = &r;
    told->line = r.line;
    told->codes.clear();
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i)
        told->codes.push_back(r.pairs[i].code == 100 && entityMarker(r.pairs[i]) ? -100 : r.pairs[i].code);
    told->inHostOrder = inHostOrder(r, roles);
    told->leftOutTold = false;
    return *told;
}

bool Reader::inHostOrder(const Record& r, const dxfgroups::Roles* roles)
{
    // The rank of each group in the host's order; the groups of one rank in any order. Each
    // subclass after the entity's has two: the groups the writer writes in their place, then the
    // other kept ones.
    bool entitySubclass = true;   // under "AcDbEntity", or before any marker (R12)
    bool anyMarker = false;
    int subclass = 0, last = 0;
    bool inGroup = false;
    int lastPlace = 0;   // of the groups of a place of their own (see Roles::writtenAt)
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
        const Pair& p = r.pairs[i];
        if (inGroup) {
            inGroup = p.code != 102;
            continue;
        }
        if (const int at = roles && anyMarker && unsigned(p.code) < 1072u ? roles->writtenAt[std::size_t(p.code)] : 0) {
            // In the subclass the writer writes it in, after the groups it writes before it.
            if (at / dxfgroups::Roles::kPlaces != subclass || at < lastPlace)
                return false;
            lastPlace = at;
        }
        int rank = 0;
        switch (p.code) {
        case 5: rank = 0; break;
        case 102: rank = 1; inGroup = true; break;
        case 330: rank = 2; break;
        case 100:
            anyMarker = true;
            entitySubclass = trimmed(p.value) == "AcDbEntity";
            rank = entitySubclass ? 3 : 11 + 2 * ++subclass;
            break;
        case 67: rank = 4; break;
        case 8: rank = 5; break;
        case 6: rank = 6; break;
        case 62: rank = 7; break;
        case 420: rank = 8; break;
        case 60: rank = 9; break;
        default: {
            const dxfgroups::Role role = roles ? roles->of(p.code) : dxfgroups::Interpreted;
            if (role == dxfgroups::EntityKept || (entitySubclass && (anyMarker || !roles)))
                rank = 10;
            else
                rank = 11 + 2 * subclass
                     + (role == dxfgroups::Interpreted || role == dxfgroups::Fixed || roles->isInPlace(p.code) ? 0 : 1);
        }
        }
        if (rank < last)
            return false;
        last = rank;
    }
    return true;
}

const Pair* Reader::ownerPair(const Record& r)
{
    if (!r.find(102))   // no "{...}" group: the first owner is the one
        return r.find(330);
    bool inGroup = false;
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 102)
            inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
        else if (p.code == 330 && !inGroup)
            return &p;
    }
    return nullptr;
}

void Reader::keepOwnerLeftOut(const Record& r, int ownCode)
{
    if (m_versionOfR12)
        return;
    const Pair* other = ownCode == 5 ? nullptr : r.find(ownCode);
    const std::int64_t handle = ownCode == 5 ? r.ownHandle() : other ? toHandle(*other) : 0;
    if (handle > 0 && !ownerPair(r))   // a handle of the highest bit gets its owner
        m_db.foreignData().ownersLeftOut.insert(handle);
}

void Reader::keepOwner(const Record& r, const NcDbObject* o)
{
    if (const Pair* owner = ownerPair(r); owner && toHandle(*owner) != m_tableHandle)
        keepAside(o, L"AcDbSymbolTableRecord", {owner});
}

void Reader::keepBlockEnd(const Record& r, const NcDbBlockTableRecord* btr, const wchar_t* marker)
{
    keepAside(btr, marker, {});
    auto& kept = m_db.foreignData().otherPairs[btr->objectId().handle()];
    if (const Pair* owner = ownerPair(r); owner && toHandle(*owner) != NcDbObject::Internal::fileHandle(btr)) {
        // The block records are read by now: an owner that names none of them is kept as written.
        NcDbForeignPair p = keptPair(*owner);
        if (mapped(toHandle(*owner)).isNull()) {
            p.kind = NcDbForeignPair::Value;
            noteHighest(toHandle(*owner));
        }
        kept.push_back(p);
    }
    if (const Pair* space = r.find(67))
        kept.push_back(keptPair(*space));
    // An end's layer as read (the host writes "0").
    if (const Pair* layer = r.find(8); layer && std::wcscmp(marker, L"ENDBLK") == 0 && trimmed(layer->value) != "0")
        kept.push_back(keptPair(*layer));
}

void Reader::keepSequenceOwner(const NcDbObject* o, const wchar_t* marker, const Pair* owner, const NcDbEntity* ent)
{
    if (m_versionOfR12)
        return;
    if (owner && toHandle(*owner) != NcDbObject::Internal::fileHandle(ent))
        keepAside(o, marker, {owner});
}

void Reader::keepSequenceEndLook(const Record& end, const NcDbEntity* ent)
{
    const Pair* layer = end.find(8);
    const Pair* colour = end.find(62);
    if (layer && namesLayerOf(*layer, ent))
        layer = nullptr;
    if (layer && colour)
        keepAside(ent, dxfkeys::kSequenceEndLook, {layer, colour});
    else if (layer || colour)
        keepAside(ent, dxfkeys::kSequenceEndLook, {layer ? layer : colour});
}

void Reader::keepLayerGivenAgain(const Record& r, const NcDbEntity* ent)
{
    const Pair* first = r.find(8);
    if (!r.layerRepeated || !first)
        return;
    keepAside(ent, dxfkeys::kLayerGivenAgain, {first});
    auto& kept = m_db.foreignData().otherPairs[ent->objectId().handle()];
    bool inGroup = false;
    for (std::size_t i = std::size_t(first - r.pairs.data()) + 1; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 102)
            inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
        else if (p.code == 8 && !inGroup)
            packPair(kept, p);
    }
}

bool Reader::namesLayerOf(const Pair& layer, const NcDbEntity* ent)
{
    const std::wstring* entityLayer = &ent->layerHeld();
    if (m_layerNamed.layer != entityLayer || m_layerNamed.bytes != layer.value) {
        m_layerNamed.bytes.assign(layer.value.data(), layer.value.size());
        m_layerNamed.layer = entityLayer;
        m_layerNamed.same = text(layer) == *entityLayer;
    }
    return m_layerNamed.same;
}

void Reader::keepSequenceHandles(const NcDbEntity* ent, const std::vector<std::int64_t>& vertices, const Record& end)
{
    auto& kept = m_db.foreignData().recordHandles;
    const std::int64_t id = ent->objectId().handle();
    for (std::size_t k = 0; k < vertices.size(); ++k)
        if (vertices[k])
            kept[dxfkeys::vertex(id, k)] = vertices[k];
    if (const std::int64_t handle = ownHandle(end))
        m_db.foreignData().sequenceEnds[id] = handle;
}

NcDbObjectId Reader::keepObject(NcDbForeignRecord record, std::int64_t handle)
{
    auto* o = make<NcDbForeignObject>(std::move(record));
    const NcDbObjectId id = m_db.addObject(o, NcDbObjectId());
    adopted(o);
    noteHandle(handle, o);
    m_foreign.push_back(o);
    return id;
}

namespace {

int decimalDigits(std::uint64_t v)
{
    int digits = 1;
    for (v /= 10; v; v /= 10)
        ++digits;
    return digits;
}

// An end of a sequence by its entity's id, and the id's digits padded on the right to 19 (see
// inTextOrderOfIds).
struct TextPlace {
    std::uint64_t padded;
    std::int64_t id;
};

// The ends held in the order of their ids' decimal digits as text ("10" before "9"), as keys
// naming them would sort: an id of n digits padded on the right to 19, the shorter first where
// equal. Sixteen bytes an entry: a drawing of a million marks has one for each mark.
std::vector<TextPlace> inTextOrderOfIds(const NcDbPagesById<std::int64_t>& ends, std::size_t count)
{
    std::vector<TextPlace> places;
    places.reserve(count);
    ends.forEach([&](std::int64_t id, std::int64_t handle) {
        if (handle == 0)
            return;
        std::uint64_t padded = static_cast<std::uint64_t>(id);
        for (int k = decimalDigits(padded); k < 19; ++k)
            padded *= 10;
        places.push_back({padded, id});
    });
    std::sort(places.begin(), places.end(), [](const TextPlace& a, const TextPlace& b) {
        if (a.padded != b.padded)
            return a.padded < b.padded;
        return decimalDigits(static_cast<std::uint64_t>(a.id)) < decimalDigits(static_cast<std::uint64_t>(b.id));
    });
    return places;
}

// Handles other than 0, each held once: the records that are no objects take a handle each (a
// drawing of a million marks, one for the end of each mark's attributes). Files number their
// records from the bottom up, so the handles below a bound are held a bit each, in the order of
// the handles: those taken one after another, mostly rising, are near in memory, where a table
// that scatters them made each a miss of the processor's cache. Any others (a file may give
// handles of any size) go to a table of open addressing.
class HandleSet {
public:
    explicit HandleSet(std::uint64_t bitsBelow) : m_bits(std::size_t((bitsBelow + 63) / 64), 0), m_slots(16, 0) {}

    // False when the handle was held already.
    bool insert(std::int64_t handle)
    {
        const auto h = static_cast<std::uint64_t>(handle);
        if (h / 64 < m_bits.size()) {
            std::uint64_t& word = m_bits[std::size_t(h / 64)];
            const std::uint64_t bit = std::uint64_t(1) << (h % 64);
            if (word & bit)
                return false;
            word |= bit;
            return true;
        }
        if (!place(m_slots, handle))
            return false;
        if (++m_count * 2 > m_slots.size()) {
            std::vector<std::int64_t> larger(2 * m_slots.size(), 0);
            for (std::int64_t held : m_slots)
                if (held != 0)
                    place(larger, held);
            m_slots.swap(larger);
        }
        return true;
    }

private:
    static bool place(std::vector<std::int64_t>& table, std::int64_t handle)
    {
        const std::size_t mask = table.size() - 1;
        std::size_t i = std::size_t(dxfnumbers::mixedBits(static_cast<std::uint64_t>(handle))) & mask;
        for (; table[i] != 0; i = (i + 1) & mask)
            if (table[i] == handle)
                return false;
        table[i] = handle;
        return true;
    }

    std::vector<std::uint64_t> m_bits;
    std::vector<std::int64_t> m_slots;   // a power of two of them, at most half held
    std::size_t m_count = 0;
};

} // namespace

void Reader::settleHandles()
{
    m_handles.sort();
    // An object read again under another handle (a table repeated) carries the later one.
    auto carries = [](std::int64_t handle, NcDbObjectId id) {
        return NcDbObject::Internal::fileHandle(ncdbregistry::find(id.handle())) == handle;
    };
    m_handles.forEach([&](std::int64_t handle, const HandlesRead::Noted& noted) {
        // A handle of one object keeps it: nearly all are so, and each object looked at here is
        // a miss of the processor's cache (a drawing of 100,000 marks reads 300,000 of them).
        if (noted.size() == 1 && handle != m_rootHandle)
            return;
        NcDbObjectId keeper;
        for (std::size_t k = noted.size(); k-- > 0;) {
            if (!carries(handle, noted[k]))
                continue;
            if (keeper.isNull() && handle != m_rootHandle)
                keeper = noted[k];
            else if (noted[k] != keeper)
                NcDbObject::Internal::setFileHandle(ncdbregistry::find(noted[k].handle()), 0);
        }
    });
    NcDbForeignDrawingData& data = m_db.foreignData();
    // Taken by records that are no objects; a bit for each handle up to the highest read, eight
    // bytes for each record at most.
    std::size_t endCount = 0;
    data.sequenceEnds.forEach([&](std::int64_t, std::int64_t handle) { endCount += handle != 0; });
    const std::uint64_t recordCount = data.recordHandles.size() + endCount;
    // The handles objects carry are held there first, and the list of the objects read goes before
    // the records take theirs: the room it held serves the records' order below. An object carries
    // the one handle it was noted with unless it was noted again or lost it above.
    HandleSet taken(std::min(static_cast<std::uint64_t>(m_highestHandle) + 1, 64 * (m_handles.size() + recordCount) + 4096));
    m_handles.forEach([&](std::int64_t handle, const HandlesRead::Noted& noted) {
        if (noted.size() == 1 && handle != m_rootHandle && !m_handleNotedAgain) {
            taken.insert(handle);
            return;
        }
        for (std::size_t k = 0; k < noted.size(); ++k)
            if (carries(handle, noted[k])) {
                taken.insert(handle);
                return;
            }
    });
    m_handles.release();
    const std::vector<TextPlace> sequenceEnds = inTextOrderOfIds(data.sequenceEnds, endCount);
    std::int64_t highest = 0;
    auto take = [&](std::int64_t handle) {
        if (handle == 0)
            return true;
        if (handle == m_rootHandle || !taken.insert(handle))
            return false;
        highest = higherHandle(highest, handle);
        return true;
    };
    // A block's draw order dictionary kept as read is an object, which took its handle.
    auto keptObject = [&](const std::string& key) {
        const std::string sortents = "SORTENTS ", kept = "SORTENTS KEPT ";
        return key.compare(0, kept.size(), kept) == 0
            || (key.compare(0, sortents.size(), sortents) == 0 && data.recordHandles.count(kept + key.substr(sortents.size())));
    };
    // In the order of their keys, each found once (a drawing of a million marks has a key for the
    // end of each mark's attributes).
    std::vector<std::pair<const std::string, std::int64_t>*> entries;
    entries.reserve(data.recordHandles.size());
    for (auto& entry : data.recordHandles)
        if (!keptObject(entry.first))
            entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    // The ends of sequences come where their keys, "SEQEND " and the entity's id, would sort among
    // the others: together, by the id's digits as text.
    const std::string sequenceEndPrefix = "SEQEND ";
    const auto sequenceEndsAt = std::lower_bound(entries.begin(), entries.end(), sequenceEndPrefix,
        [](const auto* entry, const std::string& prefix) { return entry->first < prefix; });
    for (auto it = entries.begin(); it != sequenceEndsAt; ++it)
        if (!take((*it)->second)) {
            const std::string key = (*it)->first;
            data.recordHandles.erase(key);   // the writer gives it a new one
        }
    for (const TextPlace& place : sequenceEnds) {
        std::int64_t& handle = data.sequenceEnds[place.id];
        if (!take(handle))
            handle = 0;   // the writer gives it a new one
    }
    for (auto it = sequenceEndsAt; it != entries.end(); ++it)
        if (!take((*it)->second)) {
            const std::string key = (*it)->first;
            data.recordHandles.erase(key);   // the writer gives it a new one
        }
    auto takeOwn = [&](NcDbForeignRecord& record) {
        for (NcDbForeignPair& p : record.pairs)
            if (p.kind == NcDbForeignPair::Handle && p.code == 5) {
                if (!take(p.handle))
                    p.handle = 0;   // the writer gives it a new one
                return;
            }
    };
    for (NcDbForeignRecord& application : data.applications)
        takeOwn(application);
    for (NcDbObject* o : m_foreign)
        if (auto* f = NcDbForeignEntity::cast(o))
            for (std::size_t i = 1; i < f->mutableRecords().size(); ++i)
                takeOwn(f->mutableRecords()[i]);
    // The records kept in the spaces' blocks, the model space's first (the spaces' ids rise).
    std::vector<std::pair<const std::int64_t, std::vector<NcDbForeignRecord>>*> spaces;
    for (auto& space : data.spaceBlockRecords)
        spaces.push_back(&space);
    std::sort(spaces.begin(), spaces.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (auto* space : spaces)
        for (NcDbForeignRecord& record : space->second)
            takeOwn(record);
    data.handleSeed = higherHandle(m_handleSeed, higherHandle(m_highestHandle + 1, highest + 1));
}

} // namespace dxfread
