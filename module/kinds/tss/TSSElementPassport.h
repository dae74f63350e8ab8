#pragma once

#include "kinds/tss/TSSInspectionForm.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "measures/KindForms.h"

namespace Ui { class TSSElementPassportClass; }

// The passport of a snow-survey point.
class TSSElementPassport : public KindPassportForm<Ui::TSSElementPassportClass, TSSMeasureEditDialog, TSSInspectionForm>
{
    Q_OBJECT
public:
    explicit TSSElementPassport(QWidget* parent = nullptr);

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;

};
