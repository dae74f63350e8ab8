/*
 * Runs the two temperature map commands through one shared sequence: get a boundary, show the
 * form, check its points, build the contours, then add the legend, notes and labels. The commands
 * differ in the form they make and in the level map id they supply. The order matters, because the
 * boundary has to be set before the wells are selected, and the legend needs the palette that the
 * contour build hands back. Each early return leaves the drawing without a map.
 */
#include "maps/temperature/TemperatureMapCommands.h"

#include "NrxDbGate.h"
#include "contours/IsoContoursCmdDialog.h"
#include "contours/MapLegendForm.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "core/MapDrawing.h"
#include "maps/IsoContourRun.h"
#include "maps/MapLegendPlace.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "maps/temperature/TemperatureTexts.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/ContourClass.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <set>
#include <utility>

void runTemperatureMapCommand(const std::function<std::unique_ptr<TemperatureMapFormBase>(QWidget*)>& makeForm,
                              const std::function<int()>& levelMapId)
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    // Declared before the form so that it is destroyed after it: the form is made as its child,
    // and the unique_ptr has to delete the form first.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    const std::unique_ptr<TemperatureMapFormBase> form = makeForm(&wrapper);
    QComboBox* contours = form->contourList();

    std::unique_ptr<NcDbPolyline> outline;
    if (pickOutline(L"Укажите линию границы (ESC список в позиции)", &outline) != EntityPick::Escaped) {
        // Anything but a polyline or a circle, or an outline refused (the
        // command line says why), leaves the form without boundary.
        if (outline) {
            form->setBoundary(outline.get());
            // The wells are selected again only for a boundary that was really loaded. The contour
            // list is then disabled, since the picked outline takes its place.
            if (form->boundaryLoaded()) {
                contours->setEnabled(false);
                form->selectWells();
            }
        }
    } else {
        contours->setEnabled(true);
        {
            // The first contour is taken below, once; the form's own handler stays out.
            const QSignalBlocker quiet(contours);
            // An empty list gets index -1, whose data reads as 0 in the lookup below.
            contours->setCurrentIndex(contours->count() > 0 ? 0 : -1);
        }
        if (ContourClass* contour = form->positionContour(contours->currentData().toInt())) {
            const std::unique_ptr<NcDbPolyline> polyline(contour->createPolyline());
            if (polyline)
                form->setBoundary(polyline.get());
        }
        // Runs with or without a stored contour, once the boundary has been settled.
        form->selectWells();
    }

    wrapper.showCentered();
    if (form->exec() != QDialog::Accepted)
        return;
    const NcGePoint3dArray points = form->points();
    if (points.isEmpty()) {
        // Nothing to draw is said, with where the values were looked for.
        hostPrint(QStringLiteral("\nКарта не построена: ни у одной отмеченной скважины нет значения %1. Значение "
                                 "есть только в пределах глубин, на которых скважина измерена в выбранном цикле "
                                 "(колонки таблицы формы); выберите глубину в этих пределах.\n")
                      .arg(form->valuePlaceText()));
        return;
    }
    // One place would give the whole boundary its one value, in one colour.
    std::set<std::pair<double, double>> places;
    // The set merges wells with exactly equal x and y. Two wells at one spot count as one place
    // and stop the command; three wells at two spots pass.
    for (const NcGePoint3d& point : points)
        places.emplace(point.x, point.y);
    if (places.size() < 2) {
        hostPrint(QLatin1Char('\n') + mapWellsShortageText(points.length(), form->valuePlaceText()) + QLatin1Char('\n'));
        return;
    }
    const QString layer = form->boundaryLayerText();
    DrawnPalette used;
    // The first callback sets up the dialog with the boundary, the second copies the palette into
    // `used` for the legend.
    const bool built = buildIsoContours(
        points, levelMapId(),
        [&](IsoContoursCmdDialog& dialog) {
            if (form->boundaryLoaded())
                fixMapBoundary(dialog, layer, form->boundary());
        },
        [&](IsoContoursCmdDialog& dialog) { used = drawnPalette(dialog); });
    if (!built)
        return;
    // Without a boundary the legend is placed by the wells' own points.
    placePlanMapLegend(form->boundaryLoaded() ? form->boundary() : points, used, kTemperatureLegendTitle);
    const QString outside = form->outsideNote();
    if (!outside.isEmpty())
        hostPrint(QLatin1Char('\n') + outside);
    if (form->labelsOutEnabled())
        form->drawLabels();
}

void cmdTemperatureMap()
{
    runTemperatureMapCommand([](QWidget* parent) { return std::make_unique<TemperatureMapForm>(parent); },
                             [] { return projectContext().TemperatureColormapID; });
}

void cmdTempDiffMap()
{
    // Temperature changes take their levels from a separate map id, so the two commands do not
    // share a colour scale setting.
    runTemperatureMapCommand([](QWidget* parent) { return std::make_unique<TemperatureDiffMapForm>(parent); },
                             [] { return projectContext().DynamicTemperatureColormapID; });
}
