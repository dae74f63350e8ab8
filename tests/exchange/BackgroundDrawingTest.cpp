/*
 * Builds a small drawing in memory, runs the background command on it with a scripted answer to
 * the layer dialog, and reads the result back from the same database. Entities are remembered by
 * id, since their pointers are closed long before the command runs; lookOf opens them again
 * afterwards. The order of setup matters: linetypes come before the layers that use them, layers
 * before the lines drawn on them, and the dialog answer before the command that opens the dialog.
 */
#include "elements/SyncErrorMarks.h"
#include "DrawingTables.h"
#include "exchange/BackgroundDrawing.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"

#include <QInputDialog>
#include <gtest/gtest.h>

namespace {

// After add the record belongs to the database, so it is closed and not deleted. The id is what a
// layer needs to take the linetype as its own.
NcDbObjectId addLinetype(NcDbDatabase* db, const wchar_t* name)
{
    NcDbLinetypeTable* table = nullptr;
    EXPECT_EQ(db->getLinetypeTable(table, NcDb::kForWrite), Nc::eOk);
    auto* record = new NcDbLinetypeTableRecord;
    record->setName(name);
    NcDbObjectId id;
    table->add(id, record);
    record->close();
    table->close();
    return id;
}

// The explicit colour 1 is what makes the later checks for 256 (ByLayer) meaningful: an untouched
// line still shows 1.
NcDbLine* lineOn(const wchar_t* layer, int color = 1)
{
    auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
    line->setLayer(layer);
    line->setColorIndex(color);
    return line;
}

NcDbObjectId append(NcDbEntity* entity)
{
    NcDbObjectId id;
    EXPECT_EQ(appendToModelSpace(entity, id), Nc::eOk);
    return id;
}

// Holds copies of the values, so it can be compared after the entity has been closed.
struct Look {
    QString layer;
    int color;
    QString linetype;
};

// An entity that cannot be opened gives empty strings and colour 0, which match none of the values
// expected below, so the check fails instead of crashing.
Look lookOf(const NcDbObjectId& id)
{
    NcDbEntity* e = nullptr;
    if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk)
        return {};
    Look look{QString::fromStdWString(e->layer()), e->colorIndex(), QString::fromStdWString(e->linetype())};
    e->close();
    return look;
}

// Collects ids and not open entities, so the block record is closed again before a caller opens
// its contents.
QVector<NcDbObjectId> entitiesOf(NcDbDatabase* db, const wchar_t* block)
{
    QVector<NcDbObjectId> ids;
    NcDbBlockTable* table = nullptr;
    db->getBlockTable(table, NcDb::kForRead);
    NcDbBlockTableRecord* record = nullptr;
    table->getAt(block, record, NcDb::kForRead);
    table->close();
    for (const NcDbObjectId& id : record->entityIds())
        ids << id;
    record->close();
    return ids;
}

} // namespace

// Counts of 0 and 5 both give 2, while 15 gives 1 and 100 gives 10, so the interval does not
// simply grow with the count. The case of 0 pins that an empty drawing does not lead to an
// interval of 0.
TEST(BackgroundDrawing, ProgressIntervals)
{
    EXPECT_EQ(backgroundProgressInterval(5), 2);
    EXPECT_EQ(backgroundProgressInterval(15), 1);
    EXPECT_EQ(backgroundProgressInterval(100), 10);
    EXPECT_EQ(backgroundProgressInterval(0), 2);
}

TEST(BackgroundDrawing, EverythingMovesToTheChosenLayerKeepingItsLook)
{
    WorkingDrawing drawing;
    NcDbDatabase* db = drawing.db();
    const NcDbObjectId dashed = addLinetype(db, L"DASHED");
    addLinetype(db, L"DOT");
    addLayer(db, L"Подложка");
    // A line that takes its linetype from this layer would lose its dashes when moved, unless
    // DASHED is written on the line itself. That is checked for the model space line and for the
    // one in the inner block.
    addLayer(db, L"Штрих", dashed);
    addLayer(db, L"Замок", NcDbObjectId(), true);

    addBlock(db, L"Внутр", {lineOn(L"Штрих")});
    const NcDbObjectId inner = [&] {
        NcDbBlockTable* t = nullptr;
        db->getBlockTable(t, NcDb::kForRead);
        NcDbObjectId id;
        t->getAt(L"Внутр", id);
        t->close();
        return id;
    }();
    addBlock(db, L"*U7", {lineOn(L"0")});
    NcDbObjectId anonymousId;
    {
        NcDbBlockTable* t = nullptr;
        db->getBlockTable(t, NcDb::kForRead);
        t->getAt(L"*U7", anonymousId);
        t->close();
    }
    // The counterpart of *U7: the same contents, but with no reference to it, so the two differ
    // only in whether the walk through definitions reaches them.
    addBlock(db, L"*U8", {lineOn(L"0")});
    const NcDbObjectId outer = addBlock(db, L"Внешн", {new NcDbBlockReference(NcGePoint3d(0, 0, 0), inner),
                                                      new NcDbBlockReference(NcGePoint3d(0, 0, 0), anonymousId), lineOn(L"0")});
    // The block has to exist before a reference can carry its id, so the reference to itself is
    // appended in a second step. A walk that did not remember visited definitions would never
    // leave this block.
    const NcDbObjectId loop = addBlock(db, L"Петля", {lineOn(L"0")});
    {
        NcDbBlockTableRecord* record = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(record, loop, NcDb::kForWrite), Nc::eOk);
        auto* self = new NcDbBlockReference(NcGePoint3d(0, 0, 0), loop);
        record->appendNcDbEntity(self);
        self->close();
        record->close();
    }

    const NcDbObjectId outerRef = append(new NcDbBlockReference(NcGePoint3d(0, 0, 0), outer));
    append(new NcDbBlockReference(NcGePoint3d(5, 5, 0), loop));
    auto* polyline = new NcDbPolyline;
    polyline->addVertexAt(0, NcGePoint2d(0, 0));
    polyline->addVertexAt(1, NcGePoint2d(5, 0));
    // Starts at 2 so that the width of 0 read back below can only come from the command.
    polyline->setConstantWidth(2);
    polyline->setLayer(L"Штрих");
    const NcDbObjectId polylineId = append(polyline);
    auto* dotted = lineOn(L"Штрих");
    // An explicit linetype has to survive the move: DOT must not be replaced by the DASHED of the
    // layer the line leaves.
    dotted->setLinetype(L"DOT");
    const NcDbObjectId dottedId = append(dotted);
    const NcDbObjectId byLayerId = append(lineOn(L"Штрих"));
    const NcDbObjectId textId = append(new NcDbText(NcGePoint3d(0, 0, 0), L"план"));
    const NcDbObjectId lockedId = append(lineOn(L"Замок", 3));
    // Without a file name the command stops with a message before it asks for a layer, as the next
    // test shows.
    db->setFilenameInternal(L"/tmp/background.dwg");

    // The handler is queued now and runs while the command waits in its dialog, so it must be set
    // before the call.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Обработка подосновы для проекта"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Выберите слой для сборки подложки:"));
        EXPECT_TRUE(dialog->comboBoxItems().contains(QStringLiteral("Подложка")));
        dialog->setTextValue(QStringLiteral("Подложка"));
        dialog->accept();
    });
    HostTranscript out;
    cmdDrawingBackground();
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("Текущий файл чертежа: /tmp/background.dwg")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Выбранный слой: Подложка")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Количество блоков: ")));

    for (const NcDbObjectId& id : {outerRef, polylineId, textId}) {
        const Look look = lookOf(id);
        EXPECT_EQ(look.layer, QStringLiteral("Подложка"));
        EXPECT_EQ(look.color, 256);
    }
    EXPECT_EQ(lookOf(byLayerId).linetype, QStringLiteral("DASHED"));
    EXPECT_EQ(lookOf(byLayerId).layer, QStringLiteral("Подложка"));
    EXPECT_EQ(lookOf(dottedId).linetype, QStringLiteral("DOT"));
    EXPECT_EQ(lookOf(lockedId).layer, QStringLiteral("Замок"));
    // Both layer and colour of the line on the locked layer stay as drawn; colour 3 also sets it
    // apart from the default 1 of the other lines.
    EXPECT_EQ(lookOf(lockedId).color, 3);
    {
        NcDbPolyline* p = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(p, polylineId, NcDb::kForRead), Nc::eOk);
        double width = -1;
        EXPECT_EQ(p->getConstantWidth(width), Nc::eOk);
        EXPECT_EQ(width, 0);
        p->close();
    }
    // Inside definitions: the nested one, the anonymous one reached through a reference, the self-containing one.
    for (const wchar_t* block : {L"Внутр", L"Внешн", L"*U7", L"Петля"}) {
        for (const NcDbObjectId& id : entitiesOf(db, block)) {
            EXPECT_EQ(lookOf(id).layer, QStringLiteral("Подложка")) << QString::fromWCharArray(block).toStdString();
            EXPECT_EQ(lookOf(id).color, 256);
        }
    }
    EXPECT_EQ(lookOf(entitiesOf(db, L"Внутр").first()).linetype, QStringLiteral("DASHED"));
    // An anonymous definition no other definition refers to is left alone.
    EXPECT_EQ(lookOf(entitiesOf(db, L"*U8").first()).layer, QStringLiteral("0"));
}

// Covers two early exits. The first call has no file name and ends before the dialog, so no answer
// is queued for it; the second has a name, and its dialog is rejected. The line is checked once,
// after both, and must still have its colour 1.
TEST(BackgroundDrawing, NoDrawingFileOrNoLayerChosenChangesNothing)
{
    WorkingDrawing drawing;
    const NcDbObjectId line = append(lineOn(L"0"));
    HostTranscript out;
    cmdDrawingBackground();
    EXPECT_EQ(out.text(), QStringLiteral("Отсутствует открытый чертеж."));
    drawing.db()->setFilenameInternal(L"/tmp/x.dwg");
    HostDialogDriver::instance().answerNext([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    cmdDrawingBackground();
    EXPECT_EQ(lookOf(line).color, 1);
}
