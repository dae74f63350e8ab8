/*
 * Binds the generic passport form to this well's parts: its generated UI class, measurement
 * editor, inspection sheet and chart.
 */
#pragma once

#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "kinds/ggs/GGSMeasureChartJK.h"
#include "measures/KindForms.h"

namespace Ui { class GGSElementPassportClass; }

// The passport of a hydrogeological well.
class GGSElementPassport : public KindPassportForm<Ui::GGSElementPassportClass, GGSMeasureEditDialog, GGSInspectionForm, GGSMeasureChartJK>
{
    Q_OBJECT
public:
    explicit GGSElementPassport(QWidget* parent = nullptr);
};
