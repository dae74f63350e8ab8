#pragma once

// A palette set: a dock widget of the main window whose palettes are tabs.
// Without a main window (tests) the set is a floating top-level dock widget.
// The set owns the palettes added to it: destroying its window deletes them.

#include "docbar/hostuipalette.h"

#include <QPointer>
#include <QTabWidget>

#include <cstddef>
#include <vector>

class QDockWidget;

// A parent given as a window handle, a CWnd or null.
struct HostParentWindow {
    HostParentWindow(HWND h) : handle(h) {}
    HostParentWindow(CWnd* w) : handle(w ? w->GetSafeHwnd() : nullptr) {}
    HostParentWindow(std::nullptr_t) : handle(nullptr) {}
    HWND handle;
};

class hostUiPaletteSet : public CWnd {
public:
    hostUiPaletteSet();
    ~hostUiPaletteSet() override;

    // title: the dock's title; style: WS_VISIBLE shows it at once; rect: the
    // floating geometry; parent: the main window; id: the set's control id.
    BOOL Create(const wchar_t* title, DWORD style, const RECT& rect, HostParentWindow parent, UINT id = 0);
    // CBRS_ALIGN_* sides the set may dock to.
    void EnableDocking(DWORD dockStyle);
    // Docks the set at the given dock bar (AFX_IDW_DOCKBAR_*); rect is ignored.
    BOOL RestoreControlBar(UINT dockBarId = AFX_IDW_DOCKBAR_FLOAT, CRect* rect = nullptr);

    // Adds the palette as the last tab; returns its index, -1 when refused.
    int AddPalette(hostUiPalette* palette);
    BOOL RemovePalette(hostUiPalette* palette);
    int GetPaletteCount() const;
    hostUiPalette* GetPalette(int index) const;
    BOOL SetActivePalette(int index);
    BOOL SetActivePalette(hostUiPalette* palette);
    hostUiPalette* GetActivePalette() const;

    void Show(bool show);
    const std::wstring& GetTitle() const { return m_title; }
    // The caption shown on the set; the title it was created with stays the name its saved place
    // is kept under, so a set whose caption changes keeps the place the user gave it.
    void SetName(const wchar_t* name);
    std::wstring GetName() const;
    UINT GetControlId() const { return m_id; }
    DWORD GetDockingStyle() const { return m_dockStyle; }

    BOOL DestroyWindow() override;

    QDockWidget* dockWidget() const;
    QTabWidget* tabWidget() const;

private:
    std::wstring m_title;
    UINT m_id = 0;
    DWORD m_dockStyle = 0;
    std::vector<hostUiPalette*> m_palettes;
    QPointer<QTabWidget> m_tabs;
};

// The palette set for Qt palettes (the same frame; kept as its own class).
class hostUiQtPaletteSet : public hostUiPaletteSet {
public:
    hostUiQtPaletteSet();
    ~hostUiQtPaletteSet() override;
};
