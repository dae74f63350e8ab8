#pragma once

// The host's own drawing commands as plain functions, for the program's command table:
// open, new, save, save as, regenerate and zoom (with the answers of the "_.zoom" prompts).

#include <QString>
#include <QStringList>

class DrawingView;

namespace DrawingCommands {

// Opens a drawing file as a new current document; false with a message when it cannot be read.
bool openDrawing(const QString& path, QString& error);
// A new current document from a template name ("Default.dwt").
bool newDrawing(const QString& templateName, QString& error);
// Saves the current document under its name / a new name (atomically).
bool saveDrawing(QString& error);
bool saveDrawingAs(const QString& path, QString& error);
// "_regen": redraws the view.
void regen(DrawingView* view);
// "_.zoom" with its answers: "_Extents"/"_E"/"_All"/"_A"; "_Center" "x,y" "height"; a factor "2" or "2x".
bool zoom(DrawingView* view, const QStringList& answers, QString& error);

} // namespace DrawingCommands
