#pragma once

#include "contours/LevelMap.h"

#include "NcDbObjectId.h"
#include "NcGePoint.h"

class NcDbDatabase;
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

// A bound as the legend writes it: as entered, at least one decimal ("-0.35",
// "+2.0"), "+" before values above 0.
QString legendBoundText(double value);

// The legend's titles: the deformation maps' and the temperature maps'.
extern const QString kDeformationLegendTitle;
extern const QString kTemperatureLegendTitle;

// The legend table of a palette in the current space of the drawing: the
// title over "Номер | От | До | Цвет", a row per level with its bounds and
// its colour, its top left corner at the point, turned by the angle; sizes
// multiplied by the scale; its id in drawn when given. False when the drawing
// refuses it.
bool drawLegendTable(NcDbDatabase* db, const LevelMap& map, const QString& title, const NcGePoint3d& insertionPoint,
                     double rotationAngle, double scale, NcDbObjectId* drawn = nullptr);

// The command VELKA_MAP_LEGEND.
void cmdMapLegend();
