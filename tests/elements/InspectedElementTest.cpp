#include "ElementDbFixture.h"
#include "support/ElementDrawing.h"

#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/InspectedElement.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QWidget>

// An inspector page writes its element only while the element is the one it
// shows: in the open project, in the working drawing, under the same kind and id.
TEST_F(ElementDbFixture, AnInspectedElementIsWrittenOnlyWhereItIsShown)
{
    auto drawing = std::make_unique<WorkingDrawing>();
    addAllKindBlockDefs(drawing->db());
    ElementRecord record(0);
    record.setAttribute(QStringLiteral("element_id"), QStringLiteral("11"));
    ASSERT_TRUE(insertElementBlock(record));
    const NcDbObjectId block = findElementBlock(record.blockName, QStringLiteral("element_id"), QStringLiteral("11"));
    QWidget page;
    markPageProject(&page);
    QWidget unmarked;

    const QString notInDrawing = QStringLiteral("Элемент не найден в открытом чертеже: выберите его в чертеже заново");
    const ElementKey dm11{QStringLiteral("dm_elements"), 11};
    EXPECT_EQ(inspectedElementRefusal(&page, block, dm11), QString());
    EXPECT_EQ(inspectedElementRefusal(&unmarked, block, dm11), QString());
    EXPECT_EQ(inspectedElementRefusal(&page, block, {QStringLiteral("dm_elements"), 12}), notInDrawing);
    EXPECT_EQ(inspectedElementRefusal(&page, NcDbObjectId(), dm11), notInDrawing);
    // The block of DM 11 draws no other kind's element 11.
    EXPECT_EQ(inspectedElementRefusal(&page, block, {QStringLiteral("rp_elements"), 11}), notInDrawing);

    // Another project loaded into the context since the page was made.
    ProjectContext& ctx = projectContext();
    const int project = ctx.ProjectID;
    ctx.ProjectID = project + 1;
    EXPECT_EQ(inspectedElementRefusal(&page, block, dm11),
              QStringLiteral("Элемент относится к другому проекту: выберите его в чертеже заново"));
    EXPECT_EQ(inspectedElementRefusal(&unmarked, block, dm11), QString());
    ctx.ProjectID = project;

    // Its drawing closed: without a drawing the refusal names the drawing.
    drawing.reset();
    EXPECT_FALSE(block.isValid());
    EXPECT_EQ(inspectedElementRefusal(&page, block, dm11), QStringLiteral("Отсутствует открытый чертеж."));
    WorkingDrawing another;
    EXPECT_EQ(inspectedElementRefusal(&page, block, dm11), notInDrawing);
}
