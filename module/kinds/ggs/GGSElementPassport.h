#pragma once

#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSInspectionRecord.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "measures/KindPassport.h"

#include <memory>

namespace Ui { class GGSElementPassportClass; }

// The passport of a hydrogeological well.
class GGSElementPassport
    : public KindPassport<GGSMeasure, GGSMeasureEditDialog, GGSInspectionForm, GGSInspectionRecord>
{
    Q_OBJECT
public:
    explicit GGSElementPassport(QWidget* parent = nullptr);
    ~GGSElementPassport() override;

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;

private:
    std::unique_ptr<Ui::GGSElementPassportClass> ui;
};
