#include "maps/temperature/TemperatureMapCommands.h"

#include "NrxDbGate.h"
#include "contours/IsoContoursCmdDialog.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/ContourClass.h"

#include <QComboBox>
#include <QSignalBlocker>

void runTemperatureMapCommand(const std::function<std::unique_ptr<TemperatureMapFormBase>(QWidget*)>& makeForm,
                              const std::function<int()>& levelMapId)
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    const std::unique_ptr<TemperatureMapFormBase> form = makeForm(&wrapper);
    QComboBox* contours = form->contourList();

    ads_name entity = {0, 0};
    ads_point picked = {0, 0, 0};
    if (ncedEntSel(L"Укажите линию границы (ESC список в позиции)", entity, picked) == RTNORM) {
        NcDbObjectId id;
        NcDbPolyline* polyline = nullptr;
        // Anything but a lightweight polyline leaves the form without boundary.
        if (ncdbGetObjectId(id, entity) == Nc::eOk && ncdbOpenNcDbObject(polyline, id, NcDb::kForRead) == Nc::eOk) {
            form->setBoundary(polyline);
            contours->setEnabled(false);
            polyline->close();
            form->selectWells();
        }
    } else {
        contours->setEnabled(true);
        {
            // The first contour is taken below, once; the form's own handler stays out.
            const QSignalBlocker quiet(contours);
            contours->setCurrentIndex(contours->count() > 0 ? 0 : -1);
        }
        if (ContourClass* contour = form->positionContour(contours->currentData().toInt())) {
            const std::unique_ptr<NcDbPolyline> polyline(contour->createPolyline());
            if (polyline)
                form->setBoundary(polyline.get());
        }
        form->selectWells();
    }

    wrapper.showCentered();
    if (form->exec() != QDialog::Accepted)
        return;
    const NcGePoint3dArray points = form->points();
    const QString layer = form->boundaryLayerText();
    if (points.isEmpty())
        return;

    QWinWidget dialogWrapper(ndsw_ncadMainWnd());
    dialogWrapper.showCentered();
    IsoContoursCmdDialog dialog(&dialogWrapper);
    dialog.SetPoints(points);
    dialog.DisablePointsControl();
    if (form->boundaryLoaded()) {
        dialog.SetBoundLayer(layer);
        dialog.SetBounds(form->boundary(), false);
        dialog.DisableBoundsControl();
    }
    dialog.SetLevelMapID(levelMapId());
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.PreviewBTN_Clicked();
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
    runTemperatureMapCommand([](QWidget* parent) { return std::make_unique<TemperatureDiffMapForm>(parent); },
                             [] { return projectContext().DynamicTemperatureColormapID; });
}
