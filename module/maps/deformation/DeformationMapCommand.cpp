// VELKA_DEFORMATION_MAP and the value labels of plan maps.

#include "maps/deformation/DeformationMapForm.h"

#include "NrxDbGate.h"
#include "contours/IsoContoursCmdDialog.h"
#include "contours/MapLegendForm.h"
#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "contours/LabelLayout.h"
#include "core/MapDrawing.h"
#include "maps/IsoContourRun.h"
#include "maps/MapLegendPlace.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/ContourClass.h"
#include "ui_DeformationMapForm.h"

#include <algorithm>
#include <memory>

namespace {

// Appends texts at the points, turned with the UCS about each point, and groups them. Their height
// follows the extent of the labelled points; a point whose labels would lie on earlier ones has them
// moved aside, or goes without, and the command line says how many went without.
void writeLabels(const NcGePoint3dArray& points, const QList<QPair<QStringList, NcDb::TextVertMode>>& rows)
{
    // Without a working database nothing is drawn. From here on every row must hold a text for
    // every point, because rows are read by the point's index; both callers check the sizes first.
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    const std::wstring layer = currentLayerName().toStdWString();
    const double angle = currentUcsAngle();
    const double height = labelHeightForExtent(pointsExtent(points));
    // The blocks in the frame of the texts (the UCS turned back), where they are upright.
    const NcGeMatrix3d back = NcGeMatrix3d::rotation(-angle, NcGeVector3d::kZAxis, NcGePoint3d::kOrigin);
    std::vector<NcGePoint3d> upright;
    std::vector<LabelBlock> blocks;
    for (int i = 0; i < points.length(); ++i) {
        NcGePoint3d q = points[i];
        upright.push_back(q.transformBy(back));
        // A block is measured from its point: a top-aligned row hangs below it, a bottom-aligned
        // row stands above it, and a middle row takes half its height on either side. With a
        // height of 2, one row of each of the first two kinds gives 2 above and 2 below, while a
        // lone middle row gives 1 and 1. The widest row sets the width.
        LabelBlock block;
        for (const auto& row : rows) {
            block.width = std::max(block.width, labelRowWidth(row.first[i].size(), height));
            if (row.second == NcDb::kTextTop)
                block.below = std::max(block.below, height);
            else if (row.second == NcDb::kTextBottom)
                block.above = std::max(block.above, height);
            else {
                block.below = std::max(block.below, height / 2);
                block.above = std::max(block.above, height / 2);
            }
        }
        blocks.push_back(block);
    }
    // The places are read below by the point's index. Layout is finished before model space is
    // opened, and no return stands between opening and closing it.
    const std::vector<LabelPlace> places = placeLabels(upright, blocks);
    NcDbBlockTableRecord* space = nullptr;
    if (ncdbOpenNcDbObject(space, db->modelSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return;
    NcDbObjectIdArray ids;
    int dropped = 0;
    for (int i = 0; i < points.length(); ++i) {
        const LabelPlace& place = places[std::size_t(i)];
        if (!place.shown) {
            ++dropped;
            continue;
        }
        // The turn is about the point, not about the text, so the offset found in the upright
        // frame turns along with the text. At 90 degrees an offset of (3, 0) ends up at (0, 3)
        // from the point.
        const NcGeMatrix3d turn = NcGeMatrix3d::rotation(angle, NcGeVector3d::kZAxis, points[i]);
        const NcGePoint3d at(points[i].x + place.dx, points[i].y + place.dy, points[i].z);
        for (const auto& row : rows) {
            auto* text = new NcDbText;
            text->setPosition(at);
            // A text that is not left-aligned on its baseline is held by its alignment point, so
            // setting the position alone is not enough.
            text->setAlignmentPoint(at);
            text->setHorizontalMode(NcDb::kTextCenter);
            text->setVerticalMode(row.second);
            text->setTextString(row.first[i].toStdWString().c_str());
            if (!layer.empty())
                text->setLayer(layer.c_str());
            text->setHeight(height);
            text->transformBy(turn);
            appendToSpace(space, text, ids);
        }
    }
    space->close();
    ncdbAddNamedGroup(db, L"VELKA_VALS_", false, ids);
    if (dropped > 0)
        hostPrint(QStringLiteral("\nТочек без подписи (подпись легла бы на соседние): %1").arg(dropped));
}

} // namespace

// The lower texts hang under the points and the upper ones stand over them. Lists of unequal
// length draw nothing.
void drawPointLabels(const NcGePoint3dArray& points, const QStringList& lower, const QStringList& upper)
{
    if (points.length() != lower.size() || points.length() != upper.size())
        return;
    writeLabels(points, {{lower, NcDb::kTextTop}, {upper, NcDb::kTextBottom}});
}

void drawValueLabels(const NcGePoint3dArray& points, const QStringList& texts)
{
    if (points.length() != texts.size())
        return;
    writeLabels(points, {{texts, NcDb::kTextVertMid}});
}

void deformationMapCommand()
{
    ProjectContext& ctx = projectContext();
    if (!drawingOpen() || !ctx.checkConnectionAndPosition())
        return;
    // Declared before the form, so the form is destroyed first and its parent never deletes an
    // object that lives on the stack.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    // The marks are read once, inside the boundary chosen below.
    DeformationMapForm form(&wrapper, DeformationMapForm::MarksOnOpen::Deferred);
    Ui::DeformationMapFormClass* ui = form.ui();

    std::unique_ptr<NcDbPolyline> outline;
    if (pickOutline(L"Укажите линию границы (ESC список в позиции)", &outline) != EntityPick::Escaped) {
        // An outline refused (the command line says why) leaves the form without boundary.
        if (outline) {
            form.setBoundary(outline.get());
            if (form.boundaryLoaded())
                ui->PositionContourList->setEnabled(false);
        }
    } else {
        ui->PositionContourList->setEnabled(true);
        {
            // Changing the index would run onContourChanged and with it a read of the marks, ahead
            // of the single read below. An empty list gets index -1, and its missing data becomes
            // contour id 0.
            const QSignalBlocker quiet(ui->PositionContourList);
            ui->PositionContourList->setCurrentIndex(ui->PositionContourList->count() > 0 ? 0 : -1);
        }
        if (ContourClass* contour = form.positionContour(ui->PositionContourList->currentData().toInt())) {
            std::unique_ptr<NcDbPolyline> polyline(contour->createPolyline());
            if (polyline)
                form.setBoundary(polyline.get());
        }
    }
    // The boundary has to be set by now, because the marks are selected by it.
    form.loadSamples();

    wrapper.showCentered();
    if (form.exec() != QDialog::Accepted)
        return;
    // The z of these points is the displacement in millimetres, not an elevation.
    const NcGePoint3dArray points = form.mapPoints();
    if (points.isEmpty()) {
        hostPrint(QStringLiteral("\nКарта не построена: ни у одной отмеченной марки нет деформации между исходным и "
                                 "текущим циклами измерений (строки таблицы формы); отметьте марки, измеренные в обоих циклах.\n"));
        return;
    }
    const QString layer = form.boundaryLayerName();
    // Filled by the second callback during the build, and read for the legend only after a
    // successful build.
    DrawnPalette used;
    const bool built = buildIsoContours(
        points, ctx.DeformationColormapID,
        [&](IsoContoursCmdDialog& dialog) {
            if (form.boundaryLoaded())
                fixMapBoundary(dialog, layer, form.boundary());
        },
        [&](IsoContoursCmdDialog& dialog) { used = drawnPalette(dialog); });
    if (!built)
        return;
    placePlanMapLegend(form.boundaryLoaded() ? form.boundary() : points, used, kDeformationLegendTitle);
    for (const QString& note : {form.outsideNote(), form.stateFilterNote(), form.twinMarksNote()})
        if (!note.isEmpty())
            hostPrint(QLatin1Char('\n') + note);

    // The labelled points pass the same filter as the map points, so a label belongs to a point of
    // the map.
    if (form.textOutput()) {
        QStringList elevations, displacements;
        const NcGePoint3dArray labelled = form.labelPoints(elevations, displacements);
        drawPointLabels(labelled, elevations, displacements);
    }
}
