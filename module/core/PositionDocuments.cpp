/*
 * Finds, opens, creates, saves and closes the host's drawing documents, and reads and writes their
 * custom properties. No document pointer is kept between calls: saving and closing look the
 * document up again by path, while opening and creating take the host's current document
 * afterwards. Opening and creating go through callbacks run in the application context, which get
 * their input and return their status through one shared request struct. Opening, creating and
 * saving also stamp the project's name on the document, and a save does so before it writes.
 */
#include "core/PositionDocuments.h"

#include "core/HostOutput.h"

#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NcDbDatabase.h"
#include "nrxdbgate/NcDbHostApplicationServices.h"
#include "nrxdbgate/NcDbSummaryInfo.h"
#include "nrxdbgate/NcDbSymbolTable.h"

#include <memory>

namespace {

// What a callback in the application context is given and gives back.
struct DocumentRequest
{
    std::wstring path;  // a drawing file, or a template name
    // Starts as a failure, so a callback that never reaches the host call leaves the request
    // refused.
    Nc::ErrorStatus status = Nc::eNotInApplicationContext;
    bool readOnly = false;
};

QString documentFileName(NcApDocument* doc)
{
    return doc ? QString::fromStdWString(doc->fileName()) : QString();
}

// Outside the application context the host cannot open or create documents.
bool inApplicationContext()
{
    if (ncDocManagerPtr()->isApplicationContext())
        return true;
    hostPrint(QStringLiteral("\nERROR: in Document context : %1\n").arg(currentDocumentFileName()));
    return false;
}

void openDocumentInAppContext(void* data)
{
    auto* request = static_cast<DocumentRequest*>(data);
    if (inApplicationContext())
        request->status = ncDocManagerPtr()->appContextOpenDocument(request->path.c_str(), request->readOnly);
}

void newDocumentInAppContext(void* data)
{
    auto* request = static_cast<DocumentRequest*>(data);
    if (inApplicationContext())
        request->status = ncDocManagerPtr()->appContextNewDocument(request->path.c_str());
}

} // namespace

NcApDocument* findOpenDocument(const QString& path)
{
    // The path is compared as given, with no normalising: "C:/a/P.dwg" does not find a document
    // the host names "C:\a\P.dwg".
    const std::wstring wanted = path.toStdWString();
    std::unique_ptr<NcApDocumentIterator> it(ncDocManagerPtr()->newNcApDocumentIterator());
    for (; !it->done(); it->step()) {
        NcApDocument* doc = it->document();
        const wchar_t* name = nullptr;
        if (doc && doc->database() && doc->database()->getFilename(name) == Nc::eOk && name && wanted == name)
            return doc;
    }
    return nullptr;
}

bool openDrawingDocument(const QString& path, const ProjectContext& ctx, bool readOnly)
{
    DocumentRequest request{path.toStdWString()};
    request.readOnly = readOnly;
    // The request lives on this stack frame and its status is read on the next line, so the
    // callback must have finished by the time this call returns.
    ncDocManagerPtr()->executeInApplicationContext(&openDocumentInAppContext, &request);
    if (request.status != Nc::eOk)
        return false;
    stampProjectProperty(ncDocManagerPtr()->curDocument(), ctx);
    return true;
}

bool newDrawingFromTemplate(const ProjectContext& ctx)
{
    DocumentRequest request{L"Default.dwt"};
    ncDocManagerPtr()->executeInApplicationContext(&newDocumentInAppContext, &request);
    // The host call yields only a status, so the new document is picked up as the current one;
    // nothing may switch documents in between.
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    if (request.status != Nc::eOk || !doc)
        return false;
    stampProjectProperty(doc, ctx);
    return true;
}

bool createDrawingFromTemplate(const QString& path, const ProjectContext& ctx)
{
    // The right side runs only after success on the left, which guarantees a current document,
    // already stamped. If the save fails, the new document stays open.
    return newDrawingFromTemplate(ctx)
        && ncDocManagerPtr()->curDocument()->database()->saveAs(path.toStdWString().c_str()) == Nc::eOk;
}

bool saveDocumentAs(const QString& path, const ProjectContext& ctx, const ProjectContext::WhileSaving& whileWriting)
{
    NcApDocument* doc = findOpenDocument(path);
    if (!doc)
        return false;
    // Stamped first so that the property goes into the written file; the result is ignored, so a
    // save goes ahead without a project too.
    stampProjectProperty(doc, ctx);
    const std::wstring name = path.toStdWString();
    NcDbDatabase* db = doc->database();
    // An empty callback selects the plain saveAs.
    const Nc::ErrorStatus status = whileWriting ? db->saveAs(name.c_str(), NcDbDatabase::WhileSaving(whileWriting))
                                                : db->saveAs(name.c_str());
    return status == Nc::eOk;
}

bool closeDocument(const QString& path)
{
    NcApDocument* doc = findOpenDocument(path);
    return doc && ncDocManagerPtr()->closeDocument(doc) == Nc::eOk;
}

QString currentDocumentFileName()
{
    return documentFileName(ncDocManagerPtr()->curDocument());
}

QString currentLayerName()
{
    if (!ncDocManagerPtr()->curDocument())
        return QString();
    // The layer comes from the working database; the current document is only checked to exist.
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return QString();
    NcDbLayerTableRecord* layer = nullptr;
    if (ncdbOpenNcDbObject(layer, db->clayer(), NcDb::kForRead) != Nc::eOk)
        return QString();
    // The name is copied out before the record is closed, and the record must be closed once
    // opened.
    const QString name = QString::fromStdWString(layer->getName());
    layer->close();
    return name;
}

bool stampProjectProperty(NcApDocument* doc, const ProjectContext& ctx)
{
    return setDocumentCustomProperty(doc, QStringLiteral("project"), ctx.ProjectName, ctx);
}

bool setDocumentCustomProperty(NcApDocument* doc, const QString& key, const QString& value, const ProjectContext& ctx)
{
    // The only case that returns false: true means a project is chosen, not that the property was
    // written.
    if (ctx.ProjectID == -1)
        return false;
    NcDbDatabaseSummaryInfo* info = nullptr;
    if (!doc || !doc->database() || ncdbGetSummaryInfo(doc->database(), info) != Nc::eOk || !info)
        return true;
    const std::wstring k = key.toStdWString(), v = value.toStdWString();
    std::wstring old;
    const Nc::ErrorStatus found = info->getCustomSummaryInfo(k.c_str(), old);
    // An existing key is overwritten and a missing one added; on another status neither happens.
    if (found == Nc::eOk)
        info->setCustomSummaryInfo(k.c_str(), v.c_str());
    else if (found == Nc::eKeyNotFound)
        info->addCustomSummaryInfo(k.c_str(), v.c_str());
    // Must follow the set or add, so that the info put back carries the change.
    ncdbPutSummaryInfo(info, doc->database());
    info->release();
    return true;
}

QString documentCustomProperty(NcApDocument* doc, const QString& key)
{
    NcDbDatabaseSummaryInfo* info = nullptr;
    if (!doc || !doc->database() || ncdbGetSummaryInfo(doc->database(), info) != Nc::eOk || !info)
        return QString();
    std::wstring value;
    const bool found = info->getCustomSummaryInfo(key.toStdWString().c_str(), value) == Nc::eOk;
    // Released whether or not the key was found; the value is already in a string of its own.
    info->release();
    return found ? QString::fromStdWString(value) : QString();
}
