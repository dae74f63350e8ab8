#include "support/ElementDrawing.h"
#include "support/QtPrinting.h"

#include "elements/SyncErrorMarks.h"
#include "support/HostTranscript.h"

#include <gtest/gtest.h>

namespace {

struct Mark
{
    QString kind;  // "circle" or "line"
    NcGePoint3d a, b;
    double radius = 0;
};

// The entities on the error layer in drawing order.
std::vector<Mark> errorMarks(NcDbDatabase* db)
{
    std::vector<Mark> marks;
    NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
        if (!entity || entity->layer() != std::wstring(kErrorSyncLayer))
            continue;
        if (auto* circle = NcDbCircle::cast(entity.object())) {
            EXPECT_TRUE(circle->normal().isEqualTo(NcGeVector3d(0, 0, 1)));
            marks.push_back({"circle", circle->center(), circle->center(), circle->radius()});
        } else if (auto* line = NcDbLine::cast(entity.object())) {
            marks.push_back({"line", line->startPoint(), line->endPoint(), 0});
        } else {
            marks.push_back({"other", {}, {}, 0});
        }
    }
    return marks;
}

// Whether the error layer exists, its colour and lock.
struct LayerState
{
    bool exists = false;
    int color = 0;
    bool locked = false;
};

LayerState errorLayer(NcDbDatabase* db)
{
    LayerState s;
    NcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, NcDb::kForRead) != Nc::eOk)
        return s;
    NcDbLayerTableRecord* layer = nullptr;
    if (table->getAt(kErrorSyncLayer, layer, NcDb::kForRead) == Nc::eOk) {
        s = {true, layer->colorIndex(), layer->isLocked()};
        layer->close();
    }
    table->close();
    return s;
}

bool near(const NcGePoint3d& p, double x, double y, double z)
{
    return std::abs(p.x - x) < 5e-4 && std::abs(p.y - y) < 5e-4 && std::abs(p.z - z) < 5e-4;
}

} // namespace

TEST(SyncErrorMarks, LayerIsMadeRedAndUnlockedThenLockedAfterEveryMark)
{
    WorkingDrawing drawing;
    EXPECT_FALSE(errorLayer(drawing.db()).exists);
    ensureErrorSyncLayer();
    LayerState s = errorLayer(drawing.db());
    EXPECT_TRUE(s.exists);
    EXPECT_EQ(s.color, 1);
    EXPECT_FALSE(s.locked);

    markErrorCircle(NcGePoint3d(1, 2, 3), 10);
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    // A second mark goes onto the locked layer as well.
    markErrorCircle(NcGePoint3d(1, 2, 3), 9);
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    const std::vector<Mark> marks = errorMarks(drawing.db());
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(near(marks[0].a, 1, 2, 3));
    EXPECT_EQ(marks[0].radius, 10);
    EXPECT_EQ(marks[1].radius, 9);
}

// Within a run the layer stays open for the run's circles, crosses drawn among them lock it and
// the next circle opens it again, and the layer is locked once the outermost run ends.
TEST(SyncErrorMarks, RunOfCirclesLocksTheLayerWhenItEnds)
{
    WorkingDrawing drawing;
    {
        const ErrorCircleRun run;
        markErrorCircle(NcGePoint3d(1, 1, 0), 10);
        {
            const ErrorCircleRun inner;
            markErrorCircle(NcGePoint3d(2, 2, 0), 9);
        }
        EXPECT_FALSE(errorLayer(drawing.db()).locked) << "the outer run goes on";
        markErrorCross(NcGePoint3d(3, 3, 0), 5);
        EXPECT_TRUE(errorLayer(drawing.db()).locked);
        markErrorCircle(NcGePoint3d(4, 4, 0), 10);
    }
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    const std::vector<Mark> marks = errorMarks(drawing.db());
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[0].radius, 10);
    EXPECT_EQ(marks[1].radius, 9);
    EXPECT_EQ(marks[2].kind, "line");
    EXPECT_EQ(marks[3].kind, "line");
    EXPECT_TRUE(near(marks[4].a, 4, 4, 0));
    // Without a run every circle leaves the layer locked, as before.
    markErrorCircle(NcGePoint3d(5, 5, 0), 10);
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    EXPECT_EQ(errorMarks(drawing.db()).size(), 6u);
}

TEST(SyncErrorMarks, CrossHasHalfWidthOfTheSquareRootAtElevationZero)
{
    WorkingDrawing drawing;
    markErrorCross(NcGePoint3d(100, 200, 7), 5);
    const std::vector<Mark> marks = errorMarks(drawing.db());
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].kind, "line");
    EXPECT_TRUE(near(marks[0].a, 97.764, 197.764, 0));
    EXPECT_TRUE(near(marks[0].b, 102.236, 202.236, 0));
    EXPECT_TRUE(near(marks[1].a, 97.764, 202.236, 0));
    EXPECT_TRUE(near(marks[1].b, 102.236, 197.764, 0));
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    EXPECT_EQ(errorLayer(drawing.db()).color, 1);
}

TEST(SyncErrorMarks, CombinationsDrawTheirMarksInOrder)
{
    struct Case
    {
        void (*mark)(const NcGePoint3d&);
        std::vector<double> radii;  // 0 for a line
    };
    const std::vector<Case> cases = {
        {&markNotInDatabase, {0, 0}},
        {&markNotInPosition, {0, 0, 5}},
        {&markDuplicateName, {5, 5.5}},
        {&markDuplicateId, {5, 5.5, 6}},
    };
    for (const Case& c : cases) {
        WorkingDrawing drawing;
        c.mark(NcGePoint3d(10, 20, 30));
        const std::vector<Mark> marks = errorMarks(drawing.db());
        ASSERT_EQ(marks.size(), c.radii.size());
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].kind, c.radii[i] == 0 ? "line" : "circle");
            EXPECT_EQ(marks[i].radius, c.radii[i]);
            if (c.radii[i] != 0) {
                EXPECT_TRUE(near(marks[i].a, 10, 20, 30));
            }
        }
    }
}

TEST(SyncErrorMarks, ClearingErasesEverythingOnTheLockedLayerOnly)
{
    WorkingDrawing drawing;
    HostTranscript out;
    clearErrorSyncLayer();  // no layer yet: it is made, nothing happens
    EXPECT_TRUE(errorLayer(drawing.db()).exists);

    auto* other = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 0, 1), 1);
    other->setLayer(L"0");
    NcDbObjectId otherId;
    ASSERT_EQ(appendToModelSpace(other, otherId), Nc::eOk);
    markDuplicateId(NcGePoint3d(1, 1, 0));
    markNotInPosition(NcGePoint3d(2, 2, 0));
    // A user's own entity on the marks' layer goes too.
    auto* user = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
    user->setLayer(kErrorSyncLayer);
    NcDbObjectId userId;
    {
        // The layer is locked: the user would have to unlock it first.
        NcDbLayerTable* table = nullptr;
        ASSERT_EQ(drawing.db()->getLayerTable(table, NcDb::kForRead), Nc::eOk);
        NcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(table->getAt(kErrorSyncLayer, layer, NcDb::kForWrite), Nc::eOk);
        layer->setIsLocked(false);
        layer->close();
        table->close();
    }
    ASSERT_EQ(appendToModelSpace(user, userId), Nc::eOk);
    markErrorCircle(NcGePoint3d(3, 3, 0), 10);
    ASSERT_EQ(errorMarks(drawing.db()).size(), 8u);
    ASSERT_TRUE(errorLayer(drawing.db()).locked);

    clearErrorSyncLayer();
    EXPECT_TRUE(errorMarks(drawing.db()).empty());
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    NcDbObjectPointer<NcDbCircle> kept(otherId, NcDb::kForRead);
    EXPECT_TRUE(kept.object() != nullptr);
    clearErrorSyncLayer();  // empty: nothing happens
    EXPECT_EQ(out.text(), "");
}

TEST(SyncErrorMarks, FailedAppendLeavesTheEntityWithTheCaller)
{
    {
        // No working drawing at all.
        auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 0, 0));
        NcDbObjectId id;
        EXPECT_NE(appendToModelSpace(line, id), Nc::eOk);
        delete line;
    }
    WorkingDrawing drawing;
    ensureErrorSyncLayer();
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 0, 1), 2);
    NcDbObjectId id;
    {
        // Model space is held open for writing by someone else.
        NcDbObjectPointer<NcDbBlockTableRecord> busy(drawing.db()->modelSpaceId(), NcDb::kForWrite);
        ASSERT_TRUE(busy.object() != nullptr);
        EXPECT_NE(appendToModelSpace(circle, id), Nc::eOk);
        // The marks drop what they could not append and leave the layer locked.
        markDuplicateId(NcGePoint3d(5, 5, 0));
        markErrorCross(NcGePoint3d(5, 5, 0), 5);
    }
    EXPECT_TRUE(errorMarks(drawing.db()).empty());
    EXPECT_TRUE(errorLayer(drawing.db()).locked);
    // The caller still owns the entity and can append it later.
    EXPECT_EQ(appendToModelSpace(circle, id), Nc::eOk);
    EXPECT_FALSE(id.isNull());
    NcDbObjectPointer<NcDbCircle> appended(id, NcDb::kForRead);
    EXPECT_TRUE(appended.object() != nullptr);
}
