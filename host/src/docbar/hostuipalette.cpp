/*
 * Keeps a palette's name and style and builds its page, an empty widget that the set's AddPalette
 * later puts in a tab; the set passed to Create is only handed on to createWindow.
 */
#include "docbar/hostuipalette.h"
#include "docbar/hostuipaletteset.h"

#include <QWidget>

hostUiPalette::hostUiPalette() = default;
hostUiPalette::~hostUiPalette()
{
    // A palette deleted by its owner leaves its set, which would otherwise delete it again.
    if (m_set)
        m_set->RemovePalette(this);
}

BOOL hostUiPalette::Create(DWORD style, const wchar_t* name, hostUiPaletteSet* paletteSet, DWORD)
{
    if (widget())
        return FALSE;
    m_style = style;
    m_name = name ? name : L"";
    // The name has to be stored first: createWindow takes the page's title and object name from
    // it.
    createWindow(paletteSet);
    return TRUE;
}

void hostUiPalette::SetName(const wchar_t* name)
{
    m_name = name ? name : L"";
    if (QWidget* w = widget())
        w->setWindowTitle(QString::fromStdWString(m_name));
}

void hostUiPalette::createWindow(hostUiPaletteSet*)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromStdWString(m_name));
    page->setWindowTitle(QString::fromStdWString(m_name));
    attachWidget(page);
}
