#pragma once

#include "measures/InspectionRecord.h"

#include <QString>

// One RP inspection sheet (a row of rp_inspection): seven checks, a note, the
// state the inspection assigns, and the photograph of the common part.
class RPInspectionRecord : public InspectionRecord
{
public:
    // Every flag 0, an empty note, the project's default state.
    RPInspectionRecord();

    // The element's name, empty when no row has that id; unchanged when the query fails.
    void loadElementName(int elementId);
    // Reads the sheet; false (nothing changed) when no single row has that id.
    bool load(int inspectId);
    QString insertSql() const;
    // Stores the sheet as a new row; the inspect id becomes the new key.
    bool insert();
    QString updateSql() const;
    // False without running anything while the inspect id is -1.
    bool update();
    // True when the element has a sheet in that cycle; the inspect id becomes
    // that sheet's (the lowest of several).
    bool findForCycle(int cycleId);
    // False without running anything while the inspect id is -1.
    bool remove();

    // The server's message of the last failed statement.
    QString lastError;

    int fence = 0;
    int protectPit = 0;
    int protectPitCover = 0;
    int protectPipe = 0;
    int mark = 0;
    int sealing = 0;
    int inspectResult = 0;
    QString note;
    QString stateId;

private:
    QString valuesText() const;
};
