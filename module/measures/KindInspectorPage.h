#pragma once

#include "measures/ElementInspectorPage.h"
#include "measures/MeasureListActions.h"

// The object inspector's page of a kind built on the shared one: the kind's
// measurement, its edit dialog and its passport.
template <class Measure, class EditDialog, class Passport>
class KindInspectorPage : public ElementInspectorPage
{
protected:
    using ElementInspectorPage::ElementInspectorPage;

    KindMeasure* makeMeasure(const MeasureLookupSet& lookups) const override { return new Measure(lookups); }
    bool runEditDialog(int measId) override { return runMeasureEditOverHost<EditDialog>(measId); }
    ElementPassportDialog* makePassport(QWidget* parent) override { return new Passport(parent); }
};
