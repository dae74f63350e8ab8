#pragma once

#include <QByteArray>
#include <QString>

// Drawing files in the project's temporary folder.

// Writes the bytes whole (a temporary file renamed into place); says so on the
// command line, with the system's reason, when the file cannot be written.
bool writeDrawingFile(const QString& path, const QByteArray& bytes);

// Called before a position's working drawing is replaced: a file at the path
// that holds anything other than the replacement (null: not known yet, so any
// content counts) is kept beside it as "<path>.bak", one generation, and the
// command line says so. False when it had to be kept and could not be: the
// path must then not be overwritten.
bool keepReplacedDrawing(const QString& path, const QByteArray* replacement = nullptr);

// "<path>.bak"
QString replacedDrawingPath(const QString& path);
