#pragma once

#include "kinds/tsg/TSGInspectionForm.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"
#include "kinds/tsg/TSGConstructionColumns.h"
#include "kinds/tsg/TSGMeasuresChartJK.h"
#include "measures/KindForms.h"

namespace Ui { class TSGElementPassportClass; }

// The passport of a thermal stabiliser: the common passport with the burial
// depth and the catalogue entry of its construction type.
class TSGElementPassport
    : public TSGConstructionColumns<KindPassportForm<Ui::TSGElementPassportClass, TSGMeasureEditDialog, TSGInspectionForm, TSGMeasuresChartJK>>
{
    Q_OBJECT
public:
    explicit TSGElementPassport(QWidget* parent = nullptr);

    // The catalogue entries as "name -note"; false (list unchanged, the
    // refusal said over the passport) when the read was refused.
    bool loadCatalogue();
};
