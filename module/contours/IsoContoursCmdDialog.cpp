/*
 * Collects points, a boundary, a surface method and line options in a dialog, then builds the
 * contour map and draws it. Points and boundary come either from drawing layers or from the
 * calling code, and both end up in the one surface object that the build works on, with the loaded
 * flags telling which are there. The build triangulates the surface, directly or after adding an
 * inverse-distance grid, traces the palette's levels, treats and closes the lines, and draws the
 * chosen outputs. Input must be loaded before the build, which otherwise stops with a warning.
 */
#include "contours/IsoContoursCmdDialog.h"

#include "contours/ColorMapWidget.h"
#include "contours/ContourOutput.h"
#include "contours/ContourSet.h"
#include "contours/MapBuildProgress.h"
#include "core/HostOutput.h"
#include "core/MapDrawing.h"
#include "core/ProjectContext.h"
#include "core/StoredPrecision.h"
#include "core/MeasureNumber.h"
#include "ui_IsoContoursCmdDialog.h"

#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"

#include <QMessageBox>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

const QString kWarning = QStringLiteral("Внимание");

// QString::number writes a decimal point whatever the locale. The smoothing value is read back
// from such text, so it is held to hundredths.
QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

} // namespace

IsoContoursCmdDialog::IsoContoursCmdDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::IsoContoursCmdDialogClass)
{
    // The keys are the method numbers that PreviewBTN_Clicked tests for, 0 for triangulation and 1
    // for inverse distance. These maps must be filled before SetupMethodCombo and
    // MethodComboChanged read them.
    methodNames = {{0, QStringLiteral("Триангуляция")}, {1, QStringLiteral("IDW (Долго)")}};
    paramOneVisible = {{0, false}, {1, true}};
    paramTwoVisible = {{0, false}, {1, true}};
    paramThreeVisible = {{0, false}, {1, false}};
    paramOneLabels = {{0, QString()}, {1, QStringLiteral("Степень")}};
    paramTwoLabels = {{0, QString()}, {1, QStringLiteral("Точки")}};
    paramThreeLabels = {{0, QString()}, {1, QString()}};
    const double inf = std::numeric_limits<double>::infinity();
    // Each range starts reversed, so the first point sets both ends: with x = 5, min(inf, 5) and
    // max(-inf, 5) both give 5.
    const double initial[6] = {inf, -inf, inf, -inf, inf, -inf};
    std::copy(initial, initial + 6, box);

    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Построение изоконтуров"));
    SetupMethodCombo();
    // SetupMethodCombo connects the signal only after adding the items, so the first selection
    // goes unnoticed and the parameter fields are set up by this direct call.
    MethodComboChanged(0);
    const QStringList layers = drawingLayerNames();
    for (QComboBox* combo : {ui->PointLayer, ui->BoundLayer, ui->IsoLineOutLayer, ui->IsoContoursOutLayer, ui->HatchOutLayer})
        combo->addItems(layers);
    ui->PreviewBTN->hide();
    ui->HatchOutChek->setChecked(true);
    for (QLineEdit* field : {ui->MethodParamOne, ui->MethodParamTwo, ui->MethodParamThree}) {
        // The validator has no parent and setValidator does not take ownership, so the list keeps
        // it for the destructor to delete.
        auto* validator = new QRegularExpressionValidator(projectContext().NumberPattern, nullptr);
        validators.append(validator);
        field->setValidator(validator);
    }
    // OK only closes the dialog with acceptance; the build is a separate call to
    // PreviewBTN_Clicked, whose button is hidden above.
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->TauSlider, &QSlider::valueChanged, this, &IsoContoursCmdDialog::TauSliderChanged);
    connect(ui->CalculateBoundCheck, &QCheckBox::stateChanged, this, &IsoContoursCmdDialog::CalcBoundChange);
    connect(ui->SelectPointBtn, &QPushButton::clicked, this, &IsoContoursCmdDialog::SelectPointBtn_Clicked);
    connect(ui->SelectBoundBth, &QPushButton::clicked, this, &IsoContoursCmdDialog::SelectBoundBtn_Clicked);
    connect(ui->PreviewBTN, &QPushButton::clicked, this, &IsoContoursCmdDialog::PreviewBTN_Clicked);
}

IsoContoursCmdDialog::~IsoContoursCmdDialog()
{
    // The fields are children of the dialog and outlive this body, so they are detached before
    // their validators are deleted.
    for (QLineEdit* field : {ui->MethodParamOne, ui->MethodParamTwo, ui->MethodParamThree})
        field->setValidator(nullptr);
    qDeleteAll(validators);
}

void IsoContoursCmdDialog::TauSliderChanged()
{
    // Shows the slider as a share of its maximum: 37 of 100 becomes "0.37". The build takes its
    // smoothing from this label, not from the slider.
    ui->TauValue->setText(twoDecimals(double(ui->TauSlider->value()) / ui->TauSlider->maximum()));
}

void IsoContoursCmdDialog::showSurfaceCounts()
{
    ui->TriangCount->setText(QString::number(surface.triangulated ? surface.triangleCount : 0));
    ui->EdgeLength->setText(twoDecimals(surface.maxEdgeLength()));
    ui->PointCount->setText(QString::number(surface.points.length()));
}

// Replaces the surface's points with those of the chosen layer. With the computed boundary ticked,
// the points are triangulated and the outer edges become the boundary; otherwise a loaded boundary
// adds its samples before the triangulation. With neither, the points are only loaded and counted.
void IsoContoursCmdDialog::SelectPointBtn_Clicked()
{
    ui->SelectPointBtn->clearFocus();
    const QString layer = ui->PointLayer->currentText();
    surface.clearAll();
    const bool found = surface.loadPointsFromLayer(layer);
    // The boundary read earlier stays the surface's: the samples below need it.
    if (boundsLoaded)
        surface.boundary = bounds;
    if (ui->CalculateBoundCheck->isChecked()) {
        points = surface.points;
        surface.prepareVertices();
        // Fewer than three vertices make no triangle, so there are neither outer edges to take a
        // boundary from nor an edge length to show.
        if (surface.vertexCount < 3) {
            ui->TriangCount->setText(QString::number(surface.triangulated ? surface.triangleCount : 0));
            ui->EdgeLength->clear();
            ui->PointCount->setText(QString::number(surface.points.length()));
        } else {
            surface.triangulateVertices();
            surface.boundaryFromOuterEdges();
            showSurfaceCounts();
        }
    } else if (boundsLoaded) {
        surface.addBoundarySamples();
        surface.prepareVertices();
        if (surface.vertexCount >= 3)
            surface.triangulateVertices();
        showSurfaceCounts();
    }
    // Written here as well because neither branch above runs when no boundary is loaded or asked
    // for.
    ui->PointCount->setText(QString::number(surface.points.length()));
    pointsLoaded = !surface.points.isEmpty();
    NcGePoint3d lo, hi;
    surface.pointBounds(lo, hi);
    ui->XMin->setText(twoDecimals(lo.x));
    ui->XMax->setText(twoDecimals(hi.x));
    ui->YMin->setText(twoDecimals(lo.y));
    ui->YMax->setText(twoDecimals(hi.y));
    ui->ZMin->setText(twoDecimals(lo.z));
    ui->ZMax->setText(twoDecimals(hi.z));
    if (!found)
        QMessageBox::warning(this, kWarning, QStringLiteral("На слое ") + layer + QStringLiteral(" не найдено ни одной точки"));
}

void IsoContoursCmdDialog::SelectBoundBtn_Clicked()
{
    const QString layer = ui->BoundLayer->currentText();
    ui->SelectBoundBth->clearFocus();
    if (surface.loadBoundaryFromLayer(layer)) {
        bounds = surface.boundary;
        // The chain stops at the first step that returns false: samples are added only to loaded
        // points, the triangulation follows only added samples, and the counts are refreshed only
        // after it succeeds.
        if (pointsLoaded && surface.addBoundarySamples() && surface.buildTriangulation())
            showSurfaceCounts();
    }
    // The flag follows what the surface now holds rather than the result of the call above.
    boundsLoaded = !surface.boundary.isEmpty();
    if (!boundsLoaded)
        hostPrint(QStringLiteral("Внимание. На слое  %1  не найдено ни одной полилинии").arg(layer));
}

// Runs the whole build in order: checks the input, makes the surface, traces and treats the lines,
// closes the contours, draws. Every early return lies before the first drawing call, so a refused
// or failed build adds nothing to the drawing.
void IsoContoursCmdDialog::PreviewBTN_Clicked()
{
    const int method = ui->MethodCombo->currentData().toInt();
    // Reset before the first check, so that a build that stops early does not leave the counts of
    // the one before.
    beyondPalette = BeyondPalette();
    if (!pointsLoaded) {
        QMessageBox::warning(this, kWarning, QStringLiteral("Не загружены точки!"));
        return;
    }
    bool compute = false;
    // A boundary is computed only when none is loaded and the box is ticked; with neither there is
    // nothing to clip the map to.
    if (!boundsLoaded) {
        if (!ui->CalculateBoundCheck->isChecked()) {
            QMessageBox::warning(this, kWarning, QStringLiteral("Не загружены границы!"));
            return;
        }
        compute = true;
    }
    // Typed parameters are read as a file's numbers are ("1,5" is 1.5); a
    // text with no number is refused before anything is built, never taken as 0.
    double power = 0, neighbours = 0, filterDistance = 0, refineDistance = 0, tau = 0;
    // A field that is not in use passes unread and its value stays 0, so leftover text in a hidden
    // or unticked option cannot stop the build.
    const auto typed = [this](const QLineEdit* field, bool used, double* value) {
        if (!used)
            return true;
        const measurenumber::Cell cell = measurenumber::readCell(field->text());
        if (cell.isNumber()) {
            *value = cell.value;
            return true;
        }
        QMessageBox::warning(this, kWarning, QStringLiteral("Неверное числовое значение: %1").arg(field->text()));
        return false;
    };
    // The tests stop at the first bad field, so the user gets one message at a time. The two
    // method parameters count only for method 1.
    if (!typed(ui->MethodParamOne, method == 1, &power) || !typed(ui->MethodParamTwo, method == 1, &neighbours)
        || !typed(ui->FilterLinesDistance, ui->IsolineFilterCheck->isChecked(), &filterDistance)
        || !typed(ui->RefineLineDist, ui->RefineLine->isChecked(), &refineDistance))
        return;
    // The smoothing the slider sets, as its label shows it.
    // The label is the program's own text of the slider's value.
    const measurenumber::Cell shownTau = measurenumber::readCell(ui->TauValue->text());
    if (shownTau.isNumber())
        tau = shownTau.value;
    // The points as given: the inverse-distance grid joins them below.
    const NcGePoint3dArray given = surface.loadedPoints;
    MapBuildProgress progress;
    bool overflow = false;
    auto triangulateSurface = [&] {
        progress.stage(QStringLiteral("триангуляция"));
        surface.prepareVertices();
        // Too few vertices is not reported as a failure here: overflow is set only when three or
        // more could not be triangulated.
        if (surface.vertexCount > 2 && !surface.triangulateVertices())
            overflow = true;
    };
    if (method == 0) {
        // The order matters: the computed boundary is made of the outer edges of the triangulation
        // just built.
        triangulateSurface();
        if (compute)
            surface.boundaryFromOuterEdges();
    } else if (method == 1) {
        // The conversion drops the fraction, so 8.7 neighbours become 8.
        const int k = int(neighbours);
        // Unlike method 0, the boundary is needed before the final triangulation, because its
        // samples are added below. It is therefore taken from a first triangulation of the points
        // alone.
        if (compute) {
            surface.buildTriangulation();
            surface.boundaryFromOuterEdges();
        }
        progress.stage(QStringLiteral("сетка обратных расстояний"));
        NcGePoint3dArray all = surface.loadedPoints;
        for (const NcGePoint3d& node : surface.interpolationGrid(power, k))
            all.append(node);
        // The surface now holds the loaded points and the grid nodes together. Boundary samples
        // and triangles must follow, as they belong to this new set.
        surface.setPoints(all);
        surface.addBoundarySamples();
        triangulateSurface();
    }
    if (overflow) {
        hostPrint(QStringLiteral("Карта не построена: точки не удалось триангулировать "
                                 "(точки в одном месте плана или с нечисловыми координатами)."));
        return;
    }
    surface.useTrimmedTriangles();
    // What the build chose without being asked, in its own words.
    // On one line within the precision the marks' places are stored to: a row on a turned line
    // stored to 0.1 mm is one.
    if (allOnOneLine(given, kStoredPrecision))
        hostPrint(QStringLiteral("\nВсе точки карты лежат на одной прямой: поперек нее значения взяты у границы карты "
                                 "по обратным расстояниям до ближайших точек, треугольников из самих точек нет."));
    // With method 0 and a loaded boundary, the points beyond the given ones are the boundary
    // samples: 120 on the surface from 100 given reports 20. Method 1 is left out because its
    // surplus also holds grid nodes.
    if (method == 0 && !compute && surface.points.length() > given.length())
        hostPrint(QStringLiteral("\nУ границы карты, между крайними точками и границей, значения взяты по обратным "
                                 "квадратам расстояний до 8 ближайших точек (точек на границе: %1); между точками — "
                                 "линейно по треугольникам.")
                      .arg(surface.points.length() - given.length()));

    // Without a current map in the widget, levelMap keeps what it held before.
    if (ui->ColorMap->currentMap)
        levelMap = *ui->ColorMap->currentMap;
    // An empty palette must stop here, since palette.back() below needs at least one level.
    if (levelMap.entries.isEmpty()) {
        QMessageBox::warning(this, kWarning, QStringLiteral("В палитре нет ни одного уровня"));
        return;
    }
    // Counts the given points rather than surface.points, so grid nodes and boundary samples do
    // not enter the report.
    beyondPalette = countBeyondPalette(given, levelMap);
    const QList<double> values = levelMap.levelValues();
    std::vector<double> levels(values.begin(), values.end());
    // Copied before the extra level is added: palette levels 10, 20, 30 stay three in palette,
    // while levels gets a fourth just above 30.
    const std::vector<double> palette = levels;
    // A level just above the palette's top parts the values at the top (the top level is moved below
    // them, so they lie above it) from those beyond the palette: the band between the two holds the
    // palette's top value and takes the top colour, what lies above it none.
    levels.push_back(palette.back() + kPaletteTopReach);
    progress.stage(QStringLiteral("изолинии"));
    const std::vector<NcGePoint3dArray> lines = surface.traceLevelLines(levels);

    ContourSet set(lines, surface.boundary);
    set.setLevels(levels);
    set.setPaletteLevels(palette);
    const std::vector<double> probes = set.probeValues();
    // The line treatments build on one another: short-listed lines are refined, refined lines are
    // smoothed, and smoothed lines are clipped.
    if (ui->IsolineFilterCheck->isChecked())
        set.filterLines(filterDistance);
    if (ui->RefineLine->isChecked())
        set.refineLines(refineDistance, ui->RefineLineCount->value());
    // Kept after filtering and refining but before smoothing, so that unsmoothCrossingLines has
    // the unsmoothed form of the same lines to work from.
    const std::vector<NcGePoint3dArray> plain = set.lines;
    const bool smoothed = ui->SplineLine->isChecked();
    if (smoothed) {
        set.smoothLines(tau, ui->SplinePointNum->value());
        set.applySmoothing();
    }
    // Clipping follows smoothing, so it acts on the curves that will be drawn and not on the lines
    // they came from.
    set.clipLinesToBoundary();
    if (smoothed)
        set.unsmoothCrossingLines(plain);
    // The crossings of the last probe that crosses the surface: sought from the last probe back, each
    // search a pass over every triangle.
    for (auto probe = probes.rbegin(); probe != probes.rend(); ++probe) {
        // An empty result sends the search on to the next lower place in the list; if no probe
        // crosses the surface, probePoints is not set here.
        const NcGePoint3dArray found = surface.levelCrossingPoints(*probe);
        if (!found.isEmpty()) {
            set.probePoints = found;
            break;
        }
    }
    set.surfacePoints = surface.points;
    // The callback reads the dialog's surface at the time it is called, so the surface must stay
    // as built until the contours are closed. It has to be set before closeContours.
    set.fieldValues = [this](const std::vector<NcGePoint2d>& positions) { return surface.valuesAt(positions); };
    progress.stage(QStringLiteral("замыкание контуров"));
    try {
        set.closeContours();
    } catch (const std::bad_alloc&) {
        hostPrint(QStringLiteral("Карта не построена: для замыкания контуров не хватило памяти."));
        return;
    } catch (const std::exception& e) {
        hostPrint(QStringLiteral("Карта не построена: контуры не замкнуты — %1.").arg(QString::fromUtf8(e.what())));
        return;
    }
    progress.stage(QStringLiteral("вывод в чертеж"));
    // The map's lines go with its bands, over them and under the next map's.
    NcDbObjectIdArray mapLines;
    // Lines and closed contours are drawn before the hatches because drawBandHatches takes their
    // ids in mapLines.
    if (ui->IsoLineOutCheck->isChecked()) {
        isoLineIds = drawContourPolylines(ui->IsoLineOutLayer->currentText(), set.lines);
        for (const NcDbObjectId& id : isoLineIds)
            mapLines.append(id);
    }
    if (ui->IsoContoursOutCheck->isChecked()) {
        // When the contours are not ready, an empty list replaces the ids of an earlier build. The
        // hatches below do the same.
        closedContourIds = set.closedReady ? drawContourPolylines(ui->IsoContoursOutLayer->currentText(), set.closedContours)
                                           : NcDbObjectIdArray();
        for (const NcDbObjectId& id : closedContourIds)
            mapLines.append(id);
    }
    if (ui->HatchOutChek->isChecked())
        hatchIds = set.closedReady ? drawBandHatches(set, set.bandGroups(), ui->HatchOutLayer->currentText(), levelMap, mapLines)
                                   : NcDbObjectIdArray();
    progress.finish();
    if (beyondPalette.any())
        hostPrint(QLatin1Char('\n') + beyondPaletteText(beyondPalette));
}

// Takes points from calling code instead of a layer. The range fields are filled from box, which
// grows point by point, and the surface gets the same points, ready for PreviewBTN_Clicked.
void IsoContoursCmdDialog::SetPoints(AcGePoint3dArray given)
{
    points = given;
    for (const NcGePoint3d& p : points)
        BoxUpdate(p);
    pointsLoaded = true;
    FormBoxUpdate();
    ui->PointCount->setText(QString::number(points.length()));
    surface.setPoints(points);
}

// Hands over a ready boundary. Setting boundsLoaded makes the build use it instead of asking for
// one or computing it; no_calc is passed on to the surface unchanged.
void IsoContoursCmdDialog::SetBounds(AcGePoint3dArray given, bool no_calc)
{
    bounds = given;
    boundsLoaded = true;
    surface.setBoundary(bounds, no_calc);
}

void IsoContoursCmdDialog::ShowBoundLayer(const QString& layer_name)
{
    // The search ends at the first entry with this name; a name that is not in the list leaves the
    // selection as it is.
    for (int i = 0; i < ui->BoundLayer->count(); ++i)
        if (ui->BoundLayer->itemText(i) == layer_name) {
            if (i > 0)
                ui->BoundLayer->setCurrentIndex(i);
            break;
        }
}

void IsoContoursCmdDialog::SetBoundLayer(QString layer_name)
{
    ShowBoundLayer(layer_name);
    // The boundary is read from the layer only if points are already loaded, so a caller that
    // wants it read must supply the points first.
    if (pointsLoaded)
        SelectBoundBtn_Clicked();
}

void IsoContoursCmdDialog::SetMapType(IsoContoursCmdDialog::MapType type)
{
    const ProjectContext& ctx = projectContext();
    // A value outside the three known types leaves the chosen palette alone.
    switch (int(type)) {
    case Temperature: ui->ColorMap->selectLevelMap(ctx.TemperatureColormapID); break;
    case Deformation: ui->ColorMap->selectLevelMap(ctx.DeformationColormapID); break;
    case TemperatureDynamics: ui->ColorMap->selectLevelMap(ctx.DynamicTemperatureColormapID); break;
    default: break;
    }
}

void IsoContoursCmdDialog::SetLevelMapID(int id) { ui->ColorMap->selectLevelMap(id); }

void IsoContoursCmdDialog::DisablePointsControl()
{
    ui->PointLayer->setEnabled(false);
    ui->SelectPointBtn->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label, ui->label_2, ui->PointLayer, ui->SelectPointBtn})
        w->hide();
}

void IsoContoursCmdDialog::DisableBoundsControl()
{
    ui->BoundLayer->setEnabled(false);
    ui->SelectBoundBth->setEnabled(false);
    // Disabling the box does not untick it, and PreviewBTN_Clicked still reads its state.
    ui->CalculateBoundCheck->setEnabled(false);
    HideBoundSelection(true);
}

void IsoContoursCmdDialog::SetupMethodCombo()
{
    ui->MethodCombo->clear();
    // The method number travels as the item's data, so later code does not depend on the item's
    // position. QMap runs in key order, which puts triangulation first.
    for (auto it = methodNames.cbegin(); it != methodNames.cend(); ++it)
        ui->MethodCombo->addItem(it.value(), it.key());
    // The slot is public and may be called again; the unique connection keeps MethodComboChanged
    // from running twice for each change.
    connect(ui->MethodCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &IsoContoursCmdDialog::MethodComboChanged,
            Qt::UniqueConnection);
}

void IsoContoursCmdDialog::MethodComboChanged(int)
{
    // The index argument is ignored in favour of the item's data. While the list is empty the data
    // is invalid and toInt gives 0, so the fields follow method 0. For method 1 the first two
    // parameters show and the third stays hidden.
    const int method = ui->MethodCombo->currentData().toInt();
    ui->MethodParamOne->setVisible(paramOneVisible.value(method));
    ui->MethodParamOneLabel->setVisible(paramOneVisible.value(method));
    ui->MethodParamTwo->setVisible(paramTwoVisible.value(method));
    ui->MethodParamTwoLabel->setVisible(paramTwoVisible.value(method));
    ui->MethodParamThree->setVisible(paramThreeVisible.value(method));
    ui->MethodParamThreeLabel->setVisible(paramThreeVisible.value(method));
    ui->MethodParamOneLabel->setText(paramOneLabels.value(method));
    ui->MethodParamTwoLabel->setText(paramTwoLabels.value(method));
    ui->MethodParamThreeLabel->setText(paramThreeLabels.value(method));
}

// Widens box to take in the point and never narrows it. Minima sit at even places and maxima at
// odd ones, for x, y and z in turn, the layout FormBoxUpdate relies on.
void IsoContoursCmdDialog::BoxUpdate(AcGePoint3d pt)
{
    box[0] = std::min(box[0], pt.x);
    box[1] = std::max(box[1], pt.x);
    box[2] = std::min(box[2], pt.y);
    box[3] = std::max(box[3], pt.y);
    box[4] = std::min(box[4], pt.z);
    box[5] = std::max(box[5], pt.z);
}

void IsoContoursCmdDialog::FormBoxUpdate()
{
    ui->XMin->setText(twoDecimals(box[0]));
    ui->XMax->setText(twoDecimals(box[1]));
    ui->YMin->setText(twoDecimals(box[2]));
    ui->YMax->setText(twoDecimals(box[3]));
    ui->ZMin->setText(twoDecimals(box[4]));
    ui->ZMax->setText(twoDecimals(box[5]));
}

// Changes visibility only: controls disabled by DisablePointsControl stay disabled when shown
// again.
void IsoContoursCmdDialog::HidePointSelection(bool isHidden)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label, ui->label_2, ui->PointLayer, ui->SelectPointBtn})
        w->setVisible(!isHidden);
}

void IsoContoursCmdDialog::HideBoundSelection(bool isHidden)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_3, ui->label_4, ui->BoundLayer, ui->CalculateBoundCheck, ui->SelectBoundBth})
        w->setVisible(!isHidden);
}

// Picking a boundary layer makes no sense while the boundary is to be computed, so those controls
// are locked. A boundary already loaded is not discarded here.
void IsoContoursCmdDialog::CalcBoundChange()
{
    const bool free = !ui->CalculateBoundCheck->isChecked();
    ui->BoundLayer->setEnabled(free);
    ui->SelectBoundBth->setEnabled(free);
}
