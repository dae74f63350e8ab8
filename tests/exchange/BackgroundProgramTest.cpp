/*
 * Passes a drawing through separate stages that share nothing but files in a temporary directory.
 * A database in memory is filled and saved as plan.dxf, the host program opens and restyles it by
 * script and saves background.dxf, and a second database reads that back for the checks. LibreCAD
 * then turns the same result into a PDF, which shows that another program can read it. Model space
 * entities are checked by position, so the order in which they are appended is part of the
 * expectations.
 */
#include "DrawingTables.h"
#include "support/HostProgramRun.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// VELKA_DWG_BACKGROUND in the real host program: a drawing with nested blocks,
// a locked layer and a dashed layer is restyled, saved and converted.
namespace {

NcDbLine* line(const wchar_t* layer, double y)
{
    auto* l = new NcDbLine(NcGePoint3d(0, y, 0), NcGePoint3d(10, y, 0));
    l->setLayer(layer);
    l->setColorIndex(1);
    return l;
}

// A plain copy of what the checks need, taken while the entity is open. The kind serves only to
// name the entity in failure messages.
struct Entity {
    QString kind, layer, linetype;
    int color;
};

// Keeps the order of the block, which the checks by index rely on. An entity that cannot be opened
// is skipped and would shift those after it, so the caller checks the size first.
QVector<Entity> entitiesOf(NcDbDatabase* db, NcDbObjectId blockId)
{
    QVector<Entity> out;
    NcDbBlockTableRecord* block = nullptr;
    if (ncdbOpenNcDbObject(block, blockId, NcDb::kForRead) != Nc::eOk)
        return out;
    for (const NcDbObjectId& id : block->entityIds()) {
        NcDbEntity* e = nullptr;
        if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk)
            continue;
        out.append({QString::fromWCharArray(e->isA()->name()), QString::fromStdWString(e->layer()),
                    QString::fromStdWString(e->linetype()), e->colorIndex()});
        e->close();
    }
    block->close();
    return out;
}

} // namespace

TEST(BackgroundProgram, RestyledDrawingIsSavedAndConverts)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("plan.dxf");
    {
        NcDbDatabase drawing(true, true);
        // The lines get their layer by name before they join a database, so the one being filled
        // is made the working database first.
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        NcDbLinetypeTable* linetypes = nullptr;
        ASSERT_EQ(drawing.getLinetypeTable(linetypes, NcDb::kForWrite), Nc::eOk);
        auto* dashed = new NcDbLinetypeTableRecord;
        dashed->setName(L"DASHED");
        NcDbObjectId dashedId;
        linetypes->add(dashedId, dashed);
        dashed->close();
        linetypes->close();
        addLayer(&drawing, L"Подложка", NcDbObjectId(), false);
        addLayer(&drawing, L"Штрих", dashedId, false);
        addLayer(&drawing, L"Замок", NcDbObjectId(), false);
        const NcDbObjectId inner = addBlock(&drawing, L"Внутр", {line(L"Штрих", 0)});
        const NcDbObjectId outer = addBlock(&drawing, L"Внешн", {new NcDbBlockReference(NcGePoint3d(0, 0, 0), inner), line(L"0", 1)});
        NcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(space, drawing.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
        auto* polyline = new NcDbPolyline;
        polyline->addVertexAt(0, NcGePoint2d(0, 5));
        polyline->addVertexAt(1, NcGePoint2d(10, 5));
        polyline->setConstantWidth(1.5);
        polyline->setLayer(L"Штрих");
        // This order gives the indexes used on the result: 0 the block reference, 1 the polyline,
        // 2 the line on the dashed layer, 3 the line on layer 0, 4 the line on the layer that gets
        // locked.
        for (NcDbEntity* e : std::vector<NcDbEntity*>{new NcDbBlockReference(NcGePoint3d(20, 0, 0), outer), polyline,
                                                       line(L"Штрих", 7), line(L"0", 8), line(L"Замок", 9)}) {
            space->appendNcDbEntity(e);
            e->close();
        }
        space->close();
        // The locked layer is locked once its line is drawn.
        NcDbLayerTable* layers = nullptr;
        ASSERT_EQ(drawing.getLayerTable(layers, NcDb::kForRead), Nc::eOk);
        NcDbLayerTableRecord* locked = nullptr;
        ASSERT_EQ(layers->getAt(L"Замок", locked, NcDb::kForWrite), Nc::eOk);
        locked->setIsLocked(true);
        locked->close();
        layers->close();
        ASSERT_EQ(drawing.saveAs(source.toStdWString().c_str()), Nc::eOk);
        // The database is destroyed at the end of this scope, so the host services must let go of
        // it first.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    const QString saved = dir.filePath("background.dxf");
    // Dialog and file answers follow the command that asks for them. Saving under a new name keeps
    // the source apart from the result that is checked.
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + source, "VELKA_DWG_BACKGROUND", "@dialog choose * Подложка",
                                                 "@dialog accept", "SAVEAS", "@file " + saved});
    // Stops here on failure, with the output of the host, because the later steps depend on the
    // saved drawing.
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Выбранный слой: Подложка"))) << r.out.toStdString();
    // The command ends with what it did to the drawing.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nЧертеж оформлен как подложка: объекты перенесены на слой Подложка.\n")))
        << r.out.toStdString();

    // Created without default contents, because readDwgFile fills it.
    NcDbDatabase result(false, true);
    ASSERT_EQ(result.readDwgFile(saved.toStdWString().c_str()), Nc::eOk);
    const QVector<Entity> model = entitiesOf(&result, result.modelSpaceId());
    // Must hold before model[4] and the others are indexed.
    ASSERT_EQ(model.size(), 5);
    EXPECT_EQ(model[4].layer, QStringLiteral("Замок"));
    EXPECT_EQ(model[4].color, 1);
    for (const Entity& e : model.mid(0, 4)) {
        EXPECT_EQ(e.layer, QStringLiteral("Подложка")) << e.kind.toStdString();
        EXPECT_EQ(e.color, 256) << e.kind.toStdString();
    }
    EXPECT_EQ(model[2].linetype, QStringLiteral("DASHED"));  // formerly ByLayer on the dashed layer
    EXPECT_NE(model[3].linetype.compare(QStringLiteral("ByLayer"), Qt::CaseInsensitive), 0);  // made explicit from layer 0
    NcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(result.getBlockTable(blocks, NcDb::kForRead), Nc::eOk);
    // Ids belong to one database, so those from the setup mean nothing here and the definitions
    // are found again by name.
    NcDbObjectId innerId, outerId;
    blocks->getAt(L"Внутр", innerId);
    blocks->getAt(L"Внешн", outerId);
    blocks->close();
    for (const NcDbObjectId& id : {innerId, outerId}) {
        for (const Entity& e : entitiesOf(&result, id)) {
            EXPECT_EQ(e.layer, QStringLiteral("Подложка")) << e.kind.toStdString();
            EXPECT_EQ(e.color, 256);
        }
    }
    {
        NcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(space, result.modelSpaceId(), NcDb::kForRead), Nc::eOk);
        NcDbPolyline* p = nullptr;
        // Index 1 is the polyline, drawn with width 1.5. It is opened directly because Entity does
        // not carry the width.
        ASSERT_EQ(ncdbOpenNcDbObject(p, space->entityIds()[1], NcDb::kForRead), Nc::eOk);
        double width = -1;
        EXPECT_EQ(p->getConstantWidth(width), Nc::eOk);
        EXPECT_EQ(width, 0);
        p->close();
        space->close();
    }

    // Comes last, so the checks of the restyled drawing have already run when LibreCAD is absent.
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    if (librecad.isEmpty())
        VELKA_SKIP_OR_FAIL("LibreCAD is not installed");
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the Qt program run without a display; the runtime directory is likewise set to the
    // temporary one, so the run does not depend on a desktop session.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    p.setProcessEnvironment(env);
    p.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), QStringLiteral("background.pdf"), QStringLiteral("background.dxf")});
    // Also fails when the program could not be started, not just when it runs past the bound.
    ASSERT_TRUE(p.waitForFinished(kOutsideProgramMs)) << "LibreCAD did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // QFileInfo gives size 0 for a file that does not exist, so this catches a missing PDF as well
    // as a nearly empty one.
    EXPECT_GT(QFileInfo(dir.filePath("background.pdf")).size(), 500);
}
