#include "maps/IsoContourRun.h"

#include "NrxDbGate.h"
#include "contours/IsoContoursCmdDialog.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

bool buildIsoContours(const NcGePoint3dArray& points, int levelMapId,
                      const std::function<void(IsoContoursCmdDialog&)>& bound,
                      const std::function<void(IsoContoursCmdDialog&)>& built)
{
    if (points.isEmpty())
        return false;
    QWinWidget dialogWrapper(ndsw_ncadMainWnd());
    dialogWrapper.showCentered();
    IsoContoursCmdDialog dialog(&dialogWrapper);
    dialog.SetPoints(points);
    dialog.DisablePointsControl();
    bound(dialog);
    dialog.SetLevelMapID(levelMapId);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.PreviewBTN_Clicked();
    if (built)
        built(dialog);
    return true;
}

void fixMapBoundary(IsoContoursCmdDialog& dialog, const QString& layer, const NcGePoint3dArray& boundary)
{
    // The layer is only shown: what it holds is not the boundary given, and a
    // read of it would warn of a missing polyline the map does not use.
    dialog.ShowBoundLayer(layer);
    dialog.SetBounds(boundary, false);
    dialog.DisableBoundsControl();
}
