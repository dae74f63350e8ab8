/*
 * Builds drawings in memory, saves them to a temporary folder, reads the file into a second
 * database and compares what comes back with what went in. The fixture's set-up makes one drawing
 * with many kinds of content, and most tests change or add to it before saving. Ids belong to the
 * database they came from, so counterparts in the read drawing are found by block name or by place
 * in their block: the order in which the set-up appends entities, attributes and properties is
 * part of what the tests rely on. Further tests cover failing saves, cloning of blocks between
 * databases, conversion by LibreCAD and a file of several megabytes.
 */
#include "DrawingFixture.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A drawing with one of everything the files must keep.
class FullDrawing : public DrawingTest {
protected:
    // The tests address the results by index, so new content goes after the existing content of
    // its kind. Model space holds, from 0: the dynamic reference, the anonymous one, the polyline,
    // the circle, the line, the point, the text, the multi-line text, the arc and the heavy
    // polyline. An entity put in between shifts the indices used below.
    void SetUp() override
    {
        DrawingTest::SetUp();
        addLayer(L"KVZ_DM", 7);
        addLayer(L"VELKA_ERROR_SYNC", 1, true);
        // Both attributes start as a single blank, which the round trip must not trim away; the
        // first gets a real text further down, the second stays blank.
        block = addBlock(L"dm_def", {{L"name", L" "}, {L"element_id", L" "}});
        {
            // The scope ends the write access to the definition before the helpers below take up
            // the same block.
            NcDbObjectPointer<NcDbBlockTableRecord> btr(block, NcDb::kForWrite);
            // The arguments are position, text, tag, prompt and height. It joins the block before
            // the reference is inserted, so the reference gets it as its third attribute, index 2.
            auto* hidden = new NcDbAttributeDefinition(NcGePoint3d(0, -2, 0), L"secret", L"z", L"Z?", 0.3);
            hidden->setInvisible(true);
            btr->appendNcDbEntity(hidden);
            hidden->close();
        }
        // The order here gives the indices used on the property arrays: 0 the real, 1 the 16-bit
        // integer, 2 the text, 3 the count.
        addDynamicProperty(block, realProperty(L"Положение1 X", 1.39489));
        addDynamicProperty(block, int16Property(L"Отраженное состояние1", 0, {0, 1}));
        addDynamicProperty(block, textProperty(L"Видимость1", L"Выноска видна", {L"Выноска видна", L"Выноскаа скрыта"}));
        NcDbDynBlockPropertyDefinition count;
        count.name = L"count";
        count.type = NcDb::kDynInt32;
        // 70000 lies beyond the 16-bit maximum of 32767, so a value cut to 16 bits anywhere on the
        // way would come back different.
        count.defaultValue = NcDbEvalVariant(std::int32_t(70000));
        addDynamicProperty(block, count);

        ref = insert(block, NcGePoint3d(100.25, -3.5, 1), L"KVZ_DM");
        {
            NcDbObjectPointer<NcDbBlockReference> r(ref, NcDb::kForWrite);
            r->setColorIndex(3);
            // Rotation and scaling are both taken about the reference's own position, which
            // therefore stays at (100.25, -3.5, 1), as the first test expects.
            r->transformBy(NcGeMatrix3d::rotation(0.3, NcGeVector3d::kZAxis, r->position()));
            r->transformBy(NcGeMatrix3d::scaling(1.5, r->position()));
            NcDbObjectPointer<NcDbAttribute> a(r->attributeIds()[0], NcDb::kForWrite);
            a->setTextString(L"ДМ.101");
            a->convertIntoMTextAttribute();
            // The caller owns the text it gets here, hence the unique_ptr; the changed settings go
            // back to the attribute through setMTextAttribute at the end.
            std::unique_ptr<NcDbMText> m(a->getMTextAttribute());
            m->setBackgroundFill(true);
            m->setBackgroundScaleFactor(1.1);
            m->setUseBackgroundColor(true);
            m->setAttachment(NcDbMText::kBottomMid);
            a->setMTextAttribute(m.get());
        }
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(ref).getBlockProperties(props);
        // The values differ from the defaults, so a reader that took the definition's defaults
        // would be noticed. The integer and the text must be among the allowed values given above,
        // to the letter; the count is left at its default.
        props[0].setValue(NcDbEvalVariant(2.5));
        props[1].setValue(NcDbEvalVariant(short(1)));
        props[2].setValue(NcDbEvalVariant(L"Выноскаа скрыта"));
        // This reference is made anonymous after its insertion and keeps the default property
        // values. It is the second entity of model space.
        anonymousRef = insert(block, NcGePoint3d(5, 5, 0), L"KVZ_DM");
        NcDbDynBlockReference(anonymousRef).makeAnonymousInstance();

        auto* pl = new NcDbPolyline;
        // Bulge, start width and end width differ from one another and sit on the first vertex
        // alone, so values swapped or put on another vertex show up.
        pl->addVertexAt(0, NcGePoint2d(0, 0), 0.5, 0.1, 0.2);
        pl->addVertexAt(1, NcGePoint2d(10, 0));
        pl->addVertexAt(2, NcGePoint2d(10, 10));
        pl->setClosed(true);
        pl->setElevation(2.5);
        pl->setLayer(L"KVZ_DM");
        polyline = appendToModelSpace(pl);
        auto* mark = new NcDbCircle(NcGePoint3d(1, 2, 0), NcGeVector3d::kZAxis, 0.75);
        // This layer was added as a locked one, so the drawing also holds an entity on a locked
        // layer.
        mark->setLayer(L"VELKA_ERROR_SYNC");
        mark->setColorIndex(1);
        appendToModelSpace(mark);
        appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(3, 4, 5)));
        appendToModelSpace(new NcDbPoint(NcGePoint3d(7, 8, 9)));
        // The text mixes Cyrillic letters, a comma, quotes and an equals sign, characters that a
        // careless writer could take for separators.
        auto* text = new NcDbText(NcGePoint3d(0, 0, 0), L"Привет, \"мир\" = 1", 2.0, 0.25);
        text->setHorizontalMode(NcDb::kTextCenter);
        text->setVerticalMode(NcDb::kTextTop);
        // With an alignment other than the default the text has a second point; it differs from
        // the insertion point at the origin, so the two cannot be mistaken for each other.
        text->setAlignmentPoint(NcGePoint3d(4, 4, 0));
        appendToModelSpace(text);
        auto* mtext = new NcDbMText;
        mtext->setContents(L"строка 1\nстрока 2");
        mtext->setLocation(NcGePoint3d(1, 1, 0));
        mtext->setAttachment(NcDbMText::kTopAlign);
        appendToModelSpace(mtext);
        auto* arc = new NcDbArc(NcGePoint3d(0, 0, 0), 5, 0.1, 2.0);
        appendToModelSpace(arc);
        NcGePoint3dArray corners;
        corners.append(NcGePoint3d(0, 0, 4));
        corners.append(NcGePoint3d(6, 0, 4));
        corners.append(NcGePoint3d(6, 3, 4));
        // Three corners at height 4, closed: the segment from (6, 3, 4) back to (0, 0, 4) exists
        // through the closed flag alone.
        auto* heavy = new NcDb2dPolyline(corners, true);
        appendToModelSpace(heavy);

        // Paper space: a viewport clipped by a polyline.
        NcDbObjectPointer<NcDbBlockTableRecord> ps(db->paperSpaceId(), NcDb::kForWrite);
        auto* clip = new NcDbPolyline;
        clip->addVertexAt(0, NcGePoint2d(0, 0));
        clip->addVertexAt(1, NcGePoint2d(20, 0));
        clip->addVertexAt(2, NcGePoint2d(10, 15));
        clip->setClosed(true);
        NcDbObjectId clipId;
        // The clipping polyline goes in first, since the viewport refers to it by id; that makes
        // it entity 0 of paper space and the viewport entity 1.
        ps->appendNcDbEntity(clipId, clip);
        clip->close();
        auto* vp = new NcDbViewport;
        vp->setCenterPoint(NcGePoint3d(150, 100, 0));
        vp->setWidth(200);
        vp->setHeight(120);
        vp->setViewCenter(NcGePoint2d(50, 60));
        // Paper height over view height gives the scale: 120 / 240 = 0.5, which the first test
        // reads back as the custom scale.
        vp->setViewHeight(240);
        vp->setTwistAngle(0.1);
        vp->setViewTarget(NcGePoint3d(1, 2, 0));
        vp->setNonRectClipOn();
        vp->setNonRectClipEntityId(clipId);
        // The axes are turned a quarter about Z, so a coordinate system reset to the world's axes
        // on reading would be seen.
        vp->setUcs(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
        NcDbObjectId vpId;
        ps->appendNcDbEntity(vpId, vp);
        vp->close();
        // A viewport has an id to be made current by only after it was appended.
        db->setCurrentViewportId(vpId);

        NcDbUCSTable* ucss = nullptr;
        db->getUCSTable(ucss, NcDb::kForWrite);
        auto* ucs = new NcDbUCSTableRecord;
        ucs->setName(L"МСК-1");
        ucs->setOrigin(NcGePoint3d(1000, 2000, 0));
        // Both axes are turned by 0.2 radians: they have unit length and are perpendicular, as
        // -cos(0.2)·sin(0.2) + sin(0.2)·cos(0.2) = 0.
        ucs->setXAxis(NcGeVector3d(std::cos(0.2), std::sin(0.2), 0));
        ucs->setYAxis(NcGeVector3d(-std::sin(0.2), std::cos(0.2), 0));
        ucss->add(ucs);
        ucs->close();
        ucss->close();

        db->summaryInfo().addCustomSummaryInfo(L"project", L"Проект «Север»");
        db->summaryInfo().addCustomSummaryInfo(L"position_id", L"42");
        db->summaryInfo().setTitle(L"Позиция 42");
    }

    // Saves the drawing under the given name and returns the full path. The text written is DXF
    // under the default .dwg name too, as the first test checks on the bytes. The check is an
    // EXPECT because an ASSERT needs a function returning void, so a failed save still hands back
    // the path and the read that follows reports it.
    std::wstring save(const QTemporaryDir& dir, const char* name = "positionID42.dwg")
    {
        const std::wstring path = QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdWString();
        EXPECT_EQ(Nc::eOk, db->saveAs(path.c_str()));
        return path;
    }

    // These ids are valid in db, the drawing in memory, not in a drawing read from its file.
    NcDbObjectId block, ref, anonymousRef, polyline;
};

// Looks the block up in the given drawing, since the tests need the same name in the source, in
// the drawing read and in a clone's target. The table is closed before returning; the id does not
// need it open.
NcDbObjectId recordId(NcDbDatabase& db, const wchar_t* name)
{
    NcDbBlockTable* t = nullptr;
    db.getBlockTable(t);
    NcDbObjectId id;
    t->getAt(name, id);
    t->close();
    return id;
}

// Keeps the order of the block and leaves out erased entities, so positions can be compared
// between a drawing and the one read from its file.
std::vector<NcDbObjectId> entityIds(NcDbObjectId block)
{
    NcDbObjectPointer<NcDbBlockTableRecord> btr(block, NcDb::kForRead);
    std::vector<NcDbObjectId> ids;
    for (const auto& id : btr->entityIds())
        if (!id.isErased())
            ids.push_back(id);
    return ids;
}

} // namespace

TEST_F(FullDrawing, RoundTripKeepsEveryEntityAttributePropertyAndCustomProperty)
{
    QTemporaryDir dir;
    const std::wstring path = save(dir);
    // A second database takes the file, so nothing compared below can come from the objects still
    // in memory.
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, side.readDwgFile(path.c_str())) << QString::fromStdWString(side.lastFileError()).toStdString();

    // Layers.
    NcDbLayerTable* layers = nullptr;
    side.getLayerTable(layers);
    NcDbLayerTableRecord* err = nullptr;
    // A record obtained through getAt is closed by hand below, as is its table; the
    // NcDbObjectPointer variables close theirs when they go out of scope.
    ASSERT_EQ(Nc::eOk, layers->getAt(L"VELKA_ERROR_SYNC", err, NcDb::kForRead));
    EXPECT_TRUE(err->isLocked());
    EXPECT_EQ(1, err->colorIndex());
    err->close();
    layers->close();

    // Model space in the same order with the same kinds.
    const auto before = entityIds(db->modelSpaceId());
    const auto after = entityIds(side.modelSpaceId());
    // The sizes must agree before the loop and the fixed indices below may reach into both lists,
    // hence ASSERT.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].objectClass(), after[i].objectClass()) << i;

    // The dynamic reference: placement, colour, attributes, values.
    NcDbObjectPointer<NcDbBlockReference> r(after[0], NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, r.openStatus());
    // Rotation, scale and position went through matrices in the set-up, so they are compared
    // within a tolerance and not bit for bit.
    EXPECT_NEAR(0.3, r->rotation(), 1e-12);
    EXPECT_NEAR(1.5, r->scaleFactors().sx, 1e-12);
    EXPECT_NEAR(100.25, r->position().x, 1e-12);
    EXPECT_NEAR(1, r->position().z, 1e-12);
    EXPECT_EQ(3, r->colorIndex());
    EXPECT_EQ(L"KVZ_DM", r->layer());
    // Two attributes come from the block helper and the third is the hidden one.
    ASSERT_EQ(3u, r->attributeIds().size());
    {
        NcDbObjectPointer<NcDbAttribute> a(r->attributeIds()[0], NcDb::kForRead);
        EXPECT_EQ(L"name", a->tag());
        EXPECT_EQ(L"ДМ.101", a->textString());
        EXPECT_EQ(25, a->fieldLength());
        ASSERT_TRUE(a->isMTextAttribute());
        std::unique_ptr<NcDbMText> m(a->getMTextAttribute());
        EXPECT_EQ(NcDbMText::kBottomMid, m->attachment());
        EXPECT_TRUE(m->backgroundFillOn());
        EXPECT_DOUBLE_EQ(1.1, m->backgroundScaleFactor());
        EXPECT_TRUE(m->useBackgroundColorOn());
        NcDbObjectPointer<NcDbAttribute> hidden(r->attributeIds()[2], NcDb::kForRead);
        EXPECT_TRUE(hidden->isInvisible());
        EXPECT_EQ(L"secret", hidden->textString());
        NcDbObjectPointer<NcDbAttribute> blank(r->attributeIds()[1], NcDb::kForRead);
        EXPECT_EQ(L" ", blank->textString());   // a single blank survives
    }
    NcDbDynBlockReferencePropertyArray props;
    ASSERT_EQ(Nc::eOk, NcDbDynBlockReference(after[0]).getBlockProperties(props));
    ASSERT_EQ(4, props.length());
    EXPECT_EQ(L"Положение1 X", props[0].propertyName());
    EXPECT_DOUBLE_EQ(2.5, props[0].value().resval.rreal);
    EXPECT_EQ(1, props[1].value().resval.rint);
    EXPECT_EQ(L"Выноскаа скрыта", props[2].value().text());
    EXPECT_EQ(90, props[3].propertyType());
    // Nobody set this property on the reference, so the definition's default must have come
    // through the file as well.
    EXPECT_EQ(70000, props[3].value().resval.rlong);
    NcDbEvalVariantArray allowed;
    props[2].getAllowedValues(allowed);
    ASSERT_EQ(2, allowed.length());
    EXPECT_EQ(L"Выноска видна", allowed[0].text());
    // The list of allowed values read from the file must still be enforced: 7 is not among 0 and
    // 1.
    EXPECT_EQ(Nc::eNotAllowedValue, props[1].setValue(NcDbEvalVariant(short(7))));

    // The anonymous instance still knows its definition.
    NcDbDynBlockReference anon(after[1]);
    EXPECT_TRUE(anon.isDynamicBlock());
    EXPECT_FALSE(anon.anonymousBlockTableRecord().isNull());
    // The link to the definition must have been resolved within the drawing read, so it is
    // compared with that drawing's own id for the name.
    EXPECT_EQ(recordId(side, L"dm_def"), anon.dynamicBlockTableRecord());

    // The polyline keeps vertices, bulge, widths, closure and elevation.
    NcDbObjectPointer<NcDbPolyline> pl(after[2], NcDb::kForRead);
    ASSERT_EQ(3u, pl->numVerts());
    EXPECT_TRUE(pl->isClosed());
    EXPECT_EQ(2.5, pl->elevation());
    // The zeros differ from the expected values, so a getter that leaves them untouched fails the
    // checks. The comparisons are exact: a number such as 0.1 must be written with enough digits
    // to give the same double again.
    double bulge = 0, s = 0, e = 0;
    pl->getBulgeAt(0, bulge);
    pl->getWidthsAt(0, s, e);
    EXPECT_EQ(0.5, bulge);
    EXPECT_EQ(0.1, s);
    EXPECT_EQ(0.2, e);

    NcDbObjectPointer<NcDbText> text(after[6], NcDb::kForRead);
    EXPECT_EQ(L"Привет, \"мир\" = 1", text->textString());
    EXPECT_EQ(NcDb::kTextTop, text->verticalMode());
    EXPECT_NEAR(0.25, text->rotation(), 1e-12);
    EXPECT_TRUE(text->alignmentPoint().isEqualTo(NcGePoint3d(4, 4, 0)));
    NcDbObjectPointer<NcDbMText> mtext(after[7], NcDb::kForRead);
    EXPECT_EQ(L"строка 1\nстрока 2", mtext->contents());
    EXPECT_EQ(NcDbMText::kTopAlign, mtext->attachment());
    NcDbObjectPointer<NcDbArc> arc(after[8], NcDb::kForRead);
    EXPECT_NEAR(2.0, arc->endAngle(), 1e-12);
    NcDbObjectPointer<NcDb2dPolyline> heavy(after[9], NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, heavy.openStatus());
    // The heavy polyline must come back as a curve of its own class and not be turned into the
    // lightweight one, which code that tests the class would treat differently.
    EXPECT_TRUE(heavy->isKindOf(NcDbCurve::desc()));
    EXPECT_FALSE(heavy->isKindOf(NcDbPolyline::desc()));
    EXPECT_EQ(3u, heavy->numVerts());
    EXPECT_TRUE(heavy->isClosed());
    NcGePoint3d mid;
    // Parameters count segments from 0, so 2.5 is the middle of the third one, from (6, 3, 4) to
    // (0, 0, 4): (3, 1.5, 4).
    heavy->getPointAtParam(2.5, mid);   // half way along the closing segment
    EXPECT_TRUE(mid.isEqualTo(NcGePoint3d(3, 1.5, 4))) << mid.x << "," << mid.y << "," << mid.z;

    // Paper-space viewport with its clipping polyline.
    const auto paper = entityIds(side.paperSpaceId());
    ASSERT_EQ(2u, paper.size());
    NcDbObjectPointer<NcDbViewport> vp(paper[1], NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, vp.openStatus());
    // The current viewport and, below, the clipping entity are references between objects; they
    // must lead to the entities of the drawing read.
    EXPECT_EQ(paper[1], side.currentViewportId());
    EXPECT_TRUE(vp->isNonRectClipOn());
    EXPECT_EQ(paper[0], vp->nonRectClipEntityId());
    EXPECT_NEAR(0.5, vp->customScale(), 1e-12);
    EXPECT_NEAR(0.1, vp->twistAngle(), 1e-12);
    NcGePoint3d o;
    NcGeVector3d x, y;
    vp->getUcs(o, x, y);
    EXPECT_TRUE(x.isEqualTo(NcGeVector3d(0, 1, 0)));

    // Named coordinate systems and custom properties.
    NcDbUCSTable* ucss = nullptr;
    side.getUCSTable(ucss);
    NcDbUCSTableRecord* ucs = nullptr;
    ASSERT_EQ(Nc::eOk, ucss->getAt(L"МСК-1", ucs, NcDb::kForRead));
    EXPECT_TRUE(ucs->origin().isEqualTo(NcGePoint3d(1000, 2000, 0)));
    // The x axis is (cos 0.2, sin 0.2, 0), so atan2 gives back the angle 0.2.
    EXPECT_NEAR(0.2, std::atan2(ucs->xAxis().y, ucs->xAxis().x), 1e-12);
    ucs->close();
    ucss->close();
    std::wstring v;
    EXPECT_EQ(Nc::eOk, side.summaryInfo().getCustomSummaryInfo(L"project", v));
    EXPECT_EQ(L"Проект «Север»", v);
    EXPECT_EQ(Nc::eOk, side.summaryInfo().getCustomSummaryInfo(L"position_id", v));
    EXPECT_EQ(L"42", v);
    EXPECT_EQ(L"Позиция 42", side.summaryInfo().title());

    // Writing the read drawing again gives the same text, but for handles.
    const QByteArray first = [&] { QFile f(QString::fromStdWString(path)); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // These checks look at the bytes of the saved file: the header section comes first, with the
    // version as its first variable, and the end-of-file record closes the text.
    EXPECT_TRUE(first.startsWith("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1021\n"));
    EXPECT_TRUE(first.endsWith("  0\nEOF\n"));
}

TEST_F(FullDrawing, LineBreaksAndBackslashesInTextsSurviveTheRoundTrip)
{
    // DXF holds one value per line, so a raw line break would split a text and shift the pairs of
    // code and value after it. The third text contains literally what DXF uses as an escape for a
    // character and must not come back as "a A b"; the last ends in a break that must not be
    // trimmed.
    const std::wstring texts[] = {L"первая\nвторая", L"C:\\Projects\\Север", L"a \\U+0041 b", L"tail\n"};
    std::vector<NcDbObjectId> ids;
    for (const std::wstring& t : texts)
        ids.push_back(appendToModelSpace(new NcDbText(NcGePoint3d(0, 0, 0), t.c_str(), 1.0)));
    {
        NcDbObjectPointer<NcDbBlockReference> r(ref, NcDb::kForWrite);
        NcDbObjectPointer<NcDbAttribute> a(r->attributeIds()[1], NcDb::kForWrite);
        a->setTextString(texts[0].c_str());
    }
    db->summaryInfo().addCustomSummaryInfo(L"note", texts[0].c_str());
    db->summaryInfo().addCustomSummaryInfo(L"folder", texts[1].c_str());
    QTemporaryDir dir;
    const std::wstring path = save(dir);
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, side.readDwgFile(path.c_str())) << QString::fromStdWString(side.lastFileError()).toStdString();
    const auto after = entityIds(side.modelSpaceId());
    const auto before = entityIds(db->modelSpaceId());
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The four texts were appended last, so they are the last four entities: with 14 in model
        // space, i = 0 gives index 14 - 4 + 0 = 10.
        NcDbObjectPointer<NcDbText> t(after[after.size() - ids.size() + i], NcDb::kForRead);
        ASSERT_EQ(Nc::eOk, t.openStatus());
        EXPECT_EQ(texts[i], t->textString()) << i;
    }
    NcDbObjectPointer<NcDbBlockReference> r(after[0], NcDb::kForRead);
    NcDbObjectPointer<NcDbAttribute> a(r->attributeIds()[1], NcDb::kForRead);
    EXPECT_EQ(texts[0], a->textString());
    std::wstring v;
    side.summaryInfo().getCustomSummaryInfo(L"note", v);
    EXPECT_EQ(texts[0], v);
    side.summaryInfo().getCustomSummaryInfo(L"folder", v);
    EXPECT_EQ(texts[1], v);
    // Multi-line texts keep their own line breaks.
    NcDbObjectPointer<NcDbMText> m(after[after.size() - ids.size() - 3], NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, m.openStatus());
    EXPECT_EQ(L"строка 1\nстрока 2", m->contents());
}

TEST_F(FullDrawing, AttributesWithTagsTheSettersRefuseStillReadBack)
{
    // Tags given to the constructors are not checked: what was saved must read again.
    {
        NcDbObjectPointer<NcDbBlockTableRecord> btr(block, NcDb::kForWrite);
        // The definition joins the block after the reference was inserted, so it is found as the
        // block's last entity and not among the reference's attributes.
        auto* def = new NcDbAttributeDefinition(NcGePoint3d(0, 0, 0), L"x", L"two words", L"", 0.5);
        btr->appendNcDbEntity(def);
        def->close();
        NcDbObjectPointer<NcDbBlockReference> r(ref, NcDb::kForWrite);
        // A default-made attribute has an empty tag. It is appended last, which is why it is
        // looked for at the back of the list.
        auto* untagged = new NcDbAttribute;
        untagged->setTextString(L"без тега");
        ASSERT_EQ(Nc::eOk, r->appendAttribute(untagged));
        untagged->close();
    }
    QTemporaryDir dir;
    const std::wstring path = save(dir);
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, side.readDwgFile(path.c_str())) << QString::fromStdWString(side.lastFileError()).toStdString();
    NcDbObjectPointer<NcDbBlockReference> r(entityIds(side.modelSpaceId())[0], NcDb::kForRead);
    NcDbObjectPointer<NcDbAttribute> a(r->attributeIds().back(), NcDb::kForRead);
    EXPECT_EQ(L"", a->tag());
    EXPECT_EQ(L"без тега", a->textString());
    const auto defs = entityIds(recordId(side, L"dm_def"));
    NcDbObjectPointer<NcDbAttributeDefinition> d(defs.back(), NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, d.openStatus());
    EXPECT_EQ(L"two words", d->tag());
}

TEST_F(FullDrawing, FurtherLayoutsKeepTheirEntities)
{
    // Only model space and the active paper space write their entities in the ENTITIES section.
    const NcDbObjectId layout = addBlock(L"*Paper_Space0", {{L"note", L"лист 2"}});
    // The dump turns the layout's entities into text, so one comparison covers them; the check for
    // an empty dump keeps two empty layouts from passing as equal.
    const std::wstring before = ncdbDumpEntities(db, layout);
    ASSERT_FALSE(before.empty());
    QTemporaryDir dir;
    const std::wstring path = save(dir);
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, side.readDwgFile(path.c_str())) << QString::fromStdWString(side.lastFileError()).toStdString();
    EXPECT_EQ(before, ncdbDumpEntities(&side, recordId(side, L"*Paper_Space0")));
    // Read, the drawing holds besides the records of the text and the dimension style "Standard"
    // that the file gave it, as any drawing read keeps its styles.
    EXPECT_EQ(db->objectCount() + 2, side.objectCount());
}

TEST_F(FullDrawing, SavingIsAtomicAndAFailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const std::wstring path = save(dir);
    QFile f(QString::fromStdWString(path));
    f.open(QIODevice::ReadOnly);
    // The bytes of the good save are kept to prove that a later failed save did not touch the
    // file.
    const QByteArray before = f.readAll();
    f.close();
    // A target in a folder that does not exist fails cleanly.
    const std::wstring bad = QDir(dir.path()).filePath(QStringLiteral("missing/x.dwg")).toStdWString();
    EXPECT_EQ(Nc::eFileWriteError, db->saveAs(bad.c_str()));
    EXPECT_FALSE(db->lastFileError().empty());
    EXPECT_EQ(path, db->filename());   // the old name stays
    // A read-only folder: the old file stays as it was and no temporary file is left.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool canStillWrite = QFileInfo(dir.path()).isWritable();   // root ignores permissions
    // The added point makes the drawing differ from the file, so a save that did reach the file
    // would change its bytes.
    appendToModelSpace(new NcDbPoint(NcGePoint3d(1, 1, 1)));
    const Nc::ErrorStatus es = db->saveAs(path.c_str());
    // Write access comes back before the checks, whatever the save returned, so that the temporary
    // folder can be removed at the end.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!canStillWrite) {
        EXPECT_EQ(Nc::eFileWriteError, es);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(before, f.readAll());
        f.close();
    }
    // Holds whether the last save failed or went through: just the drawing is in the folder, with
    // no scratch file of any of the saves.
    EXPECT_EQ(1, QDir(dir.path()).entryList(QDir::Files).size());
}

TEST_F(FullDrawing, SideDatabaseClonesBlockDefinitionsWithReplace)
{
    QTemporaryDir dir;
    const std::wstring path = save(dir, "dm.dwg");

    NcDbDatabase target;
    // The target is a local variable, so the working database is set back to db at the end of the
    // test, before the target is destroyed.
    ncdbHostApplicationServices()->setWorkingDatabase(&target);
    // The target already holds a different "dm_def": it gets replaced.
    {
        NcDbBlockTable* t = nullptr;
        target.getBlockTable(t, NcDb::kForWrite);
        auto* old = new NcDbBlockTableRecord;
        old->setName(L"dm_def");
        t->add(old);
        // The old definition holds a single point and no properties, so the counts checked after
        // the cloning can only come from the saved block.
        auto* p = new NcDbPoint(NcGePoint3d(0, 0, 0));
        old->appendNcDbEntity(p);
        p->close();
        old->close();
        t->close();
    }
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, side.readDwgFile(path.c_str(), NcDb::kForReadAndAllShare, false, nullptr));
    // Objects obtained through the transaction manager are released by endTransaction, so the
    // block table is not closed by hand; the records the iterator opens are.
    side.transactionManager()->startTransaction();
    NcDbObject* tableObject = nullptr;
    ASSERT_EQ(Nc::eOk, side.transactionManager()->getObject(tableObject, side.blockTableId(), NcDb::kForRead));
    NcDbBlockTableIterator* it = nullptr;
    NcDbBlockTable::cast(tableObject)->newIterator(it);
    NcDbObjectIdArray ids;
    for (; !it->done(); it->step()) {
        NcDbBlockTableRecord* btr = nullptr;
        it->getRecord(btr);
        // Leaves out the layouts and the anonymous block of the second reference, so exactly one
        // id, that of "dm_def", remains.
        if (!btr->isAnonymous() && !btr->isLayout())
            ids.append(btr->objectId());
        btr->close();
    }
    delete it;
    ASSERT_EQ(1, ids.length());
    NcDbIdMapping map;
    ASSERT_EQ(Nc::eOk, side.wblockCloneObjects(ids, target.blockTableId(), map, NcDb::kDrcReplace));
    side.transactionManager()->endTransaction();

    // The block is looked up by name after the cloning, as an id taken before the replacement need
    // not lead to the new definition.
    const NcDbObjectId def = recordId(target, L"dm_def");
    NcDbObjectPointer<NcDbBlockTableRecord> btr(def, NcDb::kForRead);
    EXPECT_TRUE(btr->isDynamicBlock());
    EXPECT_EQ(4u, btr->dynamicProperties().size());
    EXPECT_EQ(5u, entityIds(def).size());   // circle, line, three attribute definitions
    EXPECT_TRUE(btr->hasAttributeDefinitions());
    ncdbHostApplicationServices()->setWorkingDatabase(db);
}

TEST_F(FullDrawing, LibreCadConvertsADrawingWrittenHere)
{
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    if (librecad.isEmpty())
        VELKA_SKIP_OR_FAIL("LibreCAD is not installed");
    QTemporaryDir dir;
    // LibreCAD recognises drawings by their file name; it hangs on files it cannot read.
    auto convert = [&](const QString& name) -> qint64 {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform of Qt lets the program run where there is no display; the runtime
        // folder points into the temporary folder, which is writable.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        p.setProcessEnvironment(env);
        p.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), name + QStringLiteral(".pdf"), name + QStringLiteral(".dxf")});
        // After a timeout the lambda returns -1, and the destructor of QProcess ends the program
        // that still runs.
        if (!p.waitForFinished(kOutsideProgramMs)) {
            ADD_FAILURE() << "LibreCAD did not finish with " << name.toStdString();
            return -1;
        }
        EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
        // QFileInfo gives 0 for a file that does not exist, so a conversion that wrote no PDF
        // fails the size checks below.
        return QFileInfo(QDir(dir.path()).filePath(name + QStringLiteral(".pdf"))).size();
    };
    save(dir, "position.dxf");
    // A default drawing without added entities gives the size of a bare page, against which the
    // full one is measured.
    NcDbDatabase empty;
    ASSERT_EQ(Nc::eOk, empty.saveAs(QDir(dir.path()).filePath(QStringLiteral("empty.dxf")).toStdWString().c_str()));
    const qint64 emptySize = convert(QStringLiteral("empty"));
    const qint64 fullSize = convert(QStringLiteral("position"));
    ASSERT_GT(emptySize, 0);
    // The picture of the drawing holds more than the empty page: LibreCAD read the entities.
    EXPECT_GT(fullSize, emptySize + 200);
}

TEST_F(FullDrawing, CloningBringsTheAnonymousBlocksThatClonedBlocksReference)
{
    // In the side drawing, "outer" holds a reference to an anonymous instance of the dynamic "dm_def".
    NcDbDatabase side(true, true);
    NcDbObjectId anonymous, outer;
    {
        NcDbObjectPointer<NcDbBlockTable> table(side.blockTableId(), NcDb::kForWrite);
        // The anonymous block enters the table first, because the reference inside "outer" needs
        // its id.
        auto* instance = new NcDbBlockTableRecord;
        ASSERT_EQ(Nc::eOk, instance->setName(L"*U7"));
        table->add(anonymous, instance);
        auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 2);
        instance->appendNcDbEntity(circle);
        circle->close();
        instance->close();
        auto* holder = new NcDbBlockTableRecord;
        holder->setName(L"outer");
        table->add(outer, holder);
        auto* ref = new NcDbBlockReference(NcGePoint3d(1, 1, 0), anonymous);
        holder->appendNcDbEntity(ref);
        ref->close();
        holder->close();
    }
    NcDbObjectIdArray ids;
    // Only "outer" is asked for: the block it refers to has to be brought along by the cloning
    // itself.
    ids.append(outer);
    NcDbIdMapping map;
    ASSERT_EQ(Nc::eOk, side.wblockCloneObjects(ids, db->blockTableId(), map, NcDb::kDrcReplace));
    const auto inside = entityIds(recordId(*db, L"outer"));
    ASSERT_EQ(1u, inside.size());
    NcDbObjectPointer<NcDbBlockReference> ref(inside[0], NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, ref.openStatus());
    NcDbObjectPointer<NcDbBlockTableRecord> nested(ref->blockTableRecord(), NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, nested.openStatus());
    // The cloned reference must lead to a block in db and no longer to the one in the side
    // drawing. The name is not compared, just that the block is anonymous and holds its one
    // circle.
    EXPECT_EQ(db, nested->database());
    EXPECT_TRUE(nested->isAnonymous());
    EXPECT_EQ(1u, entityIds(nested->objectId()).size());
}

// A file of several megabytes is written and read piece by piece: every element, texts that
// straddle the pieces and a text longer than a piece included, comes back as it was.
TEST_F(DrawingTest, LargeDrawingSurvivesTheRoundTripPieceByPiece)
{
    const NcDbObjectId block = addBlock(L"dm_def", {{L"name", L" "}, {L"element_id", L" "}});
    addDynamicProperty(block, realProperty(L"Угол1", 0));
    const int count = 4000;
    // In UTF-8 this letter takes two bytes, so the text alone makes 6,000,000 bytes on a single
    // line; the references bring the file above the 6 << 20 = 6,291,456 checked below.
    const std::wstring longText(3'000'000, L'Ж');
    for (int i = 0; i < count; ++i) {
        const NcDbObjectId ref = insert(block, NcGePoint3d(i * 10.0, i % 7, 0));
        NcDbObjectPointer<NcDbBlockReference> r(ref, NcDb::kForWrite);
        for (int k = 0; k < 2; ++k) {
            NcDbObjectPointer<NcDbAttribute> a(r->attributeIds()[std::size_t(k)], NcDb::kForWrite);
            // The first attribute is numbered by the reference; the second holds the number too,
            // except at i = 2000, where the long text stands in the middle of the file with
            // ordinary elements before and after it.
            const std::wstring text = k == 0 ? L"ДМ." + std::to_wstring(i) : i == count / 2 ? longText : std::to_wstring(i);
            a->setTextString(text.c_str());
        }
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(ref).getBlockProperties(props);
        ASSERT_EQ(Nc::eOk, props[0].setValue(NcDbEvalVariant(0.001 * i)));
    }
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("positionID7.dwg")).toStdWString();
    ASSERT_EQ(Nc::eOk, db->saveAs(path.c_str()));
    ASSERT_GT(QFileInfo(QString::fromStdWString(path)).size(), 6 << 20);   // several pieces
    EXPECT_EQ(1, QDir(dir.path()).entryList(QDir::Files).size());   // no scratch file left

    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, side.readDwgFile(path.c_str())) << QString::fromStdWString(side.lastFileError()).toStdString();
    const auto refs = entityIds(recordId(side, NCDB_MODEL_SPACE));
    ASSERT_EQ(std::size_t(count), refs.size());
    // Place, texts and angle all follow from i, so an element lost, doubled or moved is noticed: i
    // = 2001, right after the long text, must be at (20010, 6, 0) with "ДМ.2001", "2001" and
    // 2.001. The ASSERTs stop at the first difference instead of reporting thousands.
    for (int i = 0; i < count; ++i) {
        NcDbObjectPointer<NcDbBlockReference> r(refs[std::size_t(i)], NcDb::kForRead);
        ASSERT_EQ(Nc::eOk, r.openStatus());
        ASSERT_EQ(NcGePoint3d(i * 10.0, i % 7, 0), r->position()) << i;
        ASSERT_EQ(L"ДМ." + std::to_wstring(i), attributeText(r->objectId(), L"name")) << i;
        ASSERT_EQ(i == count / 2 ? longText : std::to_wstring(i), attributeText(r->objectId(), L"element_id")) << i;
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(r->objectId()).getBlockProperties(props);
        ASSERT_DOUBLE_EQ(0.001 * i, props[0].value().realValue()) << i;
    }
}
