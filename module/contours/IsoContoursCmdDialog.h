#pragma once

#include "contours/LevelMap.h"
#include "contours/PaletteRange.h"
#include "contours/TinSurface.h"

#include "NcDbObjectId.h"
#include "NcGePoint.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace Ui { class IsoContoursCmdDialogClass; }
class QValidator;

// "Построение изоконтуров": the points and the boundary of one plan map, the way the surface is built,
// the treatment of the iso-lines, the palette and the outputs. PreviewBTN_Clicked builds the map and
// draws it; the map commands fill the dialog through its slots, run it and build once after OK.
class IsoContoursCmdDialog : public QDialog
{
    Q_OBJECT
public:
    enum MapType { Temperature = 0, Deformation = 1, TemperatureDynamics = 2 };
    Q_ENUM(MapType)

    explicit IsoContoursCmdDialog(QWidget* parent = nullptr);
    ~IsoContoursCmdDialog() override;

    QMap<int, QString> methodNames;
    QMap<int, bool> paramOneVisible, paramTwoVisible, paramThreeVisible;
    QMap<int, QString> paramOneLabels, paramTwoLabels, paramThreeLabels;
    NcGePoint3dArray points;
    NcGePoint3dArray bounds;
    bool pointsLoaded = false;
    bool boundsLoaded = false;
    LevelMap levelMap;
    TinSurface surface;
    NcDbObjectIdArray hatchIds, closedContourIds, isoLineIds;
    // The points of the last build whose values the palette leaves without colour.
    BeyondPalette beyondPalette;
    double box[6];

    // Makes the layer current in the boundary's layer list, reading nothing
    // from it: the boundary a map is given is shown on its layer.
    void ShowBoundLayer(const QString& layer_name);

public slots:
    void TauSliderChanged();
    void SelectPointBtn_Clicked();
    void SelectBoundBtn_Clicked();
    void PreviewBTN_Clicked();
    void SetPoints(AcGePoint3dArray points);
    void SetBounds(AcGePoint3dArray bounds, bool no_calc = false);
    void SetBoundLayer(QString layer_name);
    void SetMapType(IsoContoursCmdDialog::MapType type);
    void SetLevelMapID(int id);
    void DisablePointsControl();
    void DisableBoundsControl();
    void SetupMethodCombo();
    void MethodComboChanged(int index);
    void BoxUpdate(AcGePoint3d pt);
    void FormBoxUpdate();
    void HidePointSelection(bool isHidden = true);
    void HideBoundSelection(bool isHidden = true);
    void CalcBoundChange();

private:
    void showSurfaceCounts();
    std::unique_ptr<Ui::IsoContoursCmdDialogClass> ui;
    QList<QValidator*> validators;
};
