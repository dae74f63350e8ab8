#pragma once

#include "measures/InspectionRecord.h"

#include <QString>

// One DM inspection sheet (a row of dm_inspection): six findings (0 or 1,
// read as checked when non-zero), the mark's state, a note and the photograph
// of the common part.
class DMInspectionRecord : public InspectionRecord
{
public:
    DMInspectionRecord();

    // Reads the sheet; false (record unchanged) unless exactly one row has that id.
    bool load(const int& inspectId);
    // The mark's name into elementName when the query succeeds (empty without a row).
    void loadElementName(int elementId);
    // True when the mark has a sheet in the cycle; the lowest sheet id of that
    // cycle becomes the record's inspection id.
    bool findForCycle(int cycleId);
    // Write the row; the note and the state go in as parameters. False with the
    // server's message; insert leaves the inspection id unchanged on failure.
    bool insert(QString* error = nullptr);
    bool update(QString* error = nullptr);
    bool remove();

    // The statements, with the note as $1 and the state id as $2.
    QString insertSql() const;
    QString updateSql() const;

    int marknumber = 0;
    int markmark = 0;
    int constructintegrity = 0;
    int railset = 0;
    int h_railset = 0;
    int inspectresult = 0;
    QString state_id;
    QString note;

private:
    QString valuesText() const;
};
