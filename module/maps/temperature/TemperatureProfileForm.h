#pragma once

#include "maps/temperature/TemperatureProfileFormBase.h"

#include <QStringList>

class QComboBox;

namespace Ui {
class TemperatureProfileFormClass;
}

// "Профиль температур.": the temperatures of one cycle along a profile line,
// by depth or by absolute elevation.
class TemperatureProfileForm : public TemperatureProfileFormBase
{
    Q_OBJECT

public:
    explicit TemperatureProfileForm(QWidget* parent = nullptr);
    ~TemperatureProfileForm() override;

    void reloadWells() override;

    QComboBox* CyclesCombo = nullptr;

    // Per taken well in query order: every reading by depth and by elevation.
    QVector<TemperatureSeries> depthMaps;
    QVector<TemperatureSeries> elevationMaps;

protected:
    QString sheetTitle() const override;
    void addOutlineEnds(const SectionWell& well, const SectionGeometry& g, bool toFooter, QVector<NcGePoint3d>& top,
                        QVector<NcGePoint3d>& bottom) const override;

private:
    std::unique_ptr<Ui::TemperatureProfileFormClass> ui;
};
