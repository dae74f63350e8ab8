#pragma once

#include "measures/ElementPassportDialog.h"

#include <memory>

namespace Ui { class GGSElementPassportClass; }

// The passport of a hydrogeological well.
class GGSElementPassport : public ElementPassportDialog
{
    Q_OBJECT
public:
    explicit GGSElementPassport(QWidget* parent = nullptr);
    ~GGSElementPassport() override;

protected:
    KindMeasure* makeMeasure() const override;
    MeasureEditDialog* makeEditDialog() override;
    InspectionSheetForm* makeSheet() override;
    KindInspectionRecord* makeInspectionRecord() const override;
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
    void refreshPage(QWidget* page, int elementId) override;

private:
    std::unique_ptr<Ui::GGSElementPassportClass> ui;
};
