#pragma once

#include "contours/LevelMap.h"

#include "NcGePoint.h"

#include <QDialog>

#include <memory>

namespace Ui { class MapLegendFormClass; }
class ColorMapWidget;

// "Вставка легенды": the kind of map (it gives the title) and the palette; OK draws the legend table
// at the insertion point, turned by the angle of the current UCS, and closes the dialog.
class MapLegendForm : public QDialog
{
    Q_OBJECT
public:
    explicit MapLegendForm(QWidget* parent = nullptr);
    ~MapLegendForm() override;

    void drawLegend();
    ColorMapWidget* colorMap() const;

    LevelMap legendMap;
    NcGePoint3d insertionPoint;
    double rotationAngle = 0;

private:
    std::unique_ptr<Ui::MapLegendFormClass> ui;
};

// A bound as the legend writes it: one decimal, "+" before values above 0.
QString legendBoundText(double value);

// The command VELKA_MAP_LEGEND.
void cmdMapLegend();
