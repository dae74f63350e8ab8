// A minimal module for the host program's tests: registers a few commands
// that print, prompt, open dialogs, ask for a file and toggle a palette set.

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostopenurl.h"
#include "hostqt/hostqtpalette.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/dynlinker.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/mainwnd.h"
#include "nrxhostgate/ncutprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Null until the palette command first runs, so null means "not created yet". The module owns the
// set: the unload branch of ncrxEntryPoint destroys it and puts the null back.
hostUiPaletteSet* g_set = nullptr;

void hello()
{
    // One line mixes Cyrillic text, a wide %s argument and a %d, so its output shows whether both
    // encoding and formatting came through.
    ncutPrintf(L"\nПривет, %s! %d", L"мир", 42);
}

void prompts()
{
    wchar_t kw[NCED_MAX_INPUT];
    // Local names stand before the underscore and global ones after it, paired by position: Да
    // goes with Yes, Нет with No.
    ncedInitGet(0, L"Да Нет _ Yes No");
    int rc = ncedGetKword(L"Продолжить [Да/Нет] <Да>", kw);
    // kw and pt have no initial value, so they are printed only after RTNORM; otherwise an empty
    // string or zeros stand in.
    ncutPrintf(L"\nkword %d %s", rc, rc == RTNORM ? kw : L"");
    ads_point pt;
    rc = ncedGetPoint(nullptr, L"Точка:", pt);
    ncutPrintf(L"\npoint %d %g %g", rc, rc == RTNORM ? pt[0] : 0.0, rc == RTNORM ? pt[1] : 0.0);
    // Printed below whatever the status is, so it needs a value before the call.
    ads_real h = 1.5;
    rc = ncedGetReal(L"Высота <1.5>", &h);
    ncutPrintf(L"\nreal %d %g", rc, h);
    wchar_t name[NCED_MAX_INPUT] = L"";
    rc = ncedGetString(0, L"Имя:", name);
    ncutPrintf(L"\nstring %d [%s]", rc, name);
}

void dialog()
{
    // Gives the Qt dialogs a parent inside the native main window. It is declared before the
    // dialog, so it is destroyed after it.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    QDialog d(&wrapper);
    d.setObjectName(QStringLiteral("testDialog"));
    d.setWindowTitle(QStringLiteral("Проверка"));
    // The layout and widgets get the stack dialog as parent and are deleted with it, so they need
    // no delete.
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QLineEdit(&d);
    edit->setObjectName(QStringLiteral("nameEdit"));
    auto* box = new QCheckBox(QStringLiteral("Флаг"), &d);
    box->setObjectName(QStringLiteral("flagBox"));
    auto* combo = new QComboBox(&d);
    combo->setObjectName(QStringLiteral("kindCombo"));
    combo->addItems({QStringLiteral("первый"), QStringLiteral("второй")});
    auto* ok = new QPushButton(QStringLiteral("Готово"), &d);
    ok->setObjectName(QStringLiteral("okButton"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    layout->addWidget(edit);
    layout->addWidget(box);
    layout->addWidget(combo);
    layout->addWidget(ok);
    // exec() blocks in its own event loop. The button leads to Accepted through accept(); Escape
    // or closing the dialog gives Rejected and takes the early return.
    if (d.exec() != QDialog::Accepted) {
        ncutPrintf(L"\nдиалог отменён");
        return;
    }
    ncutPrintf(L"\nдиалог: %s %d %s", edit->text().toStdWString().c_str(), box->isChecked() ? 1 : 0,
               combo->currentText().toStdWString().c_str());
    const auto answer = QMessageBox::question(&wrapper, QStringLiteral("Вопрос"), QStringLiteral("Сохранить?"));
    ncutPrintf(L"\nответ: %s", answer == QMessageBox::Yes ? L"да" : L"нет");
}

void file()
{
    const QString path = hostGetOpenFileName(nullptr, QStringLiteral("Открыть проект"));
    ncutPrintf(L"\nфайл: [%s]", path.toStdWString().c_str());
}

void openUrl()
{
    hostOpenUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/руководство/index.html")));
    ncutPrintf(L"\nадрес открыт");
}

void palette()
{
    if (g_set) {
        // Read before the toggle, so the message tells the new state: a visible set gets
        // Show(false) and is reported as hidden.
        const bool visible = IsWindowVisible(g_set->GetSafeHwnd());
        g_set->Show(!visible);
        ncutPrintf(visible ? L"\nпалитра скрыта" : L"\nпалитра показана");
        return;
    }
    g_set = new hostUiPaletteSet;
    // The rectangle is given by its corners: 240 wide and 250 high, starting at (30, 50).
    g_set->Create(L"Тестовая палитра", WS_CHILD | WS_VISIBLE | WS_DLGFRAME, CRect(30, 50, 270, 300),
                  ndsw_ncadMainWnd(), 46);
    g_set->EnableDocking(CBRS_ALIGN_ANY);
    g_set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);
    // The page is created as a child of the set, so the set's window must exist first. It is the
    // first page added, hence index 0 below.
    auto* page = new hostQtPalette;
    page->Create(WS_CHILD | WS_VISIBLE, L"Страница", g_set);
    g_set->AddPalette(page);
    g_set->SetActivePalette(0);
    ncutPrintf(L"\nпалитра создана");
}

} // namespace

// Message 1 registers the commands and message 2 takes them back; other messages just return 0. C
// linkage and default visibility keep the name unmangled and exported, so it can be looked up in
// the shared library.
extern "C" __attribute__((visibility("default"))) int ncrxEntryPoint(int message, void* appHandle)
{
    if (message == 1) {
        GetDynamicLinker()->unlockApplication(appHandle);
        GetDynamicLinker()->registerAppMDIAware(appHandle);
        NcEdCommandStack* stack = GetCommandStack();
        // The shared group name lets the unload branch remove the commands with a single
        // removeGroup call.
        stack->addCommand(L"HKTEST", L"_HK_HELLO", L"HK_HELLO", NCRX_CMD_TRANSPARENT, hello);
        stack->addCommand(L"HKTEST", L"_HK_PROMPTS", L"HK_PROMPTS", NCRX_CMD_TRANSPARENT, prompts);
        stack->addCommand(L"HKTEST", L"_HK_DIALOG", L"HK_DIALOG", NCRX_CMD_TRANSPARENT, dialog);
        stack->addCommand(L"HKTEST", L"_HK_FILE", L"HK_FILE", NCRX_CMD_TRANSPARENT, file);
        stack->addCommand(L"HKTEST", L"_HK_OPENURL", L"HK_OPENURL", NCRX_CMD_TRANSPARENT, openUrl);
        stack->addCommand(L"HKTEST", L"_HK_PALETTE", L"HK_PALETTE", NCRX_CMD_USEPICKSET | NCRX_CMD_REDRAW, palette);
        ncutPrintf(L"\nМодуль загружен");
    } else if (message == 2) {
        // The handlers are code of this module, so the commands go before it is unloaded. The
        // palette window is then destroyed before its C++ object is deleted.
        GetCommandStack()->removeGroup(L"HKTEST");
        if (g_set) {
            g_set->DestroyWindow();
            delete g_set;
            g_set = nullptr;
        }
        ncutPrintf(L"\nМодуль выгружен");
    }
    return 0;
}
