#pragma once

// What the host program sets up on its application object before any window:
// - Qt's own texts (standard buttons, file dialogs) in Russian, as the module's are, from Qt's
//   translations (qtbase_ru);
// - Russian conventions whatever the environment's locale: dates shown and read as dd.MM.yyyy,
//   month and day names in Russian (scripts/run gives LANG=C.UTF-8);
// - Qt's debug messages kept out of the user's output (QT_LOGGING_RULES still decides when set);
// - windows and dialogs never wider than the screen: a label or combo box whose text would widen
//   one past it shows the text elided (in full as its tool tip); a window or dialog that runs past
//   the screen's free area, its frame counted, is made smaller (down to its minimum size) and
//   moved onto it, again once the window manager has framed it.

#include <QMargins>

class QApplication;
class QObject;
class QWidget;

// False when the translations are not installed (the English texts stay).
bool installHostTranslations(QApplication& app);
void installHostLocale();
void quietDebugOutput();
// The filter that fits the windows: deleting it stops the fitting.
QObject* installWindowFitting(QApplication& app);
// The frame a window manager is expected to give a window: a title bar and thin borders.
QMargins hostWindowFrameAllowance(const QWidget* window);
// Fits one window now (the filter does it when a window is shown).
void fitWindowToScreen(QWidget* window);
