#pragma once

#include "measures/ElementPassportDialog.h"

#include <memory>

namespace Ui { class TSSElementPassportClass; }

// The passport of a snow-survey point.
class TSSElementPassport : public ElementPassportDialog
{
    Q_OBJECT
public:
    explicit TSSElementPassport(QWidget* parent = nullptr);
    ~TSSElementPassport() override;

protected:
    KindMeasure* makeMeasure() const override;
    MeasureEditDialog* makeEditDialog() override;
    InspectionSheetForm* makeSheet() override;
    KindInspectionRecord* makeInspectionRecord() const override;
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
    void refreshPage(QWidget* page, int elementId) override;

private:
    std::unique_ptr<Ui::TSSElementPassportClass> ui;
};
