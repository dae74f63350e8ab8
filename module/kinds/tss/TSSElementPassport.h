/*
 * Builds the snow-point passport by naming the form's parts: the measurement editor, inspection
 * sheet and chart. Unlike the stabiliser's, it adds no columns of its own.
 */
#pragma once

#include "kinds/tss/TSSInspectionForm.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "kinds/tss/TSSMeasuresChartJK.h"
#include "measures/KindForms.h"

namespace Ui { class TSSElementPassportClass; }

// The passport of a snow-survey point.
class TSSElementPassport : public KindPassportForm<Ui::TSSElementPassportClass, TSSMeasureEditDialog, TSSInspectionForm, TSSMeasuresChartJK>
{
    Q_OBJECT
public:
    explicit TSSElementPassport(QWidget* parent = nullptr);
};
