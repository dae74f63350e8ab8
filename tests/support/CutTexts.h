#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

// The texts a window shows cut: every visible label, button, check box, group
// title, combo box, tab and header section whose text needs more width than
// its widget has (or that was elided to fit), one line each:
// "PLACE: NAME (Class) «text» needs N px, has M px".
QStringList cutTexts(QWidget* window, const QString& place);

// Shows a top-level window at its own default size kept within the screen
// size given (as a window manager keeps it), lets its layout settle, and
// returns cutTexts of it. With VELKA_SCREENSHOTS set, saves it there as
// "<place>-<width>x<height>.png".
QStringList cutTextsShown(QWidget* window, const QString& place, QSize screen);
