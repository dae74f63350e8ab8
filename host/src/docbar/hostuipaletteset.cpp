/*
 * Shows palettes as tabs of one dock widget, which floats over the host's main window or docks in
 * it. Create builds the dock and its tab widget, AddPalette then enters palettes that have been
 * created, and RestoreControlBar docks the set and lets a saved placement take over. AddPalette
 * and RemovePalette keep the palette list and the tabs in step. A listed palette belongs to the
 * set and is deleted with it, so it must come from new.
 */
#include "docbar/hostuipaletteset.h"

#include "docbar/paletteplacement.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>

#include <algorithm>

namespace {

// Left and right bits together give the left and right areas; a style with none of the four bits
// leaves no area to dock in.
Qt::DockWidgetAreas areasOf(DWORD style)
{
    Qt::DockWidgetAreas areas;
    if (style & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (style & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (style & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (style & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

} // namespace

hostUiPaletteSet::hostUiPaletteSet() = default;

hostUiPaletteSet::~hostUiPaletteSet()
{
    // Has to run here, while the palette list still exists. After an explicit DestroyWindow it
    // finds an empty list and no widget, and does nothing more.
    DestroyWindow();
}

BOOL hostUiPaletteSet::Create(const wchar_t* title, DWORD style, const RECT& rect, HostParentWindow parent, UINT id)
{
    if (widget())
        return FALSE;
    m_title = title ? title : L"";
    m_id = id;
    QWidget* parentWidget = hostWidgetFromHandle(parent.handle);
    auto* dock = new QDockWidget(QString::fromStdWString(m_title), parentWidget);
    // Saved placements are keyed by this object name: a set titled Layers is stored under
    // palettes/Layers, and one without a title is not stored. SetName changes only the window
    // title, so the key stays.
    dock->setObjectName(QString::fromStdWString(m_title));
    m_tabs = new QTabWidget(dock);
    m_tabs->setObjectName(QStringLiteral("palettes"));
    // Every palette's tab in sight with its whole name: the set is as wide as its tabs.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    dock->setWidget(m_tabs);
    attachWidget(dock);
    const CRect r(rect);
    if (auto* main = qobject_cast<QMainWindow*>(parentWidget)) {
        QObject::connect(dock, &QDockWidget::dockLocationChanged, dock,
                         [main, dock](Qt::DockWidgetArea area) { hostKeepDockedPaletteUsable(main, dock, area); });
        main->addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->setFloating(true);
        // The rectangle counts from the main window's corner: with the window at (100, 50), a rect
        // of 20, 30, 320, 430 puts the dock at (120, 80), 300 wide and 400 high.
        dock->setGeometry(main->geometry().x() + r.left, main->geometry().y() + r.top, r.Width(), r.Height());
    } else {
        dock->setFloating(true);
        dock->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    dock->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

void hostUiPaletteSet::SetName(const wchar_t* name)
{
    if (QDockWidget* dock = dockWidget())
        dock->setWindowTitle(QString::fromStdWString(name ? name : L""));
}

std::wstring hostUiPaletteSet::GetName() const
{
    const QDockWidget* dock = dockWidget();
    return dock ? dock->windowTitle().toStdWString() : m_title;
}

void hostUiPaletteSet::EnableDocking(DWORD dockStyle)
{
    m_dockStyle = dockStyle;
    if (QDockWidget* dock = dockWidget())
        dock->setAllowedAreas(areasOf(dockStyle));
}

BOOL hostUiPaletteSet::RestoreControlBar(UINT dockBarId, CRect*)
{
    QDockWidget* dock = dockWidget();
    if (!dock)
        return FALSE;
    auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
    Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_LEFT: area = Qt::LeftDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_RIGHT: area = Qt::RightDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_TOP: area = Qt::TopDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_BOTTOM: area = Qt::BottomDockWidgetArea; break;
    default: break;
    }
    if (!main || area == Qt::NoDockWidgetArea) {
        dock->setFloating(true);
        return TRUE;
    }
    // Read before docking and set again after it, so that docking neither shows a hidden set nor
    // hides a shown one. isHidden is also false for a set that merely waits for its main window to
    // be shown.
    const bool visible = dock->isVisible() || !dock->isHidden();
    main->addDockWidget(area, dock);
    dock->setFloating(false);
    dock->setVisible(visible);
    // Comes last because a saved placement overrides the area asked for: a set asked for on the
    // right but saved on the left ends on the left, if its allowed areas include that.
    hostPlacePaletteDock(main, dock);
    return TRUE;
}

// Both windows must have been created; a null or already listed palette gives -1 too. The index
// returned goes down by one when an earlier palette is removed.
int hostUiPaletteSet::AddPalette(hostUiPalette* palette)
{
    if (!palette || !m_tabs || !palette->widget()
        || std::find(m_palettes.begin(), m_palettes.end(), palette) != m_palettes.end())
        return -1;
    m_palettes.push_back(palette);
    palette->setPaletteSet(this);
    m_tabs->addTab(palette->widget(), QString::fromStdWString(palette->GetName()));
    return int(m_palettes.size()) - 1;
}

BOOL hostUiPaletteSet::RemovePalette(hostUiPalette* palette)
{
    auto it = std::find(m_palettes.begin(), m_palettes.end(), palette);
    if (it == m_palettes.end())
        return FALSE;
    // removeTab does not delete the page, so the palette keeps it and no longer belongs to the
    // set.
    if (m_tabs && palette->widget())
        m_tabs->removeTab(m_tabs->indexOf(palette->widget()));
    palette->setPaletteSet(nullptr);
    m_palettes.erase(it);
    return TRUE;
}

int hostUiPaletteSet::GetPaletteCount() const
{
    return int(m_palettes.size());
}

hostUiPalette* hostUiPaletteSet::GetPalette(int index) const
{
    return index >= 0 && index < int(m_palettes.size()) ? m_palettes[std::size_t(index)] : nullptr;
}

BOOL hostUiPaletteSet::SetActivePalette(int index)
{
    hostUiPalette* palette = GetPalette(index);
    return palette ? SetActivePalette(palette) : FALSE;
}

BOOL hostUiPaletteSet::SetActivePalette(hostUiPalette* palette)
{
    if (!m_tabs || !palette || !palette->widget())
        return FALSE;
    // Looked up by its page, so a palette that is not in these tabs gives FALSE.
    const int i = m_tabs->indexOf(palette->widget());
    if (i < 0)
        return FALSE;
    m_tabs->setCurrentIndex(i);
    return TRUE;
}

hostUiPalette* hostUiPaletteSet::GetActivePalette() const
{
    if (!m_tabs)
        return nullptr;
    QWidget* current = m_tabs->currentWidget();
    for (hostUiPalette* p : m_palettes)
        if (p->widget() == current)
            return p;
    return nullptr;
}

void hostUiPaletteSet::Show(bool show)
{
    if (QDockWidget* dock = dockWidget())
        dock->setVisible(show);
}

BOOL hostUiPaletteSet::DestroyWindow()
{
    // The palettes go with the window: their pages are the dock's children.
    std::vector<hostUiPalette*> palettes;
    // With the list emptied first, the RemovePalette call in each palette's destructor finds
    // nothing and cannot alter the list being walked.
    palettes.swap(m_palettes);
    for (hostUiPalette* p : palettes)
        delete p;
    return CWnd::DestroyWindow();
}

QDockWidget* hostUiPaletteSet::dockWidget() const
{
    return qobject_cast<QDockWidget*>(widget());
}

QTabWidget* hostUiPaletteSet::tabWidget() const
{
    return m_tabs.data();
}

hostUiQtPaletteSet::hostUiQtPaletteSet() = default;
hostUiQtPaletteSet::~hostUiQtPaletteSet() = default;
