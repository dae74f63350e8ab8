#include "support/ElementDrawing.h"

#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"

#include <gtest/gtest.h>

namespace {

// Sets an attribute of a reference, as a user editing the block does.
void setAttributeText(const NcDbObjectId& referenceId, const QString& tag, const QString& text)
{
    NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForRead);
    for (const NcDbObjectId& id : ref->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(id, NcDb::kForWrite);
        if (attribute && QString::fromStdWString(attribute->tag()) == tag)
            attribute->setTextString(text.toStdWString().c_str());
    }
}

} // namespace

// The check of the drawing's blocks against the rows reads only what tells an element apart: for
// every kind it reads what the whole record reads of it (kind, block, layer, place, attributes,
// the kind's defaults where a block lacks one, none the kind lacks).
TEST(ElementIdentity, ReadsWhatTheWholeRecordReadsOfEveryKind)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    int made = 0;
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        if (kindBlockDefName(kind).isEmpty())
            continue;
        SCOPED_TRACE(kind);
        for (const bool withAttributes : {true, false}) {
            const NcDbObjectId id =
                addReference(drawing.db(), kindBlockDefName(kind), NcGePoint3d(kind, 2 * kind, 0.5), withAttributes);
            setAttributeText(id, QStringLiteral("name"), QStringLiteral("Э-%1").arg(kind));
            setAttributeText(id, QStringLiteral("element_id"), QString::number(700 + kind));
            setAttributeText(id, QStringLiteral("extra"), QStringLiteral("не элемента"));
            const ElementRecord whole = ElementRecord::fromBlockReference(id, {});
            const ElementRecord identity = ElementRecord::identityFromBlockReference(id);
            EXPECT_EQ(identity.kind, whole.kind);
            EXPECT_EQ(identity.blockName, whole.blockName);
            EXPECT_EQ(identity.layer, whole.layer);
            EXPECT_EQ(identity.attributes, whole.attributes);
            EXPECT_EQ(identity.x, whole.x);
            EXPECT_EQ(identity.y, whole.y);
            EXPECT_EQ(identity.z, whole.z);
            EXPECT_TRUE(identity.dynProperties.isEmpty());
            if (whole.kind != NoElementKind) {
                int elementId = 0;
                EXPECT_EQ(identity.elementId(&elementId), withAttributes && whole.attributes.contains("element_id"));
                ++made;
            }
        }
    }
    EXPECT_GT(made, 0);

    addPlainBlockDef(drawing.db(), "dm_def_plain");
    EXPECT_EQ(ElementRecord::identityFromBlockReference(addReference(drawing.db(), "dm_def_plain", NcGePoint3d())).kind,
              NoElementKind);
    EXPECT_EQ(ElementRecord::identityFromBlockReference(NcDbObjectId()).kind, NoElementKind);
}
