#pragma once

#include "maps/temperature/TemperatureMapFormBase.h"
#include "maps/temperature/TemperatureSeries.h"
#include "projects/ElementPlace.h"

#include <QStringList>
#include <QVector>

#include <limits>
#include <memory>

class ElementListProxyFilterModel;
class SeriesTableModel;
class QStandardItemModel;

namespace Ui {
class TemperatureDiffMapFormClass;
}

// One well of the temperature difference map.
struct TemperatureDiffWell : ElementPlace
{
    double difference = std::numeric_limits<double>::infinity();  // current − base, °C
    double base = std::numeric_limits<double>::infinity();
    double current = std::numeric_limits<double>::infinity();
    TemperatureSeries baseSeries;     // keyed by depth, or by elevation in the elevation mode
    TemperatureSeries currentSeries;
    int decimals = 2;  // the places its temperatures and their change are shown with
    bool use = false;
};

// "Построение карты разности температур": the wells of the current position
// (or of the whole database inside the boundary) with their series of a base
// and a current cycle, and the change of temperature between them by the
// chosen mode. The result table lists the wells with a difference; it is
// sorted in the view only, so the points keep the model's order.
class TemperatureDiffMapForm : public TemperatureMapFormBase
{
    Q_OBJECT

public:
    explicit TemperatureDiffMapForm(QWidget* parent = nullptr);
    ~TemperatureDiffMapForm() override;

    void selectWells() override;
    NcGePoint3dArray points() const override;
    // The points with the base labels ("+%1" when base >= 0, else "%1") and the
    // difference labels ("d+%1" when Δt >= 0, else "d%1").
    NcGePoint3dArray pointsWithLabels(QStringList& baseLabels, QStringList& differenceLabels) const;
    void drawLabels() const override;

    const QVector<TemperatureDiffWell>& wells() const { return m_wells; }
    SeriesTableModel* seriesModel() const { return m_seriesModel; }
    QStandardItemModel* resultModel() const override { return m_resultModel; }
    Ui::TemperatureDiffMapFormClass* ui() const { return m_ui.get(); }

protected:
    void recompute() override { buildSeriesTable(); }

private:
    // The series of the wells in the two cycles, or why they were not read.
    RowsRead<ReadDone> loadSeries();
    void buildSeriesTable();
    void computeDifferences();

    std::unique_ptr<Ui::TemperatureDiffMapFormClass> m_ui;
    QVector<TemperatureDiffWell> m_wells;
    QVector<double> m_depths;      // every depth of the selection, ascending
    QVector<double> m_elevations;  // every elevation of the selection, ascending
    SeriesTableModel* m_seriesModel = nullptr;
    QStandardItemModel* m_resultModel = nullptr;
    ElementListProxyFilterModel* m_resultProxy = nullptr;
};
