/*
 * Gives QWidgets a window interface of handles and CWnd objects, where a handle is the widget's
 * own pointer. A CWnd reaches its widget through a Guard that notices when Qt deletes it, and its
 * methods work on that widget directly or through the free functions of the same names. Apart from
 * this, the code keeps the current resource handle, which CNcModuleResourceOverride replaces for
 * the length of a scope.
 */
#include "hostqt/afxhost.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

// The QPointer turns null when Qt deletes the widget, for instance with its parent, so the CWnd
// does not delete it a second time. FromHandle clears owned, as its wrappers must leave the widget
// alive.
struct CWnd::Guard {
    QPointer<QWidget> widget;
    bool owned = true;
};

CWnd::~CWnd()
{
    if (m_guard && m_guard->owned && m_guard->widget)
        delete m_guard->widget.data();
    delete m_guard;
}

void CWnd::attachWidget(QWidget* widget)
{
    if (!m_guard)
        m_guard = new Guard;
    m_guard->widget = widget;
    m_guard->owned = true;
}

QWidget* CWnd::widget() const
{
    return m_guard ? m_guard->widget.data() : nullptr;
}

HWND CWnd::GetSafeHwnd() const
{
    return hostHandleOfWidget(widget());
}

CWnd* CWnd::FromHandle(HWND handle)
{
    QWidget* w = hostWidgetFromHandle(handle);
    if (!w)
        return nullptr;
    static std::map<QWidget*, std::unique_ptr<CWnd>> wrappers;
    auto it = wrappers.find(w);
    // After DestroyWindow on a wrapper its widget is null and no longer matches; a new wrapper
    // then replaces the entry and the old one is deleted.
    if (it != wrappers.end() && it->second->widget() == w)
        return it->second.get();
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_guard = new Guard;
    wrapper->m_guard->widget = w;
    wrapper->m_guard->owned = false;
    CWnd* result = wrapper.get();
    wrappers[w] = std::move(wrapper);
    // The wrapper goes with its widget, so a pointer from FromHandle must not be kept longer than
    // the widget lives.
    QObject::connect(w, &QObject::destroyed, [w]() { wrappers.erase(w); });
    return result;
}

BOOL CWnd::ShowWindow(int command)
{
    return ::ShowWindow(GetSafeHwnd(), command);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(GetSafeHwnd());
}

void CWnd::BringWindowToTop()
{
    if (QWidget* w = widget())
        w->raise();
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(GetSafeHwnd(), rect);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    QWidget* w = widget();
    if (!rect)
        return;
    if (!w) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    // Right and bottom lie one past the last pixel, unlike QRect::right(): left 10 and width 200
    // give 210, not 209.
    const QRect g = w->frameGeometry();
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(GetSafeHwnd(), insertAfter ? insertAfter->GetSafeHwnd() : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
    if (QWidget* w = widget())
        w->setGeometry(x, y, width, height);
}

BOOL CWnd::DestroyWindow()
{
    QWidget* w = widget();
    if (!w)
        return FALSE;
    const bool owned = m_guard->owned;
    // Cleared before the delete, so that code running during it already finds no widget. A widget
    // that is not owned is only let go of.
    m_guard->widget = nullptr;
    if (owned)
        delete w;
    return TRUE;
}

BOOL IsWindowVisible(HWND window)
{
    QWidget* w = hostWidgetFromHandle(window);
    return w && w->isVisible() ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    QWidget* w = hostWidgetFromHandle(window);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = hostWidgetFromHandle(window);
    if (!w)
        return FALSE;
    // The z-order of Qt widgets is kept in any case (insertAfter is not used).
    if (!(flags & SWP_NOMOVE))
        w->move(x, y);
    if (!(flags & SWP_NOSIZE))
        w->resize(cx, cy);
    // Shown after the move and resize, so that it appears in its final place; if both flags are
    // set, hiding wins.
    if (flags & SWP_SHOWWINDOW)
        w->show();
    if (flags & SWP_HIDEWINDOW)
        w->hide();
    return TRUE;
}

BOOL ShowWindow(HWND window, int command)
{
    QWidget* w = hostWidgetFromHandle(window);
    if (!w)
        return FALSE;
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    // Commands other than SW_HIDE just show the widget; the result tells whether it was visible
    // before the call.
    w->setVisible(command != SW_HIDE);
    return wasVisible;
}

BOOL DestroyWindow(HWND window)
{
    QWidget* w = hostWidgetFromHandle(window);
    if (!w)
        return FALSE;
    delete w;
    return TRUE;
}

namespace {

HINSTANCE g_resource = nullptr;
int g_activeGuards = 0;
int g_totalGuards = 0;
CNcExtensionModule g_defaultModule;

} // namespace

HINSTANCE AfxGetResourceHandle()
{
    return g_resource;
}

void AfxSetResourceHandle(HINSTANCE resource)
{
    g_resource = resource;
}

CNcModuleResourceOverride::CNcModuleResourceOverride()
    : CNcModuleResourceOverride(g_defaultModule.ModuleResourceInstance())
{
}

// The old handle is saved before the body replaces it. Nested overrides must end in reverse order:
// with A and then B set over null, ending B brings back A, and ending A brings back null.
CNcModuleResourceOverride::CNcModuleResourceOverride(HINSTANCE resource) : m_previous(g_resource)
{
    g_resource = resource;
    ++g_activeGuards;
    ++g_totalGuards;
}

CNcModuleResourceOverride::~CNcModuleResourceOverride()
{
    g_resource = m_previous;
    --g_activeGuards;
}

int CNcModuleResourceOverride::activeCount()
{
    return g_activeGuards;
}

int CNcModuleResourceOverride::totalCount()
{
    return g_totalGuards;
}
