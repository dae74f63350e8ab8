#pragma once

// The few MFC-style classes, constants and window calls the host's palette
// frames are built on, as plain C++ over Qt widgets. A CWnd's window (HWND)
// is a QWidget; run-time classes and message maps expand to nothing: a
// palette's resize reaches its virtual OnSize directly.

#include "nrxhostgate/hostwindef.h"
#include "nrxhostgate/mainwnd.h"

class QWidget;

#define afx_msg
#define DECLARE_DYNAMIC(cls)
#define DECLARE_DYNCREATE(cls)
#define IMPLEMENT_DYNAMIC(cls, base)
#define IMPLEMENT_DYNCREATE(cls, base)
#define DECLARE_MESSAGE_MAP()
#define BEGIN_MESSAGE_MAP(cls, base)
#define END_MESSAGE_MAP()
#define ON_WM_SIZE()
#define ON_WM_CREATE()
#define ON_WM_DESTROY()

// Docking.
enum : DWORD {
    CBRS_ALIGN_LEFT = 0x1000,
    CBRS_ALIGN_TOP = 0x2000,
    CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000,
};
enum : UINT {
    AFX_IDW_DOCKBAR_TOP = 0xE81B,
    AFX_IDW_DOCKBAR_LEFT = 0xE81C,
    AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
    AFX_IDW_DOCKBAR_BOTTOM = 0xE81E,
    AFX_IDW_DOCKBAR_FLOAT = 0xE81F,
};

class CObject {
public:
    virtual ~CObject() = default;
};

class CCmdTarget : public CObject {};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const;
    QWidget* widget() const;
    // A CWnd for a window made elsewhere; owned by the host, kept while the
    // window lives. Null for a null handle.
    static CWnd* FromHandle(HWND handle);

    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    // Brings the window in front of its siblings: a palette set docked in
    // tabs with others becomes the current tab (its tab scrolled into sight).
    void BringWindowToTop();
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    // Deletes the window (its child windows with it); the object stays.
    virtual BOOL DestroyWindow();

protected:
    // Takes the window; deleted by DestroyWindow or the destructor unless
    // Qt deleted it first (its parent went away).
    void attachWidget(QWidget* widget);

private:
    struct Guard;
    Guard* m_guard = nullptr;
};

// Window calls on handles.
BOOL IsWindowVisible(HWND window);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND window, int command);
BOOL DestroyWindow(HWND window);

// The module state's resource handle. Switching it has no effect on this
// platform; it is recorded so that tests can check the switch and restore.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);

class CNcExtensionModule {
public:
    // The module's resource instance (a fixed non-null token per module object).
    HINSTANCE ModuleResourceInstance() const { return reinterpret_cast<HINSTANCE>(const_cast<CNcExtensionModule*>(this)); }
};

// Switches the resource handle to a module's for its lifetime.
class CNcModuleResourceOverride {
public:
    CNcModuleResourceOverride();  // to a default module token
    explicit CNcModuleResourceOverride(HINSTANCE resource);
    ~CNcModuleResourceOverride();
    CNcModuleResourceOverride(const CNcModuleResourceOverride&) = delete;
    CNcModuleResourceOverride& operator=(const CNcModuleResourceOverride&) = delete;

    // Guards alive now, and guards made since the process started.
    static int activeCount();
    static int totalCount();

private:
    HINSTANCE m_previous;
};
