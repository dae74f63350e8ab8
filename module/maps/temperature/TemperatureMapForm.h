#pragma once

#include "maps/temperature/TemperatureMapFormBase.h"
#include "maps/temperature/TemperatureSeries.h"

#include <QStringList>
#include <QVector>

#include <memory>

class SeriesTableModel;
class QStandardItemModel;

namespace Ui {
class TemperatureMapFormClass;
}

// One selected well of the temperature map.
struct TemperatureWell
{
    QString name;
    double x = 0;
    double y = 0;
    double value = 0;           // °C by the chosen mode; 0 while it has none
    TemperatureSeries series;   // by depth, or by elevation in the elevation mode
    int decimals = 2;           // the places its temperatures are shown with
    bool hasValue = false;
};

// "Построение карты температур": the wells of the current position (or of the
// whole database inside the boundary) with their series of one cycle, each
// reduced to one temperature by the chosen mode; the result table lists every
// well and is sorted in place, so its order is the order of the points.
class TemperatureMapForm : public TemperatureMapFormBase
{
    Q_OBJECT

public:
    explicit TemperatureMapForm(QWidget* parent = nullptr);
    ~TemperatureMapForm() override;

    void selectWells() override;
    NcGePoint3dArray points() const override;
    // The points and one label per point: "+%1" when t > 0, else "%1".
    NcGePoint3dArray pointsWithLabels(QStringList& labels) const;
    void drawLabels() const override;

    const QVector<TemperatureWell>& wells() const { return m_wells; }
    SeriesTableModel* seriesModel() const { return m_seriesModel; }
    QStandardItemModel* resultModel() const override { return m_resultModel; }
    Ui::TemperatureMapFormClass* ui() const { return m_ui.get(); }

protected:
    void recompute() override;

private:
    void computeValues();
    void buildResultTable();
    void buildSeriesTable(QVector<double> depths, QVector<double> elevations);
    // At opening and after a change of cycle, when no well has a value at the
    // depth in the box: the depth of the series table at which the most wells
    // have one (the shallowest of equals) is put in the box.
    void takeDepthWithData(const QVector<double>& depths);

    std::unique_ptr<Ui::TemperatureMapFormClass> m_ui;
    QVector<TemperatureWell> m_wells;
    // Parallel to the wells: the temperature of the deepest reading, NaN without readings.
    QVector<double> m_bottoms;
    SeriesTableModel* m_seriesModel = nullptr;
    QStandardItemModel* m_resultModel = nullptr;
    bool m_offerDepth = true;
};
