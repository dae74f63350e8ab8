/*
 * Opens a new host document, keeps pointers to it and its database, and closes it on destruction.
 * Without a current document both pointers stay null, and addLayer needs a valid database.
 */
#include "support/HostDocument.h"

HostDocument::HostDocument()
{
    ncDocManagerPtr()->executeInApplicationContext(
        [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
    doc = ncDocManagerPtr()->curDocument();
    db = doc ? doc->database() : nullptr;
}

HostDocument::~HostDocument()
{
    if (doc)
        ncDocManagerPtr()->closeDocument(doc);
}

NcDbObjectId HostDocument::addLayer(const wchar_t* name, bool locked)
{
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, NcDb::kForWrite);
    auto* layer = new NcDbLayerTableRecord;
    layer->setName(name);
    if (locked)
        layer->setIsLocked(true);
    NcDbObjectId layerId;
    layers->add(layerId, layer);
    // Once added, the record belongs to the database, so it is closed here and not deleted.
    layer->close();
    layers->close();
    return layerId;
}

QString HostDocument::dump() const
{
    return QString::fromStdWString(ncdbDumpEntities(db));
}
