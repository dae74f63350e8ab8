#pragma once

// A palette holding a Qt widget. Its window is a page of the palette set's
// tabs; paletteWidget() is a QWidget inside that page, created without a
// layout: the module lays out its form on it. A resize of the page calls
// OnSize(SIZE_RESTORED, width, height); the default sizes the palette
// widget to the page.

#include "docbar/hostuipalette.h"

class QWidget;

class hostQtPalette : public hostUiPalette {
public:
    hostQtPalette();
    ~hostQtPalette() override;

    BOOL Create(DWORD style, const wchar_t* name, hostUiPaletteSet* paletteSet, DWORD paletteStyle = 0);
    QWidget* paletteWidget() const;

    afx_msg virtual void OnSize(UINT type, int cx, int cy);

protected:
    void createWindow(hostUiPaletteSet* set) override;

private:
    struct Private;
    Private* p;
};
