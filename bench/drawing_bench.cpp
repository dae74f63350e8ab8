// Position drawings of 1,000 / 10,000 / 100,000 element blocks (two attributes and six dynamic
// properties each): build, save, read back and walk model space. Bytes per element are reported
// as a counter. Run: build/bench/drawing_bench (or with --benchmark_filter=...).

#include "NrxDbGate.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

NcDbObjectId addElementBlock(NcDbDatabase& db)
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
        d.type = value.isText() ? 1 : value.isReal() ? 40 : 70;
        d.defaultValue = value;
        d.allowedValues = std::move(allowed);
        btr->addDynamicProperty(d);
    };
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

std::unique_ptr<NcDbDatabase> buildDrawing(int count)
{
    auto db = std::make_unique<NcDbDatabase>();
    const NcDbObjectId block = addElementBlock(*db);
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForWrite);
    for (int i = 0; i < count; ++i) {
        const NcGePoint3d at(i % 1000 * 10.0, i / 1000 * 10.0, 0);
        auto* ref = new NcDbBlockReference(at, block);
        ref->setColorIndex(5);
        NcDbObjectId refId;
        ms->appendNcDbEntity(refId, ref);
        for (int k = 0; k < 2; ++k) {
            const std::wstring text = k == 0 ? L"ДМ." + std::to_wstring(100 + i) : std::to_wstring(i);
            auto* att = new NcDbAttribute(NcGePoint3d(at.x + 1.5, at.y + 1 - k, 0), text.c_str(),
                                          k == 0 ? L"name" : L"element_id", 0.6);
            att->setFieldLength(25);
            ref->appendAttribute(att);
            att->close();
        }
        ref->close();
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(refId).getBlockProperties(props);
        props[2].setValue(NcDbEvalVariant(0.001 * i));
        props[4].setValue(NcDbEvalVariant(short(i % 2)));
    }
    ms->close();
    return db;
}

// Opens every reference, its attributes and its dynamic properties, as the synchronisation does.
long walk(NcDbDatabase& db)
{
    long seen = 0;
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForRead);
    NcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        NcDbEntity* e = nullptr;
        if (it->getEntity(e) != Nc::eOk)
            continue;
        if (auto* ref = NcDbBlockReference::cast(e)) {
            NcDbObjectIterator* ai = ref->attributeIterator();
            for (; !ai->done(); ai->step()) {
                NcDbAttribute* att = nullptr;
                if (ncdbOpenNcDbObject(att, ai->objectId(), NcDb::kForRead) == Nc::eOk) {
                    seen += long(att->textString().size());
                    att->close();
                }
            }
            delete ai;
            NcDbDynBlockReferencePropertyArray props;
            NcDbDynBlockReference(ref->objectId()).getBlockProperties(props);
            for (const auto& p : props)
                seen += p.value().restype;
        }
        e->close();
    }
    delete it;
    ms->close();
    return seen;
}

void BM_Build(benchmark::State& state)
{
    for (auto _ : state) {
        auto db = buildDrawing(int(state.range(0)));
        benchmark::DoNotOptimize(db.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Save(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("positionID1.dwg")).toStdWString();
    auto db = buildDrawing(int(state.range(0)));
    for (auto _ : state)
        db->saveAs(path.c_str());
    state.counters["bytes_per_element"] = double(QFileInfo(QString::fromStdWString(path)).size()) / double(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Read(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("positionID1.dwg")).toStdWString();
    buildDrawing(int(state.range(0)))->saveAs(path.c_str());
    for (auto _ : state) {
        NcDbDatabase side(false, true);
        if (side.readDwgFile(path.c_str()) != Nc::eOk)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Walk(benchmark::State& state)
{
    auto db = buildDrawing(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(*db));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Build)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
