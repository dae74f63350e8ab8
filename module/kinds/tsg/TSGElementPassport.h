#pragma once

#include "kinds/tsg/TSGInspectionForm.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"
#include "measures/KindForms.h"
#include "measures/FieldNumber.h"

namespace Ui { class TSGElementPassportClass; }

// The passport of a thermal stabiliser: the common passport with the burial
// depth and the catalogue entry of its construction type.
class TSGElementPassport : public KindPassportForm<Ui::TSGElementPassportClass, TSGMeasureEditDialog, TSGInspectionForm>
{
    Q_OBJECT
public:
    explicit TSGElementPassport(QWidget* parent = nullptr);

    // The catalogue entries as "name -note"; false (list unchanged) when the query fails.
    bool loadCatalogue();

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
    void showExtraColumns(const sql::Result& row, int first) override;
    bool readExtraValues(QStringList* values) override;
    void keepExtraValues() override;

private:
    double m_e = 0;
    QString m_shownE;
    int m_catalogId = -1;
    FieldNumber m_newE;
    int m_newCatalogId = -1;
};
