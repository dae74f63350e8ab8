/*
 * Interactive drawing, erasing, moving and undo for the open drawing, plus the bookkeeping that
 * tells U how far back it may go. Command handlers ask for points in user coordinates, turn them
 * into world coordinates, change the drawing through DrawingEdits and leave one step in the
 * journal of the shared session. Edits made by module commands, or outside commands, are found by
 * comparing edit counts per drawing and enter the same journal, as additions or as barriers. The
 * session exists from registerHostEditCommands to unregisterHostEditCommands. Clicks in the view
 * take the opposite way, from world to user coordinates, to answer a waiting prompt.
 */
#include "hostui/HostEditCommands.h"

#include "cadhost/DrawingEdits.h"
#include "cadhost/DrawingView.h"
#include "hostui/HostCommandRunner.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NcDbCurves.h"
#include "nrxdbgate/NcDbDatabase.h"
#include "nrxdbgate/NcDbHostApplicationServices.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The CADHOST prefix matters: hostNoteCommandEdits skips commands whose group starts with it, so a
// group named otherwise would have its edits journaled a second time.
constexpr const wchar_t* kEditGroup = L"CADHOST_EDIT";
// The pick box and the snap aperture, in pixels of the view.
constexpr double kPickPixels = 4;
// Wider than the pick box, and used for clicks that answer a point prompt.
constexpr double kSnapPixels = 8;

// What the commands share while they are registered. The view is held weakly, so a destroyed view
// reads as null and the helpers below work without it.
struct EditSession {
    QPointer<DrawingView> view;
    DrawingUndoJournal journal;
    // The edit counts of the open drawings when the last command ended: a drawing changed since
    // was changed outside any command (a palette, a dialog of a module).
    DrawingEditCounts afterLastCommand;
};

// Null before registration and after unregistration, which is why callers test it before use.
std::unique_ptr<EditSession>& session()
{
    static std::unique_ptr<EditSession> s;
    return s;
}

NcDbDatabase* drawing() { return ncdbHostApplicationServices()->workingDatabase(); }

void say(const QString& text) { HostOutput::instance().echo('\n' + text); }

// The drawing to edit; says so when there is none.
NcDbDatabase* drawingToEdit()
{
    NcDbDatabase* db = drawing();
    if (!db) {
        say(QStringLiteral("Нет открытого чертежа."));
        HostCommandRunner::failCommand(QStringLiteral("Нет открытого чертежа."));
    }
    return db;
}

// Pixels of the view as drawing units; without a view a pick box of half a unit.
double viewUnits(double pixels)
{
    DrawingView* view = session() ? session()->view.data() : nullptr;
    // The determinant is the area scale, so its root is the pixels per drawing unit: a determinant
    // of 4 gives a scale of 2, and 4 pixels become 2 units. A scale near zero would make the
    // division blow up and takes the fixed half unit instead.
    const double scale = view ? std::sqrt(std::fabs(view->worldTransform().determinant())) : 0;
    return scale > 1e-12 ? pixels / scale : 0.5;
}

void redraw()
{
    if (session() && session()->view)
        session()->view->regen();
}

// Prompts answer in user coordinates while entities are stored in world ones. When the conversion
// fails the numbers are taken as they are.
NcGePoint3d toWorld(const ads_point ucs)
{
    ads_point world;
    if (ncdbUcs2Wcs(ucs, world, 0) != RTNORM)
        return NcGePoint3d(ucs[0], ucs[1], ucs[2]);
    return NcGePoint3d(world[0], world[1], world[2]);
}

// Gives the keyword behind the last RTKWORD. The words after the underscore in ncedInitGet are
// what comes back, so callers compare with the English "Undo" whatever language was typed.
QString lastKeyword()
{
    wchar_t keyword[NCED_MAX_INPUT] = {};
    ncedGetInput(keyword);
    return QString::fromWCharArray(keyword);
}

// "Следующая точка" with the keywords that fit: Close once there are `closable` points.
int nextPoint(int points, int closable, ads_point result)
{
    // The keywords are set anew before each request, as they hold for the next prompt only. Both
    // callers pass 3, since two points enclose nothing to close.
    if (points >= closable) {
        ncedInitGet(0, L"Замкнуть Отменить _ Close Undo");
        return ncedGetPoint(nullptr, L"\nСледующая точка или [Замкнуть/Отменить]: ", result);
    }
    ncedInitGet(0, L"Отменить _ Undo");
    return ncedGetPoint(nullptr, L"\nСледующая точка или [Отменить]: ", result);
}

// Steps are filled in the order command, drawing, created, erased, moved, displacement; a command
// leaves the lists it has no use for empty.
void record(const DrawingUndoJournal::Step& step)
{
    if (session())
        session()->journal.record(step);
}

// The polyline drawn so far: made at the second point, kept in step with the points.
void showPolyline(NcDbDatabase* db, NcDbObjectId& id, const std::vector<NcGePoint3d>& points, bool closed)
{
    // Undo may bring the points down to one or none. The entity goes then, and the null id makes
    // the next second point create a new one.
    if (points.size() < 2) {
        DrawingEdits::erase({id});
        id = NcDbObjectId();
        return;
    }
    // Rewrites all the vertices rather than patching the last, so adding, undoing and closing take
    // the same path. The vertices are flat; the height comes from the first point alone.
    auto fill = [&](NcDbPolyline* polyline) {
        polyline->reset(false, 0);
        for (unsigned int i = 0; i < points.size(); ++i)
            polyline->addVertexAt(i, NcGePoint2d(points[i].x, points[i].y));
        polyline->setElevation(points.front().z);
        polyline->setClosed(closed);
    };
    if (id.isNull()) {
        auto* polyline = new NcDbPolyline;
        fill(polyline);
        id = DrawingEdits::appendToModelSpace(db, polyline);
    } else {
        NcDbPolyline* polyline = nullptr;
        if (ncdbOpenNcDbObject(polyline, id, NcDb::kForWrite) == Nc::eOk) {
            fill(polyline);
            // An object opened for write has to be closed again before others can open it.
            polyline->close();
        }
    }
    redraw();
}

// Keeps one entity up to date while the points come in and journals it once at the end, so a
// single U removes the whole polyline, however many points it has.
void cmdPline()
{
    NcDbDatabase* db = drawingToEdit();
    if (!db)
        return;
    std::vector<NcGePoint3d> points;
    NcDbObjectId id;
    bool closed = false;
    for (;;) {
        ads_point answer;
        const int status = points.empty() ? ncedGetPoint(nullptr, L"\nНачальная точка: ", answer)
                                          : nextPoint(int(points.size()), 3, answer);
        if (status == RTNORM) {
            points.push_back(toWorld(answer));
        } else if (status == RTKWORD && lastKeyword() == QLatin1String("Undo")) {
            // There is at least one point here: the keywords are offered only by nextPoint, which
            // is not called while the list is empty.
            points.pop_back();
        } else if (status == RTKWORD) {
            // Undo was tested above, so the keyword left is Close.
            closed = true;
        } else {
            break; // Enter or ESC: the polyline stays as drawn
        }
        showPolyline(db, id, points, closed);
        if (closed)
            break;
    }
    if (!id.isNull())
        record({QStringLiteral("PLINE"), db, {id}, {}, {}, {}});
}

// Each segment is an entity of its own, but all of them go into one step, so U takes back the
// whole run.
void cmdLine()
{
    NcDbDatabase* db = drawingToEdit();
    if (!db)
        return;
    std::vector<NcGePoint3d> points;
    std::vector<NcDbObjectId> lines;
    for (;;) {
        ads_point answer;
        const int status = points.empty() ? ncedGetPoint(nullptr, L"\nПервая точка: ", answer)
                                          : nextPoint(int(points.size()), 3, answer);
        NcGePoint3d next;
        if (status == RTNORM) {
            next = toWorld(answer);
        } else if (status == RTKWORD && lastKeyword() == QLatin1String("Undo")) {
            points.pop_back();
            // With n points there are n-1 lines. Taking back the third point leaves 2 points and 2
            // lines, so the last line goes; taking back the only point leaves no line to erase.
            if (!lines.empty() && lines.size() >= points.size()) {
                DrawingEdits::erase({lines.back()});
                lines.pop_back();
            }
            redraw();
            continue;
        } else if (status == RTKWORD) {
            // Close draws a segment back to the first point, then leaves the loop below without
            // adding a point.
            next = points.front();
        } else {
            break;
        }
        // The first point only starts the run; a segment needs a previous one.
        if (!points.empty()) {
            const NcDbObjectId line = DrawingEdits::appendToModelSpace(db, new NcDbLine(points.back(), next));
            if (!line.isNull())
                lines.push_back(line);
            redraw();
        }
        if (status == RTKWORD)
            break;
        points.push_back(next);
    }
    record({QStringLiteral("LINE"), db, lines, {}, {}, {}});
}

// The entities to work on: the pick-first set, else those the user selects. False when cancelled.
bool selectObjects(NcDbDatabase* db, std::vector<NcDbObjectId>* ids)
{
    *ids = pickfirstIds();
    // The set is used up by the command that takes it, so that the next command asks for its
    // objects afresh.
    if (!ids->empty()) {
        setPickfirstIds({});
        return true;
    }
    for (;;) {
        ads_point answer;
        const int status = ncedGetPoint(nullptr, L"\nВыберите объекты: ", answer);
        // Enter ends the selection even when nothing was picked; callers test for an empty list
        // themselves.
        if (status == RTNONE)
            return true;
        if (status != RTNORM)
            return false;
        const NcGePoint3d at = toWorld(answer);
        std::vector<NcDbObjectId> found;
        // A point that hits an entity picks it; one that hits nothing becomes the first corner of
        // a window, and the second corner is asked for.
        const NcDbObjectId picked = ncedFindEntityAt(at, viewUnits(kPickPixels));
        if (!picked.isNull()) {
            found.push_back(picked);
        } else {
            ads_point other;
            if (ncedGetPoint(nullptr, L"\nПротивоположный угол: ", other) != RTNORM)
                return false;
            found = DrawingEdits::entitiesInside(db, at, toWorld(other));
        }
        // An entity picked twice stays in the list once. The message below still counts it as
        // found: picking the same one again shows found 1 with the total unchanged.
        for (const NcDbObjectId& id : found)
            if (std::find(ids->begin(), ids->end(), id) == ids->end())
                ids->push_back(id);
        say(QStringLiteral("Найдено: %1, всего: %2").arg(found.size()).arg(ids->size()));
    }
}

void cmdErase()
{
    NcDbDatabase* db = drawingToEdit();
    std::vector<NcDbObjectId> ids;
    if (!db || !selectObjects(db, &ids) || ids.empty())
        return;
    // Only the ids really erased go into the step, so undo touches nothing else. With 5 chosen and
    // 3 erased, the message reports 2.
    const std::vector<NcDbObjectId> erased = DrawingEdits::erase(ids);
    if (erased.size() < ids.size())
        say(QStringLiteral("Не удалено объектов на заблокированных слоях: %1").arg(ids.size() - erased.size()));
    record({QStringLiteral("ERASE"), db, {}, erased, {}, {}});
}

void cmdMove()
{
    NcDbDatabase* db = drawingToEdit();
    std::vector<NcDbObjectId> ids;
    if (!db || !selectObjects(db, &ids) || ids.empty())
        return;
    ads_point base, second;
    if (ncedGetPoint(nullptr, L"\nБазовая точка: ", base) != RTNORM
        || ncedGetPoint(base, L"\nВторая точка: ", second) != RTNORM)
        return;
    // Both points are converted before subtracting, so the origin of the user coordinates cancels
    // out: with it at (100,0), points (0,0) and (5,0) give 105-100, a shift of 5.
    const NcGeVector3d by = toWorld(second) - toWorld(base);
    const std::vector<NcDbObjectId> moved = DrawingEdits::move(ids, by);
    if (moved.size() < ids.size())
        say(QStringLiteral("Не перенесено объектов на заблокированных слоях: %1").arg(ids.size() - moved.size()));
    record({QStringLiteral("MOVE"), db, {}, {}, moved, by});
}

// Takes back up to `count` steps of the current drawing and stops at the first that cannot be
// undone. Asked for 3 with 2 in the journal, it reports two commands and then that nothing is
// left.
void undoSteps(int count)
{
    NcDbDatabase* db = drawing();
    for (int i = 0; i < count; ++i) {
        QString command;
        bool barrier = false;
        if (!session() || !session()->journal.undo(db, &command, &barrier)) {
            // Three reasons to stop: no step left, a barrier without a command name (an edit
            // outside commands), or a barrier that names its module command.
            if (!barrier)
                say(QStringLiteral("Нечего отменять."));
            else if (command.isEmpty())
                say(QStringLiteral("Изменение чертежа вне команды (в палитре или окне модуля) нельзя отменить командой "
                                   "U; более ранние изменения чертежа не отменяются."));
            else
                say(QStringLiteral("Команду модуля %1 нельзя отменить командой U; более ранние изменения "
                                   "чертежа не отменяются.")
                        .arg(command));
            break;
        }
        say(QStringLiteral("Отменено: %1").arg(command));
    }
    redraw();
}

void cmdUndo()
{
    int count = 1;
    // Zero and negative numbers are refused by the prompt itself, so undoSteps gets at least 1;
    // Enter means 1.
    ncedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    const int status = ncedGetInt(L"\nЧисло отменяемых операций <1>: ", &count);
    if (status == RTNORM || status == RTNONE)
        undoSteps(status == RTNONE ? 1 : count);
}

void cmdU() { undoSteps(1); }

struct EditCommand {
    const wchar_t* name;
    void (*handler)();
};

const EditCommand kEditCommands[] = {
    {L"PLINE", &cmdPline}, {L"LINE", &cmdLine}, {L"ERASE", &cmdErase},
    {L"MOVE", &cmdMove},   {L"UNDO", &cmdUndo}, {L"U", &cmdU},
};

// The lookup the input side calls for entity prompts. It takes user coordinates, unlike the click
// handler below, which already has world ones.
std::int64_t entityAt(const double ucs[3])
{
    return ncedFindEntityAt(toWorld(ucs), viewUnits(kPickPixels)).handle();
}

} // namespace

// A snapshot of each open drawing's edit and object counts. Taken before a command, it is what
// hostNoteCommandEdits compares with afterwards.
DrawingEditCounts hostDrawingEditCounts()
{
    DrawingEditCounts counts;
    std::unique_ptr<NcApDocumentIterator> it(ncDocManagerPtr()->newNcApDocumentIterator());
    for (; it && !it->done(); it->step())
        if (const NcDbDatabase* db = it->document()->database())
            counts.push_back({db, db->editCount(), db->objectCount()});
    return counts;
}

// Puts a barrier in the journal for each drawing whose edit count moved since the last command
// ended, say from 12 to 13. It has to run before a new command makes edits, or those would pass
// for edits outside commands.
void hostNoteEditsOutsideCommands()
{
    if (!session())
        return;
    for (const auto& now : hostDrawingEditCounts()) {
        const DrawingEditCounts& known = session()->afterLastCommand;
        const auto was = std::find_if(known.begin(), known.end(), [&now](const auto& c) { return c.db == now.db; });
        // A drawing opened since then has no earlier count to compare with and gets no barrier.
        if (was == known.end() || was->edits == now.edits)
            continue;
        DrawingUndoJournal::Step step;
        step.db = const_cast<NcDbDatabase*>(now.db);
        step.barrier = true;
        session()->journal.record(step);
    }
    // Taken again so that the same change does not make a second barrier on the next call.
    session()->afterLastCommand = hostDrawingEditCounts();
}

// Called after a command with the counts taken before it. Each drawing the command changed gets
// one step: the entities it added, if its flags allow that, or else a barrier.
void hostNoteCommandEdits(const DrawingEditCounts& before, const QString& command)
{
    if (!session())
        return;
    // The destructor refreshes the known counts on every return below, the early one for host
    // commands included. Otherwise the command's own edits would later look like edits made
    // outside it.
    struct NoteCounts {
        ~NoteCounts()
        {
            if (session())
                session()->afterLastCommand = hostDrawingEditCounts();
        }
    } noteCounts;
    const NcEdCommand* found = GetCommandStack()->lookupCmd(command.toStdWString().c_str());
    // The host's own commands either are in the journal or change no entity.
    if (!found || QString::fromStdWString(found->groupName()).startsWith(QLatin1String("CADHOST")))
        return;
    // Only a command registered with this flag is undone by erasing what it added; for others the
    // created list stays empty and the step becomes a barrier.
    const bool additions = (found->commandFlags() & NCRX_CMD_UNDO_ADDITIONS) != 0;
    std::unique_ptr<NcApDocumentIterator> it(ncDocManagerPtr()->newNcApDocumentIterator());
    for (; it && !it->done(); it->step()) {
        NcDbDatabase* db = it->document()->database();
        const auto was = std::find_if(before.begin(), before.end(), [db](const auto& c) { return c.db == db; });
        if (!db || was == before.end() || db->editCount() == was->edits)
            continue;
        DrawingUndoJournal::Step step;
        step.command = QString::fromStdWString(found->localName());
        step.db = db;
        // The entities the command added (the objects made since it started that are entities and
        // still there); U erases them all at once. One that added none is a barrier as any other.
        if (additions)
            for (std::size_t k = was->objects; k < db->objectCount(); ++k) {
                // New objects follow the old ones by index: with 40 before and 43 now, indexes 40
                // to 42 are looked at.
                NcDbObject* object = db->objectAt(k);
                if (!object->isErased() && NcDbEntity::cast(object))
                    step.created.push_back(object->objectId());
            }
        step.barrier = step.created.empty();
        session()->journal.record(step);
    }
}

// Starts with an empty journal, as a new session replaces the former one.
void registerHostEditCommands(DrawingView* view)
{
    session() = std::make_unique<EditSession>();
    session()->view = view;
    for (const EditCommand& c : kEditCommands) {
        // The underscore form is the global name, as in "_PLINE" beside the local "PLINE".
        const std::wstring global = std::wstring(L"_") + c.name;
        GetCommandStack()->addCommand(kEditGroup, global.c_str(), c.name, NCRX_CMD_MODAL, c.handler);
    }
    HostInput::setEntityFinder(&entityAt);
}

void unregisterHostEditCommands()
{
    if (!session())
        return;
    // The commands and the finder go before the session they use.
    GetCommandStack()->removeGroup(kEditGroup);
    HostInput::setEntityFinder(nullptr);
    session().reset();
}

// Returns false when no point or entity prompt is waiting, so the click answers nothing. The click
// comes in world coordinates with no height, hence z is 0.
bool hostAnswerPromptWithClick(double x, double y)
{
    const HostPrompt* prompt = HostInput::waitingPrompt();
    if (!prompt || (prompt->kind != HostPrompt::Point && prompt->kind != HostPrompt::Entity))
        return false;
    NcGePoint3d at(x, y, 0);
    HostAnswer answer = HostAnswer::of(HostAnswer::Point);
    if (prompt->kind == HostPrompt::Point) {
        // Moves the point to a snap point within the aperture; an entity prompt keeps the clicked
        // place and adds the handle of what lies there.
        DrawingEdits::snapPoint(drawing(), at, viewUnits(kSnapPixels), &at);
    } else {
        answer.kind = HostAnswer::Entity;
        answer.handle = ncedFindEntityAt(at, viewUnits(kPickPixels)).handle();
    }
    const ads_point world = {at.x, at.y, at.z};
    ads_point ucs;
    // Answers are given in user coordinates, which toWorld turns back. If the conversion fails the
    // world numbers go through unchanged, matching its fallback.
    if (ncdbWcs2Ucs(world, ucs, 0) != RTNORM)
        std::copy(world, world + 3, ucs);
    std::copy(ucs, ucs + 3, answer.point);
    return HostInput::offer(answer);
}
