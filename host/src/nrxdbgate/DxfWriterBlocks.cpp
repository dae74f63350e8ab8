// The BLOCKS section, with the dynamic-block data of the definitions.

#include "DxfWriting.h"

#include <algorithm>
#include <cwchar>

namespace dxfwrite {

void Writer::dynValue(const NcDbEvalVariant& v) { dynValue(NcDbCompactVariant(v), nullptr); }

void Writer::dynValue(const NcDbCompactVariant& v, Emitter::RepeatedText* last)
{
    if (const std::wstring* text = v.textHeld()) {
        // Up to a null character, where the value the host hands out ends.
        const std::size_t length = std::wcslen(text->c_str());
        const std::wstring cut = length == text->size() ? std::wstring() : text->substr(0, length);
        const std::wstring& written = length == text->size() ? *text : cut;
        if (last)
            e.str(1000, written, *last);
        else
            e.str(1000, written);
    } else if (v.isReal()) {
        e.real(1040, v.realValue());
    } else if (v.isInt16()) {
        e.integer(1070, v.intValue());
    } else if (v.isInt32()) {
        e.integer(1071, v.intValue());
    } else {
        e.str(1000, "");
    }
}

void Writer::dynamicDefinitionXData(const NcDbBlockTableRecord* btr)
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

void Writer::blockEnd(const NcDbBlockTableRecord* btr, const wchar_t* marker, bool paper, std::int64_t handle)
{
    const bool read = keepsMarker(marker);
    if (const NcDbForeignPair* owner = takeOther(330, {marker}))
        keptPair(*owner);
    else
        ownerUnlessLeftOut(handle, btr->objectId().handle());
    e.str(100, "AcDbEntity");
    if (const NcDbForeignPair* space = takeOther(67, {marker}))
        keptPair(*space);
    else if (paper && !read)
        e.integer(67, 1);
    // A block's layer and its end's as read (the host writes "0").
    const NcDbForeignPair* layer = std::wcscmp(marker, L"BLOCK") == 0 ? takeOther(8, {L"AcDbEntity", L""}) : takeOther(8, {marker});
    if (layer)
        keptPair(*layer);
    else if (!leftOut(8))   // read without one, as some libraries write a block
        e.str(8, "0");
}

void Writer::spaceBlockRecord(const NcDbForeignRecord& record, const std::string& key)
{
    // Its own handle as read (the reading kept it from every other record), or the one a save gave
    // it where another had taken that; one read without a handle is given none.
    const bool ownRead = std::any_of(record.pairs.begin(), record.pairs.end(), [](const NcDbForeignPair& p) {
        return p.kind == NcDbForeignPair::Handle && p.code == 5;
    });
    foreignRecord(record, ownRead ? ownAsRead(record, key) : 0, 0, nullptr, -1);
}

void Writer::blocks()
{
    // A file of R12's form read without blocks is saved without them while the drawing has no
    // block but its spaces: R12 needs no block of a space (their entities are in ENTITIES).
    if (m_r12 && sectionLeftOut("BLOCKS")) {
        const auto blocks = records<NcDbBlockTableRecord>(m_db.blockTableId());
        if (std::all_of(blocks.begin(), blocks.end(), [&](const NcDbBlockTableRecord* btr) {
                return btr->objectId() == m_db.modelSpaceId() || btr->objectId() == m_db.paperSpaceId();
            }))
            return;
    }
    sectionStart("BLOCKS");
    for (auto* btr : records<NcDbBlockTableRecord>(m_db.blockTableId())) {
        const bool paper = btr->objectId() == m_db.paperSpaceId();
        // The groups the start was read without, written while the block needs them.
        const std::vector<short>* lackedByStart = m_db.foreignData().groupsLeftOut.find(dxfkeys::blockStart(btr->objectId().handle()));
        const auto startLacked = [&](short code) {
            return lackedByStart && std::find(lackedByStart->begin(), lackedByStart->end(), code) != lackedByStart->end();
        };
        // A space's block the file did not define (its entities are the ENTITIES section's).
        if ((paper || btr->objectId() == m_db.modelSpaceId()) && startLacked(0))
            continue;
        e.str(0, "BLOCK");
        e.recordStyle = recordStyleOf(btr->objectId().handle()) & NcDbForeignDrawingData::kLaterForm;
        codesOfRecord(dxfkeys::blockStart(btr->objectId().handle()));
        // One read without a handle is given none (a later save would give it another).
        const std::int64_t start = startLacked(5) ? 0 : madeAsRead("BLOCK", btr->objectId());
        if (start != 0)
            e.handle(5, start);
        startOthers(btr->objectId());
        leftOutOf(btr->objectId());
        blockEnd(btr, L"BLOCK", paper, start);
        e.str(100, "AcDbBlockBegin");
        // R12's name of a space's block in the case it was read in ("$Model_Space"), or its later
        // name ("*Model_Space") where the file gave that.
        const NcDbForeignPair* r12Name = m_r12 ? takeOther(2, {L"BLOCK"}) : nullptr;
        const bool spaceNamed = r12Name && (sameName(r12Name->text, blockName(btr)) || sameName(r12Name->text, btr->getName()));
        const std::wstring name = spaceNamed ? r12Name->text : blockName(btr);
        nameAsRead(2, name, L"AcDbBlockBegin");
        // An external reference's flags and path as read; a space's flags all as read (some
        // programs call "*Model_Space" unnamed, others do not).
        int flags = 0;
        const NcDbForeignPair* read = takeOther(70, {L"AcDbBlockBegin", L""});
        if (read)
            flags = int(QByteArray::fromStdString(read->value).trimmed().toLongLong()) & (btr->isLayout() ? ~0 : ~3);
        if (!(read && btr->isLayout())) {
            if (btr->isAnonymous())
                flags |= 1;
            if (btr->hasAttributeDefinitions())
                flags |= 2;
        }
        if (!(startLacked(70) && flags == 0))
            e.integer(70, flags);
        if (!(startLacked(10) && btr->origin() == NcGePoint3d::kOrigin))
            pointAsRead(10, btr->origin());
        if (!startLacked(3))
            nameAsRead(3, name, L"AcDbBlockBegin");
        if (const NcDbForeignPair* path = takeOther(1, {L"AcDbBlockBegin", L""}))
            keptPair(*path);
        else if (!startLacked(1))
            e.str(1, "");
        if (!btr->comments().empty())
            e.str(4, btr->comments());
        others({L"AcDbBlockBegin", L""});
        others({dxfkeys::kBlockStartData});
        endOthers();
        if (m_r12)   // R12 has no block records to hold it
            xdata(btr);
        // Model space and the active paper space keep their entities in the ENTITIES
        // section; every other block, further layouts included, keeps them here.
        if (btr->objectId() != m_db.modelSpaceId() && !paper)
            for (const NcDbObjectId& id : btr->entityIds())
                entity(object<NcDbEntity>(id), btr->objectId(), false);
        else if (const auto kept = m_db.foreignData().spaceBlockRecords.find(btr->objectId().handle());
                 kept != m_db.foreignData().spaceBlockRecords.end())
            for (std::size_t place = 0; place < kept->second.size(); ++place)
                spaceBlockRecord(kept->second[place], dxfkeys::spaceBlockRecord(btr->objectId().handle(), place));
        e.str(0, "ENDBLK");
        codesOfRecord(dxfkeys::blockEnd(btr->objectId().handle()));
        if (recordStyleOf(btr->objectId().handle()) & NcDbForeignDrawingData::kBlockEndLaterForm)
            e.recordStyle = NcDbForeignDrawingData::kLaterForm;
        const std::vector<short>* lackedByEnd = m_db.foreignData().groupsLeftOut.find(dxfkeys::blockEnd(btr->objectId().handle()));
        const bool endLacksHandle = lackedByEnd && std::find(lackedByEnd->begin(), lackedByEnd->end(), short(5)) != lackedByEnd->end();
        const std::int64_t end = endLacksHandle ? 0 : madeAsRead("ENDBLK", btr->objectId());
        if (end != 0)
            e.handle(5, end);
        startOthers(btr->objectId());
        leftOutOf(NcDbObjectId(dxfkeys::blockEnd(btr->objectId().handle())));
        blockEnd(btr, L"ENDBLK", paper, end);
        endOthers();
        e.str(100, "AcDbBlockEnd");
    }
    sectionEnd("BLOCKS");
}

} // namespace dxfwrite
