/*
 * Starts and stops the module on the host's two messages. Loading installs the callbacks first,
 * then tries the database and offers the last project, and registers the commands last, when the
 * rest is in place. Unloading goes the other way: it removes the commands before it destroys the
 * palette sets and the reactor. Both the palette commands and the unloading work on the one
 * ModuleSlots object, where a null or zero field means there is nothing to take down.
 */
#include "app/ModuleEntry.h"

#include "app/BoundedCommands.h"
#include "app/CommandTable.h"
#include "app/ReportEnvironmentSetup.h"
#include "core/HostOutput.h"
#include "core/LastProject.h"
#include "core/LockWaitWatch.h"
#include "core/ModuleSlots.h"
#include "core/PaletteRefreshHook.h"
#include "core/ProjectContext.h"
#include "core/UnsavedPositionDrawing.h"
#include "elements/SyncDbToDrawing.h"
#include "kinds/geology/HatchPatterns.h"
#include "palettes/KindManagers.h"
#include "palettes/KindPages.h"
#include "palettes/PaletteRefresh.h"

#include "docbar/hostuipaletteset.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxhostgate/dynlinker.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/editorreactor.h"

#include <QString>
#include <array>

namespace {

constexpr int kLoadMessage = 1;
constexpr int kUnloadMessage = 2;

std::wstring wide(const char* text)
{
    return QString::fromLatin1(text).toStdWString();
}

// A drawing whose edits were given up, opened again: every family's blocks
// brought to the position's rows, as VELKA_SYNC_DB_DWG brings them.
void refreshPositionDrawingFromRows(int positionId)
{
    syncDbToDrawing(positionId, 3, SyncAllFamilies);
}

// Takes the pointer by reference to leave null in the slot, so a second call does nothing and no
// command can toggle a deleted set.
void destroySlot(hostUiPaletteSet*& set)
{
    if (!set)
        return;
    set->DestroyWindow();
    delete set;
    set = nullptr;
}

} // namespace

ModuleSlots& moduleSlots()
{
    static ModuleSlots instance;
    return instance;
}

void loadModule(void* appHandle)
{
    GetDynamicLinker()->unlockApplication(appHandle);
    GetDynamicLinker()->registerAppMDIAware(appHandle);
    installReportEnvironment();
    registerKindPalettePages();
    registerKindManagers();
    setPaletteRefresh(&refreshAllPalettes);
    setPositionDrawingRefresh(&refreshPositionDrawingFromRows);

    // Before a project file is read the fields are empty and nothing is tried.
    if (projectContext().connectDatabase())
        hostPrint(QStringLiteral("\nСоединение с базой данных выполнено"));
    offerLastProject();

    const std::wstring group = wide(kCommandGroup);
    for (std::size_t row = 0; row < commandTable().size(); ++row) {
        const CommandEntry& entry = commandTable()[row];
        if (!entry.handler)
            continue;  // its subsystem is not part of this build yet
        const std::wstring local = wide(entry.name);
        const std::wstring global = L"_" + local;
        // The row number is passed on instead of the handler, because the wrapper that bounds the
        // waits is chosen by it. The names are kept in local strings so that their pointers stay
        // valid during the call.
        GetCommandStack()->addCommand(group.c_str(), global.c_str(), local.c_str(), commandFlags(entry),
                                      boundedCommandHandler(row), nullptr, -1, nullptr, nullptr);
    }
}

void unloadModule()
{
    projectContext().releaseDrawingHold();
    GetCommandStack()->removeGroup(wide(kCommandGroup).c_str());

    ModuleSlots& s = moduleSlots();
    if (s.inspectorDocumentObserver) {
        ncDocManagerPtr()->removeObserver(s.inspectorDocumentObserver);
        s.inspectorDocumentObserver = 0;
    }
    // Addresses of the fields, not copies of the pointers, so that destroySlot clears the slots
    // themselves.
    for (hostUiPaletteSet** slot : {&s.helloQtPaletteSet, &s.helloUiPaletteSet, &s.settingsPaletteSet,
                                    &s.explorerPaletteSet, &s.inspectorPaletteSet,
                                    &s.elementListPaletteSet})
        destroySlot(*slot);

    if (s.selectionReactor) {
        // The editor has to let go of the reactor before it is deleted, or it would be left with a
        // pointer to a freed object.
        NcEditor::instance()->removeReactor(s.selectionReactor);
        delete s.selectionReactor;
        s.selectionReactor = nullptr;
    }
    clearHatchPatterns();
    sql::lockwait::stopWatching();
}

extern "C" int ncrxEntryPoint(int message, void* appHandle)
{
    switch (message) {
    case kLoadMessage: loadModule(appHandle); break;
    case kUnloadMessage: unloadModule(); break;
    default: break;
    }
    return 0;
}

extern "C" bool _velka_module_id()
{
    return true;
}
