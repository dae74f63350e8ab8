#pragma once

// A palette: one tab page of a palette set.

#include "hostqt/afxhost.h"

#include <string>

class hostUiPaletteSet;

class hostUiPalette : public CWnd {
public:
    hostUiPalette();
    ~hostUiPalette() override;

    // Makes the palette's page (a QWidget named after the palette) and adds
    // nothing yet: hostUiPaletteSet::AddPalette puts it into the set.
    BOOL Create(DWORD style, const wchar_t* name, hostUiPaletteSet* paletteSet, DWORD paletteStyle = 0);

    const std::wstring& GetName() const { return m_name; }
    void SetName(const wchar_t* name);
    hostUiPaletteSet* GetPaletteSet() const { return m_set; }

protected:
    friend class hostUiPaletteSet;
    // Creates the page window (called by Create); subclasses add content.
    virtual void createWindow(hostUiPaletteSet* set);
    void setPaletteSet(hostUiPaletteSet* set) { m_set = set; }
    std::wstring m_name;
    DWORD m_style = 0;

private:
    hostUiPaletteSet* m_set = nullptr;
};
