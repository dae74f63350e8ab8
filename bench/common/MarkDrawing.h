/*
 * Builds an in-memory drawing in which one block definition is shared by a chosen number of block
 * references. The definition and the layer go in first, because each reference is made from the
 * definition's id and put on the layer by name. Each reference then gets its attributes and its
 * own dynamic property values. Those values are written by position, so the order in which the
 * definition declares its properties and the order in which the references fill them must stay the
 * same.
 */
#pragma once

// A position drawing of element blocks made as the module makes them (on their own layer, two
// attributes, six dynamic properties each), built straight through the drawing interface: the
// drawing benchmark's subject and the anchor of the commands that draw marks.

#include "NrxDbGate.h"

#include <memory>
#include <string>
#include <vector>

namespace markdrawing {

inline NcDbObjectId addElementBlock(NcDbDatabase& db)
{
    NcDbBlockTable* table = nullptr;
    db.getBlockTable(table, NcDb::kForWrite);
    auto* btr = new NcDbBlockTableRecord;
    btr->setName(L"dm_def");
    NcDbObjectId id;
    table->add(id, btr);
    table->close();
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 0.5);
    btr->appendNcDbEntity(circle);
    circle->close();
    for (const wchar_t* tag : {L"name", L"element_id"}) {
        auto* def = new NcDbAttributeDefinition(NcGePoint3d(1.5, 1, 0), L" ", tag, tag, 0.6);
        btr->appendNcDbEntity(def);
        def->close();
    }
    auto prop = [&](const wchar_t* name, NcDbEvalVariant value, std::vector<NcDbEvalVariant> allowed = {}) {
        NcDbDynBlockPropertyDefinition d;
        d.name = name;
        // The code follows the kind of the default value: text gives 1, a real such as 1.39489
        // gives 40, and anything else, such as short(0), gives 70.
        d.type = value.isText() ? 1 : value.isReal() ? 40 : 70;
        d.defaultValue = value;
        d.allowedValues = std::move(allowed);
        btr->addDynamicProperty(d);
    };
    // The order of these six calls fixes the indexes 0 to 5 that buildDrawing writes through; a
    // property inserted in the middle would shift the values after it.
    prop(L"Положение1 X", NcDbEvalVariant(1.39489));
    prop(L"Положение1 Y", NcDbEvalVariant(0.895453));
    prop(L"Угол1", NcDbEvalVariant(0.0));
    prop(L"Длина полки", NcDbEvalVariant(12.0461));
    prop(L"Отраженное состояние1", NcDbEvalVariant(short(0)), {NcDbEvalVariant(short(0)), NcDbEvalVariant(short(1))});
    prop(L"Видимость1", NcDbEvalVariant(L"Выноска видна"),
         {NcDbEvalVariant(L"Выноска видна"), NcDbEvalVariant(L"Выноскаа скрыта")});
    btr->close();
    return id;
}

inline void addElementLayer(NcDbDatabase& db)
{
    NcDbLayerTable* table = nullptr;
    db.getLayerTable(table, NcDb::kForWrite);
    auto* layer = new NcDbLayerTableRecord;
    layer->setName(L"KVZ_DM");
    layer->setColorIndex(7);
    table->add(layer);
    layer->close();
    table->close();
}

// The caller owns the database. A count of zero still gives the block and the layer, with no
// references.
inline std::unique_ptr<NcDbDatabase> buildDrawing(int count)
{
    auto db = std::make_unique<NcDbDatabase>();
    const NcDbObjectId block = addElementBlock(*db);
    addElementLayer(*db);
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForWrite);
    for (int i = 0; i < count; ++i) {
        // Rows of 1000 marks, 10 units apart: i = 1234 lands at x = 2340, y = 10, the integer
        // division choosing the row.
        const NcGePoint3d at(i % 1000 * 10.0, i / 1000 * 10.0, 0);
        auto* ref = new NcDbBlockReference(at, block);
        ref->setColorIndex(5);
        NcDbObjectId refId;
        ms->appendNcDbEntity(refId, ref);
        ref->setLayer(L"KVZ_DM");
        for (int k = 0; k < 2; ++k) {
            // For i = 7 the name is "ДМ.107" and the element_id is "7", placed one unit below it.
            const std::wstring text = k == 0 ? L"ДМ." + std::to_wstring(100 + i) : std::to_wstring(i);
            auto* att = new NcDbAttribute(NcGePoint3d(at.x + 1.5, at.y + 1 - k, 0), text.c_str(),
                                          k == 0 ? L"name" : L"element_id", 0.6);
            att->setFieldLength(25);
            ref->appendAttribute(att);
            att->close();
        }
        // Closed before the dynamic properties are reached, since they are opened anew through
        // refId.
        ref->close();
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(refId).getBlockProperties(props);
        // The module writes every property of the element's record.
        props[0].setValue(NcDbEvalVariant(1.39489));
        props[1].setValue(NcDbEvalVariant(0.895453));
        props[2].setValue(NcDbEvalVariant(0.001 * i));
        props[3].setValue(NcDbEvalVariant(12.0461));
        // Alternates 0 and 1, the two values the definition allows.
        props[4].setValue(NcDbEvalVariant(short(i % 2)));
        props[5].setValue(NcDbEvalVariant(L"Выноска видна"));
    }
    ms->close();
    return db;
}

} // namespace markdrawing
