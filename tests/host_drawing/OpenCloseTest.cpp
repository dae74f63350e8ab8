/*
 * These tests pin down how a drawing's objects are opened, changed and closed, and which status
 * answers each refusal. Objects are put in through the fixture's helpers, then reached by id,
 * through the symbol tables, through an object pointer or through a transaction. One rule runs
 * through them all: a writer excludes other opens, so whatever is opened must be closed before a
 * conflicting open. Other cases cover what is refused or skipped, such as locked layers, erased
 * objects, bad or duplicate names and out-of-range colours.
 */
#include "DrawingFixture.h"

#include <QString>

#include <set>

using Open = DrawingTest;

TEST_F(Open, TypedOpenOfAnotherClassFailsWithItsOwnStatus)
{
    const NcDbObjectId lineId = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 0, 0)));
    NcDbBlockReference* ref = nullptr;
    EXPECT_EQ(Nc::eNotThatKindOfClass, ncdbOpenNcDbObject(ref, lineId, NcDb::kForRead));
    // A refused typed open must not hand back a pointer of the wrong class; the caller's pointer
    // stays null.
    EXPECT_EQ(nullptr, ref);
    // A failed open leaves the object free for a write open.
    NcDbCurve* curve = nullptr;
    // A base class is accepted for a derived object: the line opens as a curve, and isKindOf()
    // then tells its real class.
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(curve, lineId, NcDb::kForWrite));
    EXPECT_TRUE(curve->isKindOf(NcDbLine::desc()));
    EXPECT_FALSE(curve->isKindOf(NcDbPolyline::desc()));
    EXPECT_EQ(Nc::eOk, curve->close());
}

TEST_F(Open, OpenConflictsAndClosing)
{
    const NcDbObjectId id = appendToModelSpace(new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 2));
    NcDbCircle *a = nullptr, *b = nullptr, *w = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(a, id, NcDb::kForRead));
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(b, id, NcDb::kForRead));   // several readers are fine
    EXPECT_EQ(Nc::eWasOpenForRead, ncdbOpenNcDbObject(w, id, NcDb::kForWrite));
    a->close();
    b->close();
    // The second close() of the same pointer is answered with a status; the drawing still owns the
    // object, so the pointer outlives its first close.
    EXPECT_EQ(Nc::eWasNotOpen, b->close());
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(w, id, NcDb::kForWrite));
    // One writer shuts out readers and writers alike, whereas a reader shuts out only writers.
    EXPECT_EQ(Nc::eWasOpenForWrite, ncdbOpenNcDbObject(a, id, NcDb::kForRead));
    EXPECT_EQ(Nc::eWasOpenForWrite, ncdbOpenNcDbObject(a, id, NcDb::kForWrite));
    w->close();
}

TEST_F(Open, ErasedAndNullIds)
{
    const NcDbObjectId id = appendToModelSpace(new NcDbPoint(NcGePoint3d(1, 2, 3)));
    NcDbPoint* p = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(p, id, NcDb::kForRead));
    // Erasing is a change, so a read open refuses it and the object stays as it was for the next
    // open.
    EXPECT_EQ(Nc::eNotOpenForWrite, p->erase());
    p->close();
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(p, id, NcDb::kForWrite));
    EXPECT_EQ(Nc::eOk, p->erase());
    p->close();
    EXPECT_TRUE(id.isErased());
    EXPECT_EQ(Nc::eWasErased, ncdbOpenNcDbObject(p, id, NcDb::kForRead));
    // The last argument lets an erased object be opened; without it the same id gives eWasErased,
    // as the line before shows.
    EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(p, id, NcDb::kForRead, true));
    p->close();
    EXPECT_EQ(Nc::eNullObjectId, ncdbOpenNcDbObject(p, NcDbObjectId(), NcDb::kForRead));
    // An id that is not null but belongs to no object has a status of its own, apart from the null
    // one.
    EXPECT_EQ(Nc::eUnknownHandle, ncdbOpenNcDbObject(p, NcDbObjectId(0x7FFFFFFF), NcDb::kForRead));
}

TEST_F(Open, LockedLayerRefusesWriteOpensOnly)
{
    addLayer(L"VELKA_ERROR_SYNC", 1, true);
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 1);
    ASSERT_EQ(Nc::eOk, circle->setLayer(L"VELKA_ERROR_SYNC"));
    const NcDbObjectId id = appendToModelSpace(circle);   // appending is allowed
    NcDbCircle* c = nullptr;
    EXPECT_EQ(Nc::eOnLockedLayer, ncdbOpenNcDbObject(c, id, NcDb::kForWrite));
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(c, id, NcDb::kForRead));
    c->close();

    // Unlocking around the erase works.
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, NcDb::kForRead);
    NcDbLayerTableRecord* layer = nullptr;
    // The lower-case name finds the layer. The record is open in its own right, so the table can
    // be closed before the record is changed.
    ASSERT_EQ(Nc::eOk, layers->getAt(L"velka_error_sync", layer, NcDb::kForWrite));
    layers->close();
    layer->setIsLocked(false);
    layer->close();
    // The layer has to be unlocked and closed first: the same open was refused with eOnLockedLayer
    // above.
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(c, id, NcDb::kForWrite));
    EXPECT_EQ(Nc::eOk, c->erase());
    c->close();
}

TEST_F(Open, StatusValuesAreDistinctAndAvoidThreeAndFive)
{
    const int statuses[] = {Nc::eNotThatKindOfClass, Nc::eWasErased, Nc::eNullObjectId, Nc::eOnLockedLayer,
                            Nc::eKeyNotFound, Nc::eDuplicateRecordName, Nc::eDuplicateKey, Nc::eInvalidInput,
                            Nc::eFileNotFound, Nc::eBadDwgFile, Nc::eFileWriteError, Nc::eWasOpenForWrite,
                            Nc::eWasOpenForRead, Nc::eNotAllowedValue, Nc::eReadOnly, Nc::eInvalidColorIndex};
    std::set<int> seen;
    for (int s : statuses) {
        EXPECT_NE(0, s);
        EXPECT_NE(3, s);
        EXPECT_NE(5, s);
        // insert() gives false in its second part when the value is already in the set, so two
        // statuses sharing a number fail here, with that number printed.
        EXPECT_TRUE(seen.insert(s).second) << s;
    }
    EXPECT_EQ(26, Nc::eKeyNotFound);
}

TEST_F(Open, ModelSpaceIteratesInAppendOrderSkippingErased)
{
    std::vector<NcDbObjectId> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(appendToModelSpace(new NcDbPoint(NcGePoint3d(i, 0, 0))));
    NcDbPoint* p = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(p, ids[2], NcDb::kForWrite));
    p->erase();
    p->close();
    // Of the points 0 to 4 the one at index 2 is erased; the other four keep the order they were
    // appended in.
    EXPECT_EQ((std::vector<NcDbObjectId>{ids[0], ids[1], ids[3], ids[4]}), modelSpaceIds());
}

TEST_F(Open, AppendNeedsWriteOpenAndTakesDatabaseDefaults)
{
    addLayer(L"KVZ_DM");
    NcDbObjectId layerId;
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers);
    layers->getAt(L"KVZ_DM", layerId);
    layers->close();
    // The line made below names no layer, so it takes the current one set here when it is
    // appended.
    ASSERT_EQ(Nc::eOk, db->setClayer(layerId));

    NcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForRead));
    auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
    // A refused append leaves ownership with the caller, which is why the same line can be
    // appended again further down instead of leaking or being deleted twice.
    EXPECT_EQ(Nc::eNotOpenForWrite, ms->appendNcDbEntity(line));
    EXPECT_EQ(nullptr, line->database());   // still the caller's
    ms->close();
    const NcDbObjectId id = appendToModelSpace(line);
    NcDbLine* l = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(l, id, NcDb::kForRead));
    EXPECT_EQ(L"KVZ_DM", l->layer());
    EXPECT_EQ(256, l->colorIndex());
    l->close();
}

TEST_F(Open, EntityPropertiesRefuseBadValues)
{
    // This line is never appended, so the layer name is checked even for an entity outside any
    // drawing.
    NcDbLine line;
    EXPECT_EQ(Nc::eKeyNotFound, line.setLayer(L"NO_SUCH_LAYER"));
    EXPECT_EQ(Nc::eOk, line.setLayer(L"0"));
    // The last index is 10 + 2 * 7 = 24. The two refusals below must leave it in place, so
    // colorIndex() still gives 24 afterwards.
    for (int ci : {0, 1, 3, 5, 7, 256, 10 + 2 * 7})
        EXPECT_EQ(Nc::eOk, line.setColorIndex(ci)) << ci;
    EXPECT_EQ(Nc::eInvalidColorIndex, line.setColorIndex(257));
    EXPECT_EQ(Nc::eInvalidColorIndex, line.setColorIndex(-1));
    EXPECT_EQ(24, line.colorIndex());
    EXPECT_EQ(Nc::eOk, line.setLinetype(L"continuous"));
    // The name is matched ignoring case but kept in the table's own spelling.
    EXPECT_EQ(L"Continuous", line.linetype());
}

TEST_F(Open, SymbolTablesLookUpIgnoringCaseAndRefuseDuplicatesAndBadNames)
{
    addLayer(L"KVZ_TS", 3);
    NcDbLayerTable* layers = nullptr;
    ASSERT_EQ(Nc::eOk, db->getLayerTable(layers, NcDb::kForWrite));
    EXPECT_TRUE(layers->has(L"kvz_ts"));
    EXPECT_FALSE(layers->has(L"KVZ_TSS"));
    auto* dup = new NcDbLayerTableRecord;
    dup->setName(L"Kvz_Ts");
    EXPECT_EQ(Nc::eDuplicateRecordName, layers->add(dup));
    // The table did not take the refused record, so the caller still owns it and has to delete it.
    delete dup;
    auto* bad = new NcDbLayerTableRecord;
    // An empty name, forbidden characters, a leading star and a leading blank are refused by
    // setName() itself; the record is in no table yet.
    for (const wchar_t* name : {L"", L"a<b", L"a/b", L"x:y", L"*U1", L"a?", L"q\"", L" lead"})
        EXPECT_EQ(Nc::eInvalidSymbolTableName, bad->setName(name)) << QString::fromWCharArray(name).toStdString();
    delete bad;
    // Creation order, erased records skipped.
    NcDbLayerTableIterator* it = nullptr;
    layers->newIterator(it);
    std::vector<std::wstring> names;
    for (; !it->done(); it->step()) {
        NcDbLayerTableRecord* r = nullptr;
        ASSERT_EQ(Nc::eOk, it->getRecord(r));
        names.push_back(r->getName());
        r->close();
    }
    // The iterator belongs to the caller. Each record it opened was closed within its own step.
    delete it;
    layers->close();
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"KVZ_TS"}), names);

    NcDbBlockTable* blocks = nullptr;
    db->getBlockTable(blocks);
    NcDbBlockTableRecord* ms = nullptr;
    // The name differs from the usual spelling only in case. Its leading star does not make the
    // block anonymous.
    ASSERT_EQ(Nc::eOk, blocks->getAt(L"*MODEL_SPACE", ms, NcDb::kForRead));
    EXPECT_TRUE(ms->isLayout());
    EXPECT_FALSE(ms->isAnonymous());
    ms->close();
    NcDbBlockTableRecord* missing = nullptr;
    EXPECT_EQ(Nc::eKeyNotFound, blocks->getAt(L"dm_def", missing, NcDb::kForRead));
    blocks->close();
}

TEST_F(Open, ErasedRecordLeavesIteratorAndNameFree)
{
    const NcDbObjectId id = addLayer(L"TEMP");
    NcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(layer, id, NcDb::kForWrite));
    layer->erase();
    layer->close();
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers);
    EXPECT_FALSE(layers->has(L"TEMP"));
    layers->close();
    addLayer(L"TEMP", 2);   // the name can be used again
}

TEST_F(Open, RenamingARecordOntoAnotherNameIsRefused)
{
    const NcDbObjectId id = addLayer(L"KVZ_TS");
    NcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(layer, id, NcDb::kForWrite));
    // Were this rename let through, two records would answer to "0"; the refusal must leave the
    // old name standing.
    EXPECT_EQ(Nc::eDuplicateRecordName, layer->setName(L"0"));
    EXPECT_EQ(L"KVZ_TS", layer->getName());
    // The search for duplicates has to pass over the record itself, or a mere change of case would
    // be refused.
    EXPECT_EQ(Nc::eOk, layer->setName(L"Kvz_Ts"));   // its own name in other letters
    layer->close();
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers);
    NcDbObjectId zero, renamed;
    EXPECT_EQ(Nc::eOk, layers->getAt(L"0", zero));
    EXPECT_NE(id, zero);
    EXPECT_EQ(Nc::eOk, layers->getAt(L"KVZ_TS", renamed));
    EXPECT_EQ(id, renamed);
    layers->close();
}

TEST_F(Open, TypedTableIteratorsAreOfTheirOwnClass)
{
    NcDbLayerTable* layers = nullptr;
    ASSERT_EQ(Nc::eOk, db->getLayerTable(layers));
    NcDbLayerTableIterator* it = nullptr;
    ASSERT_EQ(Nc::eOk, layers->newIterator(it));
    NcDbSymbolTableIterator* base = it;
    // The iterator must really be an object of the derived class, not a base one cast to it: the
    // dynamic_cast from the base pointer would then give null.
    EXPECT_EQ(it, dynamic_cast<NcDbLayerTableIterator*>(base));
    NcDbLayerTableRecord* zero = nullptr;
    ASSERT_EQ(Nc::eOk, it->getRecord(zero));
    EXPECT_EQ(L"0", zero->getName());
    zero->close();
    delete it;
    layers->close();
}

TEST_F(Open, ObjectPointerClosesOnScopeExit)
{
    const NcDbObjectId id = appendToModelSpace(new NcDbPoint(NcGePoint3d(1, 1, 0)));
    {
        // The inner block matters: the pointer's destructor closes the point, and without that the
        // opens below would fail with eWasOpenForWrite.
        NcDbObjectPointer<NcDbPoint> p(id, NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, p.openStatus());
        p->setPosition(NcGePoint3d(5, 5, 0));
    }
    NcDbObjectPointer<NcDbLine> wrong(id, NcDb::kForRead);
    EXPECT_EQ(Nc::eNotThatKindOfClass, wrong.openStatus());
    // The failed pointer above is still in scope but holds nothing open, so a write open succeeds.
    NcDbObjectPointer<NcDbPoint> again(id, NcDb::kForWrite);
    ASSERT_EQ(Nc::eOk, again.openStatus());
    EXPECT_EQ(5, again->position().x);
}

TEST_F(Open, TransactionsCloseWhatTheyOpened)
{
    const NcDbObjectId id = appendToModelSpace(new NcDbPoint(NcGePoint3d(1, 1, 0)));
    NcDbTransactionManager* tm = db->transactionManager();
    tm->startTransaction();
    NcDbObject* o = nullptr;
    ASSERT_EQ(Nc::eOk, tm->getObject(o, db->blockTableId(), NcDb::kForRead));
    ASSERT_EQ(Nc::eOk, tm->getObject(o, id, NcDb::kForWrite));
    // Neither object is closed by hand. Ending the transaction does it, and the write open below
    // would be refused if the point were still open.
    tm->endTransaction();
    NcDbPoint* p = nullptr;
    EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(p, id, NcDb::kForWrite));
    p->close();
}
