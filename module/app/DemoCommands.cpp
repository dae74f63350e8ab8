/*
 * Shows the about window and three small trials of Qt inside the host: a modal message box and two
 * docking palette sets. The modal windows get a QWinWidget on the stack as their Qt parent, which
 * lives until they close. The palette commands first look at their slot in moduleSlots: a set
 * found there is only shown or hidden, otherwise one is created, filled and fitted. The slots keep
 * the sets between calls until unloadModule destroys them.
 */
#include "core/AboutForm.h"
#include "app/ModuleEntry.h"
#include "app/TestDialog.h"
#include "core/CoreCommands.h"
#include "core/HelloPalettes.h"
#include "core/HostOutput.h"
#include "core/ModuleSlots.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/afxhost.h"
#include "nrxdbgate/NcApDocManager.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One object, made on first use, that gives both palette commands their resource handle.
CNcExtensionModule& moduleResources()
{
    static CNcExtensionModule module;
    return module;
}

// Hides a visible set and shows a hidden one; false when there is no set yet.
bool toggle(hostUiPaletteSet* set)
{
    if (!set)
        return false;
    set->Show(!set->IsWindowVisible());
    return true;
}

// The caller has to store the result in a module slot, since unloadModule destroys only the sets
// it finds there. The rectangle runs from 30 to 270 across and from 50 to 300 down, so the set
// starts 240 wide and 250 high.
hostUiPaletteSet* createDemoSet(const wchar_t* title)
{
    auto* set = new hostUiPaletteSet;
    const CRect rect(30, 50, 270, 300);
    set->Create(title, WS_CHILD | WS_VISIBLE | WS_DLGFRAME, rect, ndsw_ncadMainWnd(), 46);
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);
    return set;
}

// Sizes the palette's window to the set's client area, keeping the z-order.
void fitToSet(hostQtPalette* palette, hostUiPaletteSet* set)
{
    CRect client;
    set->GetClientRect(client);
    palette->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER);
}

// The file name of the host's current document, empty without one.
QString currentDrawingName()
{
    const NcApDocument* doc = ncDocManagerPtr()->curDocument();
    return doc ? QString::fromStdWString(doc->fileName()) : QString();
}

} // namespace

void cmdAbout()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    // Declared after the wrapper so that it is destroyed first; in the other order the wrapper, as
    // its parent, would delete an object on the stack.
    AboutForm form(&wrapper);
    form.exec();
}

void cmdHelloQtModalDlg()
{
    hostPrint(QStringLiteral("\nПроверка модального окна Qt модуля.\n"));
    showDialog(ndsw_ncadMainWnd());
}

extern "C" bool showDialog(void* parentWindow)
{
    QWinWidget wrapper(static_cast<HWND>(parentWindow));
    wrapper.showCentered();
    QMessageBox::about(&wrapper, QStringLiteral("Проверка окна Qt"), QStringLiteral("Модальное окно Qt модуля работает."));
    return true;
}

void cmdHelloQtPalette()
{
    // A reference to the pointer, so the assignment below fills the shared slot and the next run
    // finds the set there.
    hostUiPaletteSet*& slot = moduleSlots().helloQtPaletteSet;
    if (toggle(slot))
        return;
    // In force until the function returns, so it covers the creation of the set and of both
    // palettes.
    CNcModuleResourceOverride resources(moduleResources().ModuleResourceInstance());
    slot = createDemoSet(L"Test Qt Palette Set");
    auto* first = new helloQtPalette;
    first->Create(WS_CHILD | WS_VISIBLE, L"Test Qt Palette1", slot, 0);
    slot->AddPalette(first);
    auto* second = new helloQtPalette;
    second->Create(WS_CHILD | WS_VISIBLE, L"Another Qt Palette1", slot, 0);
    slot->AddPalette(second);
    slot->SetActivePalette(0);

    QWidget* page = first->paletteWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(5);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* label = new QLabel(QStringLiteral("Name of drawing"), page);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    // The drawing's name is read once, while the set is built; a later run only toggles the set.
    auto* name = new QLineEdit(currentDrawingName(), page);
    name->setObjectName(QStringLiteral("project_name"));
    layout->addWidget(name);
    layout->addStretch();
    page->show();
    fitToSet(first, slot);
}

extern "C" bool HelloUIDialogcmd()
{
    hostUiPaletteSet*& slot = moduleSlots().helloUiPaletteSet;
    if (toggle(slot))
        return true;
    CNcModuleResourceOverride resources(moduleResources().ModuleResourceInstance());
    slot = createDemoSet(L"UI pal set");
    auto* palette = new helloUIPalette;
    palette->Create(WS_CHILD | WS_VISIBLE, L"UI Pal", slot, 0);
    slot->AddPalette(palette);

    QWidget* page = palette->paletteWidget();
    auto* widget = new testdialog(page);
    QObject::connect(widget->okButton(), &QPushButton::clicked, widget, &testdialog::OkButtonClick);
    new QGridLayout(page);
    page->show();
    fitToSet(palette, slot);
    return true;
}
