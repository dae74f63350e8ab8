/*
 * Walks model space once and files the block references of the wanted definitions under the text
 * of one attribute, so that later lookups need no walk of their own. The constructor fills the
 * map, add() puts in references made afterwards, and find() and blocksOf() read it, opening a
 * reference before reporting it so that erased ones drop out. The map holds ids and texts, not
 * open objects: a text edited after the walk is still filed under its old value.
 */
#include "elements/ElementBlockIndex.h"

#include "nrxdbgate/NrxDbGate.h"

namespace {

// The name of the (dynamic) definition a reference of this block record draws; "" when it cannot
// be read.
QString dynamicDefinitionName(const NcDbObjectId& referenceId)
{
    const NcDbDynBlockReference dyn(referenceId);
    NcDbObjectPointer<NcDbBlockTableRecord> def(dyn.dynamicBlockTableRecord(), NcDb::kForRead);
    return def ? QString::fromStdWString(def->getName()) : QString();
}

} // namespace

ElementBlockIndex::ElementBlockIndex(const QStringList& blockDefs, const QString& tag)
{
    // Without a working drawing or a readable model space the index stays empty, and find()
    // answers with a null id.
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
    if (!space)
        return;
    const std::wstring wantedTag = tag.toStdWString();
    // The definition a reference draws follows from its block record: worked out once a record,
    // not once a reference (a position holds a few records and many thousands of references).
    struct Drawn {
        QString def;
        bool wanted = false;
    };
    QHash<qint64, Drawn> byRecord;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (!ref)
            continue;
        const qint64 record = ref->blockTableRecord().handle();
        auto drawn = byRecord.constFind(record);
        if (drawn == byRecord.constEnd()) {
            const QString def = dynamicDefinitionName(id);
            drawn = byRecord.insert(record, Drawn{def, blockDefs.contains(def)});
        }
        // An unwanted record stays in the table too, so its other references are passed over
        // without their definition being read again.
        if (!drawn->wanted)
            continue;
        const QString& def = drawn->def;
        for (const NcDbObjectId& attributeId : ref->attributeIds()) {
            NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
            if (attribute && attribute->tag() == wantedTag) {
                std::vector<Block>& blocks = m_blocks[QString::fromStdWString(attribute->textString())];
                // Ids arrive in walk order, so a reference bearing the tag twice with one text can
                // only repeat the last entry; comparing with that entry is enough.
                if (blocks.empty() || blocks.back().id != id)
                    blocks.push_back({def, id});
            }
        }
    }
}

NcDbObjectId ElementBlockIndex::find(const QString& blockDef, const QString& value) const
{
    return find(QStringList{blockDef}, value);
}

NcDbObjectId ElementBlockIndex::find(const QStringList& blockDefs, const QString& value) const
{
    if (m_blocks.isEmpty())
        return NcDbObjectId();
    const auto it = m_blocks.constFind(value);
    if (it == m_blocks.constEnd())
        return NcDbObjectId();
    // The order of the definitions outranks model space: for {A, B}, a block of A is returned even
    // when a block of B stands earlier.
    for (const QString& def : blockDefs)
        for (const Block& block : *it) {
            if (block.def != def)
                continue;
            NcDbObjectPointer<NcDbBlockReference> ref(block.id, NcDb::kForRead);
            if (ref)
                return block.id;
        }
    return NcDbObjectId();
}

void ElementBlockIndex::add(const QString& blockDef, const QString& value, const NcDbObjectId& id)
{
    // Goes to the end without a check for duplicates, so callers keep the model-space order by
    // adding references in the order they were appended.
    m_blocks[value].push_back({blockDef, id});
}

std::vector<std::pair<QString, NcDbObjectId>> ElementBlockIndex::blocksOf(const QStringList& blockDefs) const
{
    std::vector<std::pair<QString, NcDbObjectId>> found;
    for (auto it = m_blocks.constBegin(); it != m_blocks.constEnd(); ++it)
        for (const Block& block : *it) {
            if (!blockDefs.contains(block.def))
                continue;
            NcDbObjectPointer<NcDbBlockReference> ref(block.id, NcDb::kForRead);
            if (ref)
                found.emplace_back(it.key(), block.id);
        }
    return found;
}
