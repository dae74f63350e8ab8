#include "core/PositionDocuments.h"

// The host's drawing documents are not available in this build yet: nothing
// is ever found, opened or stamped.

NcApDocument* findOpenDocument(const QString&) { return nullptr; }
bool openDrawingDocument(const QString&, const ProjectContext&) { return false; }
bool createDrawingFromTemplate(const QString&, const ProjectContext&) { return false; }
bool saveDocumentAs(const QString&, const ProjectContext&) { return false; }
bool closeDocument(const QString&) { return false; }
QString currentDocumentFileName() { return QString(); }
QString currentLayerName() { return QString(); }
bool stampProjectProperty(NcApDocument*, const ProjectContext& ctx) { return ctx.ProjectID != -1; }
bool setDocumentCustomProperty(NcApDocument*, const QString&, const QString&, const ProjectContext& ctx)
{
    return ctx.ProjectID != -1;
}
QString documentCustomProperty(NcApDocument*, const QString&) { return QString(); }
