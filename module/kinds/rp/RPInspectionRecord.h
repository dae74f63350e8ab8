#pragma once

#include "measures/KindInspectionRecord.h"

#include <QString>

// One RP inspection sheet (a row of rp_inspection): seven checks, a note, the
// state the inspection assigns, and the photograph of the common part. The
// RP code reads the shared state and overall result as `stateId` and
// `inspectResult`; a record is therefore not copied.
class RPInspectionRecord : public KindInspectionRecord
{
public:
    // Every flag 0, an empty note, the project's default state.
    RPInspectionRecord();
    RPInspectionRecord(const RPInspectionRecord&) = delete;
    RPInspectionRecord& operator=(const RPInspectionRecord&) = delete;

    // Stores the sheet as a new row; the inspect id becomes the new key.
    [[nodiscard]] bool insert();
    // False without running anything while the inspect id is -1.
    [[nodiscard]] bool update();
    // False without running anything while the inspect id is -1.
    [[nodiscard]] bool remove();

    // Why the last write was refused, in the system's words (naming who
    // holds the table when the wait for it ran out).
    QString lastError;

    int fence = 0;
    int protectPit = 0;
    int protectPitCover = 0;
    int protectPipe = 0;
    int mark = 0;
    int sealing = 0;
    int& inspectResult = inspectresult;
    QString& stateId = state_id;

protected:
    void readColumns(const sql::Result& row, int first) override;
    QStringList statementValues() const override;
};
