#pragma once

#include "maps/temperature/TemperatureProfileFormBase.h"

#include <set>

class QComboBox;

namespace Ui {
class TemperatureDiffProfileFormClass;
}

// "Профиль динамики температур.": the change of temperature between a base and
// a current cycle along a profile line, by depth or by absolute elevation.
// A well's `values` hold its difference series.
class TemperatureDiffProfileForm : public TemperatureProfileFormBase
{
    Q_OBJECT

public:
    explicit TemperatureDiffProfileForm(QWidget* parent = nullptr);
    ~TemperatureDiffProfileForm() override;

    void reloadWells() override;

    QComboBox* BaseCyclesCombo = nullptr;
    QComboBox* CurrentCyclesCombo = nullptr;

    // Per well, in well order: the finite temperatures of the base and the current cycle.
    QVector<TemperatureSeries> baseSeries;
    QVector<TemperatureSeries> currentSeries;
    // Every key met in the base and current series of the last reload.
    std::set<double> keys;

protected:
    QString sheetTitle() const override;
    void addOutlineEnds(const SectionWell& well, const SectionGeometry& g, bool toFooter, QVector<NcGePoint3d>& top,
                        QVector<NcGePoint3d>& bottom) const override;

private:
    // The series of that measurement (none for -1 or no row); refused, why,
    // and the series is left empty: never drawn as a well without readings.
    RowsRead<ReadDone> fillSeries(int measId, const SectionWell& well, TemperatureSeries& series);

    std::unique_ptr<Ui::TemperatureDiffProfileFormClass> ui;
};
