/*
 * Looks up a block table record by name for the other drawing code and hands it back open, so the
 * caller must close it.
 */
#include "exchange/BlockTableRecords.h"

NcDbBlockTableRecord* openBlockTableRecord(NcDbDatabase* db, const wchar_t* name, NcDb::OpenMode mode)
{
    NcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, NcDb::kForRead) != Nc::eOk)
        return nullptr;
    NcDbBlockTableRecord* record = nullptr;
    const Nc::ErrorStatus found = table->getAt(name, record, mode);
    table->close();
    return found == Nc::eOk ? record : nullptr;
}
