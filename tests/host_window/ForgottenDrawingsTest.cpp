// What the host keeps about a drawing outside it, by the drawing's address, goes with the
// drawing: a drawing made later at the same address starts with none of it.

#include "cadhost/DrawingEdits.h"
#include "cadhost/DrawingRenderer.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostEditCommands.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

// What the command line says while `action` runs.
QString said(const std::function<void()>& action)
{
    const int start = HostOutput::instance().log().size();
    action();
    return HostOutput::instance().log().mid(start);
}

void run(const QStringList& lines)
{
    HostQueueInput queue;
    for (int i = 1; i < lines.size(); ++i)
        queue.text(lines[i]);
    HostInputScope scope(&queue);
    ASSERT_EQ(HostCommandRunner::run(lines.first()), HostCommandRunner::Result::Ran) << lines.join('|').toStdString();
}

void useDrawing(NcDbDatabase* db) { ncdbHostApplicationServices()->setWorkingDatabase(db); }

// A drawing with a text too long to be drawn whole, drawn: what was left out is said.
QString drawLongText(NcDbDatabase* db)
{
    const std::wstring text(DrawingRenderer::TextLimit + 1, L'ж');
    DrawingEdits::appendToModelSpace(db, new NcDbText(NcGePoint3d(0, 0, 0), text.c_str()));
    QTemporaryDir dir;
    return said([&] { renderDrawingToPng(db, dir.filePath(QStringLiteral("drawn.png")), QSize(64, 32)); });
}

// Something kept for the working drawing: `put` gives the drawing some, `carried` tells whether
// the drawing given has some.
struct KeptForDrawing {
    const char* name;
    std::function<void(NcDbDatabase*)> put;
    std::function<bool(NcDbDatabase*)> carried;
};

} // namespace

TEST(ForgottenDrawings, NothingKeptForAClosedDrawingPassesToTheNextAtItsAddress)
{
    registerHostEditCommands(nullptr);
    // The pick-first set holds an entity of a drawing that stays open: a set carried over would
    // show (the closed drawing's own entities are gone with it).
    NcDbDatabase open(true, true);
    const NcDbObjectId openEntity = DrawingEdits::appendToModelSpace(&open, new NcDbPoint(NcGePoint3d(1, 1, 0)));

    const KeptForDrawing kept[] = {
        {"working drawing", [](NcDbDatabase*) {},
         [](NcDbDatabase* db) { return ncdbHostApplicationServices()->workingDatabase() == db; }},
        {"pick-first set", [&](NcDbDatabase*) { setPickfirstIds({openEntity}); },
         [](NcDbDatabase* db) {
             useDrawing(db);
             return !pickfirstIds().empty();
         }},
        {"undo journal", [](NcDbDatabase*) { run({"LINE", "0,0", "10,0", ""}); },
         [](NcDbDatabase* db) {
             useDrawing(db);
             return said([] { run({"U"}); }).contains(QStringLiteral("Отменено"));
         }},
        {"text cut, said once per drawing", [](NcDbDatabase* db) { EXPECT_FALSE(drawLongText(db).isEmpty()); },
         [](NcDbDatabase* db) { return drawLongText(db).isEmpty(); }},
    };
    // The next drawing is made in the closed one's room, so that it surely has its address, as a
    // document's drawing often has when another was closed just before.
    alignas(NcDbDatabase) unsigned char room[sizeof(NcDbDatabase)];
    for (const KeptForDrawing& k : kept) {
        auto* closed = new (room) NcDbDatabase(true, true);
        useDrawing(closed);
        k.put(closed);
        closed->~NcDbDatabase();
        auto* next = new (room) NcDbDatabase(true, true);
        EXPECT_FALSE(k.carried(next)) << k.name;
        useDrawing(nullptr);
        next->~NcDbDatabase();
    }
    unregisterHostEditCommands();
}
