#include "maps/temperature/TemperatureProfileCommand.h"

#include "NrxDbGate.h"
#include "contours/IsoContoursCmdDialog.h"
#include "contours/MapLegendForm.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "core/MapDrawing.h"
#include "maps/IsoContourRun.h"
#include "maps/MapLegendPlace.h"
#include "maps/temperature/TemperatureDiffProfileForm.h"
#include "maps/temperature/TemperatureProfileForm.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/mainwnd.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

NcGePoint3dArray toArray(const QVector<NcGePoint3d>& points)
{
    NcGePoint3dArray array;
    for (const NcGePoint3d& p : points)
        array.append(p);
    return array;
}

// One run of a profile command with its form and the level map of its contours.
template <class Form>
void runProfileCommand(int levelMapId)
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    Form form(&wrapper);

    bool storedProfile = false;
    NcGePoint3d base(0, 0, 0);
    NcDbPolyline* polyline = nullptr;
    if (pickPolyline(L"Укажите линию профиля (ESC список в позиции)", &polyline) != EntityPick::Escaped) {
        if (polyline) {
            form.setProfileLine(polyline);
            form.PositionProfilesList->setEnabled(false);
            form.reloadWells();
            polyline->close();
        }
        if (!askProfileInsertionPoint(form.origin))
            return;
        form.updateLineInfo();
        base = form.origin;
    } else {
        form.PositionProfilesList->setEnabled(true);
        {
            const QSignalBlocker quiet(form.PositionProfilesList);
            form.PositionProfilesList->setCurrentIndex(0);
        }
        form.onPositionProfileChanged(0);
        storedProfile = true;
    }

    wrapper.showCentered();
    if (form.exec() != QDialog::Accepted)
        return;
    // The scales, the origin and the footer option apply as they are now.
    form.buildSectionArrays();
    // A line that took fewer than two measured wells gives a section of no width: the user is told
    // why nothing is drawn. Without any line nothing was asked.
    const QString shortage = form.wellsShortage();
    if (!form.workingLine().isEmpty() && !shortage.isEmpty()) {
        hostPrint(shortage);
        return;
    }
    const NcGePoint3dArray points = toArray(form.sectionPoints);
    const NcGePoint3dArray outline = toArray(form.sectionOutline);
    if (storedProfile)
        base = form.origin;
    DrawnPalette used;
    const bool built = buildIsoContours(
        points, levelMapId,
        [&](IsoContoursCmdDialog& dialog) {
            dialog.SetBounds(outline, true);
            dialog.DisableBoundsControl();
        },
        [&](IsoContoursCmdDialog& dialog) {
            used = drawnPalette(dialog);
            rotateEntitiesToUcs(dialog.hatchIds, base);
            rotateEntitiesToUcs(dialog.isoLineIds, base);
            rotateEntitiesToUcs(dialog.closedContourIds, base);
        });
    if (!built)
        return;
    if (form.DeepSampling->isChecked())
        rotateEntitiesToUcs(form.drawProfileByDepth(), base);
    else if (form.HSampling->isChecked())
        rotateEntitiesToUcs(form.drawProfileByElevation(), base);
    if (used.drawn && !outline.isEmpty()) {
        // Right of the section and of the table under it, which runs the whole line; drawn at the
        // sheet's own sizes, and turned with the section.
        NcGePoint3dArray sheet = outline;
        sheet.append(NcGePoint3d(form.toDrawingPoint(form.workingLine().length(), 0, 0).x, outline.first().y, 0));
        LegendPlace place;
        place.title = kTemperatureLegendTitle;
        place.of = QStringLiteral("разреза");
        place.turnAbout = &base;
        placeLegendBeside(sheet, used.palette, used.beyond, place);
    }
}

} // namespace

void temperatureProfileCommand()
{
    runProfileCommand<TemperatureProfileForm>(projectContext().TemperatureColormapID);
}

void temperatureDiffProfileCommand()
{
    runProfileCommand<TemperatureDiffProfileForm>(projectContext().DynamicTemperatureColormapID);
}
