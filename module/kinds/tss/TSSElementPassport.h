#pragma once

#include "kinds/tss/TSSInspectionForm.h"
#include "kinds/tss/TSSInspectionRecord.h"
#include "kinds/tss/TSSMeasure.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "measures/KindPassport.h"

#include <memory>

namespace Ui { class TSSElementPassportClass; }

// The passport of a snow-survey point.
class TSSElementPassport
    : public KindPassport<TSSMeasure, TSSMeasureEditDialog, TSSInspectionForm, TSSInspectionRecord>
{
    Q_OBJECT
public:
    explicit TSSElementPassport(QWidget* parent = nullptr);
    ~TSSElementPassport() override;

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;

private:
    std::unique_ptr<Ui::TSSElementPassportClass> ui;
};
