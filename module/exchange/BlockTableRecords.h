#pragma once

#include "nrxdbgate/NrxDbGate.h"

// The block table record of that name in the drawing, opened in the mode (the
// block table itself is closed again); null without a drawing or such a record.
NcDbBlockTableRecord* openBlockTableRecord(NcDbDatabase* db, const wchar_t* name, NcDb::OpenMode mode);
