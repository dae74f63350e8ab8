#pragma once

#include "measures/InspectionRecord.h"

#include <QString>

// One inspection sheet of a thermometric well in one cycle (a row of
// ts_inspection): eight findings (0 or 1), the state found, a note, the depth
// of the well and the height of its head, and the photograph of the common part.
class TSInspectionRecord : public InspectionRecord
{
public:
    // The default state of the project is preselected.
    TSInspectionRecord();

    // The statements with the note and the state id as escaped literals.
    QString insertSql() const;
    QString updateSql() const;
    // Write the row; false with the server's message. insert sets the new id.
    bool insert(QString* error = nullptr);
    bool update(QString* error = nullptr);
    bool remove(QString* error = nullptr);
    // Reads the sheet; false (record unchanged) unless exactly one row has that id.
    bool load(int inspectId);
    // The well's name into elementName when the query succeeds (empty without a row).
    void loadElementName(int elementId);
    // True when the well has a sheet in the cycle; with exactly one, its id
    // becomes the record's inspection id.
    bool findForCycle(int cycleId);

    int namemarked = 0;
    int protectcase = 0;
    int casecover = 0;
    int ttcover = 0;
    int insulation = 0;
    int iceinpipe = 0;
    int waterinpipe = 0;
    int inspectresult = 0;
    QString state_id;
    QString note;
    double depth = 0;
    double h = 0;

private:
    QString flagsText() const;
};
