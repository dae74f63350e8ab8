#include "DxfReader.h"
#include "DxfEmitter.h"
#include "DxfReading.h"
#include "FileDigest.h"

namespace dxfread {

namespace {

// Whether a record is of a type R12 has and holds only groups R12 has.
bool ofR12(const Record& r)
{
    static const std::set<std::string_view> types = {
        "LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "TEXT", "SHAPE", "BLOCK", "ENDBLK", "INSERT", "ATTDEF", "ATTRIB",
        "POLYLINE", "VERTEX", "SEQEND", "3DLINE", "3DFACE", "DIMENSION", "VIEWPORT", "TABLE", "ENDTAB", "VPORT", "LTYPE",
        "LAYER", "STYLE", "VIEW", "UCS", "DIMSTYLE", "APPID", "ENDSEC"};
    return types.count(r.type)
        && std::none_of(r.pairs.begin(), r.pairs.end(), [](const Pair& p) { return dxfwrite::Emitter::laterThanR12(p.code); });
}

} // namespace

void Reader::run()
{
    try {
        sections();
    } catch (const DxfError&) {
        checkGuess();   // a message names what it read in the whole file's code page
        throw;
    }
    checkGuess();
    finish();
    m_in.finishDigest();
}

void Reader::checkGuess()
{
    if (m_guessedFromStart.isEmpty())
        return;
    m_codePageOfWhole = m_in.wholeGuess();
    if (m_codePageOfWhole != m_guessedFromStart)
        throw CodePageOfWhole{m_codePageOfWhole};
    m_guessedFromStart.clear();
}

void Reader::sections()
{
    createTables();
    m_objectsBeforeRecords = m_db.objectCount();
    std::string section;   // the one read last
    // Whether a record of the tables, blocks or entities had a handle (they all note theirs), and
    // how many of their records had a subclass marker and were read but their sections' ends.
    bool handles = false, headerRead = false, blocksRead = false;
    std::size_t marked = 0, records = 0;
    auto keepComments = [this](const std::string& where, int line) {
        for (std::string& text : m_in.commentsBefore(line))
            m_db.foreignData().comments[where].push_back(std::move(text));
    };
    while (true) {
        const Pair p = m_in.take();
        if (!section.empty())
            keepComments("ENDSEC " + section, m_in.lastSectionEnd());
        if (is(p, 0, "EOF")) {
            keepComments("EOF", p.line);
            break;
        }
        if (!is(p, 0, "SECTION"))
            fail(p.line, QStringLiteral("ожидалось «0 SECTION» (начало раздела), прочитано «%1 %2»").arg(p.code).arg(shown(p.value)));
        const Pair name = m_in.take();
        if (name.code != 2)
            fail(name.line, QStringLiteral("ожидалось имя раздела (код группы 2)"));
        section = std::string(trimmed(name.value));
        keepComments("SECTION " + section, name.line);
        keepComments(section, m_in.peek().line);
        if (name.value != "HEADER" && !m_codecSettled)
            settleCodec({});
        if (name.value != "HEADER" && name.value != "TABLES" && name.value != "BLOCKS" && name.value != "ENTITIES")
            m_onlyR12 = false;   // R12 has no other sections
        const std::size_t handlesBefore = m_handles.size(), recordsBefore = m_recordsRead, markedBefore = m_recordsMarked;
        headerRead = headerRead || name.value == "HEADER";
        blocksRead = blocksRead || name.value == "BLOCKS";
        if (name.value == "HEADER")
            header();
        else if (name.value == "TABLES")
            tables();
        else if (name.value == "BLOCKS" || name.value == "ENTITIES") {
            ensureStandardLinetypes();
            name.value == "BLOCKS" ? blocks() : entities();
        }
        else if (name.value == "OBJECTS")
            objects();
        else if (name.value == "CLASSES")
            classes();
        else
            otherSection(name.value);
        if (section == "TABLES" || section == "BLOCKS" || section == "ENTITIES") {
            handles = handles || m_handles.size() != handlesBefore;
            marked += m_recordsMarked - markedBefore;
            records += std::max<std::size_t>(m_recordsRead - recordsBefore, 1) - 1;
        }
    }
    if (!handles)
        m_db.foreignData().recordHandles[dxfkeys::handlesLeftOut()] = 0;
    if (marked == 0 && records > 0)
        m_db.foreignData().recordHandles[dxfkeys::markersLeftOut()] = 0;
    if (!headerRead)
        m_db.foreignData().recordHandles[dxfkeys::sectionLeftOut("HEADER")] = 0;
    if (!blocksRead)
        m_db.foreignData().recordHandles[dxfkeys::sectionLeftOut("BLOCKS")] = 0;
}

bool Reader::plainUtf8(std::string_view bytes, std::wstring& out)
{
    // No more characters than bytes: decoded into the room `out` has (kept from earlier texts),
    // then cut to the characters decoded.
    if (out.size() < bytes.size())
        out.resize(bytes.size());
    wchar_t* const buffer = out.data();
    wchar_t* to = buffer;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p != end) {
        const unsigned b = *p;
        if (b < 0x80) {
            if (b == '\\')
                return false;
            *to++ = wchar_t(b);
            ++p;
        } else if (b >= 0xC2 && b < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *to++ = wchar_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const unsigned cp = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000) || cp >= 0xFDD0)
                return false;
            *to++ = wchar_t(cp);
            p += 3;
        } else {
            return false;
        }
    }
    out.resize(std::size_t(to - buffer));
    return true;
}

void Reader::decode(const Pair& p, std::wstring& out) const
{
    if (!m_codec ? plainUtf8(p.value, out) : m_byteTable.usable() && m_byteTable.decode(p.value, out))
        return;
    out = dxfcodepage::decoded(m_codec, p.value).toStdWString();
}

const std::wstring* Reader::scratchText(const Record& r, int code)
{
    const Pair* p = r.find(code);
    if (!p)
        return nullptr;
    ScratchTexts& texts = m_scratchTexts[std::size_t(code) & 7];
    auto same = [&](const ScratchText& t) {
        return t.code == code && t.codePageGeneration == m_codePageGeneration && dxfnumbers::sameBytes(t.bytes, p->value);
    };
    if (!same(texts.held[texts.last])) {
        texts.last ^= 1;
        ScratchText& t = texts.held[texts.last];
        if (!same(t)) {
            decode(*p, t.text);
            t.code = code;
            t.codePageGeneration = m_codePageGeneration;
            t.bytes.assign(p->value.data(), p->value.size());
        }
    }
    return &texts.held[texts.last].text;
}

bool Reader::readRecord(Record& r)
{
    m_in.release();
    const Pair head = m_in.take();
    if (head.code != 0)
        fail(head.line, QStringLiteral("ожидался код группы 0 (начало записи)"));
    r.type = head.value;
    r.line = head.line;
    r.pairs.clear();
    m_numbers.startRecord();
    std::int8_t handleCase = 0;
    bool ownSeen = false;
    m_in.takeRecordBody(r.pairs, [&](Pair& p) {
        p.plainReal = m_numbers.note(p.code, p.value, p.real, p.hostDecimal);
        if (__builtin_expect(p.code != 5, 1))
            return true;
        // The case of its letters tells the file's style of handles. (An R12 dimension style's
        // group 5 is the name of its arrow block.)
        const bool dimensionStyle = dxfnumbers::sameBytes(r.type, "DIMSTYLE"), empty = trimmed(p.value).empty();
        if (!dimensionStyle && !empty) {
            const int letters = m_numbers.noteHandle(p.value);
            if (!ownSeen)   // the first is the record's own
                handleCase = std::int8_t(letters);
            ownSeen = true;
        }
        // Some programs write a record's handle empty: it has none, and the drawing gives it one.
        // (An R12 dimension style's group 5 is the name of its arrow block, empty for none.)
        return !(empty && !dimensionStyle);
    });
    m_numbers.endRecord();
    r.integers = std::int8_t(m_numbers.recordIntegers());
    r.handleCase = handleCase;
    r.codes = 0;
    r.codeTexts.clear();
    if (__builtin_expect(m_in.hasCodeLines(), 0))
        codeLinesOf(r);
    else if (__builtin_expect(m_in.sawCodeFlushLeft(), 0)) {
        r.codes = -1;
        if (!m_flushLeftSeen)
            noteFlushLeftSeen();
    }
    r.index();
    ++m_recordsRead;
    m_recordsMarked += r.find(100) ? 1 : 0;
    r.realForms.clear();
    if (!m_numbers.recordForms().empty())
        r.realForms = m_numbers.recordForms();
    if (m_onlyR12 && m_version.empty())
        m_onlyR12 = ofR12(r);
    return true;
}

void Reader::codeLinesOf(Record& r)
{
    if (!m_flushLeftSeen && m_in.sawCodeFlushLeft())
        noteFlushLeftSeen();
    codeLinesOf(r.line, 0, r.pairs, r.codes, r.codeTexts);
}

void Reader::noteFlushLeftSeen()
{
    m_flushLeftSeen = true;
    m_objectsAligned = m_db.objectCount();
}

void Reader::codeLinesOf(int firstLine, int firstCode, const std::vector<Pair>& pairs, std::int8_t& codes,
                         std::vector<NcDbForeignDrawingData::CodeText>& texts)
{
    m_codeLines.clear();
    m_in.takeCodeLines(firstLine, pairs.empty() ? firstLine : pairs.back().line, m_codeLines);
    if (m_codeLines.empty()) {
        codes = m_in.sawCodeFlushLeft() ? -1 : 0;
        return;
    }
    // Each group in turn, its type's first: its code, and its line's text where written otherwise
    // than right-aligned (null for right-aligned).
    const auto eachGroup = [&](auto take) {
        std::size_t k = 0;
        for (std::size_t place = 0; place <= pairs.size(); ++place) {
            const int line = place == 0 ? firstLine : pairs[place - 1].line;
            while (k < m_codeLines.size() && m_codeLines[k].line < line)
                ++k;
            const std::string* text = k < m_codeLines.size() && m_codeLines[k].line == line ? &m_codeLines[k].text : nullptr;
            take(std::uint32_t(place), place == 0 ? firstCode : pairs[place - 1].code, text);
        }
    };
    const auto flushLeft = [](int code, const std::string& text) {
        char digits[8];
        return std::string_view(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, code).ptr - digits)) == text;
    };
    // The codes of one or two digits tell the record's style: those of more are alike in both.
    int flush = 0, aligned = 0;
    eachGroup([&](std::uint32_t, int code, const std::string* text) {
        if (code < 100) {
            flush += text && flushLeft(code, *text);
            aligned += !text;
        }
    });
    codes = flush > aligned ? 1 : -1;
    eachGroup([&](std::uint32_t place, int code, const std::string* text) {
        if (codes < 0 ? text != nullptr : text ? !flushLeft(code, *text) : code < 100) {
            std::string written = text ? *text : std::to_string(code);
            if (!text)
                written.insert(0, std::size_t(3) - std::min<std::size_t>(3, written.size()), ' ');
            texts.push_back({place, short(code), std::move(written)});
        }
    });
}

bool Reader::readXItem(const Record& r, std::size_t& i, XItem& item, bool realsAsWritten) const
{
    const Pair& p = r.pairs[i];
    item.code = p.code;
    item.values[0] = item.values[1] = item.values[2] = 0;
    item.integer = 0;
    item.reals.clear();
    if ((p.code >= 1000 && p.code <= 1005) || p.code == 1001) {
        if (item.codePageGeneration != m_codePageGeneration || item.bytes.size() != p.value.size()
            || std::memcmp(item.bytes.data(), p.value.data(), p.value.size()) != 0) {
            decode(p, item.text);
            item.bytes.assign(p.value.data(), p.value.size());
            item.codePageGeneration = m_codePageGeneration;
        }
        return true;
    }
    item.text.clear();   // the text of no bytes
    item.bytes.clear();
    if (p.code >= 1010 && p.code <= 1013) {
        item.values[0] = toReal(p);
        const std::size_t first = i;
        for (int k = 1; k <= 2; ++k)
            if (i + 1 < r.pairs.size() && r.pairs[i + 1].code == p.code + 10 * k) {
                ++i;
                item.values[k] = toReal(r.pairs[i]);
            }
        if (realsAsWritten)
            keepRealsAsWritten(r, first, i, item);
    } else if (p.code >= 1040 && p.code <= 1042) {
        item.values[0] = toReal(p);
        if (realsAsWritten)
            keepRealsAsWritten(r, i, i, item);
    } else if (p.code == 1070 || p.code == 1071)
        item.integer = toInt(p);
    else
        return false;
    return true;
}

void Reader::keepRealsAsWritten(const Record& r, std::size_t first, std::size_t last, XItem& item)
{
    const bool point = item.code >= 1010 && item.code <= 1013;
    bool asTheHostWrites = !point || last - first == 2;
    for (std::size_t k = first; k <= last; ++k)
        if (r.pairs[k].code != item.code + 10 * int(k - first))   // a y left out before a z: not kept
            return;
    // As the host writes it, and no value the record wrote otherwise at the code ("1040 0" and
    // "1040 0.0" in one record): the writer gives those the record's other form.
    const auto formOfItsOwn = [&](std::size_t k) {
        return std::any_of(r.realForms.begin(), r.realForms.end(), [&](const NcDbForeignDrawingData::RealForm& f) {
            return f.code == r.pairs[k].code && f.bits == dxfnumbers::bitsOf(item.values[k - first]);
        });
    };
    for (std::size_t k = first; k <= last && asTheHostWrites; ++k)
        asTheHostWrites = (r.pairs[k].hostDecimal || dxfnumbers::hostText(r.pairs[k].value, item.values[k - first])) && !formOfItsOwn(k);
    if (asTheHostWrites)
        return;
    for (std::size_t k = first; k <= last; ++k)
        item.reals.append(r.pairs[k].value).append(k < last ? "\n" : "");
}

XItems Reader::takeOwnXData(const Record& r, NcDbObject* object)
{
    if (r.xdataStart == r.pairs.size())   // as most records have none
        return {};
    // Ours are read into slots the caller looks through; the others' are packed as they are read,
    // and the object takes them at once.
    std::size_t ownCount = 0, otherCount = 0, applicationCount = 0;
    bool inOwn = false;
    auto slot = [](std::vector<XItem>& pool, std::size_t k) -> XItem& {
        if (k >= pool.size())
            pool.resize(k + 1);
        return pool[k];
    };
    m_otherXData.clear();
    for (std::size_t i = r.xdataStart; i < r.pairs.size(); ++i) {
        const bool application = r.pairs[i].code == 1001;
        XItem& item = application ? slot(m_applicationXItems, applicationCount++)
                    : inOwn       ? slot(m_ownXItems, ownCount)
                                  : slot(m_otherXItemSlots, otherCount);
        if (!readXItem(r, i, item, !inOwn || application))
            continue;
        if (application)
            inOwn = std::wstring_view(item.text) == L"CADHOST_DYN";
        if (inOwn) {
            if (!application)
                ++ownCount;
            continue;
        }
        ++otherCount;
        m_otherXData.add(short(item.code), item.text, item.values, item.integer, item.reals);
    }
    if (object && m_otherXData.count() > 0)
        NcDbObject::Internal::setXDataPacked(object, m_otherXData.data(), m_otherXData.size(), &m_db);
    return {m_ownXItems.data(), ownCount};
}

void Reader::blockRecordsByTheirLayouts()
{
    NcDbForeignDrawingData& kept = m_db.foreignData();
    for (const NcDbObjectId& id : table<NcDbBlockTable>(m_db.blockTableId())->recordIds()) {
        auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle()));
        if (!btr || NcDbObject::Internal::fileHandle(btr) != 0)
            continue;
        const auto others = kept.otherPairs.find(id.handle());
        if (others == kept.otherPairs.end())
            continue;
        for (const NcDbForeignPair& toLayout : others->second.pairs()) {
            if (toLayout.code != 340 || toLayout.kind != NcDbForeignPair::Handle)
                continue;
            const auto* layout = NcDbForeignObject::cast(ncdbregistry::find(mapped(toLayout.handle).handle()));
            if (!layout || layout->record().type != L"LAYOUT")
                continue;
            bool inLayout = false;
            for (const NcDbForeignPair& p : layout->record().pairs) {
                if (p.code == 100 && p.kind == NcDbForeignPair::Text)
                    inLayout = p.text == L"AcDbLayout";
                else if (inLayout && p.code == 330 && p.kind == NcDbForeignPair::Handle && p.handle != 0
                         && mapped(p.handle).isNull()) {
                    noteHandle(p.handle, btr);
                    break;
                }
            }
        }
    }
}

void Reader::keepRecordStyles()
{
    const auto& style = m_db.foreignData().numbers;
    auto& kept = m_db.foreignData().recordStyles;
    // In a file of codes flush left, the records read before the first of them were right-aligned
    // (a record read so is noted only once a code flush left was seen: see Record::codes), but
    // those of the objects read again since in the file's style.
    // (Objects are given rising handles as they are made.)
    const bool alignedFirst = style.codesFlushLeft && m_objectsAligned > m_objectsBeforeRecords;
    std::int64_t firstAligned = 0, lastAligned = -1;
    if (alignedFirst) {
        firstAligned = m_db.objectAt(m_objectsBeforeRecords)->objectId().handle();
        lastAligned = m_db.objectAt(m_objectsAligned - 1)->objectId().handle();
        for (std::size_t k = m_objectsBeforeRecords; k < m_objectsAligned; ++k)
            kept[m_db.objectAt(k)->objectId().handle()] |= NcDbForeignDrawingData::kCodesOtherwise;
    }
    for (const RecordStyle& r : m_recordStyles) {
        if (alignedFirst && r.codes != 0 && (r.codes > 0) == style.codesFlushLeft)
            for (std::uint32_t k = 0; k < r.count; ++k)
                if (const std::int64_t object = r.object + std::int64_t(k); object >= firstAligned && object <= lastAligned)
                    if (const auto found = kept.find(object); found != kept.end())
                        found->second &= std::uint8_t(~NcDbForeignDrawingData::kCodesOtherwise);
        std::uint8_t otherwise = r.otherwise;
        if (r.integers != 0 && (r.integers > 0) != style.integersPadded)
            otherwise |= NcDbForeignDrawingData::kIntegersOtherwise;
        if (r.handleCase != 0 && (r.handleCase > 0) != style.handlesInLowerCase)
            otherwise |= NcDbForeignDrawingData::kOwnHandleOtherwise;
        if (r.codes != 0 && (r.codes > 0) != style.codesFlushLeft)
            otherwise |= NcDbForeignDrawingData::kCodesOtherwise;
        if (otherwise != 0)
            for (std::uint32_t k = 0; k < r.count; ++k)
                kept[r.object + std::int64_t(k)] |= otherwise;
    }
    std::vector<RecordStyle>().swap(m_recordStyles);
}

void Reader::finish()
{
    for (const auto& [btr, line] : m_awaitedBlocks)
        if (!m_blocksSeen.count(btr))
            fail(line, QStringLiteral("вставка отсутствующего блока «%1»").arg(shown(btr->getName())));
    // The standard contents, when the file lacked them.
    ensureStandardLinetypes();
    auto* lts = table<NcDbLinetypeTable>(m_db.linetypeTableId());
    ensureLayer(L"0");
    m_db.foreignData().numbers = m_numbers.style(m_in.codesFlushLeft(), m_in.linesEndInCrLf());
    m_db.foreignData().byteOrderMark = m_in.byteOrderMark();
    m_db.foreignData().realTexts = m_numbers.takeTexts(m_db.foreignData().numbers);
    keepRecordStyles();
    keepPointsInOwnForm();
    keepPointsOfAnotherStyle();
    // A view's ratio is written as read while the view keeps its size: the ratio of its size may
    // be another number of as many digits that gives the same width. Noted as a text read where
    // the style gives it (a text of its own is noted already, unless the file wrote its value in
    // two forms).
    for (const std::string& ratio : m_viewRatios) {
        double v = 0;
        std::from_chars(ratio.data(), ratio.data() + ratio.size(), v);
        char buf[dxfnumbers::kRealChars];
        if (std::string_view(buf, std::size_t(dxfnumbers::text(buf, v, m_db.foreignData().numbers) - buf)) == ratio)
            m_db.foreignData().realTexts.emplace(dxfnumbers::bitsOf(v), ratio);
    }
    if (!blockNamed(NCDB_MODEL_SPACE))
        ensureBlock(NCDB_MODEL_SPACE);
    if (!blockNamed(NCDB_PAPER_SPACE))
        ensureBlock(NCDB_PAPER_SPACE);
    // A space whose block the BLOCKS section did not define (R12 needs none; a damaged record may
    // have taken one's start) is saved without one: noted as a start read without its group 0.
    if (m_blocksRead)
        for (const wchar_t* space : {NCDB_MODEL_SPACE, NCDB_PAPER_SPACE})
            if (const NcDbBlockTableRecord* btr = blockNamed(space); btr && !m_blocksSeen.count(btr))
                m_db.foreignData().groupsLeftOut.add(dxfkeys::blockStart(btr->objectId().handle()), 0);
    if (!table<NcDbViewportTable>(m_db.viewportTableId())->has(L"*ACTIVE"))
        m_db.foreignData().recordsNotDefined.push_back(
            addRecord(m_db.viewportTableId(), make<NcDbViewportTableRecord>(), L"*Active", 0).handle());

    for (auto& [layer, linetype] : m_layerLinetypes) {
        NcDbObjectId id;
        lts->getAt(linetype.c_str(), id);
        layer->setLinetypeObjectId(id.isNull() ? m_db.continuousLinetype() : id);
    }
    for (auto& [btr, name] : m_instances) {
        NcDbBlockTableRecord* def = blockNamed(name);
        if (!def || !def->isDynamicBlock())
            throw DxfError{QStringLiteral("анонимный экземпляр отсутствующего динамического блока «%1»").arg(shown(name)).toStdWString()};
        btr->setDynamicBlockDefinitionId(def->objectId());
    }
    for (auto& [vp, handle] : m_viewportClips)
        vp->setNonRectClipEntityId(mapped(handle));
    for (auto& [vp, handle] : m_viewportUcs)
        if (!mapped(handle).isNull())
            vp->setUcs(mapped(handle));
    if (m_currentViewport)
        m_db.setCurrentViewportId(mapped(m_currentViewport));
    NcDbObjectId clayer;
    // A layer the file does not define leaves the drawing's current "0"; a save writes the name read.
    if (table<NcDbLayerTable>(m_db.layerTableId())->getAt(m_clayer.c_str(), clayer) == Nc::eOk)
        m_db.setClayer(clayer);
    if (!m_ucsX.isZeroLength() && !m_ucsY.isZeroLength())
        m_db.setUcs(m_ucsOrigin, m_ucsX, m_ucsY);
    // Anonymous names continue after the highest "*U" number read.
    for (const NcDbObjectId& id : table<NcDbBlockTable>(m_db.blockTableId())->recordIds()) {
        auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle()));
        const std::wstring name = btr->getName();
        if (name.size() > 2 && (name[1] == L'U' || name[1] == L'u') && name[0] == L'*')
            m_db.noteAnonymousNumber(QString::fromStdWString(name.substr(2)).toInt());
    }
    blockRecordsByTheirLayouts();
    // Handles kept as read now name the objects read with them.
    auto resolvePairs = [this](std::vector<NcDbForeignPair>& pairs, bool ownFirst, bool fromTableRecord = false) {
        bool own = ownFirst;   // the first 5 is the record's own handle
        // The owner is the first 330 outside "{...}" groups before the first subclass marker but
        // an entity's (some programs write the owner after that).
        bool owner = ownFirst, inGroup = false;
        for (NcDbForeignPair& p : pairs) {
            if (p.kind == NcDbForeignPair::Handle && p.code == 5 && own) {
                own = false;
                continue;
            }
            if (p.code == 102 && p.kind == NcDbForeignPair::Text)
                inGroup = !p.text.empty() && p.text.front() == L'{';
            if (p.code == 100 && !(p.kind == NcDbForeignPair::Text && p.text == L"AcDbEntity"))
                owner = false;
            const bool isOwner = owner && !inGroup && p.code == 330;
            if (isOwner)
                owner = false;
            if (p.kind != NcDbForeignPair::Handle || p.handle == 0)
                continue;
            p.root = p.handle == m_rootHandle;
            const std::int64_t read = p.handle;
            p.handle = p.root ? 0 : mapped(read, fromTableRecord).handle();
            // A handle that names no record of the file (another program's placeholder, a
            // dictionary entry of an object it left out, a layout's block record an R12 file gave
            // no handle) stays as written, and no new object takes it; an owner of none is the
            // root dictionary's (see the writer).
            // A file without a version keeps the text too: saved as R12 again, which has no pointers,
            // its records of later versions keep theirs as written (see Writer::pointerAsWritten).
            if (!p.root && p.handle == 0 && !(p.code == 330 && (isOwner || !ownFirst))) {
                p.kind = NcDbForeignPair::Value;
                noteHighest(read);
            } else if (!m_version.empty()) {
                p.value.clear();
            }
        }
    };
    auto resolve = [&](NcDbForeignRecord& record) { resolvePairs(record.pairs, true); };
    NcDbForeignDrawingData& kept = m_db.foreignData();
    for (NcDbForeignRecord& variable : kept.headerVariables)
        resolvePairs(variable.pairs, false);
    for (NcDbForeignRecord& application : kept.applications)
        resolve(application);
    for (auto& [key, pairs] : kept.recordPairs)
        if (key < 0)   // the dictionaries the writer writes anew (see dxfkeys)
            resolvePairs(pairs, true);
    for (std::int64_t handle : m_pairsKept)
        resolvePairs(kept.recordPairs[handle], false);
    if (!std::is_sorted(m_othersKept.begin(), m_othersKept.end()))   // most often read in order already
        std::sort(m_othersKept.begin(), m_othersKept.end());
    m_othersKept.erase(std::unique(m_othersKept.begin(), m_othersKept.end()), m_othersKept.end());
    std::vector<NcDbForeignPair> pairs;
    for (std::int64_t handle : m_othersKept) {
        NcDbKeptPairs& packed = kept.otherPairs[handle];
        if (packed.anyHandle()) {
            packed.unpack(pairs);
            resolvePairs(pairs, false);
            packed = NcDbKeptPairs(pairs);
        }
    }
    for (auto& entry : kept.tableHeads)
        resolvePairs(entry.second.rest, false);
    // A file without a version is of R12, as the format has it, while all it holds is R12's. One
    // holding records or groups of later versions is a later version's without its header: saved
    // without a version again while it holds nothing only a later file can (see staysR12()), else
    // as the host's new drawings are.
    kept.version = m_version.empty() && m_onlyR12 ? "AC1009" : !m_versionName.empty() ? m_versionName : m_version;
    kept.versionless = m_version.empty();
    ensureStandardStyles();
    for (NcDbObject* o : m_foreign) {
        if (auto* f = NcDbForeignEntity::cast(o)) {
            for (NcDbForeignRecord& record : f->mutableRecords())
                resolve(record);
        } else if (auto* f = NcDbForeignObject::cast(o)) {
            resolvePairs(f->mutableRecord().pairs, true, isTableRecord(f));
        }
    }
    for (auto& [space, records] : kept.spaceBlockRecords)
        for (NcDbForeignRecord& record : records)
            resolve(record);
    // Every class declared, as other programs' objects may need theirs.
    for (NcDbForeignRecord& c : m_classes)
        m_db.foreignData().classes.push_back(std::move(c));
    settleHandles();
    if (m_db.objectCount() > 0)
        kept.lastObjectRead = m_db.objectAt(m_db.objectCount() - 1)->objectId().handle();
    // Nothing read is left open.
    for (std::size_t k = 0; k < m_db.objectCount(); ++k)
        NcDbObject::Internal::resetOpens(m_db.objectAt(k));
    kept.editsWhenRead = m_db.editCount();
}

} // namespace dxfread

bool NcDbDxfReader::read(const QByteArray& bytes, NcDbDatabase& db, std::wstring& error)
{
    try {
        dxfread::Reader(bytes, db).run();
        return true;
    } catch (const dxfread::DxfError& e) {
        error = e.message;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what()).toStdWString();
    }
    return false;
}

bool NcDbDxfReader::read(QIODevice& device, NcDbDatabase& db, std::wstring& error, FileDigest* digest)
{
    try {
        const qint64 start = device.pos();
        try {
            dxfread::Reader(device, db, digest).run();
        } catch (const dxfread::CodePageOfWhole& whole) {
            // The start of the file told another code page than the whole of it: read again in
            // the whole's, the digest anew.
            db.clear();
            if (!device.seek(start))
                dxfread::fail(0, QStringLiteral("не удалось прочитать файл: %1").arg(device.errorString()));
            if (digest)
                digest->restart();
            dxfread::Reader(device, db, digest, whole.codec).run();
        }
        // What follows the end of the drawing belongs to the file's digest too.
        if (digest && !device.atEnd() && !digest->add(device))
            dxfread::fail(0, QStringLiteral("не удалось прочитать файл: %1").arg(device.errorString()));
        return true;
    } catch (const dxfread::DxfError& e) {
        error = e.message;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what()).toStdWString();
    }
    return false;
}
