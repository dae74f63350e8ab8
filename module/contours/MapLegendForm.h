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
    // The sizes of the table (row heights, column widths, text) are multiplied by it.
    double scale = 1;

private:
    std::unique_ptr<Ui::MapLegendFormClass> ui;
};

// The kind of map a palette colours, as the legend's title names it: the deformation palettes
// (built-in or the project's), the temperature ones, or none known (-1).
enum class LegendKind { Unknown = -1, Temperature = 0, Deformation = 1 };
LegendKind legendKindOfPalette(int paletteId);

// A bound as the legend writes it: one decimal, "+" before values above 0.
QString legendBoundText(double value);

// The command VELKA_MAP_LEGEND.
void cmdMapLegend();
