/*
 * Brings an element's block in line with its changed record, either in place or by swapping in
 * another kind's block.
 */
#include "measures/InspectedBlock.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"

bool redrawInspectedElement(const NcDbObjectId& blockId, ElementRecord& changed, const QString& typeId,
                            const QString& ownCode, int elementId, NcDbObjectId* newBlock)
{
    *newBlock = blockId;
    if (typeId == ownCode)
        return updateElementBlock(blockId, changed);
    // Order matters: a refused kind change stops here, before the old block is replaced.
    if (!changed.changeKind(kindIndexOfCode(typeId)) || !replaceElementBlock(blockId, changed))
        return false;
    *newBlock = findElementBlock(changed.blockName, QStringLiteral("element_id"), QString::number(elementId));
    return !newBlock->isNull();
}
