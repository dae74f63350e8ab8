#pragma once

// The host's services to the drawing database: above all, which drawing is the working one.

#include "NcDbDrawingForgetter.h"

class NcDbDatabase;

class NcDbHostApplicationServices {
public:
    // The current document's database, or null with no document (unless one was set explicitly).
    NcDbDatabase* workingDatabase() const;
    // Sets a database that is used while no document holds one (tests and script tools); null clears
    // it, and so does the database's destruction.
    void setWorkingDatabase(NcDbDatabase* db) { m_override = db; }

private:
    NcDbDatabase* m_override = nullptr;
    NcDbDrawingForgetter m_forgetter{[this](const NcDbDatabase* gone) {
        if (m_override == gone)
            m_override = nullptr;
    }};
};

NcDbHostApplicationServices* ncdbHostApplicationServices();
