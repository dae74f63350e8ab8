#pragma once

// Small helpers shared by the dialog action files.

#include <QString>

class QMenu;

namespace HostDialogActions {

inline bool failWith(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// A button's or menu item's text as a script names it: without "&", without
// the shortcut after a tab, trimmed.
inline QString plainText(QString text)
{
    const int tab = text.indexOf('\t');
    if (tab >= 0)
        text.truncate(tab);
    return text.remove('&').trimmed();
}

// Whether the open menu has a visible item with that text.
bool menuHasItem(QMenu* menu, const QString& item);

} // namespace HostDialogActions
