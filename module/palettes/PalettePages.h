#pragma once

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"

#include <QLayout>
#include <QWidget>

// The form of a palette page: the widget of the first item of the layout on
// the page's Qt widget, cast to the expected class; null when the set or the
// page is missing or the page holds another form.
template <class Form>
Form* pageForm(hostUiPaletteSet* set, int index)
{
    if (!set || index < 0 || index >= set->GetPaletteCount())
        return nullptr;
    auto* palette = dynamic_cast<hostQtPalette*>(set->GetPalette(index));
    QWidget* page = palette ? palette->paletteWidget() : nullptr;
    QLayout* layout = page ? page->layout() : nullptr;
    QLayoutItem* item = layout && layout->count() > 0 ? layout->itemAt(0) : nullptr;
    return item ? qobject_cast<Form*>(item->widget()) : nullptr;
}
