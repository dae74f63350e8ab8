#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

// The texts a window shows cut: every visible label, button, check box, group
// title, combo box, tab, header section and item of a list, tree or table
// view whose text needs more width than its widget or cell has (or that was
// elided to fit), and every item of several lines lower than its text, one
// line each: "PLACE: NAME (Class) «text» needs N px, has M px"; an item's
// text starts with its place in the model ("#row,column", parents before).
QStringList cutTexts(QWidget* window, const QString& place);

// Shows a top-level window at its own default size kept within the screen
// size given (as a window manager keeps it), lets its layout settle, and
// returns cutTexts of it. With VELKA_SCREENSHOTS set, saves it there as
// "<place>-<width>x<height>.png".
QStringList cutTextsShown(QWidget* window, const QString& place, QSize screen);

// With VELKA_SCREENSHOTS set, saves the window there as
// "<place>-<width>x<height>.png" (a "/" in the place becomes "-").
void saveScreenshot(QWidget* window, const QString& place, QSize screen);
