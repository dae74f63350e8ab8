#pragma once

#include "nrxdbgate/NrxDbGate.h"

#include <QString>

// A fresh drawing of the host, made in the application context as a user's new
// drawing is and current while it lives; closed again at the end.
class HostDocument
{
public:
    HostDocument();
    ~HostDocument();
    HostDocument(const HostDocument&) = delete;
    HostDocument& operator=(const HostDocument&) = delete;

    // A new layer of that name, locked when asked.
    NcDbObjectId addLayer(const wchar_t* name, bool locked = false);
    // The entities of the drawing as the host dumps them.
    QString dump() const;

    NcApDocument* doc = nullptr;
    NcDbDatabase* db = nullptr;
};
