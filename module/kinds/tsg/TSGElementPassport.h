#pragma once

#include "measures/ElementPassportDialog.h"
#include "measures/FieldNumber.h"

#include <memory>

namespace Ui { class TSGElementPassportClass; }

// The passport of a thermal stabiliser: the common passport with the burial
// depth and the catalogue entry of its construction type.
class TSGElementPassport : public ElementPassportDialog
{
    Q_OBJECT
public:
    explicit TSGElementPassport(QWidget* parent = nullptr);
    ~TSGElementPassport() override;

    // The catalogue entries as "name -note"; false (list unchanged) when the query fails.
    bool loadCatalogue();

protected:
    KindMeasure* makeMeasure() const override;
    MeasureEditDialog* makeEditDialog() override;
    InspectionSheetForm* makeSheet() override;
    KindInspectionRecord* makeInspectionRecord() const override;
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
    void refreshPage(QWidget* page, int elementId) override;
    void showExtraColumns(const sql::Result& row, int first) override;
    bool readExtraValues(QStringList* values) override;
    void keepExtraValues() override;

private:
    std::unique_ptr<Ui::TSGElementPassportClass> ui;
    double m_e = 0;
    QString m_shownE;
    int m_catalogId = -1;
    FieldNumber m_newE;
    int m_newCatalogId = -1;
};
