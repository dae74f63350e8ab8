#pragma once

#include "measures/ElementPassportDialog.h"
#include "measures/MeasureListActions.h"

// The passport of a kind built on the shared one: the kind's measurement,
// its edit dialog, its inspection sheet and its record. The kind adds its
// cells, its chart and its texts.
template <class Measure, class EditDialog, class Sheet, class Record>
class KindPassport : public ElementPassportDialog
{
protected:
    using ElementPassportDialog::ElementPassportDialog;

    KindMeasure* makeMeasure(const MeasureLookupSet& lookups) const override { return new Measure(lookups); }
    bool runEditDialog(int measId) override
    {
        EditDialog dialog(this);
        return runMeasureEdit(dialog, measId);
    }
    InspectionSheetForm* makeSheet() override { return new Sheet(this); }
    KindInspectionRecord* makeInspectionRecord() const override { return new Record; }
};
