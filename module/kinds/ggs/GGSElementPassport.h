#pragma once

#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "measures/KindForms.h"

namespace Ui { class GGSElementPassportClass; }

// The passport of a hydrogeological well.
class GGSElementPassport : public KindPassportForm<Ui::GGSElementPassportClass, GGSMeasureEditDialog, GGSInspectionForm>
{
    Q_OBJECT
public:
    explicit GGSElementPassport(QWidget* parent = nullptr);

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
};
