#pragma once

#include "core/ProjectContext.h"

#include <QString>

class NcApDocument;

// The host documents of position drawings, found again by their file path alone.

// The open document whose drawing file name equals the path exactly (case and
// separators included), or null.
NcApDocument* findOpenDocument(const QString& path);
// Opens a drawing file in the host (it becomes the current document) and
// stamps the project on it. False when the host could not open it. Opened
// read-only, it is saved only under another name.
bool openDrawingDocument(const QString& path, const ProjectContext& ctx = projectContext(), bool readOnly = false);
// Makes a new current document from the host's template "Default.dwt" and
// stamps the project on it. False when the host could not make it.
bool newDrawingFromTemplate(const ProjectContext& ctx = projectContext());
// The same, then saves it under the path. False when the host
// could not make or save it.
bool createDrawingFromTemplate(const QString& path, const ProjectContext& ctx = projectContext());
// Stamps and saves the open document of the path to that path; given
// `whileWriting`, it is called with the bytes the file is written with, a
// piece at a time, while the file is written (the host's saveAs taking it).
bool saveDocumentAs(const QString& path, const ProjectContext& ctx = projectContext(),
                    const ProjectContext::WhileSaving& whileWriting = nullptr);
bool closeDocument(const QString& path);
QString currentDocumentFileName();
// The current layer of the working drawing, "" without an open document.
QString currentLayerName();

// Custom properties of a document. Nothing is written while no project is
// chosen (project id -1).
bool stampProjectProperty(NcApDocument* doc, const ProjectContext& ctx = projectContext());
bool setDocumentCustomProperty(NcApDocument* doc, const QString& key, const QString& value,
                               const ProjectContext& ctx = projectContext());
QString documentCustomProperty(NcApDocument* doc, const QString& key);

// The module's context's drawing transfers, for callers that do not hold a context.
inline bool storeCurrentPositionDrawing() { return projectContext().storeCurrentPositionDrawing(); }
inline bool replacePositionDrawing(int positionId, const QString& path)
{
    return projectContext().replacePositionDrawing(positionId, path);
}
inline bool fetchPositionDrawing(int positionId) { return projectContext().fetchPositionDrawing(positionId); }
inline bool exportPositionDrawingFile(int positionId, QString& outPath)
{
    return projectContext().exportPositionDrawingFile(positionId, outPath);
}
