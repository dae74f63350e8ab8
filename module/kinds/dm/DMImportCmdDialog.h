#pragma once

#include "kinds/dm/DMImportValidation.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class DMImportCmdDialogClass; }

// The import of DM measurements from a measurement file: the file as read, one
// preview row per data line with its mark, cycle and device found, the
// performer (and anything not found) given for all rows or per cell, each
// complete row validated against the mark's previous measurement, and the
// checked rows written on "Импорт".
class DMImportCmdDialog : public KindImportForm<Ui::DMImportCmdDialogClass, DMMeasure>
{
    Q_OBJECT
public:
    explicit DMImportCmdDialog(QWidget* parent = nullptr);

    // Preview columns.
    enum Column { StatusColumn = 0, ValueColumn = FirstValueColumn, ValidityColumn };

public slots:
    void ImportBtn_clicked() { importMeasures(); }

protected:
    bool verdictOf(KindMeasure* record, bool complete, Verdict* verdict) override;
    QString counters() const override;
    void readingStarts() override;
    void givingToAll() override;
    // Every row has its verdict: what the pass read for them is given back.
    void allRowsRedrawn() override;
    // A checked row is written when it is complete or correct.
    bool writesRow(KindMeasure* record) const override;

private:
    DMImportValidator m_validator;
};
