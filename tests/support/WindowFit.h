#pragma once

#include <QStringList>

class QWidget;

// What a user would find wrong with a window shown on its screen: its frame
// (a window manager's title bar and borders counted) past the screen's free
// area, a push button cut by the window's edge, a tab's or a column's title
// cut, a label still showing the form designer's "TextLabel". Empty when none.
QStringList windowFitProblems(QWidget* window);
