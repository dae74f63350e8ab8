#pragma once

#include <QString>

// Shows, over the host's main window, a message box that stays until the user
// closes it and lets work go on meanwhile: the position's drawing was opened
// read-only, or its hold was taken. A newer notice replaces the one still
// shown. Nothing without a main window (a script run prints the same text).
void showReadOnlyNotice(const QString& text);
// The notice shown now, empty when none is.
QString shownReadOnlyNotice();
